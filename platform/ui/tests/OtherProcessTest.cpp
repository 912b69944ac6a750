/*
 * Checks that one process can find, message and drive the windows of another. Most tests start the
 * window host as a child, wait for its "ready" line so that its window exists, and act on it
 * through window calls or by running winctl as a further child. They then judge by winctl's exit
 * code and output and by the lines the host prints. One test turns this round and has winctl dump
 * a window of the test process, which must pump messages meanwhile to answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <unistd.h>

#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

// The test window program, started in the session given (NULL: this one's).
class WindowHost
{
public:
    // A child takes its session from the environment it inherits at its start. The variable is
    // therefore changed only around the start and put back afterwards, so later children and this
    // process keep their own session.
    explicit WindowHost(const char* session, const char* title = "Quorvane Host")
    {
        const char* own = std::getenv("QUORVANE_SESSION");
        // Copied, because the setenv below may invalidate the text that getenv points to.
        const std::string previous = own ? own : "";
        if (session)
            ::setenv("QUORVANE_SESSION", session, 1);
        m_child = std::make_unique<ChildProcess>(std::vector<std::string>{QV_WINDOWHOST_PATH, title});
        // A variable that was not set is removed again and not left behind as an empty one.
        if (own)
            ::setenv("QUORVANE_SESSION", previous.c_str(), 1);
        else
            ::unsetenv("QUORVANE_SESSION");
    }
    ChildProcess& Child() { return *m_child; }

private:
    std::unique_ptr<ChildProcess> m_child;
};

// Where the other program runs against whether this one finds its window.
struct SessionCase {
    const char* session;
    bool found;
};

class OtherProcessSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(OtherProcessSession, FindWindowSeesTheWindowsOfItsOwnSessionOnly)
{
    const SessionCase& c = GetParam();
    WindowHost host(c.session);
    ASSERT_FALSE(host.Child().WaitFor("ready").empty());
    // Cleared so that the error checked below comes from FindWindow.
    SetLastError(0);
    HWND found = FindWindowA(NULL, "Quorvane Host");
    EXPECT_EQ(c.found, found != NULL);
    if (!c.found) {
        EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
        return;
    }
    // The class name is matched without regard to case, and a NULL title matches any.
    EXPECT_EQ(found, FindWindowA("qvhostwindow", NULL));
    EXPECT_TRUE(IsWindow(found));
    DWORD processId = 0;
    EXPECT_NE(0u, GetWindowThreadProcessId(found, &processId));
    EXPECT_EQ(DWORD(host.Child().Pid()), processId);
    char title[64] = "";
    // The count leaves out the closing zero: "Quorvane Host" has 13 characters.
    EXPECT_EQ(13, GetWindowTextA(found, title, sizeof title));
    EXPECT_STREQ("Quorvane Host", title);
    // The search goes on behind the window already found, so NULL means no further window has this
    // title.
    EXPECT_EQ(NULL, FindWindowExA(NULL, found, NULL, "Quorvane Host"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherProcessSession, ::testing::Values(
    SessionCase{nullptr, true},
    SessionCase{"7", false}));

TEST(OtherProcess, TheSecondStartRestoresTheFirstWindowAndClosesIt)
{
    WindowHost host(nullptr);
    ASSERT_FALSE(host.Child().WaitFor("ready").empty());
    HWND found = FindWindowA(NULL, "Quorvane Host");
    ASSERT_TRUE(found);
    // What a second agent does with the first one's window.
    EXPECT_TRUE(ShowWindow(found, SW_RESTORE));
    EXPECT_TRUE(SetForegroundWindow(found));
    std::string dump;
    ASSERT_TRUE(QvUiRequest(DWORD(host.Child().Pid()), "dump", dump));
    EXPECT_NE(std::string::npos, dump.find("\"QvHostWindow\" id=0 text=\"Quorvane Host\" style=WS_VISIBLE|")) << dump;
    // The host prints the wParam of this message, which shows that the post arrived with its value
    // intact.
    EXPECT_TRUE(PostMessageA(found, WM_USER + 1, 5, 0));
    EXPECT_FALSE(host.Child().WaitFor("posted 5").empty());
    // A message whose lParam is a pointer cannot come from another process.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(found, WM_SETTEXT, 0, 12345));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    // Closing the window also ends the host, with exit code 0, and its handle stops being valid
    // here too.
    EXPECT_TRUE(PostMessageA(found, WM_CLOSE, 0, 0));
    EXPECT_EQ(0, host.Child().WaitExit());
    EXPECT_FALSE(IsWindow(found));
    EXPECT_EQ(NULL, FindWindowA(NULL, "Quorvane Host"));
}

// A test program changes its machine folder from case to case, and the other
// processes look for its window commands in the current one.
TEST(OtherProcess, ReachesTheWindowsOfAProgramWhoseMachineFolderChanged)
{
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "QvMovedFolderTest";
        return RegisterClassA(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    // This window exists before the folder changes, so the process is already set up for the old
    // folder when the new one comes into force.
    HWND before = CreateWindowExA(0, "QvMovedFolderTest", "Before", 0, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(before);
    {
        // The new folder applies within this block, and winctl is started while it does.
        MachineFolder next;
        HWND window = CreateWindowExA(0, "QvMovedFolderTest", "After", 0, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
        ASSERT_TRUE(window);
        ChildProcess winctl({QV_WINCTL_PATH, std::to_string(::getpid()), "dump"});
        // This thread answers between short waits, as a child's end wakes no queue.
        int exitCode = -1;
        // WaitExit(0) only looks, and gives -1 while winctl still runs. Each round then pumps for
        // 20, up to 20000 in all. Waiting without pumping would hang both sides, as winctl needs
        // this thread to answer its request.
        for (int waited = 0; (exitCode = winctl.WaitExit(0)) == -1 && waited < 20000; waited += 20)
            QvUiPumpUntil([] { return false; }, 20);
        EXPECT_EQ(0, exitCode) << winctl.Output();
        EXPECT_NE(std::string::npos, winctl.Output().find("text=\"After\"")) << winctl.Output();
        DestroyWindow(window);
    }
    DestroyWindow(before);
}

// winctl's command against what the program saw and what winctl printed.
struct WinCtlCase {
    // The word "PID" is replaced by the host's process id, which is known only once the host runs.
    std::vector<std::string> arguments;
    // In the cases below 0 is success, 1 a command that could not be carried out, and 2 a command
    // winctl does not know.
    int exitCode;
    const char* output;      // a part of winctl's output
    const char* hostSaw;     // a line the program printed, or NULL
};

class WinCtl : public ::testing::TestWithParam<WinCtlCase> {};

TEST_P(WinCtl, DrivesARunningProgram)
{
    const WinCtlCase& c = GetParam();
    WindowHost host(nullptr, "Quorvane Demo");
    ASSERT_FALSE(host.Child().WaitFor("ready").empty());
    std::vector<std::string> arguments{QV_WINCTL_PATH};
    for (const std::string& argument : c.arguments)
        arguments.push_back(argument == "PID" ? std::to_string(host.Child().Pid()) : argument);
    ChildProcess winctl(arguments);
    EXPECT_EQ(c.exitCode, winctl.WaitExit());
    EXPECT_NE(std::string::npos, winctl.Output().find(c.output)) << winctl.Output();
    if (c.hostSaw) {
        EXPECT_FALSE(host.Child().WaitFor(c.hostSaw).empty()) << host.Child().Output();
    }
}

// The program is named by process id or by window title. A control is named by "#" and its id, or
// by its label without the ampersand, so "Go" finds the button "&Go".
INSTANTIATE_TEST_SUITE_P(Cases, WinCtl, ::testing::Values(
    WinCtlCase{{"PID", "dump"}, 0, "\"EDIT\" id=100 text=\"\" style=WS_CHILD|WS_VISIBLE|WS_TABSTOP rect=(5,5,105,25) "
                                   "visible enabled", nullptr},
    WinCtlCase{{"PID", "dump"}, 0, "\"QvHostButton\" id=200 text=\"&Go\"", nullptr},
    WinCtlCase{{"Quorvane Demo", "click", "Go"}, 0, "", "clicked"},
    WinCtlCase{{"PID", "click", "#200"}, 0, "", "clicked"},
    WinCtlCase{{"PID", "type", "#100", "hello world"}, 0, "", "changed hello world"},
    WinCtlCase{{"PID", "click", "#999"}, 1, "no window '#999'", nullptr},
    WinCtlCase{{"PID", "answer", "OK"}, 1, "no message box", nullptr},
    WinCtlCase{{"PID", "explode"}, 2, "unknown command 'explode'", nullptr},
    WinCtlCase{{"Nobody Here", "dump"}, 1, "no window titled 'Nobody Here'", nullptr},
    WinCtlCase{{"PID", "snapshot", "#200", "/nonexistent-folder/x.png"}, 1, "cannot write /nonexistent-folder/x.png",
               nullptr}));

// winctl's hold against a question the program asks: held, the box waits in
// the dump with its text and buttons for the answer winctl gives; else its
// default button answers at once.
struct HoldCase {
    const char* hold;        // "on", "off" or NULL for no hold command
    // NULL when the box is expected to answer itself, in which case the wait for a held box is
    // skipped.
    const char* answer;      // winctl's answer to a held box
    const char* hostSaw;
};

class WinCtlHold : public ::testing::TestWithParam<HoldCase> {};

// Runs winctl to its end and gives its exit code and output. The output is read after the exit, so
// it is complete.
std::pair<int, std::string> RunWinCtl(const std::vector<std::string>& arguments)
{
    std::vector<std::string> line{QV_WINCTL_PATH};
    line.insert(line.end(), arguments.begin(), arguments.end());
    ChildProcess winctl(line);
    const int exitCode = winctl.WaitExit();
    return {exitCode, winctl.Output()};
}

TEST_P(WinCtlHold, HoldsTheProgramsBoxUntilAnswered)
{
    const HoldCase& c = GetParam();
    WindowHost host(nullptr, "Quorvane Demo");
    ASSERT_FALSE(host.Child().WaitFor("ready").empty());
    const std::string pid = std::to_string(host.Child().Pid());
    if (c.hold) {
        // Has to come before the question is asked, or the default button would answer it at once.
        ASSERT_EQ(0, RunWinCtl({pid, "hold", c.hold}).first);
    }
    // Makes the host ask its question. Being a post, it lets winctl return while the box is still
    // waiting.
    ASSERT_EQ(0, RunWinCtl({pid, "post", "Quorvane Demo", std::to_string(WM_USER + 2), "0", "0"}).first);
    if (c.answer) {
        std::string dump;
        // The post returns before the box is up, so the dump is taken again and again until it
        // shows the box.
        EXPECT_TRUE(qvtest::WaitFor([&] {
            dump = RunWinCtl({pid, "dump"}).second;
            return dump.find("\"QvMessageBox\"") != std::string::npos;
        })) << dump;
        EXPECT_NE(std::string::npos, dump.find("text=\"Confirmation\"")) << dump;
        EXPECT_NE(std::string::npos, dump.find("message=\"Save changes ?\" buttons=Yes,No,Cancel")) << dump;
        // Shows that the box really waited and had not already been answered with its default.
        EXPECT_EQ(std::string::npos, host.Child().Output().find("answered")) << "answered before winctl did";
        const auto answered = RunWinCtl({pid, "answer", c.answer});
        EXPECT_EQ(0, answered.first) << answered.second;
    }
    EXPECT_FALSE(host.Child().WaitFor(c.hostSaw).empty()) << host.Child().Output();
    // However it was answered, the box must be gone from the dump afterwards.
    EXPECT_EQ(std::string::npos, RunWinCtl({pid, "dump"}).second.find("QvMessageBox"));
}

// The host prints the button's id: IDNO is 7, IDCANCEL is 2 and IDYES is 6. Yes is the default
// button, so boxes that are not held give 6. A label may be given with its ampersand, as "&Cancel"
// shows.
INSTANTIATE_TEST_SUITE_P(Cases, WinCtlHold, ::testing::Values(
    HoldCase{"on", "No", "answered 7"},
    HoldCase{"on", "&Cancel", "answered 2"},
    HoldCase{"off", nullptr, "answered 6"},
    HoldCase{nullptr, nullptr, "answered 6"}));

TEST(WinCtlHold, RefusesAnythingButOnAndOff)
{
    WindowHost host(nullptr, "Quorvane Demo");
    ASSERT_FALSE(host.Child().WaitFor("ready").empty());
    const auto refused = RunWinCtl({std::to_string(host.Child().Pid()), "hold", "always"});
    // The command itself is known and only its argument is refused, so the code is 1 and not the 2
    // of an unknown command.
    EXPECT_EQ(1, refused.first);
    EXPECT_NE(std::string::npos, refused.second.find("hold takes on or off, not 'always'")) << refused.second;
}

// A person can look at the running program's window: winctl has it painted
// into a PNG file.
TEST(WinCtlSnapshot, WritesThePictureOfTheWindow)
{
    WindowHost host(nullptr, "Quorvane Demo");
    ASSERT_FALSE(host.Child().WaitFor("ready").empty());
    // The name contains a space, so it also shows that the path reaches winctl as a single
    // argument.
    const std::string path = QvMachineDir() + "/demo window.png";
    ChildProcess winctl({QV_WINCTL_PATH, std::to_string(host.Child().Pid()), "snapshot", "Quorvane Demo", path});
    EXPECT_EQ(0, winctl.WaitExit()) << winctl.Output();
    std::ifstream in(path, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // These eight bytes open every PNG file. If the file is missing, the text read is empty and
    // the comparison fails without an exception.
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
}

} // namespace
