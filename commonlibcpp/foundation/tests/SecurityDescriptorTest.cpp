// DACL editing, SID texts and the names of masks and flags of
// CSecurityDescriptor, with Samba's security module as the reference of the
// binary layout and of the SID texts.
#include "foundation/SecurityDescriptor.h"
#include "testing/MachineFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Prints, per argument, "text hex" of a SID (mode sid) or the hex of the
// self-relative descriptor of an SDDL text (mode sd). Exit 3: no Samba module.
const char* const kSambaScript = R"(import sys
try:
    from samba.dcerpc import security
    from samba.ndr import ndr_pack
except ImportError:
    sys.exit(3)
for a in sys.argv[2:]:
    if sys.argv[1] == 'sid':
        s = security.dom_sid(a)
        print(str(s) + ' ' + ndr_pack(s).hex())
    else:
        print(ndr_pack(security.descriptor.from_sddl(a, security.dom_sid('S-1-5-21-1-2-3'))).hex())
)";

// Runs the script with /usr/bin/python3 on fixed arguments; false with
// skip set when the Samba module is not installed.
bool RunSamba(const std::string& mode, const std::vector<std::string>& args, std::vector<std::string>& lines,
              bool& skip)
{
    skip = false;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::vector<std::string> words{"/usr/bin/python3", "-c", kSambaScript, mode};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int error = posix_spawn(&pid, "/usr/bin/python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        skip = true;
        return false;
    }
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        skip = true;
        return false;
    }
    std::istringstream stream(out);
    lines.clear();
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && lines.size() == args.size();
}

#define SAMBA_OR_SKIP(mode, args, lines)                                                               \
    do {                                                                                               \
        bool skip = false;                                                                             \
        bool ran = RunSamba(mode, args, lines, skip);                                                  \
        if (skip) {                                                                                    \
            GTEST_SKIP() << "python3-samba is not installed: /usr/bin/python3 cannot import samba";   \
        }                                                                                              \
        ASSERT_TRUE(ran) << "the Samba reference script failed";                                       \
    } while (0)

std::string Hex(const void* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        BYTE b = static_cast<const BYTE*>(data)[i];
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::vector<BYTE> Bytes(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back((BYTE)std::stoul(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Samba's SDDL parser gives every ACL revision 4; the system builds its
// DACLs, which hold no object ACEs, with revision 2.
std::string NtAclRevision(std::string hex)
{
    std::vector<BYTE> bytes = Bytes(hex);
    DWORD dacl = 0;
    std::memcpy(&dacl, bytes.data() + 16, 4);
    if (dacl && bytes[dacl] == ACL_REVISION_DS)
        hex[2 * dacl + 1] = '2';
    return hex;
}

// The self-relative bytes of an object's descriptor.
std::string DescriptorHex(CSecurityDescriptor& sd)
{
    PSECURITY_DESCRIPTOR copy = CSecurityDescriptor::CopySecurityDescriptor(sd.GetDescriptor());
    if (!copy)
        return "copy failed";
    std::string hex = Hex(copy, GetSecurityDescriptorLength(copy));
    LocalFree(copy);
    return hex;
}

// The ACE count and the ACE bytes of a DACL, whatever room it has left.
std::string AceListHex(PACL acl)
{
    ACL_SIZE_INFORMATION info = {};
    if (!acl || !GetAclInformation(acl, &info, sizeof(info), AclSizeInformation))
        return "no DACL";
    return std::to_string(info.AceCount) + ":"
        + Hex(reinterpret_cast<BYTE*>(acl) + sizeof(ACL), info.AclBytesInUse - sizeof(ACL));
}

PACL DaclOf(PSECURITY_DESCRIPTOR sd)
{
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    return present ? dacl : nullptr;
}

struct SdSid {
    PSID sid = nullptr;
    explicit SdSid(const char* text) { EXPECT_TRUE(CSecurityDescriptor::GetSidFromTextualSid(text, sid)) << text; }
    ~SdSid() { LocalFree(sid); }
    SdSid(const SdSid&) = delete;
    SdSid& operator=(const SdSid&) = delete;
};

std::string AceSidText(CSecurityDescriptor& sd, DWORD index)
{
    PSID sid = nullptr;
    CString text;
    if (!sd.GetAceSid(index, sid) || !CSecurityDescriptor::SidToString(sid, text))
        return "unreadable";
    return (LPCTSTR)text;
}

// A descriptor of the object's own with the ACEs given as {SID text, mask}.
void AddAllowed(CSecurityDescriptor& sd, const std::vector<std::pair<const char*, ACCESS_MASK>>& aces)
{
    for (const auto& [sid, mask] : aces)
        ASSERT_TRUE(sd.AddAccessAllowedAceForTextualSid(sid, mask)) << sid;
}

TEST(SecurityDescriptorSidText, RoundTripsAgreeWithSamba)
{
    // Samba writes authorities from 0xFFFFFFFF up in hexadecimal without
    // leading zeros; the system's text is the fixed twelve-digit form above
    // 32 bits and decimal below, so those rows compare bytes only.
    struct Row {
        std::string text;
        bool sambaTextAgrees;
    };
    const std::vector<Row> rows = {
        {"S-1-5-32-544", true}, {"S-1-1-0", true}, {"S-1-5-18", true}, {"S-1-3-0", true},
        {"S-1-5-21-3623811015-3361044348-30300820-1013", true}, {"S-1-0x123456789abc-1", true},
        {"S-1-0x0001000000ff-7", false}, {"S-1-4294967295-4294967295", false}, {"S-1-4294967294-1", true},
        {"S-1-15-3-1024-2", true}, {"S-1-5-21-1-2-3-4-5-6-7-8-9-10-11-12-13-14", true}};
    std::vector<std::string> texts;
    for (const Row& row : rows)
        texts.push_back(row.text);
    std::vector<std::string> lines;
    SAMBA_OR_SKIP("sid", texts, lines);
    for (size_t i = 0; i < rows.size(); ++i) {
        SdSid sid(rows[i].text.c_str());
        ASSERT_NE(nullptr, sid.sid) << rows[i].text;
        CString back;
        ASSERT_TRUE(CSecurityDescriptor::SidToString(sid.sid, back));
        EXPECT_EQ(rows[i].text, (LPCTSTR)back);
        const std::string sambaText = lines[i].substr(0, lines[i].find(' '));
        const std::string sambaHex = lines[i].substr(lines[i].find(' ') + 1);
        EXPECT_EQ(sambaHex, Hex(sid.sid, GetLengthSid(sid.sid))) << rows[i].text;
        if (rows[i].sambaTextAgrees) {
            EXPECT_EQ(sambaText, (LPCTSTR)back);
        }
    }
}

TEST(SecurityDescriptorSidText, ReadsAuthorityFormsAndKeepsEverySubAuthority)
{
    SdSid administrators("S-1-5-32-544");
    SdSid upper("S-1-0x000000000005-32-544");
    ASSERT_NE(nullptr, upper.sid);
    EXPECT_TRUE(EqualSid(upper.sid, administrators.sid));
    // The characters before the second '-' do not count.
    SdSid prefix("X-9-5-32-544");
    ASSERT_NE(nullptr, prefix.sid);
    EXPECT_TRUE(EqualSid(prefix.sid, administrators.sid));
    // A ninth sub-authority is kept: cutting it off would name the domain.
    SdSid nine("S-1-5-21-1-2-3-4-5-6-7-1001");
    ASSERT_NE(nullptr, nine.sid);
    EXPECT_EQ(9, *GetSidSubAuthorityCount(nine.sid));
    EXPECT_EQ(1001u, *GetSidSubAuthority(nine.sid, 8));
}

class SecurityDescriptorBadSidText : public ::testing::TestWithParam<const char*> {};

TEST_P(SecurityDescriptorBadSidText, FailsWithoutOutput)
{
    PSID sid = reinterpret_cast<PSID>(this);
    EXPECT_FALSE(CSecurityDescriptor::GetSidFromTextualSid(GetParam(), sid));
    EXPECT_EQ(reinterpret_cast<PSID>(this), sid);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecurityDescriptorBadSidText,
                         ::testing::Values("S-1-5", "S-1-5-", "S-1-5-x", "S-1-5-4294967296", "S-1-0x12-1", "S-1-0x0000000000005-32-544", "",
                                           "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"));

TEST(SecurityDescriptorEdit, AddToDescriptorWithoutDaclGivesDefaultedDacl)
{
    MachineFolder machine;
    CSecurityDescriptor sd;
    DWORD count = 7;
    ASSERT_TRUE(sd.GetAceCount(count));
    EXPECT_EQ(0u, count);
    ASSERT_TRUE(sd.AddAccessAllowedAceForTextualSid("S-1-1-0", 0x8));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(sd.GetSecurityDescriptorControl(control, revision));
    EXPECT_EQ(SE_DACL_PRESENT | SE_DACL_DEFAULTED, control);
    EXPECT_EQ(1u, revision);
    ASSERT_TRUE(sd.GetAceCount(count));
    EXPECT_EQ(1u, count);

    ASSERT_TRUE(sd.AddAccessAllowedAceForAdministrators(0xF000C));
    ASSERT_TRUE(sd.AddAccessAllowedAceForAccount("SYSTEM", 0x20000));
    ASSERT_TRUE(sd.GetAceCount(count));
    ASSERT_EQ(3u, count);
    EXPECT_EQ("S-1-5-18", AceSidText(sd, 2));
    CString type;
    ASSERT_TRUE(sd.GetAceType(2, type));
    EXPECT_STREQ("ACCESS_ALLOWED_ACE_TYPE", type);
    ACCESS_MASK mask = 0;
    ASSERT_TRUE(sd.GetAceAccessMask(1, mask));
    EXPECT_EQ(0xF000Cu, mask);
}

TEST(SecurityDescriptorEdit, BytesAgreeWithSamba)
{
    MachineFolder machine;
    const std::vector<std::string> sddl = {
        "D:(A;;0x8;;;WD)(A;;0xf000c;;;BA)(A;;0x20000;;;SY)",
        "O:BAG:SYD:(D;;0x8;;;WD)(A;;0xf000c;;;S-1-5-21-1-2-3-1001)(A;;0x8;;;WD)(A;;0x10004;;;S-1-5-21-1-2-3-1001)",
        "D:(D;;0x8;;;WD)(A;;0xf000c;;;S-1-5-21-1-2-3-1001)(A;;0x8;;;WD)(A;;0x10004;;;S-1-5-21-1-2-3-1001)"
        "(A;;0x20008;;;S-1-5-21-1-2-3-1002)",
        "D:(D;;0x8;;;WD)(A;;0x8;;;WD)",
        "D:(A;;0x8;;;WD)"};
    std::vector<std::string> lines;
    SAMBA_OR_SKIP("sd", sddl, lines);
    for (std::string& line : lines)
        line = NtAclRevision(line);

    // Built by the object: the same bytes once the DACL is no longer defaulted.
    CSecurityDescriptor built;
    AddAllowed(built, {{"S-1-1-0", 0x8}, {"S-1-5-32-544", 0xF000C}, {"S-1-5-18", 0x20000}});
    ASSERT_TRUE(built.SetSecurityDescriptorDacl(TRUE, DaclOf(built.GetDescriptor()), FALSE));
    EXPECT_EQ(lines[0], DescriptorHex(built));

    // A caller's self-relative descriptor, wrapped without owning it.
    std::vector<BYTE> original = Bytes(lines[1]);
    const std::vector<BYTE> untouched = original;
    {
        CSecurityDescriptor wrapped(original.data(), FALSE);
        CString owner, group;
        ASSERT_TRUE(wrapped.GetOwner(owner));
        ASSERT_TRUE(wrapped.GetGroup(group));
        EXPECT_STREQ("BUILTIN\\Administrators", owner);
        EXPECT_STREQ("NT AUTHORITY\\SYSTEM", group);
        EXPECT_EQ(lines[1], DescriptorHex(wrapped));

        // Adding replaces the DACL and drops owner and group, leaving the
        // caller's bytes alone.
        ASSERT_TRUE(wrapped.AddAccessAllowedAceForTextualSid("S-1-5-21-1-2-3-1002", 0x20008));
        EXPECT_EQ(lines[2], DescriptorHex(wrapped));
        EXPECT_EQ(untouched, original);

        // Deleting edits the DACL in place: the ACEs agree, the room stays.
        SdSid user("S-1-5-21-1-2-3-1001");
        SdSid other("S-1-5-21-1-2-3-1002");
        ASSERT_TRUE(wrapped.DeleteSidFromDacl(user.sid));
        ASSERT_TRUE(wrapped.DeleteSidFromDacl(other.sid));
        std::vector<BYTE> expected = Bytes(lines[3]);
        EXPECT_EQ(AceListHex(DaclOf(expected.data())), AceListHex(DaclOf(wrapped.GetDescriptor())));

        ASSERT_TRUE(wrapped.DeleteAce(0));
        expected = Bytes(lines[4]);
        EXPECT_EQ(AceListHex(DaclOf(expected.data())), AceListHex(DaclOf(wrapped.GetDescriptor())));
    }
    EXPECT_EQ(untouched, original);
}

TEST(SecurityDescriptorEdit, SidAccessMaskCountsAllowAcesOnly)
{
    MachineFolder machine;
    CSecurityDescriptor sd;
    AddAllowed(sd, {{"S-1-5-21-1-2-3-1001", 0x8}, {"S-1-1-0", 0x20000}, {"S-1-5-21-1-2-3-1001", 0x10004}});
    SdSid user("S-1-5-21-1-2-3-1001");
    SdSid other("S-1-5-21-1-2-3-1002");
    ACCESS_MASK mask = 0xDEAD;
    ASSERT_TRUE(sd.GetSidAccessMask(user.sid, mask));
    EXPECT_EQ(0x1000Cu, mask);
    ASSERT_TRUE(sd.GetSidAccessMask(other.sid, mask));
    EXPECT_EQ(0u, mask);

    // A deny ACE of the SID takes nothing from its granted mask and adds nothing.
    BYTE ace[8 + 28] = {ACCESS_DENIED_ACE_TYPE, 0, sizeof(ace), 0, 0x10, 0, 0x0F, 0};
    std::memcpy(ace + 8, user.sid, GetLengthSid(user.sid));
    ASSERT_TRUE(sd.AddAce(0, ace, sizeof(ace)));
    ASSERT_TRUE(sd.GetSidAccessMask(user.sid, mask));
    EXPECT_EQ(0x1000Cu, mask);
    EXPECT_FALSE(sd.HasAccess(user.sid, 0x10000));
    EXPECT_TRUE(sd.HasAccess(user.sid, 0x8 | 0x4));
    EXPECT_TRUE(sd.HasAccess(other.sid, 0x20000)); // through Everyone
    EXPECT_FALSE(sd.HasAccess(other.sid, 0x8));
}

TEST(SecurityDescriptorEdit, ObjectAceSidFollowsItsGuids)
{
    MachineFolder machine;
    CSecurityDescriptor sd;
    SdSid user("S-1-5-21-1-2-3-1001");
    // type 5, object type present: header, mask, flags, one GUID, SID.
    std::vector<BYTE> ace(12 + 16 + 28, 0xAB);
    const BYTE head[12] = {ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0, (BYTE)ace.size(), 0, 8, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(ace.data(), head, sizeof(head));
    std::memcpy(ace.data() + 28, user.sid, 28);
    // A plain ACE whose size leaves no room for its SID.
    const BYTE shortAce[12] = {ACCESS_ALLOWED_ACE_TYPE, 0, 12, 0, 8, 0, 0, 0, 1, 5, 0, 0};
    ASSERT_TRUE(sd.AddAce(0, ace.data(), (DWORD)ace.size()));
    ASSERT_TRUE(sd.AddAce(1, (LPVOID)shortAce, sizeof(shortAce)));
    EXPECT_EQ("S-1-5-21-1-2-3-1001", AceSidText(sd, 0));
    CString type;
    ASSERT_TRUE(sd.GetAceType(0, type));
    EXPECT_STREQ("ACCESS_ALLOWED_OBJECT_ACE_TYPE", type);
    PSID sid = nullptr;
    EXPECT_FALSE(sd.GetAceSid(1, sid));
    // Rights on one property are not rights on the printer.
    ACCESS_MASK mask = 0xDEAD;
    ASSERT_TRUE(sd.GetSidAccessMask(user.sid, mask));
    EXPECT_EQ(0u, mask);
}

TEST(SecurityDescriptorEdit, NewAllowAceKeepsCanonicalOrder)
{
    MachineFolder machine;
    CSecurityDescriptor sd;
    SdSid everyone("S-1-1-0");
    SdSid user("S-1-5-21-1-2-3-1001");
    // deny (explicit), allow (inherited)
    std::vector<BYTE> acl(64);
    PACL list = reinterpret_cast<PACL>(acl.data());
    ASSERT_TRUE(InitializeAcl(list, (DWORD)acl.size(), ACL_REVISION));
    ASSERT_TRUE(AddAccessDeniedAce(list, ACL_REVISION, 0x8, user.sid));
    ASSERT_TRUE(AddAccessAllowedAceEx(list, ACL_REVISION, INHERITED_ACE, 0x8, everyone.sid));
    ASSERT_TRUE(sd.SetSecurityDescriptorDacl(TRUE, list, FALSE));

    ASSERT_TRUE(sd.AddAccessAllowedAce(0x20000, user.sid));
    DWORD count = 0;
    ASSERT_TRUE(sd.GetAceCount(count));
    ASSERT_EQ(3u, count);
    CString type;
    ASSERT_TRUE(sd.GetAceType(0, type));
    EXPECT_STREQ("ACCESS_DENIED_ACE_TYPE", type);
    EXPECT_EQ("S-1-5-21-1-2-3-1001", AceSidText(sd, 1));
    ACCESS_MASK mask = 0;
    ASSERT_TRUE(sd.GetAceAccessMask(1, mask));
    EXPECT_EQ(0x20000u, mask);
    EXPECT_EQ("S-1-1-0", AceSidText(sd, 2));
    // The deny ACE still comes first for the user.
    EXPECT_FALSE(sd.HasAccess(user.sid, 0x8));
}

TEST(SecurityDescriptorEdit, DenialsAndInheritOnlyAcesAreReadAndKeptApart)
{
    MachineFolder machine;
    CSecurityDescriptor sd;
    SdSid user("S-1-5-21-1-2-3-1001");
    SdSid other("S-1-5-21-1-2-3-1002");
    // deny user 0x8, deny other 0x10, allow user 0x10004, allow other 0x8, deny user 0x40000,
    // then inherit-only ACEs of the user that give nothing on the object: allow 0x30, deny 0x1.
    const BYTE inheritOnly = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;
    std::vector<BYTE> acl(512);
    PACL list = reinterpret_cast<PACL>(acl.data());
    ASSERT_TRUE(InitializeAcl(list, (DWORD)acl.size(), ACL_REVISION));
    ASSERT_TRUE(AddAccessDeniedAce(list, ACL_REVISION, 0x8, user.sid));
    ASSERT_TRUE(AddAccessDeniedAce(list, ACL_REVISION, 0x10, other.sid));
    ASSERT_TRUE(AddAccessAllowedAce(list, ACL_REVISION, 0x10004, user.sid));
    ASSERT_TRUE(AddAccessAllowedAce(list, ACL_REVISION, 0x8, other.sid));
    ASSERT_TRUE(AddAccessDeniedAce(list, ACL_REVISION, 0x40000, user.sid));
    ASSERT_TRUE(AddAccessAllowedAceEx(list, ACL_REVISION, inheritOnly, 0x30, user.sid));
    ASSERT_TRUE(AddAccessDeniedAceEx(list, ACL_REVISION, inheritOnly, 0x1, user.sid));
    ASSERT_TRUE(sd.SetSecurityDescriptorDacl(TRUE, list, FALSE));
    ACCESS_MASK granted = 0xDEAD;
    ASSERT_TRUE(sd.GetSidAccessMask(user.sid, granted));
    EXPECT_EQ(0x10004u, granted);

    ACCESS_MASK denied = 0xDEAD;
    ASSERT_TRUE(sd.GetSidDeniedMask(user.sid, denied));
    EXPECT_EQ(0x40008u, denied);
    SdSid nobody("S-1-5-21-1-2-3-1003");
    ASSERT_TRUE(sd.GetSidDeniedMask(nobody.sid, denied));
    EXPECT_EQ(0u, denied);

    ASSERT_TRUE(sd.DeleteSidAllowedAces(user.sid));
    std::vector<std::pair<std::string, std::string>> left;
    DWORD count = 0;
    ASSERT_TRUE(sd.GetAceCount(count));
    for (DWORD i = 0; i < count; ++i) {
        CString type;
        ASSERT_TRUE(sd.GetAceType(i, type));
        left.emplace_back(AceSidText(sd, i), (LPCTSTR)type);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"S-1-5-21-1-2-3-1001", "ACCESS_DENIED_ACE_TYPE"},
        {"S-1-5-21-1-2-3-1002", "ACCESS_DENIED_ACE_TYPE"},
        {"S-1-5-21-1-2-3-1002", "ACCESS_ALLOWED_ACE_TYPE"},
        {"S-1-5-21-1-2-3-1001", "ACCESS_DENIED_ACE_TYPE"},
        {"S-1-5-21-1-2-3-1001", "ACCESS_ALLOWED_ACE_TYPE"},
        {"S-1-5-21-1-2-3-1001", "ACCESS_DENIED_ACE_TYPE"},
    };
    EXPECT_EQ(expected, left);
    ASSERT_TRUE(sd.GetSidAccessMask(user.sid, granted));
    EXPECT_EQ(0u, granted);

    CSecurityDescriptor empty;
    EXPECT_TRUE(empty.DeleteSidAllowedAces(user.sid));
    EXPECT_TRUE(empty.GetSidDeniedMask(user.sid, denied));
    EXPECT_EQ(0u, denied);
}

TEST(SecurityDescriptorEdit, DeleteAndClear)
{
    MachineFolder machine;
    CSecurityDescriptor sd;
    AddAllowed(sd, {{"S-1-1-0", 0x1}, {"S-1-5-18", 0x2}, {"S-1-1-0", 0x4}, {"S-1-5-32-544", 0x8}});
    SdSid everyone("S-1-1-0");
    ASSERT_TRUE(sd.DeleteSidFromDacl(everyone.sid));
    DWORD count = 0;
    ASSERT_TRUE(sd.GetAceCount(count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ("S-1-5-18", AceSidText(sd, 0));
    EXPECT_EQ("S-1-5-32-544", AceSidText(sd, 1));

    ASSERT_TRUE(sd.DeleteSidFromDacl("Administrators"));
    ASSERT_TRUE(sd.AddAccessAllowedAceForTextualSid("S-1-1-0", 0x8));
    ASSERT_TRUE(sd.AddAccessAllowedAceForTextualSid("S-1-1-0", 0x8));
    ASSERT_TRUE(sd.ClearDacl());
    ASSERT_TRUE(sd.GetAceCount(count));
    EXPECT_EQ(2u, count);

    ASSERT_TRUE(sd.DeleteAllSidsFromDacl());
    ASSERT_TRUE(sd.GetAceCount(count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(sd.ClearDacl());
    EXPECT_FALSE(sd.DeleteAce(0));
    ASSERT_TRUE(sd.DeleteAllAces());

    CSecurityDescriptor empty;
    PSID sid = nullptr;
    EXPECT_FALSE(empty.GetAceSid(0, sid));
    EXPECT_FALSE(empty.DeleteAce(0));
    EXPECT_FALSE(empty.HasAccess(everyone.sid, 0));
}

TEST(SecurityDescriptorEdit, DumpNamesEveryAce)
{
    MachineFolder machine;
    CSecurityDescriptor sd;
    AddAllowed(sd, {{"S-1-1-0", 0x8}, {"S-1-5-32-544", 0xF000C}, {"S-1-5-21-9-9-9-1001", 0x10010}});
    CString dump;
    ASSERT_TRUE(sd.DumpDacl(dump));
    EXPECT_STREQ("AceCount:3\r\n"
                 "ACE 0: Everyone (00000008) PRINT\r\n"
                 "ACE 1: BUILTIN\\Administrators (000F000C) PRINT PRINTER_MANAGER READ_CONTROL WRITE_DAC WRITE_OWNER\r\n"
                 "ACE 2:  (00010010) DOCUMENT_MANAGER\r\n",
                 dump);
}

TEST(SecurityDescriptorAccounts, NamesAndSidTexts)
{
    MachineFolder machine;
    CString text;
    ASSERT_TRUE(CSecurityDescriptor::GetTextualSidFromAccount("Administrators", text));
    EXPECT_STREQ("S-1-5-32-544", text);
    ASSERT_TRUE(CSecurityDescriptor::GetAccountFromTextualSid("S-1-1-0", text));
    EXPECT_STREQ("Everyone", text);
    ASSERT_TRUE(CSecurityDescriptor::GetTextualSidFromAccount(QvAccountName().c_str(), text));
    EXPECT_EQ(QvAccountSid(QvAccountName()), (LPCTSTR)text);
    ASSERT_TRUE(CSecurityDescriptor::GetAccountFromTextualSid(text, text));
    EXPECT_EQ(QvComputerName() + "\\" + QvAccountName(), (LPCTSTR)text);

    PSID sid = reinterpret_cast<PSID>(&text);
    EXPECT_FALSE(CSecurityDescriptor::GetSidFromAccount("no-such-account-qv", sid));
    EXPECT_EQ(nullptr, sid);
    text = "unchanged";
    EXPECT_FALSE(CSecurityDescriptor::GetAccountFromTextualSid("S-1-5-21-9-9-9-1001", text));
    EXPECT_STREQ("unchanged", text);

    CSecurityDescriptor none;
    ASSERT_TRUE(none.GetOwner(text));
    EXPECT_STREQ("unchanged", text);
}

TEST(SecurityDescriptorLifetime, UnownedDescriptorOutlivesTheObject)
{
    PSECURITY_DESCRIPTOR mine = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    ASSERT_TRUE(InitializeSecurityDescriptor(mine, SECURITY_DESCRIPTOR_REVISION));
    {
        CSecurityDescriptor sd(mine, FALSE);
        ASSERT_TRUE(sd.AddAccessAllowedAceForTextualSid("S-1-1-0", 0x8));
        EXPECT_EQ(mine, sd.GetDescriptor());
    }
    // Still the caller's block (the sanitizer reports a use after free); its
    // DACL pointer went with the object, so the caller clears it.
    ASSERT_TRUE(SetSecurityDescriptorDacl(mine, FALSE, nullptr, FALSE));
    EXPECT_TRUE(IsValidSecurityDescriptor(mine));
    LocalFree(mine);

    // An owned one goes with the object; the sanitizer reports a leak otherwise.
    CSecurityDescriptor owned(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH), TRUE);
    CSecurityDescriptor::CMemAllocArray blocks;
    int a = 0, b = 0;
    EXPECT_EQ(0, blocks.Add("first", &a));
    EXPECT_EQ(1, blocks.Add("second", &b));
    EXPECT_EQ(1, blocks.Find(&b));
    blocks.Remove(&a);
    EXPECT_EQ(-1, blocks.Find(&a));
    EXPECT_EQ(0, blocks.Find(&b));
}

struct MaskNameCase {
    ACCESS_MASK mask;
    int kind;
    const char* names;
};

class SecurityDescriptorMaskNames : public ::testing::TestWithParam<MaskNameCase> {};

TEST_P(SecurityDescriptorMaskNames, ListMatchingRowsInTableOrder)
{
    EXPECT_STREQ(GetParam().names, CSecurityDescriptor::AccessMaskToString(GetParam().mask, GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(Cases, SecurityDescriptorMaskNames, ::testing::Values(
    MaskNameCase{0xF000C, 4, "PRINT PRINTER_MANAGER READ_CONTROL WRITE_DAC WRITE_OWNER"},
    MaskNameCase{0x10010, 4, "DOCUMENT_MANAGER"},
    MaskNameCase{0x10000, 4, ""},
    MaskNameCase{0x20019, 3, "KEY_QUERY_VALUE KEY_ENUMERATE_SUB_KEYS KEY_NOTIFY KEY_READ KEY_EXECUTE READ_CONTROL"},
    MaskNameCase{0x120089, 0, "file: FILE_READ_DATA, dir: FILE_LIST_DIRECTORY FILE_READ_EA FILE_READ_ATTRIBUTES "
                              "FILE_GENERIC_READ READ_CONTROL SYNCHRONIZE"},
    MaskNameCase{0x8220, 2, "ACCESS_ATRIB [sic] unknown ACCESS_GROUP"},
    MaskNameCase{0x80400000, 2, "unknown GENERIC_READ"},
    MaskNameCase{0x8, 1, ""}));

struct ControlNameCase {
    SECURITY_DESCRIPTOR_CONTROL control;
    const char* names;
};

class SecurityDescriptorControlNames : public ::testing::TestWithParam<ControlNameCase> {};

TEST_P(SecurityDescriptorControlNames, ListSetBitsInOrder)
{
    EXPECT_STREQ(GetParam().names, CSecurityDescriptor::ControlFlagsToString(GetParam().control));
}

INSTANTIATE_TEST_SUITE_P(Cases, SecurityDescriptorControlNames, ::testing::Values(
    ControlNameCase{0x8004, "SE_DACL_PRESENT SE_SELF_RELATIVE"},
    ControlNameCase{0x00C1, "SE_OWNER_DEFAULTED unknown unknown"},
    ControlNameCase{0x1400, "SE_DACL_AUTO_INHERITED SE_DACL_PROTECTED"},
    ControlNameCase{0, ""}));

} // namespace
