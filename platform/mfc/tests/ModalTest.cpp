#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>


#include "platform/mfc/Dialog.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/mfc/WinApp.h"
#include "platform/ui/Dialog.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/TestClock.h"

namespace {

// The tick count of the test, moved on by the dialog's own start and timer,
// so that a timer is due whenever the dialog's loop looks for one and no loop
// waits for the real clock.
class TestTicks
{
public:
    TestTicks() { QvSetTestTicks(&m_now); }
    ~TestTicks() { QvSetTestTicks(nullptr); }
    void Advance(ULONGLONG ms)
    {
        m_now += ms;
        QvSetTestTicks(&m_now);
    }

private:
    ULONGLONG m_now = 1000000;
};

TestTicks* g_ticks = nullptr;

// Dialog 210 of the test resources, ended by its own timer's third tick.
class CTimedDlg : public CDialog
{
public:
    CTimedDlg() : CDialog(210) {}
    int ticks = 0;

protected:
    BOOL OnInitDialog() override
    {
        SetTimer(2, 100);
        g_ticks->Advance(100);
        return CDialog::OnInitDialog();
    }
    void OnTimer(UINT_PTR id)
    {
        g_ticks->Advance(100);
        if (++ticks == 3)
            EndDialog(IDOK);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTimedDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

// A window whose timer handler runs the dialog modally, once.
class CTimerOwner : public CWnd
{
public:
    int ticks = 0;
    int ticksWhileModal = 0;
    INT_PTR result = 0;
    BOOL done = FALSE;
    CTimedDlg dialog;

protected:
    void OnTimer(UINT_PTR id)
    {
        ++ticks;
        if (m_inside) {
            ++ticksWhileModal;
            return;
        }
        if (done)
            return;
        m_inside = TRUE;
        dialog.m_pParentWnd = this;
        result = dialog.DoModal();
        m_inside = FALSE;
        done = TRUE;
    }
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_inside = FALSE;
};

BEGIN_MESSAGE_MAP(CTimerOwner, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Modal, DialogRunFromATimerHandlerKeepsTheOuterTimerComing)
{
    TestTicks ticks;
    g_ticks = &ticks;
    CTimerOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_OVERLAPPED, CRect(0, 0, 50, 50), nullptr, 0));
    ASSERT_NE(0u, owner.SetTimer(1, 100));
    MSG message;
    for (int rounds = 0; !owner.done && rounds < 1000; ++rounds) {
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        else
            ticks.Advance(100);
    }
    EXPECT_TRUE(owner.done);
    EXPECT_EQ(IDOK, owner.result);
    EXPECT_EQ(3, owner.dialog.ticks);
    // The owner's timer went on while the dialog's loop ran, and the owner is
    // enabled again after it.
    EXPECT_GT(owner.ticksWhileModal, 0);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(nullptr, owner.dialog.m_hWnd);
    owner.KillTimer(1);
    g_ticks = nullptr;
}

// A sheet whose owner goes away while it runs ends with -1 and leaves no
// page window behind.
class COrphanSheet : public CPropertySheet
{
public:
    COrphanSheet(CWnd* owner) : CPropertySheet("Orphan", owner) {}
    BOOL OnInitDialog() override
    {
        PostMessage(WM_APP + 3);
        return CPropertySheet::OnInitDialog();
    }

protected:
    LRESULT OnGo(WPARAM, LPARAM)
    {
        m_pParent->DestroyWindow();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

public:
    CWnd* m_pParent = nullptr;
};

BEGIN_MESSAGE_MAP(COrphanSheet, CPropertySheet)
ON_MESSAGE(WM_APP + 3, OnGo)
END_MESSAGE_MAP()

TEST(Modal, SheetWhoseOwnerIsDestroyedEnds)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_OVERLAPPED, CRect(0, 0, 50, 50), nullptr, 0));
    CPropertyPage page(200);
    COrphanSheet sheet(&owner);
    sheet.m_pParent = &owner;
    sheet.AddPage(&page);
    EXPECT_EQ(-1, sheet.DoModal());
    EXPECT_EQ(nullptr, page.m_hWnd);
    EXPECT_EQ(nullptr, sheet.m_hWnd);
}

class CTestApp : public CWinApp
{
public:
    BOOL start = FALSE;
    CString seenLine;
    BOOL InitInstance() override
    {
        seenLine = m_lpCmdLine;
        if (start)
            PostQuitMessage(3);
        return start;
    }
};

TEST(WinApp, ProgramEndsAfterInitInstanceOrAfterItsLoop)
{
    char name[] = "/opt/quorvane/QuorvaneUsr.exe";
    char hidden[] = "-hidden";
    char spaced[] = "a b";
    char* argv[] = {name, hidden, spaced, nullptr};
    {
        CTestApp app;
        EXPECT_EQ(&app, AfxGetApp());
        EXPECT_EQ(0, AfxWinMain(3, argv));
        EXPECT_STREQ("QuorvaneUsr", app.m_pszAppName);
        EXPECT_EQ(CString("-hidden \"a b\""), app.seenLine);
        EXPECT_EQ(3, app.m_argc);
        EXPECT_STREQ("a b", app.m_argv[2]);
    }
    EXPECT_EQ(nullptr, AfxGetApp());
    CTestApp running;
    running.start = TRUE;
    EXPECT_EQ(3, AfxWinMain(1, argv));
}

} // namespace

TEST(WinApp, AModuleHasItsOwnApplicationRunByItsLoadAndUnload)
{
    const std::string log = QvMachineDir() + "/appmodule.log";
    ::setenv("QV_APP_MODULE_LOG", log.c_str(), 1);
    auto read = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    CTestApp program;
    HMODULE module = LoadLibraryA("qvappmodule.dll");
    ASSERT_NE(nullptr, module) << GetLastError();
    EXPECT_EQ(&program, AfxGetApp()) << "the program's application object stays the one";
    EXPECT_EQ("InitInstance own-app:0 own-module:1 name:AppModule\n", read());
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ("InitInstance own-app:0 own-module:1 name:AppModule\n"
              "ExitInstance own-app:0 own-module:1 name:AppModule\n",
              read());
    EXPECT_EQ(&program, AfxGetApp());
    ::unsetenv("QV_APP_MODULE_LOG");
}
