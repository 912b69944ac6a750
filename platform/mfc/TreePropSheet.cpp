/*
 * Swaps the tab control of a property sheet for a tree and a framed page area. OnInitDialog hides
 * the tabs, widens the sheet, makes both windows and fills the tree, whose item data holds a page
 * index or kNoPage. A choice in the tree comes in through DefWindowProc, which activates a page or
 * shows the empty text; a page change made through the sheet comes in through OnPageActivated,
 * which moves the tree's selection. m_inTreeChange is set around both, so that neither sets off
 * the other.
 */
#include "platform/mfc/TreePropSheet.h"

#include "platform/mfc/PropPageFrameDefault.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

const char kSeparator[] = "::";
const UINT kTreeId = 0x3030;
const UINT kFrameId = 0x3031;
const int kGap = 5;

// Appends the images of one list to another.
void CopyImages(HIMAGELIST from, HIMAGELIST to)
{
    const int count = ImageList_GetImageCount(from);
    for (int i = 0; i < count; ++i) {
        QvImageListEntry entry{};
        // An entry that cannot be read is skipped and the later images move up one index;
        // SetTreeDefaultImages notices this by counting the result.
        if (!QvGetImageListEntry(from, i, &entry))
            continue;
        if (entry.icon)
            ImageList_AddIcon(to, entry.icon);
        else
            ImageList_Add(to, entry.image, entry.mask);
    }
}

// The last part of a caption's path: what the tree item and the frame show.
CString LastPart(const CString& path)
{
    CString rest = path;
    // sizeof counts the terminating zero, so the step is 3 - 1 = 2 characters: in "Print::Options"
    // the separator is found at 5 and Mid(7) leaves "Options".
    for (int at = rest.Find(kSeparator); at >= 0; at = rest.Find(kSeparator))
        rest = rest.Mid(at + int(sizeof(kSeparator)) - 1);
    return rest;
}

} // namespace

CTreePropSheet::CTreePropSheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage), m_emptyPageText("Please select a child item of '%s'.")
{
}

CTreePropSheet::~CTreePropSheet()
{
    // After DoModal m_frame is already empty; this is for a frame whose window still exists when
    // the sheet object goes.
    if (m_frame && m_frame->GetWnd()->m_hWnd)
        m_frame->GetWnd()->DestroyWindow();
}

BOOL CTreePropSheet::SetTreeViewMode(BOOL treeViewMode, BOOL pageCaption, BOOL treeImages)
{
    // OnInitDialog lays out the windows from these values, so a later change would no longer match
    // what is on the screen.
    if (m_hWnd)
        return FALSE;
    m_treeViewMode = treeViewMode;
    m_pageCaption = pageCaption;
    m_treeImages = treeImages;
    return TRUE;
}

BOOL CTreePropSheet::SetTreeWidth(int width)
{
    if (m_hWnd || width <= 0)
        return FALSE;
    m_treeWidth = width;
    return TRUE;
}

BOOL CTreePropSheet::SetTreeDefaultImages(CImageList* images)
{
    if (!images || images->GetImageCount() != 2)
        return FALSE;
    int cx = 16;
    int cy = 16;
    ImageList_GetIconSize(images->m_hImageList, &cx, &cy);
    if (!m_defaultImages.Create(cx, cy, ILC_COLOR32 | ILC_MASK, 2, 0))
        return FALSE;
    // The images are copied, so the caller's list may go afterwards; the overload below relies on
    // this with its local list.
    CopyImages(images->m_hImageList, m_defaultImages.m_hImageList);
    return m_defaultImages.GetImageCount() == 2;
}

BOOL CTreePropSheet::SetTreeDefaultImages(UINT bitmapId, int cx, COLORREF mask)
{
    CImageList images;
    return images.Create(bitmapId, cx, 0, mask) && SetTreeDefaultImages(&images);
}

void CTreePropSheet::SetPageIcon(CPropertyPage* page, UINT iconId)
{
    // The flag is what PageImage and OnPageActivated test before they load pszIcon, which holds a
    // resource id and not a string.
    page->m_psp.dwFlags |= PSP_USEICONID;
    page->m_psp.pszIcon = MAKEINTRESOURCEA(iconId);
}

CPropPageFrame* CTreePropSheet::CreatePageFrame()
{
    return new CPropPageFrameDefault;
}

CRect CTreePropSheet::GetFrameRect() const
{
    const CRect area = CPropertySheet::GetPageRect();
    // Both sides move by the same amount, so the frame keeps the full page width: with a tree of
    // 150 and a gap of 5, an area from 10 to 310 becomes 165 to 465.
    return CRect(area.left + m_treeWidth + kGap, area.top, area.right + m_treeWidth + kGap, area.bottom);
}

SIZE CTreePropSheet::GetPageAreaExtra()
{
    if (!m_treeViewMode)
        return SIZE{0, 0};
    // The pages keep their whole size below the frame's caption: the frame
    // the sheet will make says how much room that takes.
    std::unique_ptr<CPropPageFrame> frame(CreatePageFrame());
    // This frame only measures and never gets a window, so CreatePageFrame runs here as well as in
    // OnInitDialog. If the message area starts at 20, the sheet is asked for 20 more pixels of
    // height.
    frame->ShowCaption(m_pageCaption);
    return SIZE{0, frame->CalcMsgArea(CRect(0, 0, 100, 100)).top};
}

CRect CTreePropSheet::GetPageRect() const
{
    if (!m_treeViewMode || !m_frame)
        return CPropertySheet::GetPageRect();
    const CRect frame = GetFrameRect();
    // The area is worked out for a frame at the origin and then moved to the frame's place in the
    // sheet.
    CRect page = m_frame->CalcMsgArea(CRect(0, 0, frame.Width(), frame.Height()));
    page.OffsetRect(frame.left, frame.top);
    return page;
}

BOOL CTreePropSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    if (!m_treeViewMode)
        return result;
    // The tree takes the tab control's place; the sheet grows by its width.
    if (CWnd* tab = GetTabControl())
        tab->ShowWindow(SW_HIDE);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(&placement)) {
        // The width of the normal, restored position is the base: 400 becomes 555 with a tree of
        // 150 and a gap of 5.
        const CRect normal(placement.rcNormalPosition);
        SetWindowPos(nullptr, 0, 0, normal.Width() + m_treeWidth + kGap, normal.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // From here on GetPageRect gives the inside of the frame instead of the base's area.
    m_frame.reset(CreatePageFrame());
    m_frame->ShowCaption(m_pageCaption);
    m_frame->Create(WS_CHILD | WS_VISIBLE, GetFrameRect(), this, kFrameId);
    // The base version is needed, as the tree stands where the pages were before the frame took
    // over.
    const CRect area = CPropertySheet::GetPageRect();
    m_tree.CreateEx(0, WC_TREEVIEWA, "",
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                    CRect(area.left, area.top, area.left + m_treeWidth, area.bottom), this, kTreeId);
    if (m_treeImages) {
        // The list must be attached before the tree is filled, as the items refer to it by index:
        // with default images, 0 is a page and 1 an item without one.
        m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
        if (m_defaultImages.m_hImageList)
            CopyImages(m_defaultImages.m_hImageList, m_images.m_hImageList);
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    }
    // The pages made so far move into the frame.
    const CRect page = GetPageRect();
    for (int i = 0; i < GetPageCount(); ++i)
        if (HWND window = GetPage(i)->m_hWnd)
            ::MoveWindow(window, page.left, page.top, page.Width(), page.Height(), FALSE);
    RefillPageTree();
    // An activation before the frame existed returned early, so the current page gets its caption
    // and tree selection now.
    if (GetActiveIndex() >= 0)
        OnPageActivated(GetActiveIndex());
    return result;
}

INT_PTR CTreePropSheet::DoModal()
{
    const INT_PTR result = CPropertySheet::DoModal();
    // The tree and the frame went with the sheet's window.
    m_tree.Detach();
    // Without a handle the frame's window object has nothing to destroy when it is deleted in the
    // next step.
    if (m_frame)
        m_frame->GetWnd()->Detach();
    m_frame.reset();
    // m_defaultImages stays, so another DoModal can fill a new list from it.
    m_images.DeleteImageList();
    return result;
}

CString CTreePropSheet::GetPageText(int index) const
{
    const CTabCtrl* tab = GetTabControl();
    // The tab's text comes first, so a text changed on the tab shows after the next
    // RefillPageTree; the page's own caption serves when there is no such tab.
    if (tab && index < tab->GetItemCount())
        return tab->GetItemText(index);
    return GetPage(index)->GetCaption();
}

int CTreePropSheet::PageImage(int index)
{
    if (!m_treeImages || !m_images.m_hImageList)
        return 0;
    const PROPSHEETPAGE& psp = GetPage(index)->m_psp;
    // Each call appends the icon to m_images and gives its new index; a page without an icon falls
    // back to index 0.
    if (psp.dwFlags & PSP_USEICONID)
        if (HICON icon = LoadIconA(AfxGetResourceHandle(), psp.pszIcon))
            return m_images.Add(icon);
    return 0;
}

void CTreePropSheet::RefillPageTree()
{
    if (!m_tree.m_hWnd)
        return;
    // Deleting and selecting items can raise selection notices, which DefWindowProc must not take
    // for the user's choice.
    m_inTreeChange = TRUE;
    m_tree.DeleteAllItems();
    if (m_images.m_hImageList) {
        // Index -1 removes all images, so the page icons do not pile up from one fill to the next;
        // the defaults then go back in first to keep indexes 0 and 1.
        ImageList_Remove(m_images.m_hImageList, -1);
        if (m_defaultImages.m_hImageList)
            CopyImages(m_defaultImages.m_hImageList, m_images.m_hImageList);
    }
    for (int i = 0; i < GetPageCount(); ++i) {
        CString rest = GetPageText(i);
        HTREEITEM parent = TVI_ROOT;
        // Each turn takes one part off the front and goes one level down: "Print::Options" finds
        // or makes "Print" at the root, and "Options" is left over as the page's own item.
        for (int at = rest.Find(kSeparator); at >= 0; at = rest.Find(kSeparator)) {
            const CString part = rest.Left(at);
            rest = rest.Mid(at + int(sizeof(kSeparator)) - 1);
            HTREEITEM found = NULL;
            // A match may also be the item of an earlier page, so "Print" followed by
            // "Print::Options" nests the second page below the first. Among equal texts the last
            // sibling is taken.
            for (HTREEITEM child = parent == TVI_ROOT ? m_tree.GetRootItem() : m_tree.GetChildItem(parent); child;
                 child = m_tree.GetNextSiblingItem(child))
                if (m_tree.GetItemText(child) == part)
                    found = child;
            if (!found) {
                found = m_tree.InsertItem(part, 1, 1, parent);
                m_tree.SetItemData(found, kNoPage);
            }
            parent = found;
        }
        const int image = PageImage(i);
        // The last part always gets a new item, so two pages with the same caption have one item
        // each, told apart by their index.
        HTREEITEM item = m_tree.InsertItem(rest, image, image, parent);
        m_tree.SetItemData(item, DWORD_PTR(i));
    }
    // The old item handles died with DeleteAllItems.
    m_emptyItem = NULL;
    if (HTREEITEM current = FindPageItem(m_tree.GetRootItem(), DWORD_PTR(GetActiveIndex())))
        m_tree.SelectItem(current);
    m_inTreeChange = FALSE;
}

HTREEITEM CTreePropSheet::FindPageItem(HTREEITEM start, DWORD_PTR page) const
{
    // Depth first: an item, then everything below it, then its next sibling. An empty level gives
    // a NULL start and ends the recursion.
    for (HTREEITEM item = start; item; item = m_tree.GetNextSiblingItem(item)) {
        if (m_tree.GetItemData(item) == page)
            return item;
        if (HTREEITEM below = FindPageItem(m_tree.GetChildItem(item), page))
            return below;
    }
    return NULL;
}

void CTreePropSheet::ShowEmptyItem(HTREEITEM item)
{
    // The page is only hidden and stays the sheet's active one, which is why DefWindowProc has a
    // case for choosing the active page again.
    if (CPropertyPage* current = GetActivePage())
        current->ShowWindow(SW_HIDE);
    const CString caption = m_tree.GetItemText(item);
    CString text;
    // For the item "Print" the default text becomes "Please select a child item of 'Print'."
    text.Format(m_emptyPageText, LPCTSTR(caption));
    m_frame->SetCaption(caption);
    m_frame->SetMsgText(text);
    m_emptyItem = item;
}

void CTreePropSheet::OnPageActivated(int index)
{
    if (!m_frame)
        return;
    CPropertyPage* page = GetPage(index);
    HICON icon = NULL;
    if (page->m_psp.dwFlags & PSP_USEICONID)
        icon = LoadIconA(AfxGetResourceHandle(), page->m_psp.pszIcon);
    m_frame->SetCaption(LastPart(GetPageText(index)), icon);
    // Clears the text ShowEmptyItem may have left, and the next step shows the page it may have
    // hidden.
    m_frame->SetMsgText("");
    page->ShowWindow(SW_SHOW);
    m_emptyItem = NULL;
    // During a change that began in the tree, the tree moves its own selection once the notice
    // returns.
    if (m_inTreeChange || !m_tree.m_hWnd)
        return;
    // Follows a page change made through the sheet, not through the tree.
    if (HTREEITEM item = FindPageItem(m_tree.GetRootItem(), DWORD_PTR(index))) {
        m_inTreeChange = TRUE;
        m_tree.SelectItem(item);
        m_inTreeChange = FALSE;
    }
}

LRESULT CTreePropSheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const NMHDR* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    if (!header || !m_tree.m_hWnd || header->hwndFrom != m_tree.m_hWnd || header->code != TVN_SELCHANGING ||
        m_inTreeChange)
        return CPropertySheet::DefWindowProc(message, wParam, lParam);
    // TVN_SELCHANGING comes before the selection moves, so the return value can still refuse it.
    const NMTREEVIEW* change = reinterpret_cast<const NMTREEVIEW*>(lParam);
    HTREEITEM item = change->itemNew.hItem;
    const DWORD_PTR page = m_tree.GetItemData(item);
    // kNoPage needs its own test: as an int it is -1 and would pass the range check.
    if (page == kNoPage || int(page) >= GetPageCount()) {
        ShowEmptyItem(item);
        return FALSE;
    }
    if (int(page) == GetActiveIndex()) {
        // Back from an item without a page to the page that stayed current.
        OnPageActivated(int(page));
        return FALSE;
    }
    // SetActivePage can lead to OnPageActivated, which must leave the selection alone while the
    // tree is still changing it.
    m_inTreeChange = TRUE;
    const BOOL changed = SetActivePage(int(page));
    m_inTreeChange = FALSE;
    // TRUE keeps the tree's selection where the page stayed.
    return changed ? FALSE : TRUE;
}
