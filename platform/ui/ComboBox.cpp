// The "COMBOBOX" class over a list of items (platform/ui/internal/ItemList.h).
// The edit field of a combo box is the window text; a drop-down list shows
// the selected item's text there and takes no other. The window keeps the
// height it was made with: its selection field, with a sunken border three
// pixels wide, is at the top, and the list, when dropped, fills the rest
// inside a one-pixel border, as the window's picture draws them. A click on
// the field drops the list, a click on an item of the dropped list chooses
// it, and the keys move the selection or end the list as on Windows. The
// edit part of a drop-down or simple box is a hidden child "EDIT" that
// carries the edit part's styles: ES_NUMBER set on it keeps typing to
// digits; the text itself stays the box's window text. Its id is 0, not
// Windows' 1001, so that a search for a dialog's control 1001 never meets it.
// Differences from Windows: the drop-down list is no window of its own, and
// CB_DIR lists no files (CB_ERR).
#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/internal/EditControl.h"
#include "platform/ui/internal/ItemList.h"

namespace {

// The selection field's sunken border, and the dropped list's plain one.
const int kFieldBorder = 3;
const int kListBorder = 1;
const int kEditPartId = 0;

class ComboBox : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const QvListKind kind = Kind();
        switch (message) {
        case WM_CREATE:
            if (kind.measureOnce) {
                m_list.MeasureFixed(*this, kind);
                m_fieldHeight = UINT(m_list.GetItemHeight(kind, 0));
            }
            if (!IsDropList())
                CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 0, 0, GetHandle(),
                                reinterpret_cast<HMENU>(UINT_PTR(kEditPartId)), nullptr, nullptr);
            return 0;
        case WM_DESTROY: m_list.Reset(*this, kind); return 0;
        case WM_GETDLGCODE: return DialogCode(reinterpret_cast<const MSG*>(lParam));
        case WM_SETFOCUS: NotifyCommand(CBN_SETFOCUS); return 0;
        case WM_KILLFOCUS:
            EndDrop(CBN_SELENDCANCEL, -1);
            NotifyCommand(CBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: Click(short(HIWORD(lParam))); return 0;
        case WM_KEYDOWN: Key(UINT(wParam)); return 0;
        case WM_SETTEXT:
            if (IsDropList()) {
                const LRESULT found = m_list.Find(kind, WPARAM(-1), lParam, true);
                if (found == CB_ERR)
                    return CB_ERR;
                Select(int(found));
                return TRUE;
            }
            return QvControl::OnMessage(message, wParam, lParam);
        case CB_GETEDITSEL: return GetEditSelection(reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
        case CB_LIMITTEXT: m_limit = wParam ? int(wParam) : 0; return TRUE;
        case CB_SETEDITSEL:
            if (IsDropList())
                return CB_ERR;
            m_editStart = short(LOWORD(lParam));
            m_editEnd = short(HIWORD(lParam));
            return TRUE;
        case CB_ADDSTRING: return m_list.Add(*this, kind, lParam);
        case CB_DELETESTRING: {
            const bool wasSelected = int(wParam) == m_list.Selection();
            const LRESULT left = m_list.Delete(*this, kind, wParam);
            if (wasSelected && left != CB_ERR && IsDropList())
                SetText("");
            return left;
        }
        case CB_DIR: return CB_ERR;
        case CB_GETCOUNT: return m_list.Count();
        case CB_GETCURSEL: return m_list.Selection();
        case CB_GETLBTEXT: return m_list.GetText(kind, wParam, lParam);
        case CB_GETLBTEXTLEN: return m_list.GetTextLength(kind, wParam);
        case CB_INSERTSTRING: return m_list.Insert(*this, kind, wParam, lParam);
        case CB_RESETCONTENT:
            m_list.Reset(*this, kind);
            SetText("");
            return CB_OKAY;
        case CB_FINDSTRING: return m_list.Find(kind, wParam, lParam, false);
        case CB_SELECTSTRING: {
            const LRESULT found = m_list.Find(kind, wParam, lParam, false);
            if (found != CB_ERR)
                Select(int(found));
            return found;
        }
        case CB_SETCURSEL:
            // Any index that is not an item clears the selection and the edit field.
            if (!m_list.Valid(wParam)) {
                m_list.Select(-1);
                SetText("");
                return CB_ERR;
            }
            Select(int(wParam));
            return LRESULT(wParam);
        case CB_SHOWDROPDOWN:
            if (wParam)
                Drop();
            else
                EndDrop(0, -1);
            return TRUE;
        case CB_GETITEMDATA: return m_list.Valid(wParam) ? LRESULT(m_list.At(wParam).data) : CB_ERR;
        case CB_SETITEMDATA:
            if (!m_list.Valid(wParam))
                return CB_ERR;
            m_list.At(wParam).data = ULONG_PTR(lParam);
            return TRUE;
        case CB_GETDROPPEDCONTROLRECT:
            if (!lParam)
                return CB_ERR;
            GetWindowRect(GetHandle(), reinterpret_cast<RECT*>(lParam));
            return TRUE;
        case CB_SETITEMHEIGHT: {
            const UINT height = UINT(LOWORD(lParam));
            if (int(wParam) != -1)
                return m_list.SetItemHeight(kind, wParam, height);
            if (height == 0 || height > 255)
                return CB_ERR;
            m_fieldHeight = height;
            return CB_OKAY;
        }
        case CB_GETITEMHEIGHT: return int(wParam) == -1 ? LRESULT(m_fieldHeight) : m_list.GetItemHeight(kind, wParam);
        case CB_SETEXTENDEDUI: m_extendedUi = wParam != 0; return CB_OKAY;
        case CB_GETEXTENDEDUI: return m_extendedUi ? TRUE : FALSE;
        case CB_GETDROPPEDSTATE: return m_dropped ? TRUE : FALSE;
        case CB_FINDSTRINGEXACT: return m_list.Find(kind, wParam, lParam, true);
        case CB_GETTOPINDEX: return m_list.Top();
        case CB_SETTOPINDEX: return m_list.SetTop(kind, wParam, ListHeight());
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    BOOL UserChoose(int index) override
    {
        if (!m_list.Valid(WPARAM(index)))
            return FALSE;
        Select(index);
        NotifyCommand(CBN_SELCHANGE);
        return TRUE;
    }

    std::string DescribeState() const override { return m_list.Describe(); }

    BOOL UserType(const char* text) override
    {
        if (IsDropList())
            return FALSE;
        HWND editPart = GetDlgItem(GetHandle(), kEditPartId);
        std::string typed = QvEditTyped(editPart ? DWORD(GetWindowLongA(editPart, GWL_STYLE)) : 0, text ? text : "");
        if (m_limit > 0 && typed.size() > size_t(m_limit))
            typed.resize(size_t(m_limit));
        SetText(typed);
        NotifyCommand(CBN_EDITUPDATE);
        NotifyCommand(CBN_EDITCHANGE);
        return TRUE;
    }

protected:
    int FindItem(const std::string& text) const override { return m_list.FindText(text); }

private:
    bool IsDropList() const { return (GetStyle() & 3) == CBS_DROPDOWNLIST; }
    bool IsSimple() const { return (GetStyle() & 3) == CBS_SIMPLE; }

    QvListKind Kind() const
    {
        const DWORD style = GetStyle();
        const bool ownerDraw = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
        return QvListKind{ODT_COMBOBOX, !ownerDraw || (style & CBS_HASSTRINGS), (style & CBS_SORT) != 0,
                          (style & CBS_OWNERDRAWVARIABLE) != 0, (style & CBS_OWNERDRAWFIXED) != 0};
    }

    void Select(int index)
    {
        m_list.Select(index);
        SetText(Kind().hasStrings ? m_list.At(WPARAM(index)).text : std::string());
        if (m_dropped)
            m_list.Show(Kind(), index, ListHeight());
    }

    int ClientHeight() const
    {
        RECT client{};
        GetClientRect(GetHandle(), &client);
        return client.bottom - client.top;
    }
    int FieldBottom() const { return std::min(ClientHeight(), int(m_fieldHeight) + 2 * kFieldBorder); }
    int ListHeight() const { return std::max(0, ClientHeight() - FieldBottom() - 2 * kListBorder); }

    // Enter and Escape end a dropped list before the dialog takes them.
    LRESULT DialogCode(const MSG* message) const
    {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (m_dropped && message && message->message == WM_KEYDOWN &&
            (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }

    LRESULT GetEditSelection(DWORD* start, DWORD* end) const
    {
        if (IsDropList())
            return CB_ERR;
        const int length = int(GetText().size());
        // A start of -1 is no selection; an end of -1 is the end of the text.
        int first = m_editStart < 0 ? 0 : std::min(m_editStart, length);
        int last = m_editStart < 0 ? 0 : (m_editEnd < 0 ? length : std::min(m_editEnd, length));
        if (first > last)
            std::swap(first, last);
        if (start)
            *start = DWORD(first);
        if (end)
            *end = DWORD(last);
        return MAKELONG(WORD(first), WORD(last));
    }

    void Drop()
    {
        if (IsSimple() || m_dropped)
            return;
        NotifyCommand(CBN_DROPDOWN);
        m_dropped = true;
        m_selectionAtDrop = m_list.Selection();
        m_list.Show(Kind(), m_list.Selection(), ListHeight());
    }

    // Ends a dropped list with this notification (none: 0), the item chosen
    // (-1: none) made the selection, then CBN_CLOSEUP.
    void EndDrop(WORD ending, int chosen)
    {
        if (!m_dropped)
            return;
        if (ending)
            NotifyCommand(ending);
        if (chosen >= 0) {
            Select(chosen);
            NotifyCommand(CBN_SELCHANGE);
        }
        m_dropped = false;
        NotifyCommand(CBN_CLOSEUP);
    }

    void Click(int y)
    {
        SetFocus(GetHandle());
        if (!m_dropped) {
            if (y < FieldBottom())
                Drop();
            return;
        }
        const int item = y >= FieldBottom() + kListBorder ? m_list.ItemAt(Kind(), y - FieldBottom() - kListBorder) : -1;
        if (item >= 0 && y < ClientHeight() - kListBorder)
            EndDrop(CBN_SELENDOK, item);
        else
            EndDrop(CBN_SELENDCANCEL, -1);
    }

    void Key(UINT key)
    {
        if (key == VK_F4 && !m_extendedUi) {
            if (m_dropped)
                EndDrop(CBN_SELENDOK, -1);
            else
                Drop();
            return;
        }
        if (m_dropped && key == VK_RETURN) {
            EndDrop(CBN_SELENDOK, -1);
            return;
        }
        if (m_dropped && key == VK_ESCAPE) {
            // The choice made while the list was down is taken back.
            if (m_list.Selection() != m_selectionAtDrop) {
                if (m_selectionAtDrop >= 0) {
                    Select(m_selectionAtDrop);
                } else {
                    m_list.Select(-1);
                    SetText("");
                }
            }
            EndDrop(CBN_SELENDCANCEL, -1);
            return;
        }
        if (!m_dropped && m_extendedUi && key == VK_DOWN) {
            Drop();
            return;
        }
        const int caret = m_list.Selection();
        const int next = m_list.StepByKey(Kind(), caret, key, ListHeight());
        if (next >= 0 && next != caret)
            UserChoose(next);
    }

    QvItemList m_list;
    UINT m_fieldHeight = kQvDefaultItemHeight + 1;   // the field of the dialog font, 20 pixels with its border
    int m_limit = 0;
    int m_editStart = 0;
    int m_editEnd = 0;
    bool m_dropped = false;
    bool m_extendedUi = false;
    int m_selectionAtDrop = -1;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeComboBox()
{
    return std::make_unique<ComboBox>();
}
