// The modes of what a fresh machine's start-up and its first programs make,
// under the umask of each case: the machine's own folders are its owner's
// alone (0700) and the platform's files in them not readable by others
// (0600), whatever the umask, and so is an account's %TEMP%; the other
// Windows folders that programs see (the drive, %APPDATA%) and the files
// programs create there follow the umask, as a program's own files do on
// the host.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/ShellApi.h"
#include "platform/ui/Window.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "platform/wts/ChannelPeer.h"
#include "platform/wts/Session.h"
#include "testing/HostTempDir.h"

namespace {

enum class Kind { PrivateFolder, PrivateFile, WindowsFolder, WindowsFile };

struct Made {
    const char* path;   // below the folder that holds the machine folder, or a Windows path
    Kind kind;
};

// The machine folder lies two folders below the test's own, which the
// start-up makes as well.
const Made kMade[] = {
    {"state", Kind::PrivateFolder},
    {"state/quorvane", Kind::PrivateFolder},
    {"state/quorvane/wts", Kind::PrivateFolder},
    {"state/quorvane/wts/sessions", Kind::PrivateFile},
    {"state/quorvane/wts/sessions.lock", Kind::PrivateFile},
    {"state/quorvane/wts/channels", Kind::PrivateFolder},
    {"state/quorvane/wts/channels/2", Kind::PrivateFolder},
    {"state/quorvane/eventlog", Kind::PrivateFolder},
    {"state/quorvane/eventlog/Application.log", Kind::PrivateFile},
    {"state/quorvane/share-modes.lock", Kind::PrivateFile},
    {"state/quorvane/removed-exports", Kind::PrivateFile},
    {"state/quorvane/workstation-system", Kind::PrivateFile},
    {"state/quorvane/ui", Kind::PrivateFolder},
    {"state/quorvane/ui/messages", Kind::PrivateFile},
    {"state/quorvane/ui/windows", Kind::PrivateFolder},
    {"state/quorvane/ui/ctl", Kind::PrivateFolder},
    {"state/quorvane/shell", Kind::PrivateFolder},
    {"state/quorvane/shell/journal.log", Kind::PrivateFile},
    {"C:\\", Kind::WindowsFolder},
    {"C:\\Users", Kind::WindowsFolder},
    // An account's temporary folder is its own whatever the umask.
    {"%TEMP%", Kind::PrivateFolder},
    {"%APPDATA%", Kind::WindowsFolder},
    {"C:\\report.txt", Kind::WindowsFile},
};

mode_t Expected(Kind kind, mode_t mask)
{
    switch (kind) {
    case Kind::PrivateFolder: return 0700;
    case Kind::PrivateFile: return 0600;
    case Kind::WindowsFolder: return 0777 & ~mask;
    case Kind::WindowsFile: return 0666 & ~mask;
    }
    return 0;
}

// Sets the umask while it lives.
class Umask
{
public:
    explicit Umask(mode_t mask) : m_before(::umask(mask)) {}
    ~Umask() { ::umask(m_before); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_before;
};

// A machine folder that does not exist yet, the current one while it lives.
class FreshMachine
{
public:
    explicit FreshMachine(const std::string& dir)
    {
        const char* previous = std::getenv("QUORVANE_MACHINE_DIR");
        m_previous = previous ? previous : "";
        ::setenv("QUORVANE_MACHINE_DIR", dir.c_str(), 1);
        QvInitWindowsEnvironment(true);
    }
    ~FreshMachine()
    {
        ::setenv("QUORVANE_MACHINE_DIR", m_previous.c_str(), 1);
        QvInitWindowsEnvironment(true);
    }
    FreshMachine(const FreshMachine&) = delete;
    FreshMachine& operator=(const FreshMachine&) = delete;

private:
    std::string m_previous;
};

class MachineModes : public ::testing::TestWithParam<mode_t> {};

TEST_P(MachineModes, AreTheOwnersForTheMachineAndTheUmasksForWindowsFolders)
{
    const mode_t mask = GetParam();
    HostTempDir root;
    ASSERT_FALSE(root.Path().empty());
    const Umask umask(mask);
    const FreshMachine machine(root.File("state/quorvane"));

    // What the machine's first programs do.
    TQvSession session;
    session.id = 2;
    session.user = "alice";
    ASSERT_TRUE(QvCreateSession(session));
    HANDLE channel = QvChannelListen(2, "QORPRT");
    ASSERT_NE(nullptr, channel);
    QvChannelClose(channel);
    HANDLE log = RegisterEventSourceA(nullptr, "Modes");
    ASSERT_NE(nullptr, log);
    LPCSTR text = "started";
    ASSERT_TRUE(ReportEventA(log, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 1, 0, &text, nullptr));
    DeregisterEventSource(log);
    HANDLE file = CreateFileA("C:\\report.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    ASSERT_TRUE(QvRemoveModuleExport("qvmodes.dll", nullptr));
    ASSERT_TRUE(QvSetWorkstationSystem(true));
    ASSERT_NE(0u, RegisterWindowMessageA("QvModes"));
    HWND window = CreateWindowExA(0, "EDIT", "modes", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(ExitWindowsEx(0, 0));

    std::vector<std::pair<std::string, Kind>> made;
    for (const Made& m : kMade) {
        const std::string path = m.path;
        if (path[0] == '%')
            made.emplace_back(QvHostPath(std::getenv(path.substr(1, path.size() - 2).c_str())), m.kind);
        else if (path.find(':') != std::string::npos)
            made.emplace_back(QvHostPath(m.path), m.kind);
        else
            made.emplace_back(root.File(path), m.kind);
    }
    made.emplace_back(root.File("state/quorvane/ui/windows/" + std::to_string(GetCurrentProcessId()) + "."
                                + std::to_string((UINT_PTR)window)),
                      Kind::PrivateFile);
    for (const auto& [path, kind] : made) {
        struct stat info;
        ASSERT_EQ(0, ::lstat(path.c_str(), &info)) << path;
        EXPECT_EQ(Expected(kind, mask), info.st_mode & 07777) << path << std::oct << " is 0" << (info.st_mode & 07777);
    }
    DestroyWindow(window);
}

// Only the profile's own temporary folder is made private: a TEMP the host
// hands on may name a folder every account shares.
TEST(MachineTemp, AHostFolderNamedByTempKeepsItsMode)
{
    HostTempDir root;
    ASSERT_FALSE(root.Path().empty());
    const std::string shared = root.File("shared");
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0700));
    ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
    const char* before = std::getenv("TEMP");
    const std::string kept = before ? before : "";
    ::setenv("TEMP", shared.c_str(), 1);
    QvInitWindowsEnvironment(false);
    struct stat info;
    ASSERT_EQ(0, ::stat(shared.c_str(), &info));
    ::setenv("TEMP", kept.c_str(), 1);
    EXPECT_EQ(01777u, info.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(Umasks, MachineModes, ::testing::Values(mode_t(022), mode_t(027), mode_t(0)),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             return "Umask0" + std::to_string(info.param >> 3) + std::to_string(info.param & 7);
                         });

} // namespace
