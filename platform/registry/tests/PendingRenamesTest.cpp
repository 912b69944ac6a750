/*
 * Checks that file moves delayed until restart are written down and not carried out. MoveFileExA
 * adds source and target pairs to a registry value, RawList reads that value back byte for byte,
 * and QvTakePendingFileRenames hands the pairs out and clears them. Each test sets up a
 * MachineFolder before its first registry call, and expectations such as "<no key>" rely on no
 * earlier entries being there. The last test starts a second process under an ordinary account to
 * see the request refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RegistryPeer.h"
#include "platform/registry/PendingRenames.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "testing/MachineFolder.h"

namespace {

// The value as Windows keeps it: the bytes a reader of the key sees.
std::string RawList()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return "<no key>";
    // A failed query, which includes a value longer than this buffer, ends as "<no value>".
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, (LPBYTE)data, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return "<no value>";
    // Built from the size and not as a C string, because the list has NULs between its names.
    return type == REG_MULTI_SZ ? std::string(data, size) : "<not REG_MULTI_SZ>";
}

// A literal's bytes, its inner NULs included.
template <size_t N> std::string Bytes(const char (&text)[N])
{
    // N counts the NUL the compiler adds to the literal, so N - 1 keeps only the written ones:
    // "a\0\0" gives 3 bytes.
    return std::string(text, N - 1);
}

struct DelayedMoveCall {
    const char* existing;
    const char* newName;  // nullptr: a delete
    DWORD flags;
};

// One scenario: results holds the return value of each call in the same order, and raw is what
// RawList gives after the last one.
struct DelayedMoveCase {
    const char* name;
    std::vector<DelayedMoveCall> calls;
    std::vector<BOOL> results;
    DWORD lastError;  // of the last call
    std::string raw;
};

class DelayedMove : public ::testing::TestWithParam<DelayedMoveCase> {};

TEST_P(DelayedMove, RecordsThePairsInOrderAndMovesNothing)
{
    MachineFolder machine;
    const DelayedMoveCase& c = GetParam();
    ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
    // The file is really there, so the final check can tell a recorded delete or move from one
    // that was carried out.
    HANDLE file = CreateFileA("C:\\t\\a.dll", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    // Relative names are recorded as full paths from the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    // With this folder current, "b.tmp" has to be recorded as C:\t\b.tmp.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\t"));
    std::vector<BOOL> results;
    for (const DelayedMoveCall& call : c.calls)
        results.push_back(MoveFileExA(call.existing, call.newName, call.flags));
    // Read before the folder is restored, since that may itself change the last error.
    const DWORD lastError = GetLastError();
    // The current folder belongs to the whole process, so it is put back before the checks for the
    // sake of later tests.
    std::filesystem::current_path(previous);
    EXPECT_EQ(c.results, results);
    EXPECT_EQ(c.lastError, lastError);
    EXPECT_EQ(c.raw, RawList());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\t\\a.dll"));
}

// In the raw list an empty name after the source marks a delete: a.dll, NUL, NUL, then the next
// pair starts. One more NUL closes the whole list. MOVEFILE_REPLACE_EXISTING leaves no mark in the
// bytes, and the refused calls do not even create the key.
INSTANTIATE_TEST_SUITE_P(Cases, DelayedMove, ::testing::Values(
    DelayedMoveCase{.name = "Replace",
                    .calls = {{"C:\\t\\a.tmp", "C:\\t\\a.dll", MOVEFILE_DELAY_UNTIL_REBOOT}},
                    .results = {TRUE}, .lastError = ERROR_SUCCESS,
                    .raw = Bytes("\\??\\C:\\t\\a.tmp\0\\??\\C:\\t\\a.dll\0\0")},
    DelayedMoveCase{.name = "DeleteThenRename",
                    .calls = {{"C:\\t\\a.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT},
                              {"b.tmp", "b.dll", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING}},
                    .results = {TRUE, TRUE}, .lastError = ERROR_SUCCESS,
                    .raw = Bytes("\\??\\C:\\t\\a.dll\0\0\\??\\C:\\t\\b.tmp\0\\??\\C:\\t\\b.dll\0\0")},
    DelayedMoveCase{.name = "WithCopyAllowed",
                    .calls = {{"C:\\t\\a.dll", "C:\\t\\b.dll", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED}},
                    .results = {FALSE}, .lastError = ERROR_INVALID_PARAMETER, .raw = "<no key>"},
    DelayedMoveCase{.name = "WithoutSource",
                    .calls = {{"", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT}},
                    .results = {FALSE}, .lastError = ERROR_INVALID_PARAMETER, .raw = "<no key>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PendingRenames, TakingTheListEmptiesIt)
{
    MachineFolder machine;
    ASSERT_TRUE(MoveFileExA("C:\\x", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA("C:\\y", "C:\\z", MOVEFILE_DELAY_UNTIL_REBOOT));
    std::vector<TPendingFileRename> renames;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, QvTakePendingFileRenames(renames));
    // Fatal on a mismatch, because the lines below index both elements.
    ASSERT_EQ(2u, renames.size());
    EXPECT_EQ("C:\\x", renames[0].existing);
    EXPECT_EQ("", renames[0].newName);
    EXPECT_EQ("C:\\y", renames[1].existing);
    EXPECT_EQ("C:\\z", renames[1].newName);
    // The vector still holds the two taken entries, so finding it empty shows that the call
    // replaces its contents.
    ASSERT_EQ((DWORD)ERROR_SUCCESS, QvPendingFileRenames(renames));
    EXPECT_TRUE(renames.empty());
    // Taking the list removes the value itself and does not leave an empty one; the key stays.
    EXPECT_EQ("<no value>", RawList());
}

// The machine keys' rule: only an administrator schedules restart work.
TEST(PendingRenames, AnOrdinaryAccountCannotScheduleRestartWork)
{
    MachineFolder machine;
    ::setenv("QUORVANE_USER", "alice", 1);
    // The account variable is set only while the peer starts, so that nothing started later
    // inherits it.
    auto peer = std::make_unique<Peer>();
    ::unsetenv("QUORVANE_USER");
    ASSERT_TRUE(peer->Running());
    // Error 5 is ERROR_ACCESS_DENIED. The refusal must also leave no key behind, which the next
    // check shows.
    EXPECT_EQ("error 5", peer->Ask("movelater C:\\Windows\\System32\\a.dll"));
    EXPECT_EQ("<no key>", RawList());
}

} // namespace
