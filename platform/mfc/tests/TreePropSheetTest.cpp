/*
 * Runs a real property sheet whose pages are chosen in a tree, and checks from inside its modal
 * loop that tree, tabs, pages and frame agree. A fixture test passes a lambda to Run, which sets
 * up a sheet with three pages and blocks in DoModal. While the dialog initialises it posts itself
 * a message, and the handler of that message calls the lambda with the live sheet. The lambda
 * closes the dialog with EndDialog as its last step, which lets DoModal return. The final test
 * opens no sheet and checks settings and image lists alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gdi/Snapshot.h"
#include "platform/mfc/PropPageFrameDefault.h"
#include "platform/mfc/TreePropSheet.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Process.h"

namespace {

// A page that can refuse to be left.
class CTreeTestPage : public CPropertyPage
{
public:
    CTreeTestPage(UINT templateId, LPCTSTR caption) : CPropertyPage(templateId, caption) {}
    BOOL refuseKill = FALSE;
    // The flag alone decides: FALSE from here makes the sheet keep this page, and the base version
    // is not called.
    BOOL OnKillActive() override { return !refuseKill; }
};

const UINT kRunTreeScript = WM_APP + 2;

class CScriptedTreeSheet : public CTreePropSheet
{
public:
    explicit CScriptedTreeSheet(std::function<void(CScriptedTreeSheet&)> script) : m_script(std::move(script)) {}

    BOOL OnInitDialog() override
    {
        CTreePropSheet::OnInitDialog();
        // Posted, not sent, so the script starts only after this function has returned and the
        // modal loop dispatches messages. A direct call would run it in the middle of the
        // initialisation.
        PostMessage(kRunTreeScript);
        return TRUE;
    }

    // The tree item whose text is the path's last part, found along the path.
    HTREEITEM Item(std::initializer_list<const char*> path)
    {
        CTreeCtrl* tree = GetPageTreeControl();
        HTREEITEM found = NULL;
        HTREEITEM level = tree->GetRootItem();
        for (const char* part : path) {
            // A part is looked for only among the siblings at its own level. For {"Options",
            // "Print"} the first pass scans the root items and finds Options, the second scans its
            // children. If siblings share a text the last one wins, since the scan does not stop
            // at a match.
            found = NULL;
            for (HTREEITEM item = level; item; item = tree->GetNextSiblingItem(item))
                if (tree->GetItemText(item) == part)
                    found = item;
            if (!found)
                return NULL;
            // NULL when the item has no children; a further part then finds nothing and the result
            // is NULL.
            level = tree->GetChildItem(found);
        }
        return found;
    }

protected:
    LRESULT OnRunScript(WPARAM, LPARAM)
    {
        m_script(*this);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::function<void(CScriptedTreeSheet&)> m_script;
};

BEGIN_MESSAGE_MAP(CScriptedTreeSheet, CTreePropSheet)
ON_MESSAGE(kRunTreeScript, OnRunScript)
END_MESSAGE_MAP()

class TreePropSheet : public ::testing::Test
{
protected:
    // The order of the AddPage calls gives the page numbers the tests expect: General 0, Print 1,
    // Client 2. Only General gets an icon.
    INT_PTR Run(std::function<void(CScriptedTreeSheet&)> script)
    {
        CScriptedTreeSheet sheet(std::move(script));
        sheet.SetTreeViewMode(TRUE, TRUE, TRUE);
        sheet.SetTreeWidth(190);
        sheet.SetEmptyPageText("Please select a child item of '%s'.");
        CTreePropSheet::SetPageIcon(&general, 142);
        sheet.AddPage(&general);
        sheet.AddPage(&print);
        sheet.AddPage(&client);
        return sheet.DoModal();
    }

    // The captions are tree paths split at "::", so Print and Client share the parent Options. As
    // fixture members the pages outlive the sheet, which is local to Run.
    CTreeTestPage general{200, "General"};
    CTreeTestPage print{201, "Options::Print"};
    CTreeTestPage client{202, "Options::Client"};
};

TEST_F(TreePropSheet, CaptionPathsMakeTheTreeAndTheTabsHide)
{
    Run([&](CScriptedTreeSheet& sheet) {
        CTreeCtrl* tree = sheet.GetPageTreeControl();
        ASSERT_NE(nullptr, tree);
        EXPECT_FALSE(sheet.GetTabControl()->IsWindowVisible());
        // Three pages give four items, because Options exists only as the parent of Print and
        // Client.
        EXPECT_EQ(4u, tree->GetCount());
        HTREEITEM options = sheet.Item({"Options"});
        ASSERT_NE(nullptr, options);
        // The item data is the page's number, or kNoPage for an item that only groups others.
        EXPECT_EQ(CTreePropSheet::kNoPage, tree->GetItemData(options));
        EXPECT_EQ(DWORD_PTR(1), tree->GetItemData(sheet.Item({"Options", "Print"})));
        EXPECT_EQ(DWORD_PTR(2), tree->GetItemData(sheet.Item({"Options", "Client"})));
        EXPECT_EQ(sheet.Item({"General"}), tree->GetSelectedItem());
        // The frame shows the current page's caption and icon.
        CPropPageFrameDefault* frame = dynamic_cast<CPropPageFrameDefault*>(sheet.GetFrameControl());
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ(CString("General"), frame->GetCaption());
        EXPECT_EQ(1, frame->GetImages().GetImageCount());
        sheet.EndDialog(IDOK);
    });
}

TEST_F(TreePropSheet, ChoosingAnItemActivatesItsPageUnlessTheCurrentOneRefuses)
{
    Run([&](CScriptedTreeSheet& sheet) {
        CTreeCtrl* tree = sheet.GetPageTreeControl();
        HTREEITEM print = sheet.Item({"Options", "Print"});
        EXPECT_TRUE(QvUserChooseTreeItem(tree->m_hWnd, print));
        EXPECT_EQ(1, sheet.GetActiveIndex());
        EXPECT_TRUE(this->print.IsWindowVisible());
        EXPECT_FALSE(general.IsWindowVisible());
        // The frame shows the last part of the path, not the whole "Options::Print".
        EXPECT_EQ(CString("Print"), sheet.GetFrameControl()->GetCaption());

        this->print.refuseKill = TRUE;
        // A refusal has to leave both sides alone: page 1 stays active and the tree's selection
        // stays on Print.
        EXPECT_FALSE(QvUserChooseTreeItem(tree->m_hWnd, sheet.Item({"General"})));
        EXPECT_EQ(1, sheet.GetActiveIndex());
        EXPECT_EQ(print, tree->GetSelectedItem());
        // Lifted again, or Print would also block the change to page 2 below.
        this->print.refuseKill = FALSE;

        // A page changed through the sheet moves the tree's selection along.
        EXPECT_TRUE(sheet.SetActivePage(2));
        EXPECT_EQ(sheet.Item({"Options", "Client"}), tree->GetSelectedItem());
        sheet.EndDialog(IDOK);
    });
}

TEST_F(TreePropSheet, ItemWithoutPageShowsTheEmptyPageText)
{
    Run([&](CScriptedTreeSheet& sheet) {
        CTreeCtrl* tree = sheet.GetPageTreeControl();
        EXPECT_TRUE(QvUserChooseTreeItem(tree->m_hWnd, sheet.Item({"Options"})));
        EXPECT_EQ(CString("Please select a child item of 'Options'."), sheet.GetFrameControl()->GetMsgText());
        // General is hidden to make room for the text, although no other page has taken its place.
        EXPECT_FALSE(general.IsWindowVisible());
        // Back on the page that stayed current.
        EXPECT_TRUE(QvUserChooseTreeItem(tree->m_hWnd, sheet.Item({"General"})));
        EXPECT_TRUE(general.IsWindowVisible());
        EXPECT_TRUE(sheet.GetFrameControl()->GetMsgText().IsEmpty());
        sheet.EndDialog(IDOK);
    });
}

// The frame's part of the sheet's picture.
std::string FramePicture(CScriptedTreeSheet& sheet)
{
    HDC dc = QvSnapshotDC(sheet.GetFrameControl()->GetWnd()->m_hWnd);
    // The drawing is turned into text while the DC still exists; the DC is deleted before
    // returning.
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    return list;
}

TEST_F(TreePropSheet, FramePaintsTheCaptionBarAndTheEmptyPageTextButNotThePage)
{
    Run([&](CScriptedTreeSheet& sheet) {
        std::string list = FramePicture(sheet);
        // The page under the frame keeps its own painting.
        EXPECT_EQ(std::string::npos, list.find("FillRect 0 0 ")) << list;
        EXPECT_NE(std::string::npos, list.find("GradientFill 0 0 ")) << list;
        EXPECT_NE(std::string::npos, list.find("#0A246A #D4D0C8 GRADIENT_FILL_RECT_H")) << list;
        // The page's icon, then its caption beside it.
        EXPECT_NE(std::string::npos, list.find("FrameRect 4 2 20 18 ")) << list;
        EXPECT_NE(std::string::npos, list.find("\"General\"")) << list;
        EXPECT_TRUE(QvUserChooseTreeItem(sheet.GetPageTreeControl()->m_hWnd, sheet.Item({"Options"})));
        list = FramePicture(sheet);
        EXPECT_NE(std::string::npos, list.find("\"Please select a child item of 'Options'.\"")) << list;
        // Options has no page and so no icon: the 16 by 16 box seen before, from 4,2 to 20,18,
        // must be gone.
        EXPECT_EQ(std::string::npos, list.find("FrameRect")) << list;
        sheet.EndDialog(IDOK);
    });
}

TEST_F(TreePropSheet, TreeIsRebuiltFromTheTabTexts)
{
    Run([&](CScriptedTreeSheet& sheet) {
        CTabCtrl* tab = sheet.GetTabControl();
        tab->SetItemText(0, "Général");
        tab->SetItemText(1, "Réglages::Impression");
        // Only tabs 0 and 1 were renamed, so Options survives with Client, while the former Print
        // now sits below its own new parent. Items are looked up afresh after this call, by their
        // new texts.
        sheet.RefillPageTree();
        EXPECT_NE(nullptr, sheet.Item({"Général"}));
        EXPECT_NE(nullptr, sheet.Item({"Réglages", "Impression"}));
        EXPECT_NE(nullptr, sheet.Item({"Options", "Client"}));
        EXPECT_EQ(nullptr, sheet.Item({"General"}));
        EXPECT_EQ(sheet.Item({"Général"}), sheet.GetPageTreeControl()->GetSelectedItem());
        sheet.EndDialog(IDOK);
    });
}

TEST(TreePropSheetSetUp, DefaultImagesMustBeExactlyTwoAndSettingsWaitForTheWindow)
{
    CTreePropSheet sheet;
    CImageList one;
    ASSERT_TRUE(one.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1));
    one.Add(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(142)));
    EXPECT_FALSE(sheet.SetTreeDefaultImages(&one));
    // Bitmap 154 of the test resources holds two 16-pixel images; the list
    // keeps copies, so the bitmap it loaded is gone again.
    EXPECT_TRUE(sheet.SetTreeDefaultImages(154, 16, RGB(0, 128, 128)));
    // Counted after the sheet has made its own list, so a difference at the end can only come from
    // the list created below.
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    CImageList two;
    ASSERT_TRUE(two.Create(154, 16, 1, RGB(0, 128, 128)));
    EXPECT_EQ(2, two.GetImageCount());
    // Deleted by hand, because the destructor would run only after the counts are compared.
    two.DeleteImageList();
    EXPECT_EQ(objects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    EXPECT_FALSE(sheet.SetTreeWidth(0));
    EXPECT_TRUE(sheet.SetTreeWidth(190));
    EXPECT_EQ(190, sheet.GetTreeWidth());
}

} // namespace
