// The shell's administrator test: the account of the calling thread, by the
// machine's membership rules, with a thread's impersonation counting first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/shell/Shell.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"

namespace {

// The account a process plays: empty for the host user that runs it.
struct AdminCase {
    const char* account;
    BOOL admin;
};

class ShellAdmin : public ::testing::TestWithParam<AdminCase> {};

TEST_P(ShellAdmin, FollowsTheProcessAccount)
{
    const AdminCase& c = GetParam();
    if (*c.account)
        ::setenv("QUORVANE_USER", c.account, 1);
    EXPECT_EQ(c.admin, IsUserAnAdmin()) << (*c.account ? c.account : "host user");
    ::unsetenv("QUORVANE_USER");
}

INSTANTIATE_TEST_SUITE_P(Accounts, ShellAdmin,
                         ::testing::Values(AdminCase{"", TRUE}, AdminCase{"Administrator", TRUE},
                                           AdminCase{"alice", FALSE}, AdminCase{"Guest", FALSE}));

TEST(ShellAdminImpersonation, TheThreadsTokenCountsFirst)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE alice = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &alice));
    ::unsetenv("QUORVANE_USER");
    ASSERT_TRUE(IsUserAnAdmin());

    ASSERT_TRUE(ImpersonateLoggedOnUser(alice));
    EXPECT_FALSE(IsUserAnAdmin()) << "an administrator's process serving a user asks as that user";
    ASSERT_TRUE(RevertToSelf());
    EXPECT_TRUE(IsUserAnAdmin());
    EXPECT_TRUE(CloseHandle(alice));
}

} // namespace
