// Stands in for the dialog manager of the Windows API (see Dialog.h).
#include "platform/ui/Dialog.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Resource.h"
#include "platform/ui/internal/DialogManager.h"
#include "platform/ui/internal/DialogUnits.h"
#include "platform/ui/internal/KeyHelp.h"
#include "platform/ui/internal/WindowAccess.h"
#include "platform/win32/Module.h"

namespace {

// The window of the dialog class: the dialog procedure, its window data, the
// default button and how the dialog ended.
class DialogWindow : public QvWindowObject
{
public:
    // Once m_procedure is set it sees each message first. A zero answer passes the message on to
    // Default, while a non-zero one ends the handling here.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_procedure) {
            const INT_PTR handled = m_procedure(GetHandle(), message, wParam, lParam);
            if (handled) {
                // These answer through the procedure's result; the rest through DWLP_MSGRESULT.
                switch (message) {
                case WM_INITDIALOG: case WM_COMPAREITEM: case WM_CTLCOLORSTATIC: case WM_VKEYTOITEM:
                case WM_CHARTOITEM: return handled;
                default: return m_messageResult;
                }
            }
            // FALSE has to reach MakeDialog unchanged, because it means the procedure has placed
            // the focus itself. Falling through to Default would answer TRUE and move the focus to
            // the first tab stop.
            if (message == WM_INITDIALOG)
                return FALSE;
        }
        return Default(message, wParam, lParam);
    }

    // Shared by OnMessage and DefDlgProcA. It must not call m_procedure, or a procedure that calls
    // DefDlgProcA would be entered again for the same message.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        // The id travels in the low word and DC_HASDEFID in the high word, which is how
        // IsDialogMessageA tells a real default from the plain 0 of a dialog without one.
        case DM_GETDEFID: return m_defaultId ? MAKELONG(m_defaultId, DC_HASDEFID) : 0;
        case DM_SETDEFID: SetDefault(int(wParam)); return TRUE;
        // Closing does not destroy the window; it becomes a Cancel command that the procedure must
        // answer, for instance with EndDialog. The command is posted, so it runs after this
        // message has returned. A disabled Cancel button swallows the close, while a dialog
        // without one still gets the command.
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(GetHandle(), IDCANCEL);
            if (!cancel || IsWindowEnabled(cancel))
                PostMessageA(GetHandle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        // wParam has two meanings: with a non-zero low word in lParam it is the window to focus,
        // otherwise it is a direction from the current focus, non-zero for backwards.
        case WM_NEXTDLGCTL: {
            HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                       : GetNextDlgTabItem(GetHandle(), GetFocus(), wParam != 0);
            if (next)
                SetFocus(next);
            return 0;
        }
        case WM_SETFONT: m_font = LPARAM(wParam); return 0;
        case WM_GETFONT: return m_font;
        case WM_INITDIALOG: return TRUE;
        // -1 tells the list box to carry out its own action for the key.
        case WM_VKEYTOITEM: case WM_CHARTOITEM: return -1;
        default: return QvWindowObject::OnMessage(message, wParam, lParam);
        }
    }

    bool GetData(int index, LONG_PTR& value) const override
    {
        switch (index) {
        case DWLP_MSGRESULT: value = m_messageResult; return true;
        case DWLP_DLGPROC: value = reinterpret_cast<LONG_PTR>(m_procedure); return true;
        case DWLP_USER: value = m_user; return true;
        default: return false;
        }
    }

    // GetData both fetches the previous value and rejects unknown indexes, so the default case
    // below can only be DWLP_USER. A new index has to be added to both switches, or it would
    // overwrite m_user.
    bool SetData(int index, LONG_PTR value, LONG_PTR& previous) override
    {
        if (!GetData(index, previous))
            return false;
        switch (index) {
        case DWLP_MSGRESULT: m_messageResult = value; break;
        case DWLP_DLGPROC: m_procedure = reinterpret_cast<DLGPROC>(value); break;
        default: m_user = value; break;
        }
        return true;
    }

    // The buttons' look follows the default: BS_DEFPUSHBUTTON moves with it.
    void SetDefault(int id)
    {
        // The old button loses its look before the new id is stored, so setting the same id again
        // ends with the button still marked. The WM_GETDLGCODE tests keep BM_SETSTYLE away from
        // controls that are not push buttons; their id is recorded all the same.
        if (HWND old = m_defaultId ? GetDlgItem(GetHandle(), m_defaultId) : NULL)
            if (SendMessageA(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        m_defaultId = id;
        if (HWND button = GetDlgItem(GetHandle(), id))
            if (SendMessageA(button, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)
                SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }

    // Null until MakeDialog installs it; until then messages go straight to Default.
    DLGPROC m_procedure = nullptr;
    LONG_PTR m_messageResult = 0;
    LONG_PTR m_user = 0;
    LPARAM m_font = 0;
    // Zero stands for no default button.
    int m_defaultId = 0;
    // Size and face of the template's font, kept after creation because MapDialogRect needs them
    // to convert units.
    int m_fontSize = 8;
    std::string m_fontFace = "MS Shell Dlg";
    // Kept here because a dialog without WS_CHILD is created with no parent; GetWindow with
    // GW_OWNER reads it back.
    HWND m_owner = NULL;
    // Set by EndDialog together with m_result. DialogBoxParamA checks it before it starts a loop,
    // since the procedure may end the dialog during WM_INITDIALOG.
    bool m_ended = false;
    INT_PTR m_result = 0;
};

// Runs what on the dialog object of the window; false when it is no dialog.
template <class What>
bool WithDialog(HWND window, What what)
{
    // The flag is set inside the callback, so it stays false both when no object is found for the
    // handle and when the object is of another window class.
    bool found = false;
    QvWithWindowObject(window, [&](QvWindowObject& object) {
        if (auto* dialog = dynamic_cast<DialogWindow*>(&object)) {
            found = true;
            what(*dialog);
        }
    });
    return found;
}

DWORD Style(HWND window)
{
    return DWORD(GetWindowLongA(window, GWL_STYLE));
}

bool IsTabCandidate(HWND window)
{
    const DWORD style = Style(window);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// One place in the tab order, and whether the focus may stop there.
struct TTabPlace {
    HWND window;
    bool stop;
};

// The tab order below parent: controls in creation order, those of a
// WS_EX_CONTROLPARENT child in its place. Every control has its place, so
// that a search may start from one that is no stop; the stops are the
// visible and enabled WS_TABSTOP ones whose parents are so too.
void CollectTabOrder(HWND parent, bool reachable, std::vector<TTabPlace>& order)
{
    // A container is entered before its children. With A, a container P holding B and C, then D,
    // the order is A, P, B, C, D, and P is no stop. If P is hidden or disabled, B and C keep their
    // places but are no stops either.
    for (HWND child : QvChildWindows(parent)) {
        const bool candidate = reachable && IsTabCandidate(child);
        if (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            order.push_back(TTabPlace{child, false});
            CollectTabOrder(child, candidate, order);
        } else {
            order.push_back(TTabPlace{child, candidate && (Style(child) & WS_TABSTOP)});
        }
    }
}

// The next stop after from (before it, previous), round the end. A window
// inside a control that is no WS_EX_CONTROLPARENT has no place of its own
// and steps from that control's; from the end (the start) when neither has
// one. NULL when there is no stop.
HWND StepTabOrder(const std::vector<TTabPlace>& order, HWND from, BOOL previous)
{
    const size_t count = order.size();
    size_t at = count;
    // Climbs from the window through its parents until one has a place, so the edit inside a combo
    // box steps from the combo box.
    for (HWND place = from; place && at == count; place = GetParent(place))
        for (size_t i = 0; i < count; ++i)
            if (order[i].window == place)
                at = i;
    // Chosen so that the first step lands on an end: forwards from count - 1 wraps to 0, backwards
    // from 0 wraps to count - 1.
    if (at == count)
        at = previous ? 0 : count - 1;
    // Backward steps are written as additions because size_t cannot go below zero. With 4 places
    // and at = 1, previous visits (1 + 3) % 4 = 0, then (1 + 2) % 4 = 3, then 2, and last 1
    // itself. A lone stop therefore returns itself.
    for (size_t step = 1; step <= count; ++step) {
        const TTabPlace& place = order[(at + (previous ? count - step % count : step)) % count];
        if (place.stop)
            return place.window;
    }
    return NULL;
}

// Unlike StepTabOrder it takes each entry as a valid target, so the caller must filter first. A
// ring of one returns its only window; an unknown start gives the first entry, or the last when
// going backwards.
HWND Step(const std::vector<HWND>& ring, HWND from, BOOL previous)
{
    if (ring.empty())
        return NULL;
    size_t at = ring.size();
    for (size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == from)
            at = i;
    if (at == ring.size())
        return previous ? ring.back() : ring.front();
    return ring[(at + (previous ? ring.size() - 1 : 1)) % ring.size()];
}

// Focus moved by the keyboard: an edit's whole text is selected.
void FocusByKeyboard(HWND control)
{
    // Callers pass on the result of a tab search, which is NULL when the dialog has no stop.
    if (!control)
        return;
    SetFocus(control);
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
}

// The ancestor counts as within itself, and a NULL window is within nothing.
bool IsWithin(HWND window, HWND ancestor)
{
    for (HWND at = window; at; at = GetParent(at))
        if (at == ancestor)
            return true;
    return false;
}

// Rounds to the nearest pixel, halves away from zero, with the product in 64 bits so it cannot
// overflow. For base 6 and units 4, 7 gives (42 + 2) / 4 = 11; -7 is negated first and gives -11,
// since plain division would truncate towards zero.
LONG Scale(LONG value, int base, int units)
{
    const long long scaled = (long long)value * base;
    return LONG(scaled >= 0 ? (scaled + units / 2) / units : -((-scaled + units / 2) / units));
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. Edges
// are scaled, not widths, so controls that touch in units also touch in pixels. At base width 6,
// left 1 and right 4 become 2 and 6, a width of 4, though 3 units alone would scale to 5.
RECT ToPixels(const RECT& units, int fontSize, const std::string& fontFace)
{
    const SIZE base = QvDialogBaseUnits(fontSize, fontFace);
    return RECT{Scale(units.left, base.cx, 4), Scale(units.top, base.cy, 8), Scale(units.right, base.cx, 4),
                Scale(units.bottom, base.cy, 8)};
}

// Makes the dialog and its controls and runs WM_INITDIALOG; NULL with the
// last error set when the template or a control class is missing.
HWND MakeDialog(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    // This pointer must live to the end of the function: dialogTemplate and its items are
    // references into the resources, and they are still read after messages have run the dialog
    // procedure.
    std::shared_ptr<const QvResources> resources = QvModuleResources(module);
    const auto found = resources ? resources->dialogs.find(QvResourceKey(templateName))
                                 : decltype(resources->dialogs.end()){};
    if (!resources || found == resources->dialogs.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return NULL;
    }
    const QvDialogTemplate& dialogTemplate = found->second;
    const bool child = (dialogTemplate.style & WS_CHILD) != 0;
    const RECT frame = ToPixels(dialogTemplate.rect, dialogTemplate.fontSize, dialogTemplate.fontFace);
    // WS_VISIBLE is held back so the dialog stays hidden while its controls are made and
    // WM_INITDIALOG runs; the callers show it afterwards. Only a WS_CHILD dialog gets the owner as
    // its parent.
    HWND dialog = CreateWindowExA(dialogTemplate.exStyle, WC_DIALOG, dialogTemplate.caption.c_str(),
                                  dialogTemplate.style & ~DWORD(WS_VISIBLE), frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, child ? owner : NULL, NULL,
                                  module, NULL);
    if (!dialog)
        return NULL;
    // The procedure hears of its controls as they are made (an owner-drawn
    // list's WM_MEASUREITEM), before WM_INITDIALOG, as on Windows.
    WithDialog(dialog, [&](DialogWindow& object) {
        // The procedure goes in after CreateWindowExA has returned, so messages sent during that
        // call do not reach it, and before the first control is made.
        object.m_owner = owner;
        object.m_fontSize = dialogTemplate.fontSize;
        object.m_fontFace = dialogTemplate.fontFace;
        object.m_procedure = procedure;
    });
    for (const QvDialogItemTemplate& item : dialogTemplate.items) {
        const RECT r = ToPixels(item.rect, dialogTemplate.fontSize, dialogTemplate.fontFace);
        const DWORD type = item.style & SS_TYPEMASK;
        // The low style bits mean something else in other classes, so the SS_ICON and SS_BITMAP
        // test counts only together with the class name. An image static is made with empty text,
        // as its text is a resource name and not a caption.
        const bool image = ::strcasecmp(item.className.c_str(), "STATIC") == 0 && (type == SS_ICON || type == SS_BITMAP);
        HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), image ? "" : item.text.c_str(),
                                       item.style, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(UINT_PTR(WORD(item.id))), module, NULL);
        if (!control) {
            // With DS_NOFAILCREATE a control that cannot be made is left out and the dialog goes
            // on without it.
            if (dialogTemplate.style & DS_NOFAILCREATE)
                continue;
            // Saved first because DestroyWindow may change the last error, and the caller should
            // see why the control failed.
            const DWORD error = GetLastError();
            DestroyWindow(dialog);
            SetLastError(error);
            return NULL;
        }
        if (image && !item.text.empty()) {
            // The text of an image static names the image among the module's resources.
            const UINT kind = type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
            // Text made of digits alone is an integer resource id: "101" becomes
            // MAKEINTRESOURCEA(101), while "LOGO" is looked up by name.
            const bool number = item.text.find_first_not_of("0123456789") == std::string::npos;
            LPCSTR name = number ? MAKEINTRESOURCEA(std::atoi(item.text.c_str())) : item.text.c_str();
            if (HANDLE loaded = LoadImageA(module ? module : GetModuleHandleA(NULL), name, kind, 0, 0, 0))
                SendMessageA(control, STM_SETIMAGE, kind, reinterpret_cast<LPARAM>(loaded));
        }
        // The first default push button in template order wins. The id is stored directly and not
        // through SetDefault, because the button already has the right look.
        if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            WithDialog(dialog, [&](DialogWindow& object) {
                if (!object.m_defaultId)
                    object.m_defaultId = item.id;
            });
    }
    HWND first = GetNextDlgTabItem(dialog, NULL, FALSE);
    // IsWindow is tested after the message because the procedure may destroy the dialog in it. The
    // first stop is then searched again, as the procedure may have enabled, disabled or hidden
    // controls since.
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && IsWindow(dialog)) {
        // The focus rule: TRUE gives the focus to the first tab stop.
        FocusByKeyboard(GetNextDlgTabItem(dialog, NULL, FALSE));
    }
    // The handle may already be dead if WM_INITDIALOG destroyed the dialog, so callers check
    // IsWindow.
    return dialog;
}

// For a dialog window result is written even when it has not ended, so it counts only when this
// returns true. For any other window it is left as it was.
bool Ended(HWND dialog, INT_PTR& result)
{
    bool ended = false;
    WithDialog(dialog, [&](DialogWindow& object) {
        ended = object.m_ended;
        result = object.m_result;
    });
    return ended;
}

} // namespace

std::unique_ptr<QvWindowObject> QvMakeDialogWindow()
{
    return std::make_unique<DialogWindow>();
}

// A group runs from a control with WS_GROUP up to the next one that has it, or to the ends of the
// sibling list. With siblings A (WS_GROUP), B, C, D (WS_GROUP), asking for B gives A, B, C. The
// result contains the control itself in every case, which GetNextDlgGroupItem relies on.
std::vector<HWND> QvDialogGroup(HWND control)
{
    HWND parent = GetParent(control);
    if (!parent)
        return {control};
    const std::vector<HWND> siblings = QvChildWindows(parent);
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != control)
        ++at;
    if (at == siblings.size())
        return {control};
    size_t first = at;
    while (first > 0 && !(Style(siblings[first]) & WS_GROUP))
        --first;
    size_t end = at + 1;
    while (end < siblings.size() && !(Style(siblings[end]) & WS_GROUP))
        ++end;
    return std::vector<HWND>(siblings.begin() + long(first), siblings.begin() + long(end));
}

extern "C" INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure,
                                          LPARAM initParam)
{
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    HWND dialog = MakeDialog(module, templateName, owner, procedure, initParam);
    INT_PTR result = -1;
    // A dialog ended during WM_INITDIALOG is never shown and runs no loop; Ended has then already
    // put its value into result.
    if (dialog && IsWindow(dialog) && !Ended(dialog, result)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        QvModalLoop loop(owner, dialog);
        loop.SetFilter([dialog](MSG& message) { return IsDialogMessageA(dialog, &message); });
        const QvModalLoop::Ending ending = loop.Run();
        // A loop that stops for another reason than EndDialog has no result to hand over, so the
        // call reports -1.
        result = ending == QvModalLoop::Ending::Ended ? loop.GetResult() : -1;
    } else if (!dialog || !IsWindow(dialog)) {
        result = -1;
    }
    // EndDialog only hides and records, so the window is destroyed here, unless a handler has done
    // it already.
    if (dialog && IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

extern "C" HWND WINAPI CreateDialogParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure,
                                          LPARAM initParam)
{
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    HWND dialog = MakeDialog(module, templateName, owner, procedure, initParam);
    if (!dialog || !IsWindow(dialog))
        return NULL;
    std::shared_ptr<const QvResources> resources = QvModuleResources(module);
    // The at call relies on MakeDialog having found the same key. The template is asked because
    // MakeDialog removed WS_VISIBLE from the window's own style.
    if (resources->dialogs.at(QvResourceKey(templateName)).style & WS_VISIBLE) {
        if (GetParent(dialog))
            SetWindowLongA(dialog, GWL_STYLE, LONG(Style(dialog) | WS_VISIBLE));
        else
            ShowWindow(dialog, SW_SHOWNORMAL);
    }
    return dialog;
}

extern "C" HWND WINAPI GetWindow(HWND window, UINT command)
{
    HWND owner = NULL;
    // Only GW_OWNER on a dialog without WS_CHILD is answered; other commands and other windows
    // give NULL.
    if (command == GW_OWNER && !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
        WithDialog(window, [&](DialogWindow& object) { owner = object.m_owner; });
    return owner;
}

extern "C" BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    // The result goes both into the object and, below, to the modal loop: the object serves a
    // dialog that ends before its loop exists, the loop one that is already running.
    const bool found = WithDialog(dialog, [&](DialogWindow& object) {
        object.m_ended = true;
        object.m_result = result;
    });
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!GetParent(dialog))
        ShowWindow(dialog, SW_HIDE);
    QvModalLoop::EndFor(dialog, result);
    return TRUE;
}

extern "C" LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // A window that is no DialogWindow has no dialog defaults, so it gets the ordinary window
    // handling.
    if (!WithDialog(dialog, [&](DialogWindow& object) { result = object.Default(message, wParam, lParam); }))
        return DefWindowProcA(dialog, message, wParam, lParam);
    return result;
}

extern "C" BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG message)
{
    // TRUE means the message has been dealt with, dispatching included, so the caller must not
    // dispatch it again. FALSE leaves it to the caller.
    if (!message || !dialog || !IsWithin(message->hwnd, dialog))
        return FALSE;
    if (message->message != WM_KEYDOWN && message->message != WM_CHAR) {
        DispatchMessageA(message);
        return TRUE;
    }
    // A focus outside this dialog is treated as none; tabbing then starts at an end of the order
    // and arrow keys go to the window the message names.
    HWND focus = GetFocus();
    if (!IsWithin(focus, dialog))
        focus = NULL;
    // Only the documented bits count: controls answer with others set too.
    const LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, message->wParam,
                                              reinterpret_cast<LPARAM>(message))
                               : 0;
    // A key the control keeps comes to it with its character.
    const auto toControl = [message] {
        TranslateMessage(message);
        DispatchMessageA(message);
        return TRUE;
    };
    if (message->message == WM_KEYDOWN && message->wParam == VK_F1) {
        // The key reaches the control first and the help is asked for afterwards, whatever the
        // control's dialog code says.
        toControl();
        QvHelpForKey(focus ? focus : dialog, message->pt);
        return TRUE;
    }
    // Tested before the dialog's own keys, so a control that wants everything also gets Tab, Enter
    // and Escape.
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return toControl();
    if (message->message == WM_CHAR) {
        // The characters of the keys the dialog takes are no control's.
        const bool taken = message->wParam == VK_RETURN || message->wParam == VK_ESCAPE ||
                           (message->wParam == VK_TAB && !(code & DLGC_WANTTAB));
        return taken ? TRUE : toControl();
    }
    switch (message->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            break;
        FocusByKeyboard(GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
        return TRUE;
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
        // Breaking out of the switch leads to toControl at the end, so a control that wants arrows
        // gets them as ordinary keys.
        if ((code & DLGC_WANTARROWS) || !focus)
            break;
        HWND next = GetNextDlgGroupItem(dialog, focus, message->wParam == VK_LEFT || message->wParam == VK_UP);
        // In a group of one the step returns the focus itself, and nothing is selected or clicked.
        // A radio button reached by arrow is also clicked, so the choice moves with the focus.
        if (next && next != focus) {
            FocusByKeyboard(next);
            if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                SendMessageA(next, BM_CLICK, 0, 0);
        }
        return TRUE;
    }
    case VK_RETURN: {
        int id = IDOK;
        // A focused push button beats the default: Enter on a focused Cancel sends IDCANCEL even
        // if OK is the default. Otherwise the DM_GETDEFID id is used, and IDOK when there is none.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            id = GetDlgCtrlID(focus);
        } else {
            const LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(defaultId) == DC_HASDEFID)
                id = LOWORD(defaultId);
        }
        HWND button = GetDlgItem(dialog, id);
        // A disabled button blocks the command, yet the key is still consumed. With no such button
        // the command goes out with a null handle, so the procedure can handle the id without a
        // control for it.
        if (!button || IsWindowEnabled(button))
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    case VK_ESCAPE: {
        HWND button = GetDlgItem(dialog, IDCANCEL);
        if (!button || IsWindowEnabled(button))
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    default: break;
    }
    return toControl();
}



extern "C" BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control && SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

extern "C" UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    // Emptied first, so the caller reads an empty string and not old contents when the control is
    // missing.
    if (buffer && size > 0)
        buffer[0] = '\0';
    HWND control = GetDlgItem(dialog, id);
    if (!control || !buffer || size <= 0)
        return 0;
    return UINT(SendMessageA(control, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

extern "C" BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The longest text is "-2147483648", 11 characters and the terminator, so 16 bytes are enough.
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", int(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

extern "C" UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Set to FALSE up front, so each early return below reports failure; a returned 0 alone cannot
    // be told from a real zero.
    if (translated)
        *translated = FALSE;
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return 0;
    const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(control, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()));
    // Cut at the first terminator, because the control may fill less than the length it announced.
    text.resize(std::strlen(text.c_str()));
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    // A minus sign is accepted only for signed reads; otherwise it fails the digit test below. A
    // lone "-" or blank text counts as not translated, and so do spaces after the number.
    const bool negative = isSigned && at < text.size() && text[at] == '-';
    if (negative)
        ++at;
    if (at == text.size())
        return 0;
    unsigned long long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return 0;
        value = value * 10 + unsigned(text[at] - '0');
        // Checked after each digit, which keeps value small enough that the next multiplication by
        // 10 cannot overflow 64 bits, however long the text is.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    // The negative range reaches one further: "-2147483648" passes and "2147483648" does not.
    if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    // Negated in unsigned arithmetic, which is defined for the lowest value too: "-5" returns
    // 0xFFFFFFFB, which the caller casts back to int.
    return negative ? UINT(0u - UINT(value)) : UINT(value);
}

extern "C" BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

extern "C" UINT WINAPI IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? UINT(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check)
{
    if (!IsWindow(dialog))
        return FALSE;
    // Ids without a control are skipped, and a check outside first to last clears the whole range.
    for (int id = first; id <= last; ++id)
        if (HWND control = GetDlgItem(dialog, id))
            SendMessageA(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

extern "C" LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

extern "C" HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<TTabPlace> order;
    // The dialog itself counts as reachable without a look at its style, so the search also works
    // while MakeDialog still keeps it hidden.
    CollectTabOrder(dialog, true, order);
    HWND next = order.empty() ? NULL : StepTabOrder(order, control, previous);
    return next ? next : control;
}

extern "C" HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!control || !IsWithin(control, dialog))
        return GetNextDlgTabItem(dialog, NULL, previous);
    std::vector<HWND> group;
    // The starting control stays in the list even when hidden or disabled, since Step needs it to
    // know where to start from.
    for (HWND member : QvDialogGroup(control))
        if (member == control || IsTabCandidate(member))
            group.push_back(member);
    return Step(group, control, previous);
}

extern "C" BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect)
{
    int fontSize = 0;
    std::string fontFace;
    if (!rect || !WithDialog(dialog, [&](DialogWindow& object) {
            fontSize = object.m_fontSize;
            fontFace = object.m_fontFace;
        })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = ToPixels(*rect, fontSize, fontFace);
    return TRUE;
}

BOOL QvGetDialogTemplateSize(HINSTANCE module, LPCSTR templateName, SIZE* size)
{
    std::shared_ptr<const QvResources> resources = QvModuleResources(module);
    if (!resources || !size)
        return FALSE;
    const auto found = resources->dialogs.find(QvResourceKey(templateName));
    if (found == resources->dialogs.end())
        return FALSE;
    const RECT frame = ToPixels(found->second.rect, found->second.fontSize, found->second.fontFace);
    *size = SIZE{frame.right - frame.left, frame.bottom - frame.top};
    return TRUE;
}

extern "C" LONG WINAPI GetDialogBaseUnits(void)
{
    // A fixed 8 by 16 pixels, independent of a dialog's font; MapDialogRect converts with the font
    // of the dialog.
    return MAKELONG(8, 16);
}

// ---- focus ----------------------------------------------------

namespace {
// One focus per thread. The handle may outlive its window, so it is read through an IsWindow
// check.
thread_local HWND t_focus = NULL;
}

extern "C" HWND WINAPI SetFocus(HWND window)
{
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    HWND previous = IsWindow(t_focus) ? t_focus : NULL;
    if (window == previous)
        return previous;
    // Stored before the messages go out, so a handler that calls GetFocus already sees the new
    // window.
    t_focus = window;
    if (previous)
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The WM_KILLFOCUS handler may itself move the focus. The comparison then fails, and the
    // window that lost its turn is not told it has the focus.
    if (window && t_focus == window)
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

extern "C" HWND WINAPI GetFocus(void)
{
    return IsWindow(t_focus) ? t_focus : NULL;
}


