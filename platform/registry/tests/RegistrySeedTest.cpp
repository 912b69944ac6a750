// What a new machine's registry and a new account's hive hold before any
// program writes: the version values installers compare, as the system
// reports them, and each account's own shell folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry/WinReg.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"
#include "testing/MachineFolder.h"

namespace {

const char kNtVersionKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The value's type and data as text (a DWORD in decimal), or the error.
std::string Stored(HKEY root, const char* key, const char* value)
{
    // ERROR_SUCCESS is zero, so a nonzero result means failure. "key error" and "value error" stay
    // apart, because ERROR_FILE_NOT_FOUND can come from either step.
    HKEY opened = nullptr;
    if (LONG result = RegOpenKeyExA(root, key, 0, KEY_READ, &opened))
        return "key error " + std::to_string(result);
    BYTE data[512] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(opened, value, nullptr, &type, data, &size);
    // Closed before the result is looked at, so each path below leaves no handle open.
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS)
        return "value error " + std::to_string(result);
    // The bytes are stored lowest first: 0A 00 00 00 gives "dword 10". The top byte is widened to
    // DWORD before its shift, since 0x80 or more shifted by 24 would not fit an int.
    if (type == REG_DWORD && size == 4)
        return "dword " + std::to_string(data[0] | data[1] << 8 | data[2] << 16 | (DWORD)data[3] << 24);
    // Text counts as "sz" only with its NUL as the last stored byte, which also keeps the string
    // constructor inside the data.
    if (type == REG_SZ && size > 0 && data[size - 1] == 0)
        return "sz " + std::string((const char*)data);
    // A REG_SZ without its NUL ends here too, as "type 1", and so matches no expected text.
    return "type " + std::to_string(type);
}

class NewMachineVersion : public ::testing::TestWithParam<bool>
{
protected:
    MachineFolder m_machine;
};

TEST_P(NewMachineVersion, IsTheOneTheSystemReports)
{
    // The system is chosen before the version is asked for and before the first registry read, so
    // both answers describe the same system.
    ASSERT_TRUE(QvSetWorkstationSystem(GetParam()));
    OSVERSIONINFOEXA version = {};
    // GetVersionExA tells the longer structure from the plain one by this size, and wProductType
    // exists in the longer one only.
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA((LPOSVERSIONINFOA)&version));
    ASSERT_EQ(GetParam() ? VER_NT_WORKSTATION : VER_NT_SERVER, version.wProductType);
    // Version and build are taken from the reported structure, so a change of build needs no edit
    // here.
    const struct {
        const char* value;
        std::string stored;
    } expected[] = {
        // Windows 10 and its servers keep "6.3" here for older installers.
        {"CurrentVersion", "sz 6.3"},
        {"CurrentMajorVersionNumber", "dword " + std::to_string(version.dwMajorVersion)},
        {"CurrentMinorVersionNumber", "dword " + std::to_string(version.dwMinorVersion)},
        {"CurrentBuildNumber", "sz " + std::to_string(version.dwBuildNumber)},
        {"CurrentBuild", "sz " + std::to_string(version.dwBuildNumber)},
        {"SystemRoot", "sz C:\\Windows"},
        // No service pack: no value, as on Windows.
        {"CSDVersion", "value error " + std::to_string(ERROR_FILE_NOT_FOUND)},
    };
    // The table would agree with any major version the system reported; this pins it to 10.
    EXPECT_EQ(10u, version.dwMajorVersion);
    EXPECT_STREQ("", version.szCSDVersion);
    for (const auto& c : expected)
        EXPECT_EQ(c.stored, Stored(HKEY_LOCAL_MACHINE, kNtVersionKey, c.value)) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Systems, NewMachineVersion, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Workstation" : "Server"); });

class NewAccountHive : public ::testing::Test
{
protected:
    // Runs even after a failed ASSERT, so later tests in the process do not inherit an account.
    void TearDown() override { ::unsetenv("QUORVANE_USER"); }
    MachineFolder m_machine;
};

TEST_F(NewAccountHive, HoldsTheAccountsOwnShellFoldersOnceWhenMade)
{
    for (const char* account : {"alice", "bob"}) {
        ::setenv("QUORVANE_USER", account, 1);
        const std::string profile = std::string("sz C:\\Users\\") + account;
        EXPECT_EQ(profile + "\\Desktop", Stored(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop")) << account;
        EXPECT_EQ(profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
                  Stored(HKEY_CURRENT_USER, kShellFoldersKey, "Programs"))
            << account;
        EXPECT_EQ(profile + "\\AppData\\Roaming\\Microsoft\\Windows\\SendTo",
                  Stored(HKEY_CURRENT_USER, kShellFoldersKey, "SendTo"))
            << account;
    }
    // What a program changes in a hive stays: the hive is filled when made only.
    ::setenv("QUORVANE_USER", "alice", 1);
    HKEY key = nullptr;
    // The key is opened after the switch to alice, because HKEY_CURRENT_USER stands for the
    // account set at the time of the call.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_ALL_ACCESS, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "Desktop"));
    RegCloseKey(key);
    ::setenv("QUORVANE_USER", "bob", 1);
    // Bob's value shows that the deletion touched alice's hive alone. Going to bob and back also
    // makes the last read find alice's hive anew, where a second filling would bring Desktop back.
    EXPECT_EQ("sz C:\\Users\\bob\\Desktop", Stored(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop"));
    ::setenv("QUORVANE_USER", "alice", 1);
    EXPECT_EQ("value error " + std::to_string(ERROR_FILE_NOT_FOUND),
              Stored(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop"));
}

} // namespace
