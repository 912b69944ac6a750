// The folders install scripts name by number, on the 32-bit terminal server
// the driver package installs on and on the older systems' values; the
// directories a Windows machine has exist.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "VersionValues.h"
#include "base/DebugLog.h"
#include "base/SystemPath.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/MachineFolder.h"

namespace {

// The binary mode keeps each carriage return, which the log comparisons need. A file that cannot
// be opened reads as empty text.
std::string Slurp(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "{account}", "{program}" (the test program's folder), "{programParent}"
// and "{current}" filled in for this run.
std::string Fill(std::string text)
{
    // readlink writes no terminator and returns -1 on failure, so the string is built from the
    // returned length and never from a negative one.
    char exe[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string program = QvWindowsPath(std::string(exe, length > 0 ? (size_t)length : 0));
    // Cutting at the last backslash leaves the folder without a trailing one, the form
    // GetDirectory returns; cutting once more gives its parent.
    program.resize(program.rfind('\\'));
    const std::string programParent = program.substr(0, program.rfind('\\'));
    char current[4096] = {};
    const std::pair<const char*, std::string> names[] = {
        {"{account}", QvAccountName()},
        {"{programParent}", programParent},
        {"{program}", program},
        {"{current}", QvWindowsPath(::getcwd(current, sizeof current) ? current : "")}};
    // Each name is replaced until no copy is left, so a value must not contain its own placeholder
    // or the loop would not end. The closing brace keeps "{program}" from matching inside
    // "{programParent}".
    for (const auto& [name, value] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name))
            text.replace(at, std::strlen(name), value);
    return text;
}

bool IsDirectory(const CStdStr& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a missing path must
    // be ruled out before the bit is tested.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Gives each case the environment of a 32-bit NT machine and a debug log of its own, so that a
// case can check that nothing was logged.
class PathFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        // CreateDirectoryA fails for a folder that exists, so each case has to start on a drive
        // without C:\t.
        ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
        GetDebugLog().SetFileName("C:\\t\\debug.log");
    }
    // The path's own lines; the platform detection says its word as well.
    std::string PathLogLines() const
    {
        // Lines may still sit in the stream's buffer; without the flush the file could look empty
        // and hide a message.
        GetDebugLog().flush();
        std::istringstream log(Slurp("C:\\t\\debug.log"));
        std::string lines;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("SystemPath::", 0) == 0)
                lines += line + "\n";
        return lines;
    }
};

const char kDrivers[] = "C:\\Windows\\System32\\spool\\drivers";
const char kX86Drivers[] = "C:\\Windows\\System32\\spool\\drivers\\W32X86";

struct KindCase {
    int kind;
    // Matters for the desktop (3) and the start menu programs (14), which have a second folder
    // shared by all users.
    bool allUsers;
    std::string directory;
    // The machine has it, as Windows does.
    bool exists;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of KindCase. It makes a failure name the kind instead of dumping bytes.
void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << "kind " << c.kind << (c.allUsers ? " for all users" : "");
}

class SystemPathKind : public PathFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SystemPathKind, IsTheFolderOfTheRunningSystem)
{
    const auto& c = GetParam();
    const SystemPath path(c.kind, c.allUsers);
    EXPECT_EQ(Fill(c.directory), path.GetDirectory());
    EXPECT_EQ("", path.GetFileName());
    // A false value only skips the check; it does not claim that the folder is missing.
    if (c.exists) {
        EXPECT_TRUE(IsDirectory(path.GetDirectory())) << path.GetDirectory();
    }
    // A valid kind must leave no line of its own in the log.
    EXPECT_EQ("", PathLogLines());
}

// Covers each kind from 0 to 22. Kind 8 adds the driver version of the running system to the
// folder of kind 7, while 21 and 22 name versions 3 and 2 outright, whatever the system. Kind 17
// is the bare drive "C:" without a backslash, so a caller has to add one before a name.
INSTANTIATE_TEST_SUITE_P(X86Machine, SystemPathKind, ::testing::Values(
    KindCase{.kind = 0, .allUsers = false, .directory = "{programParent}", .exists = true},
    KindCase{.kind = 1, .allUsers = false, .directory = "C:\\Program Files\\Common Files", .exists = false},
    KindCase{.kind = 2, .allUsers = false, .directory = "{current}", .exists = true},
    KindCase{.kind = 3, .allUsers = false, .directory = "C:\\Users\\{account}\\Desktop", .exists = true},
    KindCase{.kind = 3, .allUsers = true, .directory = "C:\\Users\\Public\\Desktop", .exists = false},
    KindCase{.kind = 4, .allUsers = false, .directory = "C:\\Windows\\Driver Cache\\i386", .exists = false},
    KindCase{.kind = 5, .allUsers = false, .directory = "C:\\Windows\\Fonts", .exists = true},
    KindCase{.kind = 6, .allUsers = false, .directory = "{program}", .exists = true},
    KindCase{.kind = 7, .allUsers = false, .directory = kX86Drivers, .exists = true},
    KindCase{.kind = 8, .allUsers = false, .directory = std::string(kX86Drivers) + "\\3", .exists = true},
    KindCase{.kind = 9, .allUsers = false, .directory = "C:\\Windows\\System32\\spool\\prtprocs\\W32X86",
             .exists = true},
    KindCase{.kind = 10, .allUsers = false, .directory = "C:\\Program Files", .exists = false},
    KindCase{.kind = 11, .allUsers = false,
             .directory = "C:\\Users\\{account}\\AppData\\Roaming\\Microsoft\\Windows\\SendTo", .exists = false},
    KindCase{.kind = 12, .allUsers = false, .directory = "C:\\Windows\\System32\\spool", .exists = true},
    KindCase{.kind = 13, .allUsers = false, .directory = kDrivers, .exists = true},
    KindCase{.kind = 14, .allUsers = false,
             .directory = "C:\\Users\\{account}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
             .exists = false},
    KindCase{.kind = 14, .allUsers = true, .directory = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
             .exists = false},
    KindCase{.kind = 15, .allUsers = false, .directory = "C:\\Windows\\System32", .exists = true},
    KindCase{.kind = 16, .allUsers = false, .directory = "C:\\Windows\\Inf", .exists = true},
    KindCase{.kind = 17, .allUsers = false, .directory = "C:", .exists = true},
    KindCase{.kind = 18, .allUsers = false, .directory = "C:\\Users\\{account}\\AppData\\Local\\Temp",
             .exists = true},
    KindCase{.kind = 19, .allUsers = false, .directory = "C:\\Windows", .exists = true},
    KindCase{.kind = 20, .allUsers = false, .directory = std::string(kDrivers) + "\\Win40\\0", .exists = false},
    KindCase{.kind = 21, .allUsers = false, .directory = std::string(kX86Drivers) + "\\3", .exists = true},
    KindCase{.kind = 22, .allUsers = false, .directory = std::string(kX86Drivers) + "\\2", .exists = false}));

struct OlderSystemCase {
    const char* name;
    // The cases for the NT line fill in currentVersion, those for Windows 95 and 98 versionNumber;
    // the platform under test follows from which one is set.
    TVersionValues values;
    int kind;
    bool allUsers;
    std::string directory;
};

class SystemPathOnOlderSystem : public PathFixture, public ::testing::WithParamInterface<OlderSystemCase> {};

TEST_P(SystemPathOnOlderSystem, FollowsThePlatform)
{
    const auto& c = GetParam();
    // The registry has to describe the older system before the SystemPath at the end is built,
    // because the folder depends on the platform.
    WriteVersionValues(c.values);
    // The default user's folders, which only Windows 9x scripts reach.
    SetMachineText("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop", "unused");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_USERS, ".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                                             "Explorer\\Shell Folders", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    for (const char* name : {"Desktop", "Programs"}) {
        const std::string value = std::string("C:\\Windows\\All Users\\") + name;
        // The size of a REG_SZ value includes its terminator, hence the added 1.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value.c_str(),
                                                (DWORD)value.size() + 1));
    }
    RegCloseKey(key);
    EXPECT_EQ(Fill(c.directory), SystemPath(c.kind, c.allUsers).GetDirectory());
}

// Kind 8 ends in 3 for versions 5.0 and 5.1 and in 2 for 4.0; Windows 98 and the unknown 3.51 get
// no version folder. On Windows 98 the spool and drivers kinds, 12 and 13, both give the W32X86
// folder. The .Default values serve only requests for all users, as the programs folder of the
// user's own on Windows 98 shows, and an unknown platform gives an empty folder for all users.
// Each name becomes part of a test name, so it must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(Platforms, SystemPathOnOlderSystem, ::testing::Values(
    OlderSystemCase{.name = "DriverVersionXP", .values = {.currentVersion = "5.1"}, .kind = 8, .allUsers = false,
                    .directory = std::string(kX86Drivers) + "\\3"},
    OlderSystemCase{.name = "DriverVersion2000", .values = {.currentVersion = "5.0"}, .kind = 8,
                    .allUsers = false, .directory = std::string(kX86Drivers) + "\\3"},
    OlderSystemCase{.name = "DriverVersionNT4", .values = {.currentVersion = "4.0"}, .kind = 8,
                    .allUsers = false, .directory = std::string(kX86Drivers) + "\\2"},
    OlderSystemCase{.name = "DriverVersion98", .values = {.versionNumber = "4.10.1998"}, .kind = 8,
                    .allUsers = false, .directory = kX86Drivers},
    OlderSystemCase{.name = "DriverVersionUnknown", .values = {.currentVersion = "3.51"}, .kind = 8,
                    .allUsers = false, .directory = kX86Drivers},
    OlderSystemCase{.name = "Spool98", .values = {.versionNumber = "4.10.1998"}, .kind = 12, .allUsers = false,
                    .directory = kX86Drivers},
    OlderSystemCase{.name = "Drivers98", .values = {.versionNumber = "4.10.1998"}, .kind = 13, .allUsers = false,
                    .directory = kX86Drivers},
    OlderSystemCase{.name = "AllUsersDesktop98", .values = {.versionNumber = "4.10.1998"}, .kind = 3,
                    .allUsers = true, .directory = "C:\\Windows\\All Users\\Desktop"},
    OlderSystemCase{.name = "AllUsersPrograms95", .values = {.versionNumber = "4.00.950"}, .kind = 14,
                    .allUsers = true, .directory = "C:\\Windows\\All Users\\Programs"},
    OlderSystemCase{.name = "OwnPrograms98", .values = {.versionNumber = "4.10.1998"}, .kind = 14,
                    .allUsers = false,
                    .directory = "C:\\Users\\{account}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    OlderSystemCase{.name = "AllUsersUnknown", .values = {.currentVersion = "3.51"}, .kind = 3, .allUsers = true,
                    .directory = ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathFixture, AnInvalidKindLogsAndStaysEmpty)
{
    // 23 is the first number past the last kind, 22, and -1 lies just below the first. Each logs
    // one line and leaves both parts empty, so a caller has to ask HasDirectory before using the
    // path.
    for (int kind : {23, -1}) {
        const SystemPath path(kind);
        EXPECT_FALSE(path.HasDirectory()) << kind;
        EXPECT_FALSE(path.HasFileName()) << kind;
    }
    EXPECT_EQ("SystemPath::ctor: invalid path code 23\r\nSystemPath::ctor: invalid path code -1\r\n", PathLogLines());
    EXPECT_EQ("", SystemPath().GetFullPath());
}

TEST_F(PathFixture, TheSystemDirectoryHoldsTheUninstallLog)
{
    SystemPath log(SystemPath::SYSTEM);
    log.SetFileName("HlvFiles.ulf");
    // The directory carries no trailing backslash, so GetFullPath puts one between the two parts.
    EXPECT_EQ("C:\\Windows\\System32\\HlvFiles.ulf", log.GetFullPath());
}

TEST_F(PathFixture, TheWorkingDirectoryIsTheProgramDirectoryOnceSet)
{
    // The trailing backslash is dropped, and the parent is worked out from the set directory:
    // D:\Setup\Disk1 gives D:\Setup. The running program's own folder no longer counts.
    SetEngineWorkingDirectory("D:\\Setup\\Disk1\\");
    EXPECT_EQ("D:\\Setup", SystemPath(SystemPath::PROGRAM_PARENT).GetDirectory());
    EXPECT_EQ("D:\\Setup\\Disk1", SystemPath(SystemPath::PROGRAM).GetDirectory());
    EXPECT_EQ("D:\\Setup\\Disk1", GetProgramDirectory().GetDirectory());
    EXPECT_EQ("", GetProgramDirectory().GetFileName());
    // An empty directory cancels the setting and brings back the program's own folder. The setting
    // is not tied to an object, so leaving it in place would change the paths that later code in
    // this process gets.
    SetEngineWorkingDirectory("");
    EXPECT_EQ(Fill("{program}"), GetProgramDirectory().GetDirectory());
}

TEST_F(PathFixture, AMissingValueLeavesTheFolderEmpty)
{
    // No default stands in for the missing value: the folder is empty, not a guessed C:\Program
    // Files.
    RemoveMachineValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    EXPECT_FALSE(SystemPath(SystemPath::PROGRAM_FILES).HasDirectory());
    SystemPath drivers;
    // The printer driver directory does not depend on the removed value, and it fills a path that
    // was built empty.
    drivers.SetPrinterDriverDirectory();
    EXPECT_EQ(kX86Drivers, drivers.GetDirectory());
}

} // namespace
