// Who a process is, as every check of the platform names it and as it sees
// itself: the account and session that its start environment claims count
// only for a process of the machine folder's owner or of root; any other
// process is its own host account, in the services' session, which no
// user's check accepts.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "testing/ChildProcess.h"

namespace {

const unsigned kStranger = 4242;
const unsigned kNobody = 65534;

// The name the host account of a uid goes by: a uid without a passwd entry
// gets one no account of the machine can have.
std::string HostName(unsigned uid)
{
    if (const passwd* entry = ::getpwuid(uid))
        return entry->pw_name;
    return "uid=" + std::to_string(uid);
}

struct IdentityCase {
    const char* name;
    std::vector<std::string> setpriv;   // how the probe changes its ids; none: as this process (root)
    bool claims;                        // QUORVANE_USER=alice QUORVANE_SESSION=2
    bool folderOwnedByStranger;         // the machine folder belongs to uid 4242
    bool playsAlice;                    // seen as alice in session 2, else as its host account
    unsigned hostUid;                   // whose host account it is
    DWORD unclaimedSession;             // its session when it does not play alice
};

void PrintTo(const IdentityCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProcessIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ProcessIdentity, ComesFromTheHostAccountUnlessTheMachineTrustsIt)
{
    const IdentityCase& c = GetParam();
    if (const std::string reason = NoOtherHostAccount(); !reason.empty())
        GTEST_SKIP() << reason;
    if (c.folderOwnedByStranger) {
        ASSERT_EQ(0, ::chown(QvMachineDir().c_str(), kStranger, kStranger));
    }
    std::vector<std::string> command = {"/usr/bin/env"};
    if (c.claims) {
        command.push_back("QUORVANE_USER=alice");
        command.push_back("QUORVANE_SESSION=2");
    } else {
        command.insert(command.end(), {"-u", "QUORVANE_USER", "-u", "QUORVANE_SESSION"});
    }
    command.push_back(QV_IDENTITY_PROBE_PATH);
    ChildProcess probe(c.setpriv.empty() ? command : Setpriv(c.setpriv, command));
    // The probe's own view: its account, its token's user and session.
    const std::vector<std::string> own = probe.WaitFor("ready account=(\\S+) token=(\\S+) session=(\\d+)");
    ASSERT_EQ(4u, own.size()) << probe.Output();
    const DWORD pid = (DWORD)probe.Pid();
    const std::string expected = c.playsAlice ? "alice" : HostName(c.hostUid);
    const DWORD expectedSession = c.playsAlice ? 2u : c.unclaimedSession;
    EXPECT_EQ(expected, own[1]);
    EXPECT_EQ(expected, own[2]);
    EXPECT_EQ(std::to_string(expectedSession), own[3]);

    std::string account, host;
    DWORD session = 99;
    ASSERT_TRUE(QvProcessAccountName(pid, &account)) << GetLastError();
    ASSERT_TRUE(ProcessIdToSessionId(pid, &session)) << GetLastError();
    ASSERT_TRUE(QvProcessHostAccountName(pid, &host)) << GetLastError();
    EXPECT_EQ(expected, account);
    EXPECT_EQ(expectedSession, session);
    EXPECT_EQ(HostName(c.hostUid), host);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, ProcessIdentity,
    ::testing::Values(
        IdentityCase{.name = "AnotherAccountClaimingAlice", .setpriv = {"--reuid=4242", "--regid=4242", "--clear-groups"},
                     .claims = true, .folderOwnedByStranger = false, .playsAlice = false, .hostUid = kStranger,
                     .unclaimedSession = 0},
        IdentityCase{.name = "AnotherAccountClaimingNothing",
                     .setpriv = {"--reuid=4242", "--regid=4242", "--clear-groups"}, .claims = false,
                     .folderOwnedByStranger = false, .playsAlice = false, .hostUid = kStranger,
                     .unclaimedSession = 0},
        IdentityCase{.name = "AnAccountWithAPasswdEntry", .setpriv = {"--reuid=65534", "--regid=65534", "--clear-groups"},
                     .claims = true, .folderOwnedByStranger = false, .playsAlice = false, .hostUid = kNobody,
                     .unclaimedSession = 0},
        // Root's rights with another account's environment, as a set-user-id
        // program started by that account has them.
        IdentityCase{.name = "StartedByAnotherAccountWithRootsRights", .setpriv = {"--ruid=4242"}, .claims = true,
                     .folderOwnedByStranger = false, .playsAlice = false, .hostUid = kStranger,
                     .unclaimedSession = 0},
        IdentityCase{.name = "TheMachineFoldersOwner", .setpriv = {"--reuid=4242", "--regid=4242", "--clear-groups"},
                     .claims = true, .folderOwnedByStranger = true, .playsAlice = true, .hostUid = kStranger,
                     .unclaimedSession = 0},
        IdentityCase{.name = "RootClaimingAlice", .setpriv = {}, .claims = true, .folderOwnedByStranger = false,
                     .playsAlice = true, .hostUid = 0, .unclaimedSession = 0},
        IdentityCase{.name = "RootClaimingNothing", .setpriv = {}, .claims = false, .folderOwnedByStranger = true,
                     .playsAlice = false, .hostUid = 0, .unclaimedSession = 1}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

} // namespace
