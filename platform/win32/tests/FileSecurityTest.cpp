// A file's owner as GetFileSecurity and GetKernelObjectSecurity give it: the
// account of the host user that owns the file, by Windows' size protocol and
// errors; what a process that trusts files only of some accounts relies on.
#include "platform/win32/Account.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/Security.h"
#include "platform/win32/Utf16.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The text form of a SID, read field by field from its bytes.
std::string SidText(PSID sid)
{
    const SID* raw = static_cast<const SID*>(sid);
    unsigned long long authority = 0;
    for (BYTE b : raw->IdentifierAuthority.Value)
        authority = (authority << 8) | b;
    std::string text = "S-" + std::to_string(raw->Revision) + "-" + std::to_string(authority);
    for (DWORD i = 0; i < raw->SubAuthorityCount; ++i)
        text += "-" + std::to_string(*GetSidSubAuthority(sid, i));
    return text;
}

std::string OwnHostAccount()
{
    std::string account;
    EXPECT_TRUE(QvProcessHostAccountName(GetCurrentProcessId(), &account));
    return account;
}

// What a call gave: its result, its error, the size it asked for and the
// descriptor, read with a buffer of that size.
struct TSecurityRead {
    BOOL ok = FALSE;
    DWORD error = 0;
    std::vector<BYTE> descriptor;
};

template <class Call>
TSecurityRead Read(Call call)
{
    TSecurityRead read;
    DWORD needed = 0;
    SetLastError(0);
    if (!call(nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        read.error = GetLastError();
        return read;
    }
    read.descriptor.resize(needed);
    SetLastError(0);
    read.ok = call(read.descriptor.data(), needed, &needed);
    read.error = GetLastError();
    return read;
}

const char kFile[] = "C:\\Owned\\file.txt";

struct FileSecurityCase {
    const char* name;
    const char* path;
    SECURITY_INFORMATION requested = OWNER_SECURITY_INFORMATION;
    int ownerUid = -1;          // the host user the file is given to; -1: this process's
    bool ok = true;
    DWORD error = 0;
    const char* owner = "";     // the owner's account; "": this process's host user; null: no owner part
    bool administrator = true;
};

std::ostream& operator<<(std::ostream& out, const FileSecurityCase& c) { return out << c.name; }

// A folder with a file of this process's, on the case's fresh machine.
class OwnedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryA("C:\\Owned", nullptr)) << GetLastError();
        std::ofstream(QvHostPath(kFile)) << "owned";
    }
};

class FileSecurity : public OwnedFolder, public ::testing::WithParamInterface<FileSecurityCase> {};

TEST_P(FileSecurity, GivesTheHostOwnersAccount)
{
    const FileSecurityCase& c = GetParam();
    if (c.ownerUid >= 0) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give a file to another host user";
        ASSERT_EQ(0, ::chown(QvHostPath(c.path).c_str(), (uid_t)c.ownerUid, (gid_t)-1));
    }
    std::vector<std::pair<const char*, TSecurityRead>> reads = {
        {"A", Read([&](PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD needed) {
             return GetFileSecurityA(c.path, c.requested, sd, length, needed);
         })},
        {"W", Read([&](PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD needed) {
             const std::u16string path = QvUtf16(c.path);
             return GetFileSecurityW(path.c_str(), c.requested, sd, length, needed);
         })}};
    // A folder cannot be opened, nor can a missing file.
    HANDLE file = CreateFileA(c.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        reads.push_back({"handle", Read([&](PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD needed) {
                             return GetKernelObjectSecurity(file, c.requested, sd, length, needed);
                         })});
        CloseHandle(file);
    }
    for (auto& [form, read] : reads) {
        SCOPED_TRACE(form);
        EXPECT_EQ(c.ok, read.ok);
        if (!c.ok) {
            EXPECT_EQ(c.error, read.error);
            continue;
        }
        ASSERT_TRUE(IsValidSecurityDescriptor(read.descriptor.data()));
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(read.descriptor.data(), &control, &revision));
        EXPECT_TRUE(control & SE_SELF_RELATIVE);
        PSID owner = nullptr;
        BOOL defaulted = TRUE;
        ASSERT_TRUE(GetSecurityDescriptorOwner(read.descriptor.data(), &owner, &defaulted));
        if (!c.owner) {
            EXPECT_EQ(nullptr, owner);
            continue;
        }
        ASSERT_NE(nullptr, owner);
        EXPECT_FALSE(defaulted);
        const std::string account = *c.owner ? c.owner : OwnHostAccount();
        EXPECT_EQ(QvAccountSid(account), SidText(owner)) << account;
        EXPECT_EQ(c.administrator, QvSidIsAdministrator(owner));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSecurity, ::testing::Values(
    FileSecurityCase{.name = "OwnFile", .path = kFile},
    FileSecurityCase{.name = "OwnFolder", .path = "C:\\Owned"},
    FileSecurityCase{.name = "RootsFile", .path = kFile, .ownerUid = 0, .owner = "root"},
    FileSecurityCase{.name = "AHostUserWithoutPasswdEntry", .path = kFile, .ownerUid = 4242, .owner = "uid=4242",
                     .administrator = false},
    FileSecurityCase{.name = "AHostUserWithPasswdEntry", .path = kFile, .ownerUid = 65534, .owner = "nobody",
                     .administrator = false},
    FileSecurityCase{.name = "NothingAskedFor", .path = kFile, .requested = 0, .owner = nullptr},
    FileSecurityCase{.name = "TheGroup", .path = kFile, .requested = GROUP_SECURITY_INFORMATION, .ok = false,
                     .error = ERROR_INVALID_PARAMETER},
    FileSecurityCase{.name = "TheDaclWithTheOwner", .path = kFile,
                     .requested = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, .ok = false,
                     .error = ERROR_INVALID_PARAMETER},
    FileSecurityCase{.name = "AMissingFile", .path = "C:\\Owned\\missing.txt", .ok = false,
                     .error = ERROR_FILE_NOT_FOUND},
    FileSecurityCase{.name = "InAMissingFolder", .path = "C:\\Missing\\file.txt", .ok = false,
                     .error = ERROR_PATH_NOT_FOUND},
    FileSecurityCase{.name = "AnEmptyName", .path = "", .ok = false, .error = ERROR_PATH_NOT_FOUND}),
    [](const ::testing::TestParamInfo<FileSecurityCase>& info) { return std::string(info.param.name); });

// Only a buffer of the whole descriptor gets it; a shorter one is left as
// it was, and every call tells the size.
struct SizeCase {
    const char* name;
    int shortBy;  // bytes fewer than the descriptor's size; 0: exactly it, negative: more
    bool buffer;
    BOOL ok;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) { return out << c.name; }

class FileSecuritySize : public OwnedFolder, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FileSecuritySize, FillsOnlyABufferOfTheWholeDescriptor)
{
    const SizeCase& c = GetParam();
    DWORD size = 0;
    ASSERT_FALSE(GetFileSecurityA(kFile, OWNER_SECURITY_INFORMATION, nullptr, 0, &size));
    ASSERT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_GT(size, (DWORD)sizeof(SECURITY_DESCRIPTOR_RELATIVE));
    const DWORD length = (DWORD)((int)size - c.shortBy);
    std::vector<BYTE> buffer(size + 8, 0xCC);
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_EQ(c.ok, GetFileSecurityA(kFile, OWNER_SECURITY_INFORMATION, c.buffer ? buffer.data() : nullptr, length,
                                     &needed));
    EXPECT_EQ(size, needed);
    if (c.ok) {
        EXPECT_EQ(size, GetSecurityDescriptorLength(buffer.data()));
        EXPECT_EQ(std::vector<BYTE>(8, 0xCC), std::vector<BYTE>(buffer.begin() + size, buffer.end()));
    } else {
        EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
        EXPECT_EQ(std::vector<BYTE>(size + 8, 0xCC), buffer);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSecuritySize, ::testing::Values(
    SizeCase{.name = "NoBuffer", .shortBy = 0, .buffer = false, .ok = FALSE},
    SizeCase{.name = "OneByteShort", .shortBy = 1, .buffer = true, .ok = FALSE},
    SizeCase{.name = "Exact", .shortBy = 0, .buffer = true, .ok = TRUE},
    SizeCase{.name = "Larger", .shortBy = -8, .buffer = true, .ok = TRUE}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The handle's file stays the one that was opened when another takes its
// name: a check of the open file cannot be fooled by a swap of names.
TEST(FileSecurityHandle, FollowsTheOpenFileNotItsName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another host user";
    ASSERT_TRUE(CreateDirectoryA("C:\\Owned", nullptr)) << GetLastError();
    std::ofstream(QvHostPath(kFile)) << "mine";
    std::ofstream(QvHostPath("C:\\Owned\\planted.txt")) << "planted";
    ASSERT_EQ(0, ::chown(QvHostPath("C:\\Owned\\planted.txt").c_str(), 4242, (gid_t)-1));
    HANDLE file = CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << GetLastError();
    ASSERT_EQ(0, std::rename(QvHostPath("C:\\Owned\\planted.txt").c_str(), QvHostPath(kFile).c_str()));
    auto ownerOf = [](const TSecurityRead& read) {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        if (!read.ok || !GetSecurityDescriptorOwner((PSECURITY_DESCRIPTOR)read.descriptor.data(), &owner, &defaulted)
            || !owner)
            return std::string("none");
        return SidText(owner);
    };
    EXPECT_EQ(QvAccountSid(OwnHostAccount()), ownerOf(Read([&](PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD needed) {
                  return GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, sd, length, needed);
              })));
    EXPECT_EQ(QvAccountSid("uid=4242"), ownerOf(Read([&](PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD needed) {
                  return GetFileSecurityA(kFile, OWNER_SECURITY_INFORMATION, sd, length, needed);
              })));
    CloseHandle(file);
}

TEST(FileSecurityHandle, RefusesWhatIsNoFile)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE((HANDLE)NULL, event);
    DWORD needed = 0;
    EXPECT_FALSE(GetKernelObjectSecurity(event, OWNER_SECURITY_INFORMATION, nullptr, 0, &needed));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(GetKernelObjectSecurity(nullptr, OWNER_SECURITY_INFORMATION, nullptr, 0, &needed));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    CloseHandle(event);
}

} // namespace
