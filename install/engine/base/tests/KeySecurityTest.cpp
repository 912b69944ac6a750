// The access list the uninstall sets on a device's keys before it removes
// them: read back with RegGetKeySecurity and decoded by Samba's security
// module, never by the code under test, and then tried by another account.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/DebugLog.h"
#include "base/KeySecurity.h"
#include "base/OpenedKey.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"

namespace {

// Per self-relative descriptor given as hex: whether its DACL is present and
// defaulted, then each entry as "trustee type flags mask". Exit 3: no Samba.
const char* const kDecodeScript = R"(import sys
try:
    from samba.dcerpc import security
    from samba.ndr import ndr_unpack
except ImportError:
    sys.exit(3)
for a in sys.argv[1:]:
    sd = ndr_unpack(security.descriptor, bytes.fromhex(a))
    words = ['present' if sd.type & security.SEC_DESC_DACL_PRESENT else 'absent',
             'defaulted' if sd.type & security.SEC_DESC_DACL_DEFAULTED else 'given']
    aces = [] if sd.dacl is None else [
        '%s %d %d %08x' % (e.trustee, e.type, e.flags, e.access_mask) for e in sd.dacl.aces]
    print(' '.join(words) + ': ' + '; '.join(aces))
)";

const std::string kThreeEntries =
    "present given: S-1-1-0 0 0 00020019; S-1-5-32-544 0 0 000f003f; S-1-5-18 0 0 000f003f";

std::string Slurp(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string text;
    char pair[3];
    for (BYTE b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// The key's DACL as RegGetKeySecurity gives it, as hex.
std::string DescriptorHex(HKEY root, const std::string& path)
{
    OpenedKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, READ_CONTROL, &key) != ERROR_SUCCESS)
        return "no key";
    DWORD size = 0;
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER)
        return "unreadable";
    std::vector<BYTE> descriptor(size);
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
        return "unreadable";
    descriptor.resize(size);
    return Hex(descriptor);
}

// Samba's reading of each descriptor, in order; empty when Samba is missing.
bool Decode(const std::vector<std::string>& descriptors, std::vector<std::string>& lines, bool& noSamba)
{
    std::vector<std::string> arguments{"/usr/bin/python3", "-c", kDecodeScript};
    arguments.insert(arguments.end(), descriptors.begin(), descriptors.end());
    ChildProcess python(arguments);
    const int status = python.WaitExit(60);
    noSamba = status == 3 || !python.Started();
    std::istringstream output(python.Output());
    lines.clear();
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    return status == 0 && lines.size() == descriptors.size();
}

#define DECODE_OR_SKIP(descriptors, lines)                                                          \
    do {                                                                                            \
        bool noSamba = false;                                                                       \
        const bool decoded = Decode(descriptors, lines, noSamba);                                   \
        if (noSamba)                                                                                \
            GTEST_SKIP() << "python3-samba is not installed: /usr/bin/python3 cannot import samba"; \
        ASSERT_TRUE(decoded) << "the Samba decoding failed";                                        \
    } while (0)

// A DACL of one entry, and when given an owner, set on the key.
void Protect(HKEY root, const std::string& path, DWORD everyoneRights, bool systemOwns)
{
    OpenedKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key)) << path;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
    PSID everyone = nullptr, system = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    BYTE buffer[128];
    PACL acl = (PACL)buffer;
    InitializeAcl(acl, sizeof buffer, ACL_REVISION);
    AddAccessAllowedAce(acl, ACL_REVISION, everyoneRights, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    if (systemOwns) {
        SetSecurityDescriptorOwner(&descriptor, system, FALSE);
        what |= OWNER_SECURITY_INFORMATION;
    }
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key, what, &descriptor)) << path;
    FreeSid(everyone);
    FreeSid(system);
}

void MakeKey(HKEY root, const std::string& path)
{
    OpenedKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             nullptr))
        << path;
}

const std::string kLongName(100, 'L');
const std::string kLongestName(99, 'M');

// The tree each case starts from, below HKLM (or HKU) "Software\QvLock":
// sub-keys in two levels, each with a DACL of its own so a key left alone
// shows, one whose name is too long for the walk and one whose DACL its
// owner, the system, keeps for itself.
void MakeTree(HKEY root)
{
    for (const std::string& path : {std::string("A\\B\\C"), std::string("D"), kLongName + "\\Under",
                                    kLongestName, std::string("Locked\\Inner")}) {
        MakeKey(root, "Software\\QvLock\\" + path);
    }
    for (const char* path : {"", "\\A", "\\A\\B", "\\A\\B\\C", "\\D"})
        Protect(root, std::string("Software\\QvLock") + path, KEY_ALL_ACCESS, false);
    Protect(root, "Software\\QvLock\\Locked", KEY_READ, true);
}

struct ApplyCase
{
    const char* name;
    HKEY root = HKEY_LOCAL_MACHINE;
    const char* machine = nullptr;
    // Null: the package maker's key, made for the case.
    const char* path = "Software\\QvLock";
    bool recursive = true;
    int result;
    // Keys below "Software\QvLock" that must carry the three entries; the
    // tree's other keys must be as they were.
    std::vector<std::string> locked;
    std::string log = "";
};

class KeySecurityApply : public ::testing::TestWithParam<ApplyCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
        GetDebugLog().SetFileName("C:\\t\\debug.log");
    }
};

TEST_P(KeySecurityApply, LeavesTheThreeEntriesWhereItMayAndNothingElse)
{
    const ApplyCase& c = GetParam();
    MakeTree(c.root);
    if (!c.path)
        MakeKey(c.root, KeySecurity::DefaultKeyPath);
    const std::vector<std::string> tree{"", "\\A", "\\A\\B", "\\A\\B\\C", "\\D", "\\" + kLongName,
                                        "\\" + kLongName + "\\Under", "\\" + kLongestName, "\\Locked",
                                        "\\Locked\\Inner"};
    std::map<std::string, std::string> before;
    for (const std::string& key : tree)
        before[key] = DescriptorHex(c.root, "Software\\QvLock" + key);
    const std::string packageBefore = DescriptorHex(c.root, KeySecurity::DefaultKeyPath);

    KeySecurity security;
    EXPECT_EQ(c.result, security.ApplyToKey(c.machine, c.root, c.path, c.recursive));

    std::vector<std::string> descriptors;
    for (const std::string& key : c.locked)
        descriptors.push_back(DescriptorHex(c.root, key.empty() ? KeySecurity::DefaultKeyPath
                                                                 : "Software\\QvLock" + key.substr(1)));
    for (const std::string& key : tree) {
        const bool locked = std::find(c.locked.begin(), c.locked.end(), "+" + key) != c.locked.end();
        if (!locked) {
            EXPECT_EQ(before[key], DescriptorHex(c.root, "Software\\QvLock" + key)) << key;
        }
    }
    if (std::find(c.locked.begin(), c.locked.end(), "") == c.locked.end()) {
        EXPECT_EQ(packageBefore, DescriptorHex(c.root, KeySecurity::DefaultKeyPath));
    }
    GetDebugLog().flush();
    EXPECT_EQ(c.log, Slurp("C:\\t\\debug.log"));
    if (descriptors.empty())
        return;
    std::vector<std::string> lines;
    DECODE_OR_SKIP(descriptors, lines);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(kThreeEntries, lines[i]) << c.locked[i];
}

// "+" and the path below Software\QvLock name a key that must be locked, ""
// the package maker's key.
const std::vector<std::string> kWholeTreeButTheLongNameAndLocked{
    "+", "+\\A", "+\\A\\B", "+\\A\\B\\C", "+\\D", "+\\" + kLongestName};

const std::string kPassedOver =
    "KeySecurity::ApplyToSubkeys: sub-key 2 passed over (error 234)\r\n"
    "KeySecurity::ApplyToSubkeys: RegOpenKeyEx of Locked failed (error 5)\r\n";

INSTANTIATE_TEST_SUITE_P(Cases, KeySecurityApply, ::testing::Values(
    ApplyCase{.name = "WholeTree", .result = KeySecurity::Applied, .locked = kWholeTreeButTheLongNameAndLocked,
              .log = kPassedOver},
    ApplyCase{.name = "WholeTreeOfAUsersKey", .root = HKEY_USERS, .result = KeySecurity::Applied,
              .locked = kWholeTreeButTheLongNameAndLocked, .log = kPassedOver},
    ApplyCase{.name = "KeyAlone", .recursive = false, .result = KeySecurity::Applied, .locked = {"+"}},
    ApplyCase{.name = "ThisComputerByName", .machine = "", .recursive = false, .result = KeySecurity::Applied,
              .locked = {"+"}},
    ApplyCase{.name = "PackageMakersKeyWithoutAPath", .path = nullptr, .recursive = false,
              .result = KeySecurity::Applied, .locked = {""}},
    ApplyCase{.name = "MissingKeyChangesNothing", .path = "Software\\QvLock\\Missing",
              .result = KeySecurity::KeyNotOpened, .locked = {}},
    ApplyCase{.name = "KeyTheCallerMayNotChange", .path = "Software\\QvLock\\Locked",
              .result = KeySecurity::KeyNotOpened, .locked = {},
              .log = "KeySecurity::ApplyToKey: RegOpenKeyEx of Software\\QvLock\\Locked failed (error 5)\r\n"},
    ApplyCase{.name = "UnreachableComputer", .machine = "\\\\ELSEWHERE", .result = KeySecurity::Failed,
              .locked = {},
              .log = "KeySecurity::ApplyToKey: RegConnectRegistry of \\\\ELSEWHERE failed (error 53)\r\n"}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// The account the probe starts as: its QUORVANE_USER, or the test's own
// (an administrator) for an empty name.
int ProbeWriteAs(const char* account, const char* path)
{
    if (*account)
        ::setenv("QUORVANE_USER", account, 1);
    ChildProcess probe({QV_REGPROBE_PATH, "HKU", path});
    ::unsetenv("QUORVANE_USER");
    return probe.WaitExit(30);
}

TEST(KeySecurityAccess, AUserIsRefusedTheWriteAnAdministratorMakes)
{
    MakeKey(HKEY_USERS, "Software\\QvLock\\Device\\Entry");
    // Before: a users' key without a descriptor of its own takes anyone's write.
    EXPECT_EQ(0, ProbeWriteAs("alice", "Software\\QvLock\\Device\\Entry"));

    KeySecurity security;
    ASSERT_EQ(KeySecurity::Applied, security.ApplyToKey(nullptr, HKEY_USERS, "Software\\QvLock", true));

    for (const char* path : {"Software\\QvLock", "Software\\QvLock\\Device\\Entry"}) {
        EXPECT_EQ(1, ProbeWriteAs("alice", path)) << path;
        EXPECT_EQ(0, ProbeWriteAs("Administrator", path)) << path;
        EXPECT_EQ(0, ProbeWriteAs("", path)) << path;
    }
}

} // namespace
