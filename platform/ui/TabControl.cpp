// The tab control ("SysTabControl32") of the common controls (see
// CommCtrl.h): items with text, image and data, and the current tab.
// TCM_SETCURSEL changes the tab silently; a user's choice asks the parent
// first (TCN_SELCHANGING, refused with TRUE) and then tells it (TCN_SELCHANGE).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/internal/Control.h"

namespace {

struct Tab {
    std::string text;
    int image = -1;
    LPARAM data = 0;
    DWORD state = 0;
};

// Keeps the tabs in display order, with the current and the focused tab held as indexes into them.
// Each index is either -1 for none or a valid position, and every insertion or deletion has to
// adjust both to keep that true.
class TabControl : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case TCM_GETITEMCOUNT: return LRESULT(m_tabs.size());
        case TCM_INSERTITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            if (!item || int(wParam) < 0)
                return -1;
            // A position past the end appends: asking for 9 with three tabs inserts at 3 and
            // returns 3.
            const size_t at = std::min(size_t(wParam), m_tabs.size());
            Tab tab;
            Apply(tab, *item);
            m_tabs.insert(m_tabs.begin() + long(at), tab);
            // The index follows its tab when that tab moves right: with tab 1 current, an
            // insertion at 1 makes it 2. An index of -1 is below every position, so an empty
            // selection stays empty.
            if (m_current >= int(at))
                ++m_current;
            if (m_focus >= int(at))
                ++m_focus;
            return LRESULT(at);
        }
        case TCM_SETITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            if (!item || wParam >= m_tabs.size())
                return FALSE;
            Apply(m_tabs[wParam], *item);
            return TRUE;
        }
        case TCM_GETITEMA: return GetItem(wParam, reinterpret_cast<TCITEMA*>(lParam));
        case TCM_DELETEITEM:
            if (wParam >= m_tabs.size())
                return FALSE;
            m_tabs.erase(m_tabs.begin() + long(wParam));
            // Deleting the current tab leaves none selected; no neighbour takes over and the
            // parent is not notified.
            m_current = Shift(m_current, int(wParam));
            m_focus = Shift(m_focus, int(wParam));
            return TRUE;
        case TCM_DELETEALLITEMS:
            m_tabs.clear();
            m_current = m_focus = -1;
            return TRUE;
        case TCM_GETCURSEL: return m_current;
        case TCM_SETCURSEL: {
            if (wParam >= m_tabs.size())
                return -1;
            const int previous = m_current;
            // The focus follows the selection, whereas TCM_SETCURFOCUS moves the focus alone.
            m_current = m_focus = int(wParam);
            return previous;
        }
        case TCM_GETCURFOCUS: return m_focus;
        case TCM_SETCURFOCUS:
            if (wParam < m_tabs.size())
                m_focus = int(wParam);
            return 0;
        case TCM_GETIMAGELIST: return m_images;
        case TCM_SETIMAGELIST: {
            const LPARAM previous = m_images;
            m_images = lParam;
            return previous;
        }
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    BOOL UserChoose(int index) override
    {
        if (index < 0 || size_t(index) >= m_tabs.size())
            return FALSE;
        // Choosing the tab that is already current succeeds without any notice to the parent.
        if (index == m_current)
            return TRUE;
        NMHDR header{};
        if (NotifyParent(header, TCN_SELCHANGING))
            return FALSE;
        // The parent may have deleted tabs while it handled the notice, so the index is checked
        // again before it is stored.
        if (size_t(index) >= m_tabs.size())
            return FALSE;
        // Stored before the second notice, so a parent that asks for the current tab in its
        // handler gets the new one.
        m_current = m_focus = index;
        NotifyParent(header, TCN_SELCHANGE);
        return TRUE;
    }

    std::string DescribeState() const override
    {
        // Relies on the current index being -1 or valid, as the access itself is unchecked.
        return m_current < 0 ? std::string("selected=none") : "selected=" + m_tabs[size_t(m_current)].text;
    }

protected:
    int FindItem(const std::string& text) const override
    {
        for (size_t i = 0; i < m_tabs.size(); ++i)
            if (::strcasecmp(m_tabs[i].text.c_str(), text.c_str()) == 0)
                return int(i);
        return -1;
    }

private:
    // Gives an index its value after a removal. With tab 1 removed, 3 becomes 2, 0 stays 0 and 1
    // becomes -1; an index of -1 stays as it is.
    static int Shift(int index, int removed)
    {
        if (index == removed)
            return -1;
        return index > removed ? index - 1 : index;
    }

    static void Apply(Tab& tab, const TCITEMA& item)
    {
        if (item.mask & TCIF_TEXT)
            tab.text = item.pszText ? item.pszText : "";
        if (item.mask & TCIF_IMAGE)
            tab.image = item.iImage;
        if (item.mask & TCIF_PARAM)
            tab.data = item.lParam;
        // Only bits in the mask change: state 0110 with mask 0011 and new bits 0001 gives 0101.
        if (item.mask & TCIF_STATE)
            tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
    }

    BOOL GetItem(WPARAM index, TCITEMA* item) const
    {
        if (!item || index >= m_tabs.size())
            return FALSE;
        const Tab& tab = m_tabs[index];
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            // One place is kept for the terminator, so a buffer of 4 receives "Gen" from
            // "General".
            const size_t copied = std::min(tab.text.size(), size_t(item->cchTextMax) - 1);
            std::memcpy(item->pszText, tab.text.data(), copied);
            item->pszText[copied] = '\0';
        }
        if (item->mask & TCIF_IMAGE)
            item->iImage = tab.image;
        if (item->mask & TCIF_PARAM)
            item->lParam = tab.data;
        if (item->mask & TCIF_STATE)
            item->dwState = tab.state & item->dwStateMask;
        return TRUE;
    }

    std::vector<Tab> m_tabs;
    int m_current = -1;
    int m_focus = -1;
    LPARAM m_images = 0;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeTabControl()
{
    return std::make_unique<TabControl>();
}
