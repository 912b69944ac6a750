// The "LISTBOX" and "COMBOBOX" classes over one list of items. Texts compare
// without regard to case, as the Windows lists compare them: sorted lists
// insert a new text before the first greater one, FINDSTRING matches a
// prefix and FINDSTRINGEXACT the whole text, both searching from the item
// after the given one and wrapping round. An owner-drawn list without
// LBS_HASSTRINGS (CBS_HASSTRINGS) keeps the value given as the item's data,
// sorts through WM_COMPAREITEM and finds by that value. A list box with
// LBS_MULTIPLESEL or LBS_EXTENDEDSEL marks each item selected or not; its
// LB_GETCURSEL is the caret's item, as on Windows.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/internal/Control.h"

namespace {

struct Item {
    std::string text;
    ULONG_PTR data = 0;
    UINT height = 0;
    bool selected = false;    // in a multiple-selection list box
};

// What the style of the control makes of its list.
struct ListKind {
    UINT ctlType;        // ODT_LISTBOX or ODT_COMBOBOX
    bool hasStrings;
    bool sorted;
    bool measureEach;    // owner-drawn with items of their own heights
    bool measureOnce;    // owner-drawn with one height for all items
};

const LRESULT kErr = -1;

class ItemList
{
public:
    int Count() const { return int(m_items.size()); }
    bool Valid(WPARAM index) const { return index < m_items.size(); }
    Item& At(WPARAM index) { return m_items[index]; }
    // An owner-drawn fixed list's one height, of the items there and to come.
    void SetFixedHeight(UINT height)
    {
        m_fixedHeight = height;
        for (Item& item : m_items)
            item.height = height;
    }

    LRESULT Add(const QvControl& owner, const ListKind& kind, LPARAM value, UINT addMessageHeight)
    {
        Item item = Make(kind, value);
        size_t at = m_items.size();
        if (kind.sorted) {
            for (at = 0; at < m_items.size(); ++at)
                if (Compare(owner, kind, item, m_items[at], at) < 0)
                    break;
        }
        return Put(owner, kind, std::move(item), at, addMessageHeight);
    }

    LRESULT Insert(const QvControl& owner, const ListKind& kind, WPARAM index, LPARAM value, UINT height)
    {
        const size_t at = (int(index) == -1) ? m_items.size() : size_t(index);
        if (at > m_items.size())
            return kErr;
        return Put(owner, kind, Make(kind, value), at, height);
    }

    // The count of items left.
    LRESULT Delete(const QvControl& owner, const ListKind& kind, WPARAM index)
    {
        if (!Valid(index))
            return kErr;
        const Item removed = m_items[index];
        m_items.erase(m_items.begin() + long(index));
        if (m_selection == int(index))
            m_selection = -1;
        else if (m_selection > int(index))
            --m_selection;
        Deleted(owner, kind, removed, UINT(index));
        return Count();
    }

    void Reset(const QvControl& owner, const ListKind& kind)
    {
        std::vector<Item> removed;
        removed.swap(m_items);
        m_selection = -1;
        for (size_t index = 0; index < removed.size(); ++index)
            Deleted(owner, kind, removed[index], UINT(index));
    }

    LRESULT Find(const ListKind& kind, WPARAM start, LPARAM value, bool exact) const
    {
        const int count = Count();
        if (count == 0)
            return kErr;
        const int first = (int(start) < 0 || int(start) >= count) ? 0 : int(start) + 1;
        const char* text = reinterpret_cast<const char*>(value);
        for (int step = 0; step < count; ++step) {
            const Item& item = m_items[size_t((first + step) % count)];
            bool match;
            if (!kind.hasStrings)
                match = item.data == ULONG_PTR(value);
            else if (!text)
                match = false;
            else if (exact)
                match = ::strcasecmp(item.text.c_str(), text) == 0;
            else
                match = ::strncasecmp(item.text.c_str(), text, std::strlen(text)) == 0;
            if (match)
                return (first + step) % count;
        }
        return kErr;
    }

    // The item's text (or, without strings, its data) into the caller's
    // buffer, which Windows assumes large enough: callers ask the length first.
    LRESULT GetText(const ListKind& kind, WPARAM index, LPARAM buffer) const
    {
        if (!Valid(index) || !buffer)
            return kErr;
        const Item& item = m_items[index];
        if (!kind.hasStrings) {
            std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof item.data);
            return LRESULT(sizeof item.data);
        }
        std::memcpy(reinterpret_cast<char*>(buffer), item.text.c_str(), item.text.size() + 1);
        return LRESULT(item.text.size());
    }

    LRESULT GetTextLength(const ListKind& kind, WPARAM index) const
    {
        if (!Valid(index))
            return kErr;
        return kind.hasStrings ? LRESULT(m_items[index].text.size()) : LRESULT(sizeof(ULONG_PTR));
    }

    int FindText(const std::string& text) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (::strcasecmp(m_items[i].text.c_str(), text.c_str()) == 0)
                return int(i);
        return -1;
    }

    int Selection() const { return m_selection; }
    std::string Describe() const
    {
        return m_selection < 0 ? std::string("selected=none") : "selected=" + m_items[size_t(m_selection)].text;
    }
    // The selected items' texts, joined by ",".
    std::string DescribeMarked() const
    {
        std::string texts;
        for (const Item& item : m_items)
            if (item.selected)
                texts += (texts.empty() ? "" : ",") + item.text;
        return "selected=" + (texts.empty() ? std::string("none") : texts);
    }
    void Select(int index) { m_selection = index; }

    // Marks the items from first to last (clipped to the list) selected or not.
    void Mark(int first, int last, bool selected)
    {
        for (int i = std::max(0, first); i <= last && i < Count(); ++i)
            m_items[size_t(i)].selected = selected;
    }
    int MarkedCount() const
    {
        return int(std::count_if(m_items.begin(), m_items.end(), [](const Item& item) { return item.selected; }));
    }
    // Up to size indexes of the selected items into indexes; how many.
    int Marked(int size, int* indexes) const
    {
        int found = 0;
        for (size_t i = 0; i < m_items.size() && found < size; ++i)
            if (m_items[i].selected)
                indexes[found++] = int(i);
        return found;
    }

private:
    static Item Make(const ListKind& kind, LPARAM value)
    {
        Item item;
        if (kind.hasStrings) {
            const char* text = reinterpret_cast<const char*>(value);
            item.text = text ? text : "";
        } else {
            item.data = ULONG_PTR(value);
        }
        return item;
    }

    int Compare(const QvControl& owner, const ListKind& kind, const Item& item, const Item& other, size_t at) const
    {
        if (kind.hasStrings)
            return ::strcasecmp(item.text.c_str(), other.text.c_str());
        COMPAREITEMSTRUCT compare{kind.ctlType, UINT(owner.ControlId()), owner.GetHandle(), UINT(-1), item.data,
                                  UINT(at), other.data, 0};
        return int(SendMessageA(owner.ParentHandle(), WM_COMPAREITEM, WPARAM(owner.ControlId()),
                                reinterpret_cast<LPARAM>(&compare)));
    }

    LRESULT Put(const QvControl& owner, const ListKind& kind, Item item, size_t at, UINT height)
    {
        item.height = height;
        if (kind.measureEach || (kind.measureOnce && m_fixedHeight == 0)) {
            MEASUREITEMSTRUCT measure{kind.ctlType, UINT(owner.ControlId()), UINT(at), 0, height, item.data};
            SendMessageA(owner.ParentHandle(), WM_MEASUREITEM, WPARAM(owner.ControlId()),
                         reinterpret_cast<LPARAM>(&measure));
            item.height = measure.itemHeight;
            if (kind.measureOnce)
                m_fixedHeight = measure.itemHeight;
        } else if (kind.measureOnce) {
            item.height = m_fixedHeight;
        }
        m_items.insert(m_items.begin() + long(at), std::move(item));
        if (m_selection >= int(at))
            ++m_selection;
        return LRESULT(at);
    }

    void Deleted(const QvControl& owner, const ListKind& kind, const Item& item, UINT index) const
    {
        if (item.data == 0 || !owner.ParentHandle())
            return;
        DELETEITEMSTRUCT deleted{kind.ctlType, UINT(owner.ControlId()), index, owner.GetHandle(), item.data};
        SendMessageA(owner.ParentHandle(), WM_DELETEITEM, WPARAM(owner.ControlId()),
                     reinterpret_cast<LPARAM>(&deleted));
    }

    std::vector<Item> m_items;
    int m_selection = -1;
    UINT m_fixedHeight = 0;
};

const UINT kDefaultItemHeight = 13;

class ListBox : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const ListKind kind = Kind();
        switch (message) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LB_ADDSTRING: return m_list.Add(*this, kind, lParam, kDefaultItemHeight);
        case LB_INSERTSTRING: return m_list.Insert(*this, kind, wParam, lParam, kDefaultItemHeight);
        case LB_DELETESTRING: return m_list.Delete(*this, kind, wParam);
        case LB_RESETCONTENT: m_list.Reset(*this, kind); m_top = 0; return 0;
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
        case LB_GETITEMHEIGHT: return m_list.Valid(wParam) ? m_list.At(wParam).height : kDefaultItemHeight;
        case LB_SETITEMHEIGHT:
            if (GetStyle() & LBS_OWNERDRAWFIXED)
                m_list.SetFixedHeight(UINT(LOWORD(lParam)));
            else if (m_list.Valid(wParam))
                m_list.At(wParam).height = UINT(LOWORD(lParam));
            return 0;
        case LB_GETTOPINDEX: return m_top;
        case LB_SETTOPINDEX:
            if (!m_list.Valid(wParam))
                return LB_ERR;
            m_top = int(wParam);
            return 0;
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
        if (GetStyle() & LBS_NOTIFY)
            NotifyCommand(LBN_SELCHANGE);
        return TRUE;
    }

    std::string DescribeState() const override { return IsMultiple() ? m_list.DescribeMarked() : m_list.Describe(); }

protected:
    int FindItem(const std::string& text) const override { return m_list.FindText(text); }

private:
    bool IsMultiple() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

    ListKind Kind() const
    {
        const DWORD style = GetStyle();
        const bool ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        return ListKind{ODT_LISTBOX, !ownerDraw || (style & LBS_HASSTRINGS), (style & LBS_SORT) != 0,
                        (style & LBS_OWNERDRAWVARIABLE) != 0, (style & LBS_OWNERDRAWFIXED) != 0};
    }

    ItemList m_list;
    int m_top = 0;
    int m_horizontalExtent = 0;
    int m_anchor = -1;
};

// The edit field of a combo box is the window text; a drop-down list shows
// the selected item's text there and takes no other.
class ComboBox : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const ListKind kind = Kind();
        switch (message) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETTEXT:
            if (IsDropList()) {
                const LRESULT found = m_list.Find(kind, WPARAM(-1), lParam, true);
                if (found == CB_ERR)
                    return CB_ERR;
                Select(int(found));
                return TRUE;
            }
            return QvControl::OnMessage(message, wParam, lParam);
        case CB_ADDSTRING: return m_list.Add(*this, kind, lParam, kDefaultItemHeight);
        case CB_INSERTSTRING: return m_list.Insert(*this, kind, wParam, lParam, kDefaultItemHeight);
        case CB_DELETESTRING: {
            const bool wasSelected = int(wParam) == m_list.Selection();
            const LRESULT left = m_list.Delete(*this, kind, wParam);
            if (wasSelected && left != CB_ERR && IsDropList())
                SetText("");
            return left;
        }
        case CB_RESETCONTENT:
            m_list.Reset(*this, kind);
            SetText("");
            return CB_OKAY;
        case CB_GETCOUNT: return m_list.Count();
        case CB_GETCURSEL: return m_list.Selection();
        case CB_SETCURSEL:
            // Any index that is not an item clears the selection and the edit field.
            if (!m_list.Valid(wParam)) {
                m_list.Select(-1);
                SetText("");
                return CB_ERR;
            }
            Select(int(wParam));
            return LRESULT(wParam);
        case CB_SELECTSTRING: {
            const LRESULT found = m_list.Find(kind, wParam, lParam, false);
            if (found != CB_ERR)
                Select(int(found));
            return found;
        }
        case CB_FINDSTRING: return m_list.Find(kind, wParam, lParam, false);
        case CB_FINDSTRINGEXACT: return m_list.Find(kind, wParam, lParam, true);
        case CB_GETLBTEXT: return m_list.GetText(kind, wParam, lParam);
        case CB_GETLBTEXTLEN: return m_list.GetTextLength(kind, wParam);
        case CB_GETITEMDATA: return m_list.Valid(wParam) ? LRESULT(m_list.At(wParam).data) : CB_ERR;
        case CB_SETITEMDATA:
            if (!m_list.Valid(wParam))
                return CB_ERR;
            m_list.At(wParam).data = ULONG_PTR(lParam);
            return TRUE;
        case CB_GETITEMHEIGHT:
            return int(wParam) == -1 || !m_list.Valid(wParam) ? kDefaultItemHeight : m_list.At(wParam).height;
        case CB_SETITEMHEIGHT:
            if (m_list.Valid(wParam))
                m_list.At(wParam).height = UINT(LOWORD(lParam));
            return 0;
        case CB_LIMITTEXT: m_limit = wParam ? int(wParam) : 0; return TRUE;
        case CB_SHOWDROPDOWN: m_dropped = wParam != 0; return TRUE;
        case CB_GETDROPPEDSTATE: return m_dropped ? TRUE : FALSE;
        case CB_GETEDITSEL: return 0;
        case CB_SETEDITSEL: return IsDropList() ? CB_ERR : TRUE;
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

protected:
    int FindItem(const std::string& text) const override { return m_list.FindText(text); }

public:

    BOOL UserType(const char* text) override
    {
        if (IsDropList())
            return FALSE;
        std::string typed = text ? text : "";
        if (m_limit > 0 && typed.size() > size_t(m_limit))
            typed.resize(size_t(m_limit));
        SetText(typed);
        NotifyCommand(CBN_EDITUPDATE);
        NotifyCommand(CBN_EDITCHANGE);
        return TRUE;
    }

private:
    bool IsDropList() const { return (GetStyle() & 3) == CBS_DROPDOWNLIST; }

    void Select(int index)
    {
        m_list.Select(index);
        const ListKind kind = Kind();
        SetText(kind.hasStrings ? m_list.At(WPARAM(index)).text : std::string());
    }

    ListKind Kind() const
    {
        const DWORD style = GetStyle();
        const bool ownerDraw = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
        return ListKind{ODT_COMBOBOX, !ownerDraw || (style & CBS_HASSTRINGS), (style & CBS_SORT) != 0,
                        (style & CBS_OWNERDRAWVARIABLE) != 0, (style & CBS_OWNERDRAWFIXED) != 0};
    }

    ItemList m_list;
    int m_limit = 0;
    bool m_dropped = false;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeListBox()
{
    return std::make_unique<ListBox>();
}

std::unique_ptr<QvWindowObject> QvMakeComboBox()
{
    return std::make_unique<ComboBox>();
}
