// The tree view ("SysTreeView32") of the common controls (see CommCtrl.h).
// Item handles are numbers that no tree of the process reuses, so a stale
// handle, or one of another tree, is refused instead of reaching an item.
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/internal/Control.h"
#include "platform/ui/internal/WindowAccess.h"

namespace {

// Items refer to each other by handle, not by pointer, so each link is resolved through the tree's
// map. The parent's child list and this node's parent field describe the same link and must be
// changed together.
struct Node {
    HTREEITEM parent = NULL;     // NULL at the root level
    std::vector<HTREEITEM> children;
    std::string text;
    int image = 0;
    int selectedImage = 0;
    // What the caller declared about children; it is reported only while the child list is empty.
    int childrenFlag = 0;
    UINT state = 0;
    LPARAM data = 0;
};

// The map owns the nodes, while the root list and each node's child list hold the display order.
// An item must be in the map and in exactly one of those lists. The selection is one handle kept
// apart from the nodes, and the selected bit is worked out from it whenever an item's state is
// reported.
class TreeView : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
        case TVM_DELETEITEM: return Delete(reinterpret_cast<HTREEITEM>(lParam));
        case TVM_EXPAND: return Expand(reinterpret_cast<HTREEITEM>(lParam), UINT(wParam));
        case TVM_GETCOUNT: return LRESULT(m_nodes.size());
        case TVM_GETINDENT: return m_indent;
        case TVM_SETINDENT: m_indent = int(wParam); return TRUE;
        case TVM_GETIMAGELIST: return wParam == TVSIL_STATE ? m_stateImages : m_images;
        case TVM_SETIMAGELIST: {
            LPARAM& slot = wParam == TVSIL_STATE ? m_stateImages : m_images;
            const LPARAM previous = slot;
            slot = lParam;
            return previous;
        }
        case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Next(reinterpret_cast<HTREEITEM>(lParam), UINT(wParam)));
        case TVM_SELECTITEM:
            // Other kinds of selection change nothing here; the answer only says whether the
            // handle is known or null.
            if (wParam != TVGN_CARET)
                return Known(reinterpret_cast<HTREEITEM>(lParam)) || !lParam;
            return Select(reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
        case TVM_GETITEMA: return GetItem(reinterpret_cast<TVITEMA*>(lParam));
        case TVM_SETITEMA: return SetItem(reinterpret_cast<const TVITEMA*>(lParam));
        case TVM_SORTCHILDREN: return Sort(reinterpret_cast<HTREEITEM>(lParam));
        case TVM_ENSUREVISIBLE: return ExpandAncestors(reinterpret_cast<HTREEITEM>(lParam));
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    // A null handle is not known, so a user's choice cannot clear the selection, though
    // TVM_SELECTITEM with null can.
    BOOL UserChooseItem(HTREEITEM item) { return Known(item) && Select(item, TVC_BYMOUSE); }

    std::string DescribeState() const override
    {
        // Null is never a key of the map, so an empty selection ends up as "none" without a
        // separate test.
        auto found = m_nodes.find(m_selected);
        return found == m_nodes.end() ? std::string("selected=none") : "selected=" + found->second.text;
    }

    // The test interface's choice: the first item, top to bottom, with the text.
    BOOL OnTestSelect(const std::string& text) override
    {
        std::vector<HTREEITEM> all;
        for (HTREEITEM root : m_roots)
            Collect(root, all);
        for (HTREEITEM item : all)
            if (::strcasecmp(m_nodes[item].text.c_str(), text.c_str()) == 0)
                return IsEnabled() && UserChooseItem(item);
        return FALSE;
    }

private:
    // Callers test a handle with this before indexing the map, because operator[] would create an
    // empty node for an unknown one.
    bool Known(HTREEITEM item) const { return item && m_nodes.count(item); }

    // The list that holds a parent's children, or the root list for null. A parent other than null
    // must already be known.
    std::vector<HTREEITEM>& Siblings(HTREEITEM parent) { return parent ? m_nodes[parent].children : m_roots; }

    // Every refusal comes before a handle is drawn or a list is changed, so a failed insertion
    // leaves the tree as it was. Null and TVI_ROOT both mean the root level.
    HTREEITEM Insert(const TVINSERTSTRUCTA* insert)
    {
        if (!insert)
            return NULL;
        HTREEITEM parent = insert->hParent == TVI_ROOT ? NULL : insert->hParent;
        if (parent && !Known(parent))
            return NULL;
        Node node;
        node.parent = parent;
        Apply(node, insert->item);
        std::vector<HTREEITEM>& siblings = Siblings(parent);
        size_t at = siblings.size();
        const HTREEITEM after = insert->hInsertAfter;
        if (after == TVI_FIRST) {
            at = 0;
        } else if (after == TVI_SORT) {
            // Passes every sibling that sorts before or equal to the new text, ignoring case, so
            // an equal text goes after the existing ones: "b" among "A", "B", "C" lands at 2. This
            // gives a sorted level only if the siblings are already in order.
            at = 0;
            while (at < siblings.size() && ::strcasecmp(m_nodes[siblings[at]].text.c_str(), node.text.c_str()) <= 0)
                ++at;
        } else if (after != TVI_LAST && after != NULL) {
            // The item to insert after must be on the same level; a handle from another branch is
            // refused.
            auto found = std::find(siblings.begin(), siblings.end(), after);
            if (found == siblings.end())
                return NULL;
            at = size_t(found - siblings.begin()) + 1;
        }
        // One counter serves every tree in the process, and it is atomic so that trees on
        // different threads cannot draw the same number.
        static std::atomic<UINT_PTR> next{0x1000};
        HTREEITEM handle = reinterpret_cast<HTREEITEM>(next++);
        siblings.insert(siblings.begin() + long(at), handle);
        m_nodes.emplace(handle, std::move(node));
        return handle;
    }

    // Copies only the fields named in the mask, so the same code fills a new node and updates part
    // of an existing one. A null text pointer with TVIF_TEXT empties the text.
    void Apply(Node& node, const TVITEMA& item)
    {
        if (item.mask & TVIF_TEXT)
            node.text = item.pszText ? item.pszText : "";
        if (item.mask & TVIF_IMAGE)
            node.image = item.iImage;
        if (item.mask & TVIF_SELECTEDIMAGE)
            node.selectedImage = item.iSelectedImage;
        if (item.mask & TVIF_CHILDREN)
            node.childrenFlag = item.cChildren;
        if (item.mask & TVIF_PARAM)
            node.data = item.lParam;
        if (item.mask & TVIF_STATE) {
            // The selection is the control's: the state bit follows it.
            const UINT mask = item.stateMask & ~UINT(TVIS_SELECTED);
            node.state = (node.state & ~mask) | (item.state & mask);
        }
    }

    BOOL GetItem(TVITEMA* item)
    {
        if (!item || !Known(item->hItem))
            return FALSE;
        const Node& node = m_nodes[item->hItem];
        if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            // Leaves room for the terminator: a buffer of 5 receives "Fold" from "Folder".
            const size_t copied = std::min(node.text.size(), size_t(item->cchTextMax) - 1);
            std::memcpy(item->pszText, node.text.data(), copied);
            item->pszText[copied] = '\0';
        }
        if (item->mask & TVIF_IMAGE)
            item->iImage = node.image;
        if (item->mask & TVIF_SELECTEDIMAGE)
            item->iSelectedImage = node.selectedImage;
        // Real children override the declared flag: a node with children reports 1 even if the
        // flag is 0.
        if (item->mask & TVIF_CHILDREN)
            item->cChildren = node.children.empty() ? node.childrenFlag : 1;
        if (item->mask & TVIF_PARAM)
            item->lParam = node.data;
        // The selected bit is added from the tree's own selection, then the caller's state mask
        // limits what is returned.
        if (item->mask & TVIF_STATE)
            item->state = (node.state | (item->hItem == m_selected ? TVIS_SELECTED : 0)) & item->stateMask;
        return TRUE;
    }

    BOOL SetItem(const TVITEMA* item)
    {
        if (!item || !Known(item->hItem))
            return FALSE;
        Apply(m_nodes[item->hItem], *item);
        return TRUE;
    }

    // Appends a whole branch with children before their parent: A holding B and C gives B, C, A.
    // Delete depends on this order to drop descendants before the item above them.
    void Collect(HTREEITEM item, std::vector<HTREEITEM>& all)
    {
        for (HTREEITEM child : m_nodes[item].children)
            Collect(child, all);
        all.push_back(item);
    }

    // Removes an item with its whole branch, or the entire tree for null or TVI_ROOT. The branch
    // is unlinked from its level first, then its nodes are erased one by one with a notice for
    // each.
    BOOL Delete(HTREEITEM item)
    {
        std::vector<HTREEITEM> gone;
        if (item == TVI_ROOT || item == NULL) {
            for (HTREEITEM root : std::vector<HTREEITEM>(m_roots))
                Collect(root, gone);
            m_roots.clear();
        } else {
            if (!Known(item))
                return FALSE;
            Collect(item, gone);
            std::vector<HTREEITEM>& siblings = Siblings(m_nodes[item].parent);
            // The search cannot miss, since a known item is always in its parent's list.
            siblings.erase(std::find(siblings.begin(), siblings.end(), item));
        }
        for (HTREEITEM handle : gone) {
            NMTREEVIEWA notice{};
            notice.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
            notice.itemOld.hItem = handle;
            // Read before the node is erased, as the notice has to carry the item's data to the
            // parent.
            notice.itemOld.lParam = m_nodes[handle].data;
            m_nodes.erase(handle);
            // A deleted selection becomes null without a selection notice. This happens before the
            // deletion notice, so the handler already sees neither the node nor a selection that
            // points to it.
            if (m_selected == handle)
                m_selected = NULL;
            NotifyParent(notice.hdr, TVN_DELETEITEMA);
        }
        return TRUE;
    }

    // Returns TRUE only if the state changed, so expanding an expanded item gives FALSE. The
    // parent is not notified.
    BOOL Expand(HTREEITEM item, UINT action)
    {
        if (!Known(item))
            return FALSE;
        Node& node = m_nodes[item];
        const bool expanded = node.state & TVIS_EXPANDED;
        bool expand = expanded;
        // Only the low two bits choose the action; any higher flag bits are ignored.
        switch (action & 3) {
        case TVE_EXPAND: expand = true; break;
        case TVE_COLLAPSE: expand = false; break;
        case TVE_TOGGLE: expand = !expanded; break;
        default: return FALSE;
        }
        if (expand == expanded)
            return FALSE;
        // TVIS_EXPANDEDONCE survives a collapse, so it still tells that the item was once open.
        node.state = expand ? (node.state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (node.state & ~UINT(TVIS_EXPANDED));
        return TRUE;
    }

    BOOL ExpandAncestors(HTREEITEM item)
    {
        if (!Known(item))
            return FALSE;
        // Opens the items above, not the item itself. The walk ends at the null parent of the root
        // level, so a root item changes nothing and still gives TRUE.
        for (HTREEITEM at = m_nodes[item].parent; at; at = m_nodes[at].parent)
            m_nodes[at].state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        return TRUE;
    }

    BOOL Sort(HTREEITEM parent)
    {
        if (parent == TVI_ROOT)
            parent = NULL;
        if (parent && !Known(parent))
            return FALSE;
        std::vector<HTREEITEM>& siblings = Siblings(parent);
        // Orders this one level only, ignoring case; deeper levels keep their order. Only handles
        // move, and items with equal texts keep their relative places.
        std::stable_sort(siblings.begin(), siblings.end(), [&](HTREEITEM a, HTREEITEM b) {
            return ::strcasecmp(m_nodes[a].text.c_str(), m_nodes[b].text.c_str()) < 0;
        });
        return TRUE;
    }

    // Every item whose ancestors are all expanded, top to bottom.
    void Visible(const std::vector<HTREEITEM>& level, std::vector<HTREEITEM>& out)
    {
        // Each item goes before its children: with A expanded over B and C, and D after A, the
        // result is A, B, C, D.
        for (HTREEITEM item : level) {
            out.push_back(item);
            if (m_nodes[item].state & TVIS_EXPANDED)
                Visible(m_nodes[item].children, out);
        }
    }

    // Queries that do not depend on a known item are answered first, as the check for a known
    // handle further down would refuse null and TVI_ROOT.
    HTREEITEM Next(HTREEITEM item, UINT how)
    {
        // No scroll position is kept, so the first visible item is the first root.
        if (how == TVGN_ROOT || how == TVGN_FIRSTVISIBLE)
            return m_roots.empty() ? NULL : m_roots.front();
        if (how == TVGN_CARET)
            return m_selected;
        if (how == TVGN_DROPHILITE)
            return NULL;
        if (how == TVGN_CHILD && (item == NULL || item == TVI_ROOT))
            return m_roots.empty() ? NULL : m_roots.front();
        if (how == TVGN_LASTVISIBLE || how == TVGN_NEXTVISIBLE || how == TVGN_PREVIOUSVISIBLE) {
            // The list is rebuilt at every call, so stepping through a large tree this way visits
            // the open items again for each step. An item inside a collapsed branch is not in the
            // list and gives null.
            std::vector<HTREEITEM> visible;
            Visible(m_roots, visible);
            if (how == TVGN_LASTVISIBLE)
                return visible.empty() ? NULL : visible.back();
            auto at = std::find(visible.begin(), visible.end(), item);
            if (at == visible.end())
                return NULL;
            if (how == TVGN_NEXTVISIBLE)
                return at + 1 == visible.end() ? NULL : *(at + 1);
            return at == visible.begin() ? NULL : *(at - 1);
        }
        if (!Known(item))
            return NULL;
        const Node& node = m_nodes[item];
        switch (how) {
        case TVGN_PARENT: return node.parent;
        case TVGN_CHILD: return node.children.empty() ? NULL : node.children.front();
        case TVGN_NEXT: case TVGN_PREVIOUS: {
            const std::vector<HTREEITEM>& siblings = Siblings(node.parent);
            auto at = std::find(siblings.begin(), siblings.end(), item);
            if (how == TVGN_NEXT)
                return at + 1 == siblings.end() ? NULL : *(at + 1);
            return at == siblings.begin() ? NULL : *(at - 1);
        }
        default: return NULL;
        }
    }

    // For null or a handle that has since been deleted, the record holds just the handle, with
    // data and state left 0.
    TVITEMA Describe(HTREEITEM item)
    {
        TVITEMA described{};
        described.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        described.hItem = item;
        if (Known(item)) {
            described.lParam = m_nodes[item].data;
            described.state = m_nodes[item].state | (item == m_selected ? TVIS_SELECTED : 0);
        }
        return described;
    }

    // The parent may refuse the change by answering TVN_SELCHANGING with TRUE.
    BOOL Select(HTREEITEM item, UINT action)
    {
        if (item && !Known(item))
            return FALSE;
        // Choosing the selected item again succeeds without notices. A null item that differs from
        // the selection goes through the same steps and clears it.
        if (item == m_selected)
            return TRUE;
        NMTREEVIEWA notice{};
        notice.action = action;
        notice.itemOld = Describe(m_selected);
        notice.itemNew = Describe(item);
        if (NotifyParent(notice.hdr, TVN_SELCHANGINGA))
            return FALSE;
        // The parent may have deleted either item meanwhile.
        if (item && !Known(item))
            return FALSE;
        // Set only after the parent has agreed and the item has been checked again; the item is
        // then made visible by opening its ancestors.
        m_selected = item;
        if (item)
            ExpandAncestors(item);
        // Both records are taken again because the change moved the selected bit from the old item
        // to the new one. The old handle comes from the notice, since the selection no longer
        // holds it.
        notice.itemOld = Describe(notice.itemOld.hItem);
        notice.itemNew = Describe(item);
        NotifyParent(notice.hdr, TVN_SELCHANGEDA);
        return TRUE;
    }

    // References to nodes stay valid while others are added or erased, as std::map guarantees.
    std::map<HTREEITEM, Node> m_nodes;
    std::vector<HTREEITEM> m_roots;
    // Null or the handle of a node in the map; Delete resets it when that node goes.
    HTREEITEM m_selected = NULL;
    int m_indent = 19;
    LPARAM m_images = 0;
    LPARAM m_stateImages = 0;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeTreeView()
{
    return std::make_unique<TreeView>();
}

BOOL QvUserChooseTreeItem(HWND tree, HTREEITEM item)
{
    BOOL chosen = FALSE;
    QvWithWindowObject(tree, [&](QvWindowObject& object) {
        // A window of another kind fails the cast and a disabled tree is skipped; in both cases
        // the answer stays FALSE.
        if (auto* view = dynamic_cast<TreeView*>(&object))
            if (view->IsEnabled())
                chosen = view->UserChooseItem(item);
    });
    return chosen;
}
