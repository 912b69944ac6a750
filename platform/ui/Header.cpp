// The header control ("SysHeader32") of the common controls (see CommCtrl.h):
// a row of items side by side, each with its text, width, format and item
// data, whose dividers the user drags with the mouse. The parent hears of it
// in the form it answers WM_NOTIFYFORMAT with when the header is made (or
// asks it to ask again with NF_REQUERY): the W codes and HDITEMW for
// NFR_UNICODE, else the A codes and HDITEMA.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/internal/Control.h"
#include "platform/win32/Utf16.h"

namespace {

// How near an item's right edge a press starts dragging its divider.
const int kDividerReach = 4;
// The classic dialog font's line with the button edges above and below it.
const int kHeaderHeight = 20;

struct THeaderItem {
    std::string text;   // UTF-8, as the window model keeps texts
    int width = 0;
    int format = HDF_LEFT;
    LPARAM data = 0;
};

// The fields the A and W forms of HDITEM share, and their text.
template <typename TItem>
void ReadItem(const TItem& from, THeaderItem& into)
{
    if ((from.mask & HDI_TEXT) && from.pszText) {
        if constexpr (std::is_same_v<TItem, HDITEMW>)
            into.text = QvUtf8(from.pszText);
        else
            into.text = from.pszText;
    }
    if (from.mask & HDI_WIDTH)
        into.width = from.cxy;
    if (from.mask & HDI_FORMAT)
        into.format = from.fmt;
    if (from.mask & HDI_LPARAM)
        into.data = from.lParam;
}

template <typename TItem>
void WriteItem(const THeaderItem& from, TItem& into)
{
    if ((into.mask & HDI_TEXT) && into.pszText && into.cchTextMax > 0) {
        if constexpr (std::is_same_v<TItem, HDITEMW>) {
            const std::u16string wide = QvUtf16(from.text);
            const size_t copied = std::min(wide.size(), size_t(into.cchTextMax - 1));
            std::memcpy(into.pszText, wide.data(), copied * sizeof(char16_t));
            into.pszText[copied] = 0;
        } else {
            const size_t copied = std::min(from.text.size(), size_t(into.cchTextMax - 1));
            std::memcpy(into.pszText, from.text.data(), copied);
            into.pszText[copied] = '\0';
        }
    }
    if (into.mask & HDI_WIDTH)
        into.cxy = from.width;
    if (into.mask & HDI_FORMAT)
        into.fmt = from.format;
    if (into.mask & HDI_LPARAM)
        into.lParam = from.data;
}

class Header : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE:
            AskFormat();
            return QvControl::OnMessage(message, wParam, lParam);
        case WM_NOTIFYFORMAT:
            if (lParam == NF_REQUERY)
                AskFormat();
            return m_unicode ? NFR_UNICODE : NFR_ANSI;
        case HDM_GETITEMCOUNT: return LRESULT(m_items.size());
        case HDM_INSERTITEMA: return Insert(int(wParam), reinterpret_cast<const HDITEMA*>(lParam));
        case HDM_INSERTITEMW: return Insert(int(wParam), reinterpret_cast<const HDITEMW*>(lParam));
        case HDM_DELETEITEM:
            if (!Valid(int(wParam)))
                return FALSE;
            m_items.erase(m_items.begin() + int(wParam));
            return TRUE;
        case HDM_GETITEMA: return Get(int(wParam), reinterpret_cast<HDITEMA*>(lParam));
        case HDM_GETITEMW: return Get(int(wParam), reinterpret_cast<HDITEMW*>(lParam));
        case HDM_SETITEMA: return Set(int(wParam), reinterpret_cast<const HDITEMA*>(lParam));
        case HDM_SETITEMW: return Set(int(wParam), reinterpret_cast<const HDITEMW*>(lParam));
        case HDM_GETITEMRECT: return ItemRect(int(wParam), reinterpret_cast<RECT*>(lParam));
        case HDM_LAYOUT: return Layout(reinterpret_cast<HDLAYOUT*>(lParam));
        case WM_LBUTTONDOWN: Press(short(LOWORD(lParam))); return 0;
        case WM_MOUSEMOVE: Drag(short(LOWORD(lParam))); return 0;
        case WM_LBUTTONUP: Release(); return 0;
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    std::string DescribeState() const override { return "items=" + std::to_string(m_items.size()); }

private:
    bool Valid(int index) const { return index >= 0 && index < int(m_items.size()); }

    void AskFormat()
    {
        m_unicode = SendParent(WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(GetHandle()), NF_QUERY) == NFR_UNICODE;
    }

    template <typename TItem>
    LRESULT Insert(int index, const TItem* item)
    {
        if (!item || index < 0)
            return -1;
        THeaderItem added;
        ReadItem(*item, added);
        const int at = std::min(index, int(m_items.size()));
        m_items.insert(m_items.begin() + at, added);
        return at;
    }

    template <typename TItem>
    LRESULT Get(int index, TItem* item) const
    {
        if (!item || !Valid(index))
            return FALSE;
        WriteItem(m_items[size_t(index)], *item);
        return TRUE;
    }

    // The parent may refuse the change in HDN_ITEMCHANGING.
    template <typename TItem>
    LRESULT Set(int index, const TItem* item)
    {
        if (!item || !Valid(index))
            return FALSE;
        THeaderItem changed = m_items[size_t(index)];
        ReadItem(*item, changed);
        return Change(index, item->mask, changed) ? TRUE : FALSE;
    }

    bool Change(int index, UINT mask, const THeaderItem& changed)
    {
        if (Notify(HDN_ITEMCHANGINGA, HDN_ITEMCHANGINGW, index, mask, changed))
            return false;
        m_items[size_t(index)] = changed;
        Notify(HDN_ITEMCHANGEDA, HDN_ITEMCHANGEDW, index, mask, changed);
        return true;
    }

    // WM_NOTIFY with NMHEADER in the parent's form, the item as it is or will be.
    LRESULT Notify(UINT ansiCode, UINT wideCode, int index, UINT mask, const THeaderItem& item) const
    {
        return m_unicode ? NotifyIn<NMHEADERW, HDITEMW>(wideCode, index, mask, item)
                         : NotifyIn<NMHEADERA, HDITEMA>(ansiCode, index, mask, item);
    }

    template <typename TNotice, typename TItem>
    LRESULT NotifyIn(UINT code, int index, UINT mask, const THeaderItem& item) const
    {
        using TChar = std::remove_pointer_t<decltype(TItem::pszText)>;
        std::vector<TChar> text(item.text.size() * 2 + 1);
        TItem described{};
        described.mask = mask;
        described.pszText = text.data();
        described.cchTextMax = int(text.size());
        WriteItem(item, described);
        TNotice notice{};
        notice.iItem = index;
        notice.iButton = 0;
        notice.pitem = &described;
        return NotifyParent(notice.hdr, code);
    }

    int LeftOf(int index) const
    {
        int left = 0;
        for (int i = 0; i < index; ++i)
            left += m_items[size_t(i)].width;
        return left;
    }

    LRESULT ItemRect(int index, RECT* rect) const
    {
        if (!rect || !Valid(index))
            return FALSE;
        RECT client{};
        GetClientRect(GetHandle(), &client);
        const int left = LeftOf(index);
        *rect = RECT{left, 0, left + m_items[size_t(index)].width, client.bottom - client.top};
        return TRUE;
    }

    // The header takes the top of the rectangle; the rest is left for what
    // stands below it.
    LRESULT Layout(HDLAYOUT* layout) const
    {
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        const int height = (GetStyle() & HDS_HIDDEN) ? 0 : kHeaderHeight;
        RECT& area = *layout->prc;
        *layout->pwpos = WINDOWPOS{GetHandle(), NULL, int(area.left), int(area.top), int(area.right - area.left),
                                   height, SWP_NOZORDER | SWP_NOACTIVATE};
        area.top += height;
        return TRUE;
    }

    // The item whose right edge is within reach; the last of them, so that
    // an item dragged to no width can be widened again.
    int DividerAt(int x) const
    {
        int found = -1;
        int right = 0;
        for (int i = 0; i < int(m_items.size()); ++i) {
            right += m_items[size_t(i)].width;
            if (std::abs(x - right) <= kDividerReach)
                found = i;
        }
        return found;
    }

    void Press(int x)
    {
        if (!IsEnabled())
            return;
        const int index = DividerAt(x);
        if (index < 0)
            return;
        const THeaderItem& item = m_items[size_t(index)];
        if (Notify(HDN_BEGINTRACKA, HDN_BEGINTRACKW, index, HDI_WIDTH, item))
            return;
        m_tracked = index;
        m_grab = x - (LeftOf(index) + item.width);
        m_trackedWidth = item.width;
    }

    void Drag(int x)
    {
        if (m_tracked < 0)
            return;
        THeaderItem moved = m_items[size_t(m_tracked)];
        moved.width = std::max(0, x - m_grab - LeftOf(m_tracked));
        if (Notify(HDN_TRACKA, HDN_TRACKW, m_tracked, HDI_WIDTH, moved)) {
            m_tracked = -1;
            return;
        }
        m_trackedWidth = moved.width;
    }

    void Release()
    {
        if (m_tracked < 0)
            return;
        const int index = m_tracked;
        m_tracked = -1;
        THeaderItem changed = m_items[size_t(index)];
        changed.width = m_trackedWidth;
        Notify(HDN_ENDTRACKA, HDN_ENDTRACKW, index, HDI_WIDTH, changed);
        Change(index, HDI_WIDTH, changed);
    }

    std::vector<THeaderItem> m_items;
    bool m_unicode = false;
    int m_tracked = -1;   // the item whose divider is dragged
    int m_grab = 0;       // the press's distance from that divider
    int m_trackedWidth = 0;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeHeader()
{
    return std::make_unique<Header>();
}
