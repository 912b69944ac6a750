#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/PropertySheet.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"

namespace {

std::vector<std::string> g_events;

// A page of the test resources that records the sheet's calls and answers
// as it is told.
class CRecordingPage : public CPropertyPage
{
public:
    CRecordingPage(UINT templateId, const char* name) : CPropertyPage(templateId), m_name(name) {}

    BOOL refuseKill = FALSE;
    BOOL refuseSet = FALSE;
    BOOL refuseApply = FALSE;
    BOOL refuseCancel = FALSE;
    LRESULT siblingAnswer = 0;

    BOOL OnInitDialog() override
    {
        g_events.push_back(m_name + " init");
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        g_events.push_back(m_name + " set");
        return !refuseSet && CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        g_events.push_back(m_name + " kill");
        return !refuseKill && CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override
    {
        g_events.push_back(m_name + " apply");
        return !refuseApply && CPropertyPage::OnApply();
    }
    void OnReset() override { g_events.push_back(m_name + " reset"); }
    BOOL OnQueryCancel() override
    {
        g_events.push_back(m_name + " query cancel");
        return !refuseCancel;
    }

protected:
    LRESULT OnQuerySiblings(WPARAM wParam, LPARAM)
    {
        g_events.push_back(m_name + " sibling " + std::to_string(wParam));
        return siblingAnswer;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_name;
};

BEGIN_MESSAGE_MAP(CRecordingPage, CPropertyPage)
ON_MESSAGE(PSM_QUERYSIBLINGS, OnQuerySiblings)
END_MESSAGE_MAP()

const UINT kRunScript = WM_APP + 1;

// A sheet that runs the test's steps from inside its own modal loop.
class CScriptedSheet : public CPropertySheet
{
public:
    explicit CScriptedSheet(std::function<void(CScriptedSheet&)> script)
        : CPropertySheet("Sheet"), m_script(std::move(script))
    {
    }

    BOOL OnInitDialog() override
    {
        CPropertySheet::OnInitDialog();
        PostMessage(kRunScript);
        return TRUE;
    }

    void Click(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(m_hWnd, id))); }
    BOOL ApplyEnabled() const { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, ID_APPLY_NOW)); }

protected:
    LRESULT OnRunScript(WPARAM, LPARAM)
    {
        m_script(*this);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::function<void(CScriptedSheet&)> m_script;
};

BEGIN_MESSAGE_MAP(CScriptedSheet, CPropertySheet)
ON_MESSAGE(kRunScript, OnRunScript)
END_MESSAGE_MAP()

class PropertySheet : public ::testing::Test
{
protected:
    void SetUp() override { g_events.clear(); }

    INT_PTR Run(std::function<void(CScriptedSheet&)> script)
    {
        CScriptedSheet sheet(std::move(script));
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        sheet.AddPage(&third);
        return sheet.DoModal();
    }

    CRecordingPage first{200, "A"};
    CRecordingPage second{201, "B"};
    CRecordingPage third{202, "C"};
};

TEST_F(PropertySheet, PagesAreMadeOnFirstActivationAndOkAppliesThemInPageOrder)
{
    const INT_PTR result = Run([&](CScriptedSheet& sheet) {
        EXPECT_EQ(nullptr, third.m_hWnd);
        EXPECT_TRUE(sheet.SetActivePage(2));
        EXPECT_TRUE(sheet.SetActivePage(&second));
        EXPECT_EQ(&second, sheet.GetActivePage());
        sheet.Click(IDOK);
    });
    EXPECT_EQ(IDOK, result);
    const std::vector<std::string> expected{
        "A init", "A set",
        "A kill", "C init", "C set",
        "C kill", "B init", "B set",
        "B kill", "A apply", "B apply", "C apply"};
    EXPECT_EQ(expected, g_events);
    // The sheet's end destroys the pages' windows.
    EXPECT_EQ(nullptr, first.m_hWnd);
    EXPECT_EQ(nullptr, third.m_hWnd);
}

TEST_F(PropertySheet, PageRefusingToBeLeftStaysCurrent)
{
    Run([&](CScriptedSheet& sheet) {
        first.refuseKill = TRUE;
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(0, sheet.GetActiveIndex());
        EXPECT_EQ(nullptr, second.m_hWnd);
        // A click on another tab is refused the same way.
        CTabCtrl* tab = sheet.GetTabControl();
        EXPECT_FALSE(QvUserChoose(tab->m_hWnd, 2));
        EXPECT_EQ(0, tab->GetCurSel());
        EXPECT_EQ(0, sheet.GetActiveIndex());
        // OK is refused too: the sheet stays open and nothing is applied.
        sheet.Click(IDOK);
        EXPECT_TRUE(first.IsWindowVisible());
        first.refuseKill = FALSE;
        EXPECT_TRUE(QvUserChoose(tab->m_hWnd, 2));
        EXPECT_EQ(2, sheet.GetActiveIndex());
        EXPECT_FALSE(first.IsWindowVisible());
        EXPECT_TRUE(third.IsWindowVisible());
        sheet.Click(IDCANCEL);
    });
    for (const std::string& event : g_events)
        EXPECT_EQ(std::string::npos, event.find("apply")) << event;
    EXPECT_EQ("C reset", g_events.back());
}

TEST_F(PropertySheet, PageRefusingToComeLeavesTheOldPageCurrent)
{
    Run([&](CScriptedSheet& sheet) {
        second.refuseSet = TRUE;
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(0, sheet.GetActiveIndex());
        EXPECT_EQ(0, sheet.GetTabControl()->GetCurSel());
        EXPECT_TRUE(first.IsWindowVisible());
        EXPECT_FALSE(second.IsWindowVisible());
        sheet.EndDialog(IDCANCEL);
    });
}

TEST_F(PropertySheet, PageRefusingToApplyStopsTheApplyAndBecomesCurrent)
{
    const INT_PTR result = Run([&](CScriptedSheet& sheet) {
        sheet.SetActivePage(1);
        sheet.SetActivePage(0);
        second.refuseApply = TRUE;
        g_events.clear();
        sheet.Click(IDOK);
        // The first page applied, the second refused, the sheet stays on it.
        EXPECT_EQ((std::vector<std::string>{"A kill", "A apply", "B apply"}), g_events);
        EXPECT_EQ(0, sheet.GetActiveIndex());
        second.refuseApply = FALSE;
        sheet.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    // Cancel asks the current page, then resets every page that was made.
    EXPECT_EQ((std::vector<std::string>{"A kill", "A apply", "B apply", "A query cancel", "A reset", "B reset"}),
              g_events);
}

// A raw answer of PSNRET_INVALID sends the user to the page that gave it.
class CInvalidPage : public CRecordingPage
{
public:
    using CRecordingPage::CRecordingPage;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
            *result = PSNRET_INVALID;
            return TRUE;
        }
        return CRecordingPage::OnNotify(wParam, lParam, result);
    }
};

TEST_F(PropertySheet, InvalidApplyAnswerActivatesItsPage)
{
    CInvalidPage invalid(202, "X");
    CScriptedSheet sheet([&](CScriptedSheet& sheet) {
        sheet.SetActivePage(1);
        sheet.SetActivePage(0);
        sheet.Click(ID_APPLY_NOW);
        EXPECT_EQ(1, sheet.GetActiveIndex());
        EXPECT_TRUE(invalid.IsWindowVisible());
        sheet.EndDialog(IDCANCEL);
    });
    sheet.AddPage(&first);
    sheet.AddPage(&invalid);
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
}

TEST_F(PropertySheet, ApplyFollowsTheChangedStateOfEveryPage)
{
    Run([&](CScriptedSheet& sheet) {
        sheet.SetActivePage(1);
        EXPECT_FALSE(sheet.ApplyEnabled());
        first.SetModified(TRUE);
        EXPECT_TRUE(sheet.ApplyEnabled());
        second.SetModified(TRUE);
        first.SetModified(FALSE);
        // One page still has changes.
        EXPECT_TRUE(sheet.ApplyEnabled());
        second.SetModified(FALSE);
        EXPECT_FALSE(sheet.ApplyEnabled());
        // A page's changes end with a successful Apply, which keeps the sheet open.
        first.SetModified(TRUE);
        g_events.clear();
        sheet.Click(ID_APPLY_NOW);
        EXPECT_FALSE(sheet.ApplyEnabled());
        EXPECT_FALSE(first.IsModified());
        EXPECT_EQ((std::vector<std::string>{"B kill", "A apply", "B apply"}), g_events);
        EXPECT_TRUE(::IsWindow(sheet.m_hWnd));
        // A message from a window that is no page of the sheet changes nothing.
        sheet.SendMessage(PSM_CHANGED, WPARAM(sheet.m_hWnd), 0);
        EXPECT_FALSE(sheet.ApplyEnabled());
        sheet.EndDialog(IDOK);
    });
}

TEST_F(PropertySheet, SiblingsAreAskedInOrderUntilOneAnswers)
{
    Run([&](CScriptedSheet& sheet) {
        sheet.SetActivePage(1);
        sheet.SetActivePage(2);
        second.siblingAnswer = 9;
        g_events.clear();
        EXPECT_EQ(9, first.QuerySiblings(4, 0));
        EXPECT_EQ((std::vector<std::string>{"A sibling 4", "B sibling 4"}), g_events);
        sheet.EndDialog(IDCANCEL);
    });
}

TEST_F(PropertySheet, SheetEndsWithTheCodeGivenAndItsTabsCarryThePageCaptions)
{
    CPropertyPage captioned(201, "Own caption");
    CPropertyPage fromTable(202, 300);
    CScriptedSheet sheet([&](CScriptedSheet& sheet) {
        CTabCtrl* tab = sheet.GetTabControl();
        EXPECT_EQ(3, tab->GetItemCount());
        EXPECT_EQ(CString("First"), tab->GetItemText(0));
        EXPECT_EQ(CString("Own caption"), tab->GetItemText(1));
        EXPECT_EQ(CString("Caption from the table"), tab->GetItemText(2));
        sheet.EndDialog(0);
    });
    first.SetCaption("First");
    sheet.AddPage(&first);
    sheet.AddPage(&captioned);
    sheet.AddPage(&fromTable);
    EXPECT_EQ(0, sheet.DoModal());
}

// The close box of a sheet is its Cancel button, so a sheet that swallows
// Cancel (the agent's) never closes by it.
class CNoCancelSheet : public CScriptedSheet
{
public:
    using CScriptedSheet::CScriptedSheet;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if ((wParam & 0xFFFF) == IDCANCEL)
            return TRUE;
        return CScriptedSheet::OnCommand(wParam, lParam);
    }
};

TEST_F(PropertySheet, CloseGoesThroughTheSheetsCancel)
{
    CNoCancelSheet sheet([&](CScriptedSheet& sheet) {
        sheet.SendMessage(WM_CLOSE);
        EXPECT_TRUE(::IsWindow(sheet.m_hWnd));
        sheet.Click(IDOK);
    });
    sheet.AddPage(&first);
    EXPECT_EQ(IDOK, sheet.DoModal());
    EXPECT_EQ((std::vector<std::string>{"A init", "A set", "A kill", "A apply"}), g_events);
}

} // namespace
