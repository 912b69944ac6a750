#pragma once
// CTreePropSheet of the tree sheet kit: a property sheet whose pages are
// chosen in a tree view instead of its tab control, which it hides. The tree
// is built from the page captions (the texts of the sheet's tabs): "::" in a
// caption separates the path of tree items, so "Print::Options" is the item
// "Options" below "Print"; an item that only stands in a path has no page,
// and choosing it shows the empty-page text in the frame instead. Choosing an
// item of a page activates the page through the sheet, so a page that
// refuses to be left (PSN_KILLACTIVE) keeps both the page and the tree's
// selection. The frame (CPropPageFrame) shows the caption of the current
// page above it when page captions are on.
#include <memory>

#include "platform/mfc/CommonControls.h"
#include "platform/mfc/PropPageFrame.h"
#include "platform/mfc/PropertySheet.h"

class QVAPI CTreePropSheet : public CPropertySheet
{
public:
    explicit CTreePropSheet(LPCTSTR caption = NULL, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CTreePropSheet() override;

    // These set how the sheet is made: FALSE once its window exists.
    BOOL SetTreeViewMode(BOOL treeViewMode = TRUE, BOOL pageCaption = FALSE, BOOL treeImages = FALSE);
    BOOL SetTreeWidth(int width);
    BOOL IsTreeViewMode() const { return m_treeViewMode; }
    int GetTreeWidth() const { return m_treeWidth; }
    // The text for an item without a page; its "%s" is the item's caption.
    void SetEmptyPageText(LPCTSTR text) { m_emptyPageText = text; }
    const CString& GetEmptyPageText() const { return m_emptyPageText; }
    // The tree's images of items without an icon of their own: the first for
    // a page, the second for an item without one. FALSE unless the list holds
    // exactly two images.
    BOOL SetTreeDefaultImages(CImageList* images);
    BOOL SetTreeDefaultImages(UINT bitmapId, int cx, COLORREF mask);
    // The page's icon in the tree and in the frame's caption.
    static void SetPageIcon(CPropertyPage* page, UINT iconId);

    CTreeCtrl* GetPageTreeControl() { return m_tree.m_hWnd ? &m_tree : nullptr; }
    CPropPageFrame* GetFrameControl() { return m_frame.get(); }
    // Builds the tree again from the current tab texts and selects the
    // current page's item.
    void RefillPageTree();

    BOOL OnInitDialog() override;
    INT_PTR DoModal() override;

    // The item data of a tree item that has no page.
    static constexpr DWORD_PTR kNoPage = DWORD_PTR(-1);

protected:
    // The frame of the pages; a derived sheet gives its own kind.
    virtual CPropPageFrame* CreatePageFrame();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CRect GetPageRect() const override;
    SIZE GetPageAreaExtra() override;
    void OnPageActivated(int index) override;

private:
    CString GetPageText(int index) const;
    HTREEITEM FindPageItem(HTREEITEM start, DWORD_PTR page) const;
    int PageImage(int index);
    void ShowEmptyItem(HTREEITEM item);
    CRect GetFrameRect() const;

    BOOL m_treeViewMode = FALSE;
    BOOL m_pageCaption = FALSE;
    BOOL m_treeImages = FALSE;
    int m_treeWidth = 150;
    CString m_emptyPageText;
    CImageList m_defaultImages;
    CImageList m_images;
    CTreeCtrl m_tree;
    std::unique_ptr<CPropPageFrame> m_frame;
    BOOL m_inTreeChange = FALSE;
    HTREEITEM m_emptyItem = NULL;    // the item without a page being shown
};
