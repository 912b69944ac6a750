// The "LISTBOX" class over a list of items (platform/ui/internal/ItemList.h).
// A list box with LBS_MULTIPLESEL or LBS_EXTENDEDSEL marks each item
// selected or not; its LB_GETCURSEL is the caret's item, as on Windows. A
// click selects the item under the mouse and the arrow keys move a single
// selection; with LBS_WANTKEYBOARDINPUT the owner is asked first
// (WM_VKEYTOITEM). Its items are shown inside a sunken border two pixels
// wide, as its picture draws it.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/internal/ItemList.h"

namespace {

const int kInset = 2;

class ListBox : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const QvListKind kind = Kind();
        switch (message) {
        case WM_CREATE:
            if (kind.measureOnce)
                m_list.MeasureFixed(*this, kind);
            return 0;
        case WM_DESTROY: m_list.Reset(*this, kind); return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: Notify(LBN_SETFOCUS); return 0;
        case WM_KILLFOCUS: Notify(LBN_KILLFOCUS); return 0;
        case WM_LBUTTONDOWN: Click(short(LOWORD(lParam)), short(HIWORD(lParam))); return 0;
        case WM_LBUTTONDBLCLK: Notify(LBN_DBLCLK); return 0;
        case WM_KEYDOWN: Key(UINT(wParam)); return 0;
        case LB_ADDSTRING: return m_list.Add(*this, kind, lParam);
        case LB_INSERTSTRING: return m_list.Insert(*this, kind, wParam, lParam);
        case LB_DELETESTRING: return m_list.Delete(*this, kind, wParam);
        case LB_RESETCONTENT: m_list.Reset(*this, kind); return 0;
        case LB_GETCOUNT: return m_list.Count();
        case LB_GETCURSEL: return m_list.Selection();
        case LB_SETCURSEL:
            if (IsMultiple())
                return LB_ERR;
            if (int(wParam) == -1) {
                m_list.Select(-1);
                return LB_ERR;
            }
            if (!m_list.Valid(wParam))
                return LB_ERR;
            m_list.Select(int(wParam));
            return LRESULT(wParam);
        case LB_SELECTSTRING: {
            if (IsMultiple())
                return LB_ERR;
            const LRESULT found = m_list.Find(kind, wParam, lParam, false);
            if (found != LB_ERR)
                m_list.Select(int(found));
            return found;
        }
        case LB_SETSEL:
            if (!IsMultiple() || (int(lParam) != -1 && !m_list.Valid(WPARAM(lParam))))
                return LB_ERR;
            if (int(lParam) == -1) {
                m_list.Mark(0, m_list.Count() - 1, wParam != 0);
            } else {
                m_list.Mark(int(lParam), int(lParam), wParam != 0);
                m_list.Select(int(lParam));
                m_anchor = int(lParam);
            }
            return 0;
        case LB_GETSEL:
            if (!m_list.Valid(wParam))
                return LB_ERR;
            return IsMultiple() ? (m_list.At(wParam).selected ? 1 : 0) : (int(wParam) == m_list.Selection() ? 1 : 0);
        case LB_GETSELCOUNT: return IsMultiple() ? m_list.MarkedCount() : LB_ERR;
        case LB_GETSELITEMS:
            if (!IsMultiple() || !lParam)
                return LB_ERR;
            return m_list.Marked(int(wParam), reinterpret_cast<int*>(lParam));
        case LB_SELITEMRANGE:
            if (!IsMultiple())
                return LB_ERR;
            m_list.Mark(std::min<int>(LOWORD(lParam), HIWORD(lParam)), std::max<int>(LOWORD(lParam), HIWORD(lParam)),
                        wParam != 0);
            return 0;
        // A first item past the last one deselects the range between them.
        case LB_SELITEMRANGEEX:
            if (!IsMultiple())
                return LB_ERR;
            if (int(wParam) <= int(lParam))
                m_list.Mark(int(wParam), int(lParam), true);
            else
                m_list.Mark(int(lParam), int(wParam), false);
            return 0;
        case LB_GETCARETINDEX: return m_list.Selection() < 0 ? 0 : m_list.Selection();
        case LB_SETCARETINDEX:
            if (!m_list.Valid(wParam))
                return LB_ERR;
            if (IsMultiple())
                m_list.Select(int(wParam));
            return 0;
        case LB_GETANCHORINDEX: return m_anchor;
        case LB_SETANCHORINDEX:
            if (!m_list.Valid(wParam))
                return LB_ERR;
            m_anchor = int(wParam);
            return 0;
        case LB_FINDSTRING: return m_list.Find(kind, wParam, lParam, false);
        case LB_FINDSTRINGEXACT: return m_list.Find(kind, wParam, lParam, true);
        case LB_GETTEXT: return m_list.GetText(kind, wParam, lParam);
        case LB_GETTEXTLEN: return m_list.GetTextLength(kind, wParam);
        case LB_GETITEMDATA: return m_list.Valid(wParam) ? LRESULT(m_list.At(wParam).data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!m_list.Valid(wParam))
                return LB_ERR;
            m_list.At(wParam).data = ULONG_PTR(lParam);
            return TRUE;
        case LB_GETITEMHEIGHT: return m_list.GetItemHeight(kind, wParam);
        case LB_SETITEMHEIGHT: return m_list.SetItemHeight(kind, wParam, UINT(LOWORD(lParam)));
        case LB_GETTOPINDEX: return m_list.Top();
        case LB_SETTOPINDEX: return m_list.SetTop(kind, wParam, PageHeight());
        // Kept for the caller to read back; nothing scrolls sideways here.
        case LB_SETHORIZONTALEXTENT: m_horizontalExtent = int(wParam); return 0;
        case LB_GETHORIZONTALEXTENT: return m_horizontalExtent;
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    // A click toggles an item of a multiple-selection list; in an extended
    // one it makes the item the only one selected, as a click without Shift
    // or Ctrl does.
    BOOL UserChoose(int index) override
    {
        if (!m_list.Valid(WPARAM(index)) || (GetStyle() & LBS_NOSEL))
            return FALSE;
        if (GetStyle() & LBS_MULTIPLESEL) {
            m_list.Mark(index, index, !m_list.At(WPARAM(index)).selected);
        } else if (GetStyle() & LBS_EXTENDEDSEL) {
            m_list.Mark(0, m_list.Count() - 1, false);
            m_list.Mark(index, index, true);
        }
        m_list.Select(index);
        m_anchor = index;
        m_list.Show(Kind(), index, PageHeight());
        Notify(LBN_SELCHANGE);
        return TRUE;
    }

    std::string DescribeState() const override { return IsMultiple() ? m_list.DescribeMarked() : m_list.Describe(); }

protected:
    int FindItem(const std::string& text) const override { return m_list.FindText(text); }

private:
    bool IsMultiple() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

    QvListKind Kind() const
    {
        const DWORD style = GetStyle();
        const bool ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        return QvListKind{ODT_LISTBOX, !ownerDraw || (style & LBS_HASSTRINGS), (style & LBS_SORT) != 0,
                          (style & LBS_OWNERDRAWVARIABLE) != 0, (style & LBS_OWNERDRAWFIXED) != 0};
    }

    void Notify(WORD code) const
    {
        if (GetStyle() & LBS_NOTIFY)
            NotifyCommand(code);
    }

    int PageHeight() const
    {
        RECT client{};
        GetClientRect(GetHandle(), &client);
        return std::max<int>(0, client.bottom - client.top - 2 * kInset);
    }

    // The mouse's button takes the focus and the item under it.
    void Click(int x, int y)
    {
        SetFocus(GetHandle());
        RECT client{};
        GetClientRect(GetHandle(), &client);
        if (x < kInset || x >= client.right - kInset || y < kInset)
            return;
        const int index = m_list.ItemAt(Kind(), y - kInset);
        if (index >= 0)
            UserChoose(index);
    }

    // The owner of an LBS_WANTKEYBOARDINPUT list may take the key (-2), or
    // name the item it acts from; -1 leaves it to the list.
    void Key(UINT key)
    {
        int caret = m_list.Selection();
        if (GetStyle() & LBS_WANTKEYBOARDINPUT) {
            const LRESULT answer = SendParent(WM_VKEYTOITEM, MAKEWPARAM(WORD(key), WORD(std::max(0, caret))),
                                              reinterpret_cast<LPARAM>(GetHandle()));
            if (answer == -2)
                return;
            if (answer >= 0 && m_list.Valid(WPARAM(answer)))
                caret = int(answer);
        }
        if (IsMultiple())
            return;
        const int next = m_list.StepByKey(Kind(), caret, key, PageHeight());
        if (next >= 0 && next != m_list.Selection())
            UserChoose(next);
    }

    QvItemList m_list;
    int m_horizontalExtent = 0;
    int m_anchor = -1;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeListBox()
{
    return std::make_unique<ListBox>();
}
