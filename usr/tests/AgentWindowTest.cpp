// The agent's window run modally as the start-up runs it: its start state and
// place, Quit and the ways that only minimise it, its texts in the session's
// language, the settings its timer follows, the session's forced logoff, and
// a second agent of the session started as the built program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EnvironmentUtil.h"
#include "logging/LogFactory.h"
#include "messages/MessageText.h"
#include "platform/mfc/Menu.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/ShellApi.h"
#include "platform/win32/TestClock.h"
#include "platform/winsock/WinSock.h"
#include "platform/wts/Session.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/HostTempDir.h"
#include "testing/LoopbackSockets.h"
#include "usr/PSQuorvaneUSR.h"

namespace {

const UINT kRunScript = WM_APP + 21;
const UINT kEndScript = WM_APP + 22;
// What DoModal gives for a sheet the script left running.
const int kStillRunning = 4242;

// The agent's sheet with a script that runs once the sheet has handled what
// its start posted; the sheet is ended after the script unless the script
// ended it.
class CScriptedAgentSheet : public CPSQuorvaneUSR
{
public:
    explicit CScriptedAgentSheet(std::function<void(CScriptedAgentSheet&)> script) : m_script(std::move(script)) {}

    BOOL OnInitDialog() override
    {
        m_initResult = CPSQuorvaneUSR::OnInitDialog();
        m_visibleAfterInit = IsWindowVisible();
        PostMessage(kRunScript);
        return m_initResult;
    }

    BOOL m_initResult = TRUE;
    BOOL m_visibleAfterInit = FALSE;
    BOOL m_scriptRan = FALSE;

protected:
    LRESULT OnRunScript(WPARAM, LPARAM)
    {
        m_scriptRan = TRUE;
        m_script(*this);
        PostMessage(kEndScript);
        return 0;
    }
    LRESULT OnEndScript(WPARAM, LPARAM)
    {
        EndDialog(kStillRunning);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::function<void(CScriptedAgentSheet&)> m_script;
};

BEGIN_MESSAGE_MAP(CScriptedAgentSheet, CPSQuorvaneUSR)
ON_MESSAGE(kRunScript, OnRunScript)
ON_MESSAGE(kEndScript, OnEndScript)
END_MESSAGE_MAP()

// An environment variable set for one test, restored after it.
class CScopedVariable
{
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedVariable() { m_had ? ::setenv(m_name, m_old.c_str(), 1) : ::unsetenv(m_name); }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Runs the thread's messages until done, in short waits, as nothing wakes the
// queue when a child process ends.
bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    for (int waited = 0; !done(); waited += 20) {
        if (waited >= milliseconds)
            return false;
        QvUiPumpUntil([] { return false; }, 20);
    }
    return true;
}

void Tick()
{
    QvUiAdvanceClock(SHEET_TIMER_PERIOD);
    QvUiPumpUntilIdle();
}

CString Text(DWORD language, int message)
{
    return GetMessageText(language, MSG_LEVEL_NONE, message);
}

CString ControlText(HWND window, int id)
{
    char text[300] = "";
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// A session id of this test program's own: no other program runs in it.
DWORD OwnSessionId()
{
    return 1000 + DWORD(::getpid() % 1000);
}

bool LoggedOff()
{
    for (const std::string& line : QvReadShellJournal())
        if (line == "ExitWindowsEx\t0x0")
            return true;
    return false;
}

// A session of its own for the agent, an RDP session of this account that
// no other test program shares, so that its processes are the test's alone;
// this session's agent port on a free loopback port; English texts; and the
// tick count held still, so that timers fall due only when the test says.
class AgentWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        ASSERT_TRUE(CreateDirectoryA("C:\\Temp", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(SetEnvironmentVariableA("TEMP", "C:\\Temp"));

        TQvSession session;
        session.id = OwnSessionId();
        session.user = QvAccountName();
        session.protocolType = WTS_PROTOCOL_TYPE_RDP;
        ASSERT_TRUE(QvCreateSession(session));

        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(0);
        ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        const u_short port = qvtest::PortOf(probe);
        closesocket(probe);
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(port - OwnSessionId()));
        QvUiAdvanceClock(0);
    }
    void TearDown() override
    {
        QvUiPumpUntilIdle();
        QvSetTestTicks(NULL);
        WSACleanup();
    }

    CScopedVariable m_session{"QUORVANE_SESSION", std::to_string(OwnSessionId())};
    CScopedVariable m_libraries{"QUORVANE_LIB_PATH", QV_WTS_LIB_DIR};
    CScopedVariable m_locale{"LC_ALL", "C"};
};

// The start options against how the window stands once started.
struct StartCase {
    DWORD hide;
    DWORD minimize;
    bool visible;
    bool iconic;     // of a visible window
};

class AgentWindowStart : public AgentWindow, public ::testing::WithParamInterface<StartCase> {};

TEST_P(AgentWindowStart, ShowsTheWindowAsTheStartOptionsSay)
{
    const StartCase& c = GetParam();
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        EXPECT_EQ(c.visible, s.IsWindowVisible() != FALSE);
        if (c.visible) {
            EXPECT_EQ(c.iconic, s.IsIconic() != FALSE);
        }
        EXPECT_EQ(CString("Agent of the test"), s.GetWindowText());
        EXPECT_EQ(&s.GetGeneralPage(), s.GetActivePage());
        // Quit alone ends the agent: it stands at the bottom right corner,
        // Cancel and Help are hidden.
        CRect window;
        CRect client;
        CRect quit;
        s.GetWindowRect(&window);
        s.GetClientRect(&client);
        s.GetDlgItem(IDOK)->GetWindowRect(&quit);
        EXPECT_EQ(client.right - 7, quit.right - window.left);
        EXPECT_EQ(client.bottom - 7, quit.bottom - window.top);
        EXPECT_EQ(CString("&Quit..."), s.GetDlgItem(IDOK)->GetWindowText());
        EXPECT_FALSE(s.GetDlgItem(IDCANCEL)->IsWindowVisible());
        EXPECT_FALSE(s.GetDlgItem(IDHELP)->IsWindowVisible());
        EXPECT_TRUE(s.GetStyle() & WS_MINIMIZEBOX);
        CMenu* menu = s.GetSystemMenu(FALSE);
        ASSERT_NE(nullptr, menu);
        ASSERT_LT(0u, menu->GetMenuItemCount());
        EXPECT_EQ(UINT(SC_MINIMIZE), menu->GetMenuItemID(int(menu->GetMenuItemCount()) - 1));
        // The run's options start unchecked.
        EXPECT_FALSE(s.GetGeneralPage().IsDisplayOnServer());
        EXPECT_FALSE(s.GetGeneralPage().IsNoStationCommunication());
        EXPECT_FALSE(s.GetGeneralPage().IsKeepIntermediateFile());
    });
    sheet.m_title = "Agent of the test";
    sheet.m_hideOnStartup = c.hide;
    sheet.m_startMinimized = c.minimize;
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentWindowStart, ::testing::Values(
    StartCase{0, 0, true, false},
    StartCase{0, 1, true, true},
    StartCase{1, 0, false, false},
    // Minimised first, then hidden.
    StartCase{1, 1, false, false}));

// Quit after the pages' changes, with the answer to the question.
struct QuitCase {
    int changes;     // 0 none, 1 a page changed, 2 a page changed and then unchanged
    int answer;      // the scripted answer, 0 for none
    int result;      // what DoModal gives
    bool asked;
};

class AgentWindowQuit : public AgentWindow, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(AgentWindowQuit, AsksBeforeChangesAreLost)
{
    const QuitCase& c = GetParam();
    std::vector<QvMessageBoxRecord> asked;
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        if (c.changes >= 1)
            s.GetGeneralPage().SetModified(TRUE);
        if (c.changes == 2)
            s.GetGeneralPage().SetModified(FALSE);
        QvTakeMessageBoxes();
        if (c.answer)
            QvScriptMessageBox(c.answer);
        EXPECT_TRUE(QvUiClick(s.GetDlgItem(IDOK)->m_hWnd));
        for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
            if (box.caption == "Confirmation")
                asked.push_back(box);
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(c.result, sheet.DoModal());
    ASSERT_EQ(c.asked ? 1u : 0u, asked.size());
    if (c.asked) {
        EXPECT_EQ("Save changes ?", asked[0].text);
        EXPECT_EQ(UINT(MB_YESNOCANCEL | MB_ICONQUESTION), asked[0].type);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentWindowQuit, ::testing::Values(
    QuitCase{0, 0, IDOK, false},
    QuitCase{2, 0, IDOK, false},
    QuitCase{1, IDYES, IDOK, true},
    // Ended as by Cancel, so that no page applies anything.
    QuitCase{1, IDNO, 0, true},
    QuitCase{1, IDCANCEL, kStillRunning, true}));

TEST_F(AgentWindow, EscapeAndTheCloseBoxOnlyMinimise)
{
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        // Escape's command: nothing at all.
        s.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_TRUE(s.IsWindowVisible());
        EXPECT_FALSE(s.IsIconic());
        s.SendMessage(WM_CLOSE);
        EXPECT_TRUE(s.IsIconic());
        s.ShowWindow(SW_RESTORE);
        // The close box and Alt+F4.
        s.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(s.IsIconic());
        s.ShowWindow(SW_RESTORE);
        EXPECT_TRUE(QvUiClick(GetDlgItem(s.GetGeneralPage().m_hWnd, IDC_HIDE_WINDOW)));
        QvUiPumpUntilIdle();
        EXPECT_FALSE(s.IsWindowVisible());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

TEST_F(AgentWindow, StandsAtTheUsersPlaceAndStoresItsMovesOnceThere)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRPosLeft(120));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRPosTop(80));
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        ASSERT_TRUE(s.GetWindowPlacement(&placement));
        EXPECT_EQ(120, placement.rcNormalPosition.left);
        EXPECT_EQ(80, placement.rcNormalPosition.top);
        // Putting the window there was not the user's move.
        int stored = 0;
        EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneUSRPosLeft(stored));
        EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneUSRPosTop(stored));
        const CRect normal(placement.rcNormalPosition);
        s.MoveWindow(33, 44, normal.Width(), normal.Height());
        EXPECT_EQ(33, CQuorvaneCommon::RegGetHKCUQuorvaneUSRPosLeft());
        EXPECT_EQ(44, CQuorvaneCommon::RegGetHKCUQuorvaneUSRPosTop());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// Every caption of the sheet in the language: buttons, tabs and tree items
// in the tree's order, controls of two pages, and the frame's caption.
void ExpectTexts(CScriptedAgentSheet& s, DWORD language)
{
    EXPECT_EQ(Text(language, MSG_QUIT), s.GetDlgItem(IDOK)->GetWindowText());
    EXPECT_EQ(Text(language, MSG_APPLY), s.GetDlgItem(ID_APPLY_NOW)->GetWindowText());
    const int captions[] = {MSG_USR_GENERAL, MSG_USR_PRINT_OPTIONS, MSG_USR_CLIENT_OPTIONS,
                            MSG_USR_CUSTOMIZED_OPTIONS_1, MSG_USR_CUSTOMIZED_OPTIONS_2, MSG_USR_TRACE, MSG_ABOUT};
    ASSERT_EQ(7, s.GetPageCount());
    CTreeCtrl* tree = s.GetPageTreeControl();
    ASSERT_NE(nullptr, tree);
    HTREEITEM item = tree->GetRootItem();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Text(language, captions[i]), s.GetTabControl()->GetItemText(i)) << i;
        ASSERT_NE(nullptr, item) << i;
        EXPECT_EQ(Text(language, captions[i]), tree->GetItemText(item)) << i;
        item = tree->GetNextSiblingItem(item);
    }
    EXPECT_EQ(Text(language, MSG_USR_HIDE_WINDOW), ControlText(s.GetGeneralPage().m_hWnd, IDC_HIDE_WINDOW));
    EXPECT_EQ(Text(language, MSG_USR_CUSTOMIZED_CLIENT_COMPATIBILITY), ControlText(s.GetPage(4)->m_hWnd, 1057));
    EXPECT_EQ(Text(language, MSG_USR_LOG_DIRECTORY), ControlText(s.GetBackProcess().m_hWnd, 1007));
    EXPECT_EQ(&s.GetGeneralPage(), s.GetActivePage());
    EXPECT_EQ(Text(language, MSG_USR_GENERAL), s.GetFrameControl()->GetCaption());
}

TEST_F(AgentWindow, FollowsTheLanguageSettingWithinOneTick)
{
    CScopedVariable french("LC_ALL", "fr_FR.UTF-8");
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        // No language set: the user's default one.
        EXPECT_EQ(LANG_FRENCH, s.GetLanguage());
        ExpectTexts(s, LANG_FRENCH);
        Tick();
        EXPECT_TRUE(s.SetActivePage(&s.GetBackProcess()));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneLanguage(LANG_SPANISH));
        Tick();
        EXPECT_EQ(LANG_SPANISH, s.GetLanguage());
        ExpectTexts(s, LANG_SPANISH);
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

TEST_F(AgentWindow, FollowsTheTraceModeSettingWithinOneTick)
{
    CLogger& main = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.Main");
    CLogger& engine = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    CLogger& other = CLogFactory::Get().GetLogger("qorlog.common.IndWtsCtxApi");
    other.SetPriority(LogLevelError);
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet&) {
        EXPECT_EQ(LogLevelInfo, main.GetPriority());
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRDebugMode(1));
        Tick();
        EXPECT_EQ(LogLevelDebug, main.GetPriority());
        EXPECT_EQ(LogLevelDebug, engine.GetPriority());
        EXPECT_EQ(LogLevelError, other.GetPriority());
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRDebugMode(0));
        Tick();
        EXPECT_EQ(LogLevelInfo, main.GetPriority());
        EXPECT_EQ(LogLevelInfo, engine.GetPriority());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

TEST_F(AgentWindow, RemovingPrintersEndsBeforeTheWindowShows)
{
    CScriptedAgentSheet sheet([](CScriptedAgentSheet&) {});
    sheet.m_title = "Agent of the test";
    sheet.m_removePrinters = 1;
    EXPECT_EQ(0, sheet.DoModal());
    EXPECT_FALSE(sheet.m_initResult);
    EXPECT_FALSE(sheet.m_visibleAfterInit);
    EXPECT_FALSE(sheet.m_scriptRan);
}

// The force-logoff settings and the programs running in the session besides
// the test's own, against whether the session is logged off at the tick.
struct LogoffCase {
    int forceLogoff;
    const char* programs;
    std::vector<const char*> running;
    bool loggedOff;
};

class AgentWindowLogoff : public AgentWindow, public ::testing::WithParamInterface<LogoffCase>
{
protected:
    // A program of that name in the agent's session, running until the test ends.
    void Start(const char* name)
    {
        const std::string path = m_folder.File(name);
        std::filesystem::copy_file(std::filesystem::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep", path);
        ::chmod(path.c_str(), 0755);
        m_programs.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{path, "60"}));
        const pid_t pid = m_programs.back()->Pid();
        // Until the program has replaced the forked test, it goes by the test's name.
        EXPECT_TRUE(PumpUntil(
            [&] {
                std::error_code error;
                const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
                return !error && exe.filename() == name;
            },
            10000))
            << name;
    }

    HostTempDir m_folder;
    std::vector<std::unique_ptr<ChildProcess>> m_programs;
};

TEST_P(AgentWindowLogoff, LogsOffWhenOnlyListedProgramsAreLeft)
{
    const LogoffCase& c = GetParam();
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRForceLogoff(c.forceLogoff));
    if (*c.programs) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRForceLogoffPrograms(c.programs));
    }
    for (const char* name : c.running)
        Start(name);
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet&) {
        EXPECT_FALSE(LoggedOff());
        Tick();
        EXPECT_EQ(c.loggedOff, LoggedOff());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentWindowLogoff, ::testing::Values(
    LogoffCase{1, "", {"csrss.exe", "winlogon.exe", "rdpclip.exe"}, true},
    LogoffCase{0, "", {"csrss.exe", "winlogon.exe", "rdpclip.exe"}, false},
    LogoffCase{1, "", {"csrss.exe", "notepad.exe"}, false},
    LogoffCase{1, "NOTEPAD.EXE", {"csrss.exe", "notepad.exe"}, true},
    // The command line writes the list with commas, the setting has bars.
    LogoffCase{1, "calc.exe,Notepad.exe", {"notepad.exe", "calc.exe"}, true},
    LogoffCase{1, "calc.exe|notepad.exe", {"notepad.exe", "winword.exe"}, false}));

TEST_F(AgentWindow, ASecondAgentOfTheSessionBringsTheFirstBackAndEnds)
{
    // The title the start-up gives this session's agent.
    const CString title = FormatMessageText(DWORD(-1), MSG_LEVEL_NONE, MSG_USR_QUORVANEUSR_VERSION, "4.7",
                                            (LPCTSTR)GetEnvironmentValue("USERNAME"));
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        ASSERT_FALSE(s.IsWindowVisible());
        ChildProcess second({QV_QUORVANEUSR_PATH});
        int exitCode = -1;
        EXPECT_TRUE(PumpUntil([&] { return (exitCode = second.WaitExit(0)) != -1; }, 60000)) << second.Output();
        EXPECT_EQ(0, exitCode) << second.Output();
        // What it asked of this window runs here after it was answered.
        EXPECT_TRUE(PumpUntil([&] { return s.IsWindowVisible() != FALSE; }, 5000));
        EXPECT_FALSE(s.IsIconic());
        EXPECT_EQ(s.m_hWnd, GetForegroundWindow());
    });
    sheet.m_title = title;
    sheet.m_hideOnStartup = 1;
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

TEST_F(AgentWindow, TheAgentEndsOnABadCommandLineWithWhatCameBeforeWritten)
{
    ChildProcess agent({QV_QUORVANEUSR_PATH, "-po", "1", "-po", "3"});
    // The usage stays up until it is closed.
    std::string dump;
    EXPECT_TRUE(PumpUntil(
        [&] {
            return QvUiRequest(DWORD(agent.Pid()), "dump", dump) &&
                   dump.find("QuorvaneUsr - command line options") != std::string::npos;
        },
        60000))
        << agent.Output();
    EXPECT_TRUE(QvUiRequest(DWORD(agent.Pid()), "click #1", dump)) << dump;
    EXPECT_EQ(0, agent.WaitExit(60)) << agent.Output();
    int printOptions = -1;
    EXPECT_TRUE(CQuorvaneCommon::RegReadHKCUQuorvaneUSRPrintOptions(printOptions));
    EXPECT_EQ(1, printOptions);
}

} // namespace
