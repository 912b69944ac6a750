// The "BUTTON" class: push buttons, check boxes, radio buttons and group
// boxes. A click (the mouse's button released over it, or BM_CLICK) of an
// enabled button changes the state of the automatic kinds and sends
// BN_CLICKED; BM_SETCHECK alone never notifies. An automatic radio button
// clears the other radio buttons of its group, as the dialog manager defines
// groups (WS_GROUP), whatever their parent's class.
#include <memory>
#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/internal/Control.h"
#include "platform/ui/internal/DialogManager.h"

namespace {

class Button : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE: return DialogCode();
        case BM_GETCHECK: return IsCheckable() ? m_check : BST_UNCHECKED;
        case BM_SETCHECK:
            if (IsCheckable())
                m_check = (wParam == BST_INDETERMINATE && !IsThreeState()) ? BST_CHECKED : int(wParam & 3);
            return 0;
        case BM_GETSTATE: return m_check | (m_pushed ? BST_PUSHED : 0) | (GetFocus() == GetHandle() ? BST_FOCUS : 0);
        case BM_SETSTATE: m_pushed = wParam != 0; return 0;
        case BM_SETSTYLE:
            SetStyle((GetStyle() & ~0xFFFFUL) | (DWORD(wParam) & 0xFFFF));
            return 0;
        case BM_GETIMAGE: return wParam == IMAGE_ICON ? m_icon : (wParam == IMAGE_BITMAP ? m_bitmap : 0);
        case BM_SETIMAGE: {
            LPARAM& slot = wParam == IMAGE_ICON ? m_icon : m_bitmap;
            const LPARAM previous = slot;
            slot = lParam;
            return previous;
        }
        case BM_CLICK:
            // As the mouse would: a window that subclasses the button sees it.
            SendMessageA(GetHandle(), WM_LBUTTONDOWN, 0, 0);
            SendMessageA(GetHandle(), WM_LBUTTONUP, 0, 0);
            return 0;
        case WM_LBUTTONDOWN:
            if (IsEnabled() && Kind() != BS_GROUPBOX)
                m_pushed = true;
            return 0;
        case WM_LBUTTONUP:
            if (m_pushed) {
                m_pushed = false;
                Click();
            }
            return 0;
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    std::string DescribeState() const override
    {
        if (!IsCheckable())
            return std::string();
        return m_check == BST_CHECKED ? "checked" : m_check == BST_INDETERMINATE ? "indeterminate" : "unchecked";
    }

private:
    DWORD Kind() const { return GetStyle() & BS_TYPEMASK; }
    bool IsThreeState() const { return Kind() == BS_3STATE || Kind() == BS_AUTO3STATE; }
    bool IsCheckable() const
    {
        switch (Kind()) {
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_RADIOBUTTON:
        case BS_3STATE: case BS_AUTO3STATE: case BS_AUTORADIOBUTTON: return true;
        default: return false;
        }
    }

    LRESULT DialogCode() const
    {
        switch (Kind()) {
        case BS_PUSHBUTTON: case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    }

    void Click()
    {
        if (!IsEnabled() || Kind() == BS_GROUPBOX)
            return;
        SetFocus(GetHandle());
        switch (Kind()) {
        case BS_AUTOCHECKBOX: m_check = m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
        case BS_AUTO3STATE: m_check = (m_check + 1) % 3; break;
        case BS_AUTORADIOBUTTON:
            m_check = BST_CHECKED;
            for (HWND other : QvDialogGroup(GetHandle()))
                if (other != GetHandle() && (SendMessageA(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                    SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
            break;
        default: break;
        }
        NotifyCommand(BN_CLICKED);
    }

    int m_check = BST_UNCHECKED;
    bool m_pushed = false;
    LPARAM m_icon = 0;
    LPARAM m_bitmap = 0;
};

// The "STATIC" class: a text, an icon or a bitmap by handle, and clicks
// reported with SS_NOTIFY.
class Static : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE: return DLGC_STATIC;
        case STM_SETICON: return Swap(m_icon, LPARAM(wParam));
        case STM_GETICON: return m_icon;
        case STM_SETIMAGE: return Swap(wParam == IMAGE_BITMAP ? m_bitmap : m_icon, lParam);
        case STM_GETIMAGE: return wParam == IMAGE_BITMAP ? m_bitmap : m_icon;
        case WM_LBUTTONUP:
            if ((GetStyle() & SS_NOTIFY) && IsEnabled())
                NotifyCommand(STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if ((GetStyle() & SS_NOTIFY) && IsEnabled())
                NotifyCommand(STN_DBLCLK);
            return 0;
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

private:
    static LPARAM Swap(LPARAM& slot, LPARAM value)
    {
        const LPARAM previous = slot;
        slot = value;
        return previous;
    }

    LPARAM m_icon = 0;
    LPARAM m_bitmap = 0;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeButton()
{
    return std::make_unique<Button>();
}

std::unique_ptr<QvWindowObject> QvMakeStatic()
{
    return std::make_unique<Static>();
}
