// The Windows and system folders: SystemRoot and its System32, there to use,
// changed by the Administrators alone and read by everyone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"

namespace {

struct FolderCase {
    const char* name;
    UINT (*narrow)(LPSTR, UINT);
    UINT (*wide)(LPWSTR, UINT);
    const char* below;
    const char16_t* wideBelow;
};

struct Root {
    const char* narrow;
    const char16_t* wide;
};

class SystemFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SystemFolder, IsSystemRootsAndExistsInBothForms)
{
    const FolderCase& c = GetParam();
    for (const Root& root : {Root{"C:\\Windows", u"C:\\Windows"}, Root{"D:\\W\u00e9n", u"D:\\W\u00e9n"}}) {
        ::setenv("SystemRoot", root.narrow, 1);
        const std::string expected = std::string(root.narrow) + c.below;
        char narrow[MAX_PATH];
        EXPECT_EQ(expected.size() + 1, c.narrow(narrow, (UINT)expected.size()));    // no room for the NUL
        ASSERT_EQ(expected.size(), c.narrow(narrow, sizeof(narrow)));
        EXPECT_EQ(expected, narrow);
        struct stat info;
        EXPECT_EQ(0, ::stat(QvHostPath(narrow).c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));

        const UINT characters = c.wide(nullptr, 0);
        std::vector<WCHAR> wide(characters, u'#');
        ASSERT_EQ(characters - 1, c.wide(wide.data(), characters));
        EXPECT_EQ(std::u16string(root.wide) + c.wideBelow, std::u16string(wide.data()));
    }
    QvInitWindowsEnvironment(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemFolder, ::testing::Values(
    FolderCase{"Windows", GetWindowsDirectoryA, GetWindowsDirectoryW, "", u""},
    FolderCase{"System", GetSystemDirectoryA, GetSystemDirectoryW, "\\System32", u"\\System32"}));

} // namespace

namespace {

// Each change a program makes to a file or folder, given the folder it
// works in; the file "old.txt" and the folder "old" are there, and the
// folder C:\Data beside the Windows folder holds the same.
struct ChangeCase {
    const char* label;
    std::function<BOOL(const std::string& folder)> change;
};

std::ostream& operator<<(std::ostream& out, const ChangeCase& c) { return out << c.label; }

// The folders a user may not change, in several spellings, and C:\Data,
// which anyone may.
struct PlaceCase {
    const char* folder;
    bool guarded;
};

const PlaceCase kPlaces[] = {
    {"C:\\Windows\\System32", true},
    {"C:\\Windows", true},
    {"c:\\WINDOWS\\system32", true},
    {"C:\\Data\\..\\Windows\\System32", true},
    {"C:/Windows/System32/spool", true},
    {"C:\\Data", false},
    {"C:\\WindowsData", false},
};

void Prepare(const std::string& folder)
{
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << folder;
    const std::string file = folder + "\\old.txt";
    HANDLE old = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, old) << file;
    CloseHandle(old);
    ASSERT_TRUE(CreateDirectoryA((folder + "\\old").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

class SystemFolderChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SystemFolderChange, IsTheAdministratorsAlone)
{
    const ChangeCase& c = GetParam();
    for (const PlaceCase& place : kPlaces) {
        for (const char* account : {"", "alice", "Administrator"}) {
            for (const char* folder : {"C:\\Windows", "C:\\Windows\\System32", "C:\\Windows\\System32\\spool",
                                       "C:\\Data", "C:\\WindowsData"})
                Prepare(folder);
            if (*account)
                ::setenv("QUORVANE_USER", account, 1);
            SetLastError(ERROR_SUCCESS);
            const BOOL done = c.change(place.folder);
            const DWORD error = GetLastError();
            ::unsetenv("QUORVANE_USER");
            const bool refused = place.guarded && std::string(account) == "alice";
            EXPECT_EQ(!refused, done != FALSE) << place.folder << " as " << (*account ? account : "host user");
            if (refused) {
                EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), error) << place.folder;
            }
        }
    }
}

BOOL Opened(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(file);
    return TRUE;
}

INSTANTIATE_TEST_SUITE_P(Changes, SystemFolderChange, ::testing::Values(
    ChangeCase{"a new file", [](const std::string& f) {
        return Opened(CreateFileA((f + "\\new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }},
    ChangeCase{"a file written", [](const std::string& f) {
        return Opened(CreateFileA((f + "\\old.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }},
    ChangeCase{"a file appended to", [](const std::string& f) {
        return Opened(CreateFileA((f + "\\old.txt").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    }},
    ChangeCase{"a file opened to be deleted", [](const std::string& f) {
        return Opened(CreateFileA((f + "\\old.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    }},
    ChangeCase{"a file deleted", [](const std::string& f) { return DeleteFileA((f + "\\old.txt").c_str()); }},
    ChangeCase{"a file renamed", [](const std::string& f) {
        return MoveFileExA((f + "\\old.txt").c_str(), (f + "\\renamed.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    }},
    ChangeCase{"a file moved in", [](const std::string& f) {
        Prepare("C:\\Elsewhere");
        return MoveFileExA("C:\\Elsewhere\\old.txt", (f + "\\moved.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    }},
    ChangeCase{"a file moved out", [](const std::string& f) {
        Prepare("C:\\Elsewhere");
        return MoveFileExA((f + "\\old.txt").c_str(), "C:\\Elsewhere\\out.txt", MOVEFILE_REPLACE_EXISTING);
    }},
    ChangeCase{"a file copied in", [](const std::string& f) {
        Prepare("C:\\Elsewhere");
        return CopyFileA("C:\\Elsewhere\\old.txt", (f + "\\copied.txt").c_str(), FALSE);
    }},
    ChangeCase{"its attributes set", [](const std::string& f) {
        return SetFileAttributesA((f + "\\old.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }},
    ChangeCase{"a temporary file", [](const std::string& f) {
        char name[MAX_PATH];
        return GetTempFileNameA(f.c_str(), "qv", 0, name) != 0 ? DeleteFileA(name) : FALSE;
    }},
    ChangeCase{"a new folder", [](const std::string& f) {
        RemoveDirectoryA((f + "\\made").c_str());
        return CreateDirectoryA((f + "\\made").c_str(), nullptr);
    }},
    ChangeCase{"a folder removed", [](const std::string& f) { return RemoveDirectoryA((f + "\\old").c_str()); }}));

// Reading stays open to everyone.
TEST(SystemFolderRead, IsEveryonesOwn)
{
    Prepare("C:\\Windows\\System32");
    ::setenv("QUORVANE_USER", "alice", 1);
    const BOOL read = Opened(CreateFileA("C:\\Windows\\System32\\old.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    const DWORD attributes = GetFileAttributesA("C:\\Windows\\System32\\old.txt");
    ::unsetenv("QUORVANE_USER");
    EXPECT_TRUE(read);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes);
}

// A thread that serves a user acts as the user, also in the system folder.
TEST(SystemFolderRead, AnImpersonatedUserChangesNothing)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE alice = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &alice));
    ::unsetenv("QUORVANE_USER");
    Prepare("C:\\Windows\\System32");
    ASSERT_TRUE(ImpersonateLoggedOnUser(alice));
    const BOOL deleted = DeleteFileA("C:\\Windows\\System32\\old.txt");
    const DWORD error = GetLastError();
    ASSERT_TRUE(RevertToSelf());
    EXPECT_FALSE(deleted);
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), error);
    EXPECT_TRUE(DeleteFileA("C:\\Windows\\System32\\old.txt"));
    CloseHandle(alice);
}

} // namespace
