/*
 * Exercises the registry from several processes and several threads at once. The first test passes
 * values between this process and a peer through handles that stay open, the second starts peers
 * under different accounts and checks which of them may change machine keys, and the last has
 * eight threads write to keys of their own and to a shared one. Each test sets up its
 * MachineFolder first, and a peer answers each command with a line of text that the test compares.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RegistryPeer.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

namespace {

// Gives the text and, through result, the status of the query. Callers that compare only the text
// still notice a failure, as a missing value leaves it empty.
std::string ReadText(HKEY key, const char* name, LONG* result)
{
    // Zero-filled and queried with one byte less than its size, so the text ends with a NUL even
    // if the stored data has none.
    char text[256] = {};
    DWORD size = sizeof(text) - 1;
    *result = RegQueryValueExA(key, name, nullptr, nullptr, (LPBYTE)text, &size);
    return text;
}

// Stores the closing NUL as part of the value, hence the + 1.
LONG WriteText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
}

} // namespace

TEST(RegistryProcesses, EachSeesTheOthersWritesAtOnce)
{
    MachineFolder machine;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    // Written before the peer starts, so its first answer shows that it finds data already there.
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "FromParent", "one"));
    Peer peer;
    ASSERT_TRUE(peer.Running());

    EXPECT_EQ("value one", peer.Ask("get Software\\Shared FromParent"));
    // Error 2 is ERROR_FILE_NOT_FOUND: the key is there but nobody has written this value yet.
    EXPECT_EQ("error 2", peer.Ask("get Software\\Shared FromChild"));

    // The parent's open handle sees the child's write, and each rewrite.
    for (const char* text : {"first", "second"}) {
        // The second round matters: a handle that kept the text of its first read would still give
        // "first".
        ASSERT_EQ("ok", peer.Ask(std::string("set Software\\Shared FromChild ") + text));
        LONG result = 0;
        EXPECT_EQ(text, ReadText(key, "FromChild", &result));
        EXPECT_EQ(ERROR_SUCCESS, result);
    }
    // The same check the other way round, for a peer that has already read the old text.
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "FromParent", "two"));
    EXPECT_EQ("value two", peer.Ask("get Software\\Shared FromParent"));

    // A key the child creates is there for the parent.
    ASSERT_EQ("ok", peer.Ask("set Software\\Shared\\Made ByChild yes"));
    // Opened relative to the handle held since the start, which has to find a subkey made later by
    // another process.
    HKEY made = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key, "Made", 0, KEY_READ, &made));
    RegCloseKey(made);
    RegCloseKey(key);
}

// Every process reads the machine keys; only one started as an
// administrator changes them. The account is the one the process started
// as: naming another one later changes nothing.
struct MachineChangeCase { const char* account; bool admin; };

class RegistryMachineChange : public ::testing::TestWithParam<MachineChangeCase> {};

// Runs the same commands for each account and expects either all changes to work or all to be
// refused. The commands build on one another: the value is deleted before its key, so an
// administrator's run ends with the key gone.
TEST_P(RegistryMachineChange, TakesAProcessStartedAsAnAdministrator)
{
    MachineFolder machine;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared\\Child", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Kept", "machine"));
    RegCloseKey(key);

    const MachineChangeCase& c = GetParam();
    // An empty account leaves the variable alone, and the peer starts as the account of the test
    // itself.
    if (*c.account)
        ::setenv("QUORVANE_USER", c.account, 1);
    Peer peer;
    // This process started as an administrator and stays one.
    const LONG ownWrite = WriteText(HKEY_LOCAL_MACHINE, "ParentAfterSwitch", "yes");
    ::unsetenv("QUORVANE_USER");
    // Checked only after the variable is cleared: a fatal failure returns at once and would
    // otherwise leave it set for later tests.
    ASSERT_TRUE(peer.Running());
    EXPECT_EQ(ERROR_SUCCESS, ownWrite);

    const std::string change = c.admin ? "ok" : "error 5";
    // Reading works for every account, and it comes first because an administrator deletes this
    // value below.
    EXPECT_EQ("value machine", peer.Ask("get Software\\Shared\\Child Kept"));
    EXPECT_EQ(change, peer.Ask("set Software\\Shared\\Child Added yes"));
    EXPECT_EQ(change, peer.Ask("set Software\\Shared\\New Made yes"));
    EXPECT_EQ(change, peer.Ask("delete Software\\Shared\\Child Kept"));
    EXPECT_EQ(change, peer.Ask("deletekey Software\\Shared\\Child"));
    // What was refused left the keys as they were.
    HKEY child = nullptr;
    EXPECT_EQ(c.admin ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared\\Child", 0, KEY_READ, &child));
    // The handle stays null when the key is gone, so these checks run for the refused account:
    // Kept has its old text and Added was never written.
    if (child) {
        LONG result = 0;
        EXPECT_EQ("machine", ReadText(child, "Kept", &result));
        // Only the status matters here, so the returned text is dropped.
        ReadText(child, "Added", &result);
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, result);
        RegCloseKey(child);
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, RegistryMachineChange, ::testing::Values(
    MachineChangeCase{"", true},
    MachineChangeCase{"Administrator", true},
    MachineChangeCase{"alice", false}));

// Eight threads write at the same time, and each reads its own values back while the others go on.
// The totals are checked after all have finished.
TEST(RegistryThreads, EightWritersLoseNothing)
{
    MachineFolder machine;
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number is captured by value, since the loop changes t while the threads run.
        threads.emplace_back([t] {
            std::string own = "Software\\Threads\\Own" + std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                // A fresh handle each round also works the handle table.
                HKEY key = nullptr;
                HKEY shared = nullptr;
                // A fatal failure here leaves only the lambda, so it ends this thread's work and
                // the other threads go on.
                ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, own.c_str(), 0, nullptr, 0,
                                                         KEY_ALL_ACCESS, nullptr, &key, nullptr));
                std::string name = "v" + std::to_string(round);
                // Unique for each write because a round stays below 1000: thread 3 in round 7
                // writes "3007". A value that landed in the wrong place would show.
                std::string mine = std::to_string(t * 1000 + round);
                EXPECT_EQ(ERROR_SUCCESS, WriteText(key, name.c_str(), mine));
                // Creating k3_7 also creates the Shared key on the way, so the open below finds it
                // whichever thread comes first.
                std::string sharedPath = "Software\\Threads\\Shared\\k" + std::to_string(t) + "_"
                    + std::to_string(round);
                ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, sharedPath.c_str(), 0, nullptr, 0,
                                                         KEY_ALL_ACCESS, nullptr, &shared, nullptr));
                // The variable is used twice: this handle is for the new subkey, the next one for
                // its parent.
                RegCloseKey(shared);
                std::string sharedName = "t" + std::to_string(t) + "_" + std::to_string(round);
                EXPECT_EQ(ERROR_SUCCESS,
                          RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Threads\\Shared", 0, KEY_ALL_ACCESS, &shared));
                EXPECT_EQ(ERROR_SUCCESS, WriteText(shared, sharedName.c_str(), mine));
                LONG result = 0;
                EXPECT_EQ(mine, ReadText(key, name.c_str(), &result));
                EXPECT_EQ(mine, ReadText(shared, sharedName.c_str(), &result));
                RegCloseKey(shared);
                RegCloseKey(key);
            }
        });
    }
    // All threads must be done before the counts are taken, and a std::thread that is destroyed
    // unjoined ends the program.
    for (std::thread& thread : threads)
        thread.join();

    HKEY shared = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Threads\\Shared", 0, KEY_READ, &shared));
    DWORD subKeys = 0;
    DWORD values = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(shared, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                              nullptr, nullptr, nullptr, nullptr));
    // 8 threads times 40 rounds make 320 subkeys and as many values. A lost or doubled write
    // changes one of the counts.
    EXPECT_EQ((DWORD)(kThreads * kRounds), subKeys);
    EXPECT_EQ((DWORD)(kThreads * kRounds), values);
    RegCloseKey(shared);
    // Reads every private value again through new handles, so a write that was overwritten after
    // its own check is found too.
    for (int t = 0; t < kThreads; ++t) {
        HKEY own = nullptr;
        std::string path = "Software\\Threads\\Own" + std::to_string(t);
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &own));
        for (int round = 0; round < kRounds; ++round) {
            LONG result = 0;
            std::string name = "v" + std::to_string(round);
            EXPECT_EQ(std::to_string(t * 1000 + round), ReadText(own, name.c_str(), &result)) << path << " " << name;
        }
        RegCloseKey(own);
    }
}
