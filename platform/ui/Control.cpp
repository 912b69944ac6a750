// The base of the built-in controls and the user's actions on them.
#include "platform/ui/internal/Control.h"

#include <strings.h>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/internal/DialogManager.h"
#include "platform/ui/internal/EditControl.h"
#include "platform/ui/internal/WindowAccess.h"

// Registers a maker function for each built-in window class during static initialization, then
// carries a user's actions to the controls and their notifications back to the parent. Clicks
// travel as mouse messages to the window's handle, while choices and typing call the control
// object's UserChoose and UserType once it is found enabled. A window that is no QvControl is
// typed into by messages instead. Notifications of both kinds pass through SendParent, which waits
// for the parent's answer.
std::unique_ptr<QvWindowObject> QvMakeButton();
std::unique_ptr<QvWindowObject> QvMakeStatic();
std::unique_ptr<QvWindowObject> QvMakeListBox();
std::unique_ptr<QvWindowObject> QvMakeComboBox();
std::unique_ptr<QvWindowObject> QvMakeTreeView();
std::unique_ptr<QvWindowObject> QvMakeTabControl();
std::unique_ptr<QvWindowObject> QvMakeListView();
std::unique_ptr<QvWindowObject> QvMakeUpDown();
std::unique_ptr<QvWindowObject> QvMakeTrackBar();
std::unique_ptr<QvWindowObject> QvMakeProgressBar();
std::unique_ptr<QvWindowObject> QvMakeScrollBar();
std::unique_ptr<QvWindowObject> QvMakeHeader();

namespace {

// The classes exist from the library's start, as Windows' own classes do.
const bool kRegistered = [] {
    const struct {
        const char* name;
        std::unique_ptr<QvWindowObject> (*make)();
    } classes[] = {
        {"BUTTON", &QvMakeButton},         {"STATIC", &QvMakeStatic},
        {"LISTBOX", &QvMakeListBox},       {"COMBOBOX", &QvMakeComboBox},
        {WC_TREEVIEWA, &QvMakeTreeView},   {WC_TABCONTROLA, &QvMakeTabControl},
        {WC_LISTVIEWA, &QvMakeListView},   {WC_DIALOG, &QvMakeDialogWindow},
        {UPDOWN_CLASSA, &QvMakeUpDown},    {TRACKBAR_CLASSA, &QvMakeTrackBar},
        {"SCROLLBAR", &QvMakeScrollBar},   {WC_HEADERA, &QvMakeHeader},
        {PROGRESS_CLASSA, &QvMakeProgressBar},
    };
    bool all = true;
    // The registration stands left of &&, so one failure does not keep the later classes from
    // being registered; the result is true only if all of them succeeded.
    for (const auto& known : classes)
        all = QvRegisterWindowClass(known.name, known.make) && all;
    return all;
}();

} // namespace

BOOL QvControl::OnTestClick()
{
    if (!kRegistered || !IsEnabled())
        return FALSE;
    SendMessageA(GetHandle(), WM_LBUTTONDOWN, 0, 0);
    SendMessageA(GetHandle(), WM_LBUTTONUP, 0, 0);
    return TRUE;
}

// A negative index from FindItem means no such item and gives FALSE, as does a disabled control.
BOOL QvControl::OnTestSelect(const std::string& item)
{
    const int index = FindItem(item);
    return index >= 0 && IsEnabled() ? UserChoose(index) : FALSE;
}

// The default refuses, so a control that does not override it makes OnTestSelect and QvUserChoose
// answer FALSE.
BOOL QvControl::UserChoose(int)
{
    return FALSE;
}

BOOL QvControl::UserType(const char*)
{
    return FALSE;
}

LRESULT QvControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFONT:
        // Only the handle is kept, for WM_GETFONT to give back; the font still belongs to the
        // sender.
        m_font = LPARAM(wParam);
        return 0;
    case WM_GETFONT:
        return m_font;
    default:
        return QvWindowObject::OnMessage(message, wParam, lParam);
    }
}

LRESULT QvControl::SendParent(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!ParentHandle())
        return 0;
    return SendMessageA(ParentHandle(), message, wParam, lParam);
}

LRESULT QvControl::NotifyCommand(WORD code) const
{
    // The id goes in the low word and the code in the high word: id 5 with code 1 gives
    // 0x00010005. An id is cut to its low 16 bits.
    return SendParent(WM_COMMAND, MAKEWPARAM(WORD(ControlId()), code), reinterpret_cast<LPARAM>(GetHandle()));
}

// The header may be the start of a larger structure, which must stay alive until this returns; the
// parent can write its reply there.
LRESULT QvControl::NotifyParent(NMHDR& header, UINT code) const
{
    header.hwndFrom = GetHandle();
    header.idFrom = UINT_PTR(ControlId());
    header.code = code;
    return SendParent(WM_NOTIFY, WPARAM(ControlId()), reinterpret_cast<LPARAM>(&header));
}

BOOL QvUserClick(HWND control)
{
    if (!IsWindow(control))
        return FALSE;
    SendMessageA(control, WM_LBUTTONDOWN, 0, 0);
    SendMessageA(control, WM_LBUTTONUP, 0, 0);
    // TRUE says only that the messages were sent; unlike OnTestClick, nothing here checks whether
    // the control is enabled.
    return TRUE;
}

BOOL QvUserChoose(HWND control, int index)
{
    BOOL chosen = FALSE;
    QvControl* target = nullptr;
    QvWithWindowObject(control, [&](QvWindowObject& object) {
        target = dynamic_cast<QvControl*>(&object);
        if (target && target->IsEnabled())
            chosen = target->UserChoose(index);
    });
    return chosen;
}

BOOL QvUserType(HWND control, const char* text)
{
    BOOL typed = FALSE;
    bool builtin = false;
    QvWithWindowObject(control, [&](QvWindowObject& object) {
        if (auto* target = dynamic_cast<QvControl*>(&object)) {
            builtin = true;
            if (target->IsEnabled())
                typed = target->UserType(text);
        }
    });
    // Without builtin, a QvControl that refused the text would fall through and be handled as an
    // edit control below.
    if (builtin || !IsWindow(control))
        return typed;
    // An edit control: the new text, what its style lets through of it, then
    // the change its parent hears of.
    const DWORD style = DWORD(GetWindowLongA(control, GWL_STYLE));
    if (style & (WS_DISABLED | ES_READONLY))
        return FALSE;
    const std::string kept = QvEditTyped(style, text ? text : "");
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kept.c_str()));
    // Text and modify flag are set before EN_CHANGE, so a parent that reads the control in its
    // handler finds both up to date.
    SendMessageA(control, EM_SETMODIFY, TRUE, 0);
    if (HWND parent = GetParent(control))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(GetWindowLongA(control, GWLP_ID)), EN_CHANGE),
                     reinterpret_cast<LPARAM>(control));
    return TRUE;
}
