/*
 * Each test builds a MachineFolder, seeds files in it through host paths, and queues work the way
 * a Windows program would: delayed moves, WinInit.INI lines, a RunOnce value or running services.
 * QvRestartMachine then carries the work out in the same process, and the test inspects what is
 * left. The log passed to it tells the outcomes apart: the runs that check it after success expect
 * it empty, and a refused path expects a false return with exactly one entry. Paths outside the
 * machine folder are reached through drive Z:, and the tests that make such folders remove them at
 * the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/PendingRenames.h"
#include "platform/registry/WinReg.h"
#include "platform/service/MachineRestart.h"
#include "platform/service/WinSvc.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "testing/MachineFolder.h"

namespace {

std::string Read(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return "<none>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders and replaces any earlier content. The stream is a temporary, so
// it is flushed and closed at the end of its statement and the bytes are there for the next call.
void Write(const std::string& hostPath, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << text;
}

// Asks about the name itself and does not follow a link, so a link still counts as present even
// when its target is gone. A lookup that fails counts as absent instead of throwing.
bool Exists(const MachineFolder& machine, const char* windowsPath)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(machine.Host(windowsPath), ignored));
}

// The replacement of a file in use, a delete of a file and of a folder: the
// new bytes are in place after the restart and the list is empty.
TEST(MachineRestart, CarriesOutThePendingRenamesInOrder)
{
    MachineFolder machine;
    Write(machine.Host("C:\\w\\driver.dll"), "old bytes");
    Write(machine.Host("C:\\w\\tmp1.tmp"), "new bytes");
    Write(machine.Host("C:\\w\\gone.txt"), "gone");
    Write(machine.Host("C:\\w\\first.txt"), "first");
    std::filesystem::create_directories(machine.Host("C:\\w\\empty"));
    // With MOVEFILE_DELAY_UNTIL_REBOOT the call only records the move; the check of the old bytes
    // further down proves that nothing happens before the restart.
    ASSERT_TRUE(MoveFileExA("C:\\w\\tmp1.tmp", "C:\\w\\driver.dll", MOVEFILE_DELAY_UNTIL_REBOOT));
    // A null new name queues a delete.
    ASSERT_TRUE(MoveFileExA("C:\\w\\gone.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA("C:\\w\\empty", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    // Order counts: the second move takes the name the first one freed.
    ASSERT_TRUE(MoveFileExA("C:\\w\\first.txt", "C:\\w\\second.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    // second.txt does not exist yet when this is queued, so the request has to be accepted without
    // its source. Carried out in order, first.txt becomes second.txt and then third.txt, which
    // ends up holding "first".
    ASSERT_TRUE(MoveFileExA("C:\\w\\second.txt", "C:\\w\\third.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_EQ("old bytes", Read(machine.Host("C:\\w\\driver.dll")));

    std::vector<std::string> log;
    EXPECT_TRUE(QvRestartMachine(log));
    // Comparing with an empty vector, not just testing for emptiness, makes a failure print the
    // log entries.
    EXPECT_EQ(std::vector<std::string>{}, log);
    EXPECT_EQ("new bytes", Read(machine.Host("C:\\w\\driver.dll")));
    EXPECT_EQ("first", Read(machine.Host("C:\\w\\third.txt")));
    for (const char* gone : {"C:\\w\\tmp1.tmp", "C:\\w\\gone.txt", "C:\\w\\empty", "C:\\w\\first.txt"})
        EXPECT_FALSE(Exists(machine, gone)) << gone;
    std::vector<TPendingFileRename> left;
    // An entry left in the list would be carried out again at the next restart.
    ASSERT_EQ((DWORD)ERROR_SUCCESS, QvPendingFileRenames(left));
    EXPECT_TRUE(left.empty());
}

// Paths the restart refuses, each with the file or folder it leaves.
struct RefusalCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    std::string existing;  // "{host}": a host folder outside the machine; "{machine}": the machine folder
    const char* newName;   // nullptr: a delete
    const char* kept;      // Windows path that must still exist ("{host}" too)
};

// Holds no state; each case comes in through GetParam.
class RestartRefuses : public ::testing::TestWithParam<RefusalCase> {};

// Turns a marked path into a Windows path on drive Z:. With host "/tmp/x", "{host}\keep.txt"
// becomes "Z:/tmp/x\keep.txt", with mixed slashes. Text without a mark comes back unchanged, so
// plain C: paths can pass through too.
std::string Expand(std::string text, const std::string& host)
{
    // The machine folder is looked up at each call, so the test calls this only after its
    // MachineFolder exists.
    for (const auto& [mark, folder] : {std::pair<std::string, std::string>{"{host}", host},
                                       std::pair<std::string, std::string>{"{machine}", QvMachineDir()}}) {
        // Only the first occurrence of each mark is replaced.
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), "Z:" + folder);
    }
    return text;
}

// Queues one request per case. Queuing must succeed even for a protected path, because the refusal
// is expected from the restart, which has to return false, log one entry and leave the kept path
// in place.
TEST_P(RestartRefuses, ProtectedOutsideAndLinkedPaths)
{
    MachineFolder machine;
    const RefusalCase& c = GetParam();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qvrestart-outside-XXXXXX";
    const std::string outside = ::mkdtemp(tmpl);
    Write(outside + "/keep.txt", "keep");
    // Folders that exist on every machine, and a link out of it.
    for (const char* folder : {"C:\\Program Files", "C:\\Windows\\System32\\drivers", "C:\\Windows\\INF",
                               "C:\\Windows\\Fonts", "C:\\w\\d", "C:\\Users\\alice"})
        std::filesystem::create_directories(machine.Host(folder));
    // C:\w exists by now as the parent of C:\w\d. Through this link C:\w\link\keep.txt is really
    // the keep.txt outside the machine, which the ThroughALink case tries to delete.
    std::filesystem::create_directory_symlink(outside, machine.Host("C:\\w\\link"));
    const std::string existing = Expand(c.existing, outside);
    ::setenv("USERPROFILE", "C:\\Users\\alice", 1);
    ASSERT_TRUE(MoveFileExA(existing.c_str(), c.newName, MOVEFILE_DELAY_UNTIL_REBOOT));
    std::vector<std::string> log;
    EXPECT_FALSE(QvRestartMachine(log));
    EXPECT_EQ(1u, log.size());
    const std::string kept = Expand(c.kept, outside);
    // The kept path may be on C: or Z:, so it goes through QvHostPath and not through the machine
    // folder's own mapping.
    EXPECT_TRUE(std::filesystem::exists(QvHostPath(kept.c_str()))) << kept;
    std::filesystem::remove_all(outside);
    QvInitWindowsEnvironment(true);
}

// Some cases spell a protected folder differently from how it was created: "C:\WINDOWS\inf" for
// C:\Windows\INF, and Fonts with a trailing backslash. WindowsFolder has the protected path as the
// source of a move, MoveOntoProtected has it as the target. The last argument names each test, as
// in Cases/RestartRefuses.ProtectedOutsideAndLinkedPaths/DriveRoot.
INSTANTIATE_TEST_SUITE_P(Cases, RestartRefuses, ::testing::Values(
    RefusalCase{.name = "DriveRoot", .existing = "C:\\", .newName = nullptr, .kept = "C:\\Windows"},
    RefusalCase{.name = "WindowsFolder", .existing = "C:\\Windows", .newName = "C:\\w\\x", .kept = "C:\\Windows"},
    RefusalCase{.name = "SystemDriversFolder", .existing = "C:\\Windows\\System32\\drivers", .newName = nullptr,
                .kept = "C:\\Windows\\System32\\drivers"},
    RefusalCase{.name = "InfFolder", .existing = "C:\\WINDOWS\\inf", .newName = nullptr, .kept = "C:\\Windows\\INF"},
    RefusalCase{.name = "FontsFolder", .existing = "C:\\Windows\\Fonts\\", .newName = nullptr,
                .kept = "C:\\Windows\\Fonts"},
    RefusalCase{.name = "ProgramFiles", .existing = "C:\\Program Files", .newName = nullptr,
                .kept = "C:\\Program Files"},
    RefusalCase{.name = "ProfileRoot", .existing = "C:\\Users", .newName = nullptr, .kept = "C:\\Users"},
    RefusalCase{.name = "AProfile", .existing = "C:\\Users\\alice", .newName = nullptr, .kept = "C:\\Users\\alice"},
    RefusalCase{.name = "MoveOntoProtected", .existing = "C:\\w\\d", .newName = "C:\\Program Files",
                .kept = "C:\\w\\d"},
    RefusalCase{.name = "OutsideTheMachine", .existing = "{host}\\keep.txt", .newName = nullptr,
                .kept = "{host}\\keep.txt"},
    RefusalCase{.name = "ThroughALink", .existing = "C:\\w\\link\\keep.txt", .newName = nullptr,
                .kept = "{host}\\keep.txt"},
    RefusalCase{.name = "TheMachinesOwnFiles", .existing = "{machine}\\registry.db", .newName = nullptr,
                .kept = "{machine}\\registry.db"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link itself may go: the restart removes the name, never what it points to.
TEST(MachineRestart, RemovesALinkNotItsTarget)
{
    MachineFolder machine;
    char tmpl[] = "/tmp/qvrestart-target-XXXXXX";
    const std::string outside = ::mkdtemp(tmpl);
    Write(outside + "/keep.txt", "keep");
    std::filesystem::create_directories(machine.Host("C:\\w"));
    std::filesystem::create_directory_symlink(outside, machine.Host("C:\\w\\link"));
    // Here the link is the last part of the path, so the name itself is to go; in the ThroughALink
    // case it stands in the middle and the request is refused.
    ASSERT_TRUE(MoveFileExA("C:\\w\\link", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    std::vector<std::string> log;
    EXPECT_TRUE(QvRestartMachine(log));
    EXPECT_FALSE(Exists(machine, "C:\\w\\link"));
    EXPECT_EQ("keep", Read(outside + "/keep.txt"));
    std::filesystem::remove_all(outside);
}

// WinInit.INI's [Rename] section is carried out and taken out; the other
// sections stay, and a line far past 199 characters loses nothing.
TEST(MachineRestart, AppliesAndClearsWinInitRenames)
{
    MachineFolder machine;
    // The folder path has 5 + 120 + 1 + 90 = 216 characters. The rename line holds it twice, with
    // 12 characters for "\driver.dll=" and 8 for "\new.tmp", which makes 452.
    const std::string deep = "C:\\w\\" + std::string(120, 'd') + "\\" + std::string(90, 'e');
    std::filesystem::create_directories(machine.Host(deep.c_str()));
    Write(machine.Host((deep + "\\new.tmp").c_str()), "new bytes");
    Write(machine.Host((deep + "\\driver.dll").c_str()), "old bytes");
    Write(machine.Host("C:\\w\\gone.txt"), "gone");
    const std::string longLine = deep + "\\driver.dll=" + deep + "\\new.tmp";
    ASSERT_GT(longLine.size(), 400u);
    // A [Rename] line reads new name first, then the existing file, and NUL as the new name means
    // delete. The short line comes before the long one, and a section follows, so damage on either
    // side of the long line would show.
    Write(machine.Host("C:\\Windows\\WinInit.INI"),
          "[boot]\r\nshell=x\r\n[Rename]\r\nNUL=C:\\w\\gone.txt\r\n" + longLine + "\r\n[later]\r\nkey=value\r\n");
    std::vector<std::string> log;
    EXPECT_TRUE(QvRestartMachine(log));
    EXPECT_EQ(std::vector<std::string>{}, log);
    EXPECT_EQ("new bytes", Read(machine.Host((deep + "\\driver.dll").c_str())));
    EXPECT_FALSE(Exists(machine, "C:\\w\\gone.txt"));
    // The section's header goes together with its lines, and the rest must match byte for byte,
    // line ends included.
    EXPECT_EQ("[boot]\r\nshell=x\r\n[later]\r\nkey=value\r\n", Read(machine.Host("C:\\Windows\\WinInit.INI")));
}

// The uninstaller's restart batch: RunOnce starts it through command.com,
// the value goes, the two folders and the batch itself go.
TEST(MachineRestart, RunsAndRemovesRunOnceCommands)
{
    MachineFolder machine;
    std::filesystem::create_directories(machine.Host("C:\\w\\one"));
    std::filesystem::create_directories(machine.Host("C:\\w\\two"));
    // rmdir without switches removes only empty folders, which both are. The batch deletes itself
    // in its last line, after the other commands have been read.
    Write(machine.Host("C:\\w\\unsttmp0.bat"),
          "rmdir \"C:\\w\\one\"\r\nrmdir \"C:\\w\\two\"\r\ndel \"C:\\w\\unsttmp0.bat\"\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                             0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const std::string command = "C:\\Windows\\command.com /C \"C:\\w\\unsttmp0.bat\"";
    // The size of a REG_SZ value counts the terminating null, hence the extra byte.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "HlvTmpDelBat", 0, REG_SZ, (const BYTE*)command.c_str(),
                                            (DWORD)command.size() + 1));
    std::vector<std::string> log;
    EXPECT_TRUE(QvRestartMachine(log));
    EXPECT_EQ(std::vector<std::string>{}, log);
    for (const char* gone : {"C:\\w\\one", "C:\\w\\two", "C:\\w\\unsttmp0.bat"})
        EXPECT_FALSE(Exists(machine, gone)) << gone;
    DWORD size = 0;
    // The key opened before the restart is still used here; only the value must be gone, or the
    // command would run again at the next restart.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "HlvTmpDelBat", nullptr, nullptr, nullptr, &size));
    RegCloseKey(key);
}

// The services that ran before run again after, each in a new process.
TEST(MachineRestart, StopsAndStartsTheRunningServices)
{
    MachineFolder machine;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(nullptr, manager);
    // Both services are demand start, so the start type gives no reason to launch them. QvRunning
    // can come back only because it ran before, and QvIdle shows that the restart does not simply
    // start everything.
    SC_HANDLE running = CreateServiceA(manager, "QvRunning", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "Z:\\bin\\sleep 600", nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
    SC_HANDLE idle = CreateServiceA(manager, "QvIdle", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                    SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "Z:\\bin\\sleep 600", nullptr, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_TRUE(running && idle);
    ASSERT_TRUE(StartServiceA(running, 0, nullptr));
    SERVICE_STATUS_PROCESS before = {};
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceStatusEx(running, SC_STATUS_PROCESS_INFO, (LPBYTE)&before, sizeof before, &needed));
    std::vector<std::string> log;
    EXPECT_TRUE(QvRestartMachine(log));
    SERVICE_STATUS_PROCESS after = {};
    ASSERT_TRUE(QueryServiceStatusEx(running, SC_STATUS_PROCESS_INFO, (LPBYTE)&after, sizeof after, &needed));
    EXPECT_EQ((DWORD)SERVICE_RUNNING, after.dwCurrentState);
    // A new process id proves a real stop and start; a service left alone would also report
    // running.
    EXPECT_NE(before.dwProcessId, after.dwProcessId);
    SERVICE_STATUS status = {};
    ASSERT_TRUE(QueryServiceStatus(idle, &status));
    EXPECT_EQ((DWORD)SERVICE_STOPPED, status.dwCurrentState);
    // Stopped before the delete, since deleting a running service only marks it and the sleep
    // would go on for up to ten minutes.
    ControlService(running, SERVICE_CONTROL_STOP, &status);
    for (SC_HANDLE service : {running, idle}) {
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

} // namespace
