// The groups a token lists: its account's membership, Power Users as the
// machine adds accounts to it, and the groups the machine marks deny-only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"

namespace {

const DWORD kEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

std::vector<std::string> Groups(HANDLE token)
{
    DWORD size = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    std::vector<BYTE> buffer(size);
    DWORD again = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer.data(), size - 1, &again));
    EXPECT_EQ(size, again);
    std::vector<std::string> groups;
    if (!GetTokenInformation(token, TokenGroups, buffer.data(), size, &again))
        return {"error " + std::to_string(GetLastError())};
    const auto* record = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < record->GroupCount; ++i) {
        const BYTE* sid = static_cast<const BYTE*>(record->Groups[i].Sid);
        EXPECT_TRUE(sid >= buffer.data() && sid < buffer.data() + size);
        char name[256], domain[256];
        DWORD nameLength = sizeof(name), domainLength = sizeof(domain);
        SID_NAME_USE use;
        if (!LookupAccountSidA(nullptr, record->Groups[i].Sid, name, &nameLength, domain, &domainLength, &use))
            return {"unknown"};
        const DWORD attributes = record->Groups[i].Attributes;
        groups.push_back(std::string(name) + (attributes == kEnabled ? ""
                                              : attributes == SE_GROUP_USE_FOR_DENY_ONLY ? " (deny only)"
                                                                                         : " (other)"));
    }
    return groups;
}

struct GroupsCase {
    const char* account;
    const char* powerUser;     // added to Power Users first, or null
    const char* denyOnly;      // marked deny-only first, or null
    std::vector<std::string> groups;
};

class TokenGroupsOfAccount : public ::testing::TestWithParam<GroupsCase> {};

TEST_P(TokenGroupsOfAccount, FollowTheMembershipAndTheMachinesSettings)
{
    const GroupsCase& c = GetParam();
    if (c.powerUser) {
        ASSERT_TRUE(QvSetPowerUser(c.powerUser, true));
    }
    if (c.denyOnly) {
        ASSERT_TRUE(QvSetDenyOnlyGroup(c.denyOnly, true));
    }
    ::setenv("QUORVANE_USER", c.account, 1);
    HANDLE token = NULL;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    ::unsetenv("QUORVANE_USER");
    EXPECT_EQ(c.groups, Groups(token));
    CloseHandle(token);
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenGroupsOfAccount, ::testing::Values(
    GroupsCase{"alice", nullptr, nullptr, {"Everyone", "Users", "Authenticated Users"}},
    GroupsCase{"alice", "Alice", nullptr, {"Everyone", "Users", "Power Users", "Authenticated Users"}},
    GroupsCase{"alice", "bob", nullptr, {"Everyone", "Users", "Authenticated Users"}},
    GroupsCase{"Administrator", nullptr, nullptr, {"Everyone", "Administrators", "Users", "Authenticated Users"}},
    GroupsCase{"Administrator", nullptr, "BUILTIN\\Administrators",
               {"Everyone", "Administrators (deny only)", "Users", "Authenticated Users"}},
    GroupsCase{"alice", nullptr, "Users", {"Everyone", "Users (deny only)", "Authenticated Users"}},
    GroupsCase{"SYSTEM", nullptr, nullptr, {"Everyone", "Administrators", "Authenticated Users"}}));

TEST(TokenGroups, SettingsAreUndoneAndRefuseWhatIsNoGroup)
{
    ASSERT_TRUE(QvSetPowerUser("alice", true));
    ASSERT_TRUE(QvSetDenyOnlyGroup("Users", true));
    EXPECT_TRUE(QvSetPowerUser("alice", false));
    EXPECT_TRUE(QvSetDenyOnlyGroup("Users", false));
    EXPECT_FALSE(QvSetDenyOnlyGroup("Administrator", true));
    EXPECT_FALSE(QvSetDenyOnlyGroup("No Such Group", true));
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE token = NULL;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    ::unsetenv("QUORVANE_USER");
    EXPECT_EQ((std::vector<std::string>{"Everyone", "Users", "Authenticated Users"}), Groups(token));
    CloseHandle(token);
}

TEST(TokenGroups, AreTheImpersonatedAccountsOnTheThreadAndTheProcesssOwnOtherwise)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE alice = NULL;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE, &alice));
    ::setenv("QUORVANE_USER", "Administrator", 1);
    ASSERT_TRUE(ImpersonateLoggedOnUser(alice));
    HANDLE thread = NULL, process = NULL;
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &thread));
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &process));
    RevertToSelf();
    ::unsetenv("QUORVANE_USER");
    EXPECT_EQ((std::vector<std::string>{"Everyone", "Users", "Authenticated Users"}), Groups(thread));
    EXPECT_EQ((std::vector<std::string>{"Everyone", "Administrators", "Users", "Authenticated Users"}),
              Groups(process));
    for (HANDLE handle : {alice, thread, process})
        CloseHandle(handle);
}

} // namespace
