// SIDs, ACLs, descriptors and account lookups as the security descriptor
// class relies on them.
#include "platform/shell/Windows.h"
#include "testing/MachineFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> MakeSid(std::vector<DWORD> subs, BYTE authority = 5)
{
    std::vector<BYTE> sid(GetSidLengthRequired((UCHAR)subs.size()));
    SID_IDENTIFIER_AUTHORITY a = {{0, 0, 0, 0, 0, authority}};
    EXPECT_TRUE(InitializeSid(sid.data(), &a, (BYTE)subs.size()));
    for (size_t i = 0; i < subs.size(); ++i)
        *GetSidSubAuthority(sid.data(), (DWORD)i) = subs[i];
    return sid;
}

// The SID of a local account by lookup, so the tests use the one source of it.
std::vector<BYTE> AccountSid(const std::string& name)
{
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD sidLength = (DWORD)sid.size();
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    EXPECT_TRUE(LookupAccountNameA(nullptr, name.c_str(), sid.data(), &sidLength, domain, &domainLength, &use))
        << name;
    sid.resize(sidLength);
    return sid;
}

struct SecurityAclBuffer {
    std::vector<BYTE> bytes;
    explicit SecurityAclBuffer(DWORD size) : bytes(size) { EXPECT_TRUE(InitializeAcl(Acl(), size, ACL_REVISION)); }
    PACL Acl() { return reinterpret_cast<PACL>(bytes.data()); }
};

TEST(SecurityAcl, AddInsertDeleteKeepLayoutAndOrder)
{
    auto everyone = MakeSid({0}, 1);
    auto admins = MakeSid({32, 544});
    SecurityAclBuffer acl(8 + 16 + 20 + 16);
    ASSERT_TRUE(AddAccessAllowedAce(acl.Acl(), ACL_REVISION, 0x8, everyone.data()));
    ASSERT_TRUE(AddAccessDeniedAceEx(acl.Acl(), ACL_REVISION, INHERITED_ACE, 0x10, admins.data()));
    // The bytes Windows lays out: header, then type, flags, size, mask, SID.
    const std::vector<BYTE> expected = {2, 0, 60, 0, 2, 0, 0, 0,            // ACL header
                                        0, 0, 20, 0, 8, 0, 0, 0,            // allowed, mask 8
                                        1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, // S-1-1-0
                                        1, 0x10, 24, 0, 0x10, 0, 0, 0,      // denied, inherited
                                        1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    EXPECT_EQ(expected, std::vector<BYTE>(acl.bytes.begin(), acl.bytes.begin() + 52));

    ACL_SIZE_INFORMATION info = {};
    ASSERT_TRUE(GetAclInformation(acl.Acl(), &info, sizeof(info), AclSizeInformation));
    EXPECT_EQ(2u, info.AceCount);
    EXPECT_EQ(52u, info.AclBytesInUse);
    EXPECT_EQ(8u, info.AclBytesFree);

    // A third ACE of 20 bytes does not fit the 8 free ones.
    EXPECT_FALSE(AddAccessAllowedAce(acl.Acl(), ACL_REVISION, 0x1, everyone.data()));
    EXPECT_EQ((DWORD)ERROR_ALLOTTED_SPACE_EXCEEDED, GetLastError());

    ASSERT_TRUE(DeleteAce(acl.Acl(), 0));
    LPVOID ace = nullptr;
    ASSERT_TRUE(GetAce(acl.Acl(), 0, &ace));
    EXPECT_EQ(ACCESS_DENIED_ACE_TYPE, static_cast<ACE_HEADER*>(ace)->AceType);
    EXPECT_FALSE(GetAce(acl.Acl(), 1, &ace));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    // Inserting at index 0 puts the ACE in front.
    std::vector<BYTE> list(expected.begin() + 8, expected.begin() + 28);
    ASSERT_TRUE(AddAce(acl.Acl(), ACL_REVISION, 0, list.data(), (DWORD)list.size()));
    EXPECT_EQ(expected, std::vector<BYTE>(acl.bytes.begin(), acl.bytes.begin() + 52));
}

TEST(SecuritySid, CompareCopyAndValidate)
{
    auto a = MakeSid({21, 1, 2, 3, 1001});
    auto b = MakeSid({21, 1, 2, 3, 1002});
    EXPECT_EQ(28u, GetLengthSid(a.data()));
    EXPECT_TRUE(EqualSid(a.data(), a.data()));
    EXPECT_FALSE(EqualSid(a.data(), b.data()));
    std::vector<BYTE> copy(27);
    EXPECT_FALSE(CopySid((DWORD)copy.size(), copy.data(), a.data()));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    copy.resize(28);
    ASSERT_TRUE(CopySid((DWORD)copy.size(), copy.data(), a.data()));
    EXPECT_EQ(a, copy);
    copy[0] = 2;
    EXPECT_FALSE(IsValidSid(copy.data()));

    PSID allocated = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                         0, 0, &allocated));
    EXPECT_TRUE(EqualSid(allocated, MakeSid({32, 544}).data()));
    FreeSid(allocated);
}

TEST(SecurityDescriptorForms, SelfRelativeRoundTripKeepsParts)
{
    auto owner = MakeSid({32, 544});
    auto group = MakeSid({18});
    SecurityAclBuffer dacl(8 + 20);
    ASSERT_TRUE(AddAccessAllowedAce(dacl.Acl(), ACL_REVISION, 0xF000C, MakeSid({0}, 1).data()));
    SECURITY_DESCRIPTOR sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, owner.data(), FALSE));
    ASSERT_TRUE(SetSecurityDescriptorGroup(&sd, group.data(), TRUE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, dacl.Acl(), FALSE));
    ASSERT_TRUE(IsValidSecurityDescriptor(&sd));

    DWORD length = 0;
    EXPECT_FALSE(MakeSelfRelativeSD(&sd, nullptr, &length));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_EQ(20u + 16 + 12 + 28, length);
    std::vector<BYTE> relative(length);
    ASSERT_TRUE(MakeSelfRelativeSD(&sd, relative.data(), &length));
    EXPECT_EQ(length, GetSecurityDescriptorLength(relative.data()));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(relative.data(), &control, &revision));
    EXPECT_EQ(SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_GROUP_DEFAULTED, control);
    // A self-relative descriptor cannot take pointers.
    EXPECT_FALSE(SetSecurityDescriptorDacl(relative.data(), TRUE, dacl.Acl(), FALSE));

    SECURITY_DESCRIPTOR absolute;
    DWORD absLength = sizeof(absolute), daclLength = 0, saclLength = 0, ownerLength = 0, groupLength = 0;
    EXPECT_FALSE(MakeAbsoluteSD(relative.data(), &absolute, &absLength, nullptr, &daclLength, nullptr, &saclLength,
                                nullptr, &ownerLength, nullptr, &groupLength));
    EXPECT_EQ(28u, daclLength);
    EXPECT_EQ(0u, saclLength);
    std::vector<BYTE> d(daclLength), o(ownerLength), g(groupLength);
    ASSERT_TRUE(MakeAbsoluteSD(relative.data(), &absolute, &absLength, reinterpret_cast<PACL>(d.data()), &daclLength,
                               nullptr, &saclLength, o.data(), &ownerLength, g.data(), &groupLength));
    EXPECT_EQ(owner, o);
    EXPECT_EQ(group, g);
    EXPECT_EQ(dacl.bytes, d);
    BOOL present = FALSE, defaulted = TRUE;
    PACL read = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&absolute, &present, &read, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    EXPECT_EQ(reinterpret_cast<PACL>(d.data()), read);
}

// Rights of a trustee under a DACL: deny ACEs only ever take rights away, and
// group ACEs count for their members.
struct EffectiveRightsCase {
    const char* name;
    std::vector<std::pair<BYTE, std::pair<ACCESS_MASK, std::string>>> aces; // type, mask, who
    std::string trustee;
    ACCESS_MASK rights;
};

class SecurityEffectiveRights : public ::testing::TestWithParam<EffectiveRightsCase> {};

std::vector<BYTE> Who(const std::string& who)
{
    if (who == "Everyone")
        return MakeSid({0}, 1);
    if (who == "Users")
        return MakeSid({32, 545});
    if (who == "Administrators")
        return MakeSid({32, 544});
    if (who == "SYSTEM")
        return MakeSid({18});
    return AccountSid(who);
}

TEST_P(SecurityEffectiveRights, FollowAceOrderAndMembership)
{
    MachineFolder machine;
    const auto& c = GetParam();
    SecurityAclBuffer acl(1024);
    for (const auto& [type, what] : c.aces) {
        auto sid = Who(what.second);
        if (type == ACCESS_ALLOWED_ACE_TYPE)
            ASSERT_TRUE(AddAccessAllowedAce(acl.Acl(), ACL_REVISION, what.first, sid.data()));
        else
            ASSERT_TRUE(AddAccessDeniedAce(acl.Acl(), ACL_REVISION, what.first, sid.data()));
    }
    auto sid = Who(c.trustee);
    TRUSTEE trustee;
    BuildTrusteeWithSid(&trustee, sid.data());
    ACCESS_MASK rights = 0xDEAD;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, GetEffectiveRightsFromAcl(acl.Acl(), &trustee, &rights));
    EXPECT_EQ(c.rights, rights) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SecurityEffectiveRights, ::testing::Values(
    EffectiveRightsCase{"own allow", {{0, {0x8, "Guest"}}}, "Guest", 0x8},
    EffectiveRightsCase{"other account", {{0, {0x8, "Administrator"}}}, "Guest", 0},
    EffectiveRightsCase{"deny first wins", {{1, {0x8, "Guest"}}, {0, {0xF000C, "Guest"}}}, "Guest", 0xF0004},
    EffectiveRightsCase{"allow first wins", {{0, {0x8, "Guest"}}, {1, {0x8, "Guest"}}}, "Guest", 0x8},
    EffectiveRightsCase{"deny alone grants nothing", {{1, {0xFFFFFFFF, "Guest"}}}, "Guest", 0},
    EffectiveRightsCase{"Everyone counts", {{0, {0x8, "Everyone"}}, {0, {0x20000, "Guest"}}}, "Guest", 0x20008},
    EffectiveRightsCase{"Users deny counts", {{1, {0x8, "Users"}}, {0, {0x8, "Guest"}}}, "Guest", 0},
    EffectiveRightsCase{"Administrators: not Guest", {{0, {0xF000C, "Administrators"}}}, "Guest", 0},
    EffectiveRightsCase{"Administrators: Administrator", {{0, {0xF000C, "Administrators"}}}, "Administrator",
                        0xF000C},
    EffectiveRightsCase{"Administrators: SYSTEM", {{0, {0x8, "Administrators"}}}, "SYSTEM", 0x8},
    EffectiveRightsCase{"Users: not SYSTEM", {{0, {0x8, "Users"}}}, "SYSTEM", 0}));

// Names and SIDs of the accounts the system names, both ways.
struct AccountCase {
    const char* name;
    std::string sid; // empty: a local account, whose SID is QvAccountSid's
    const char* lookedUp;
    const char* domain; // null: the computer's name
    SID_NAME_USE use;
};

class SecurityAccountLookup : public ::testing::TestWithParam<AccountCase> {};

std::string SidText(PSID sid)
{
    const BYTE* a = GetSidIdentifierAuthority(sid)->Value;
    std::string text = "S-1-" + std::to_string(a[5]);
    for (UCHAR i = 0; i < *GetSidSubAuthorityCount(sid); ++i)
        text += "-" + std::to_string(*GetSidSubAuthority(sid, i));
    return text;
}

TEST_P(SecurityAccountLookup, NameAndSidAgree)
{
    MachineFolder machine;
    const auto& c = GetParam();
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = 4;
    char domain[256];
    DWORD domainLength = 1;
    SID_NAME_USE use = SidTypeInvalid;
    ASSERT_FALSE(LookupAccountNameA(nullptr, c.name, sid, &sidLength, domain, &domainLength, &use));
    ASSERT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    const std::string expectedDomain = c.domain ? c.domain : QvComputerName();
    EXPECT_EQ(expectedDomain.size() + 1, domainLength);
    ASSERT_TRUE(LookupAccountNameA(nullptr, c.name, sid, &sidLength, domain, &domainLength, &use));
    const std::string expectedSid = c.sid.empty() ? QvAccountSid(c.lookedUp) : c.sid;
    EXPECT_EQ(expectedSid, SidText(sid));
    EXPECT_EQ(GetLengthSid(sid), sidLength);
    EXPECT_EQ(expectedDomain, domain);
    EXPECT_EQ(expectedDomain.size(), domainLength);
    EXPECT_EQ(c.use, use);

    char name[256];
    DWORD nameLength = sizeof(name);
    domainLength = sizeof(domain);
    ASSERT_TRUE(LookupAccountSidA(nullptr, sid, name, &nameLength, domain, &domainLength, &use));
    EXPECT_STREQ(c.lookedUp, name);
    EXPECT_EQ(expectedDomain, domain);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecurityAccountLookup, ::testing::Values(
    AccountCase{"Everyone", "S-1-1-0", "Everyone", "", SidTypeWellKnownGroup},
    AccountCase{"everyone", "S-1-1-0", "Everyone", "", SidTypeWellKnownGroup},
    AccountCase{"SYSTEM", "S-1-5-18", "SYSTEM", "NT AUTHORITY", SidTypeWellKnownGroup},
    AccountCase{"NT AUTHORITY\\LOCAL SERVICE", "S-1-5-19", "LOCAL SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    AccountCase{"NETWORK SERVICE", "S-1-5-20", "NETWORK SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    AccountCase{"Authenticated Users", "S-1-5-11", "Authenticated Users", "NT AUTHORITY", SidTypeWellKnownGroup},
    AccountCase{"CREATOR OWNER", "S-1-3-0", "CREATOR OWNER", "", SidTypeWellKnownGroup},
    AccountCase{"BUILTIN\\Administrators", "S-1-5-32-544", "Administrators", "BUILTIN", SidTypeAlias},
    AccountCase{"Users", "S-1-5-32-545", "Users", "BUILTIN", SidTypeAlias},
    AccountCase{"administrator", "", "Administrator", nullptr, SidTypeUser},
    AccountCase{"root", "", "root", nullptr, SidTypeUser}));

TEST(SecurityAccountNames, CurrentAccountAndUnknownNames)
{
    MachineFolder machine;
    const std::string me = QvAccountName();
    EXPECT_EQ(QvAccountSid(me), SidText(AccountSid(QvComputerName() + "\\" + me).data()));

    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    for (const char* unknown : {"no-such-account-qv", "BUILTIN\\Everyone", "OTHERDOMAIN\\root", ""}) {
        EXPECT_FALSE(LookupAccountNameA(nullptr, unknown, sid, &sidLength, domain, &domainLength, &use)) << unknown;
        EXPECT_EQ((DWORD)ERROR_NONE_MAPPED, GetLastError()) << unknown;
    }
    auto foreign = MakeSid({21, 9, 9, 9, 1001});
    char name[256];
    DWORD nameLength = sizeof(name);
    EXPECT_FALSE(LookupAccountSidA(nullptr, foreign.data(), name, &nameLength, domain, &domainLength, &use));
    EXPECT_EQ((DWORD)ERROR_NONE_MAPPED, GetLastError());
}

} // namespace
