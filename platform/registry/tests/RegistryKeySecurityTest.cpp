/*
 * Checks how security descriptors on registry keys are stored, read back, inherited and enforced.
 * Tests build descriptors from Entry lists, put them on keys, and read them back through DaclOf,
 * which turns the returned block into an Entry list that can be compared as a whole. Enforcement
 * is tried from peer processes started as a given account, since the account is fixed when a
 * process starts. Two rules work together: a key's own DACL decides who may open it, and machine
 * keys take changes only from administrators whatever that DACL says. Each test starts with its
 * MachineFolder, before any key or peer.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KeyDescriptors.h"
#include "RegistryPeer.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

namespace {

// The key's DACL as RegGetKeySecurity gives it, with its control.
struct KeyDacl {
    LONG result = ERROR_SUCCESS;
    bool present = false;
    // True when a DACL is present but has no ACL, which by the Windows rules lets everyone in. A
    // missing DACL leaves present false, and an ACL without entries gives neither sign but an
    // empty list.
    bool nullDacl = false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    // In the order of the ACL, which the comparisons depend on.
    std::vector<Entry> entries;
};

// Takes two calls: the first has no buffer and must fail with ERROR_INSUFFICIENT_BUFFER to tell
// the size. Any other answer, for example a refusal, is handed back in result with the remaining
// fields at their defaults.
KeyDacl DaclOf(HKEY key)
{
    KeyDacl dacl;
    DWORD size = 0;
    dacl.result = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    if (dacl.result != ERROR_INSUFFICIENT_BUFFER)
        return dacl;
    Bytes sd(size);
    if ((dacl.result = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, sd.data(), &size)) != ERROR_SUCCESS)
        return dacl;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd.data(), &dacl.control, &revision);
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted);
    dacl.present = present != FALSE;
    dacl.nullDacl = dacl.present && !acl;
    // The pointer is still null when there is no DACL or a null one, and the loop then does
    // nothing.
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        LPVOID ace = nullptr;
        GetAce(acl, i, &ace);
        // The cast takes every ACE for an allow ACE, the only kind Descriptor makes. A deny ACE
        // would be listed here as if it allowed.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // SidStart is just the first DWORD of a SID that runs on past the structure, so its length
        // has to come from the SID itself.
        BYTE* sid = reinterpret_cast<BYTE*>(&allowed->SidStart);
        dacl.entries.push_back({Bytes(sid, sid + GetLengthSid(sid)), allowed->Header.AceFlags, allowed->Mask});
    }
    return dacl;
}

// A peer process started as the account ("" for the test's own one).
class PeerAs
{
public:
    // The variable surrounds only the start of the peer and is cleared even if it was not set
    // here. Two peers of different accounts can therefore run side by side.
    explicit PeerAs(const char* account)
    {
        if (*account)
            ::setenv("QUORVANE_USER", account, 1);
        m_peer = std::make_unique<Peer>();
        ::unsetenv("QUORVANE_USER");
    }
    Peer& operator*() { return *m_peer; }
    Peer* operator->() { return m_peer.get(); }

private:
    // Held by pointer because the peer must start after the variable is set, which is too late for
    // a plain member: that would be built before the constructor's body runs.
    std::unique_ptr<Peer> m_peer;
};

// The form in which the peer's open command gets its mask, without a prefix: KEY_READ is "20019"
// and KEY_ALL_ACCESS "f003f".
std::string Hex(ACCESS_MASK mask)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", mask);
    return text;
}

} // namespace

// Keys of three kinds of protection against the accounts that open them: the
// administrators' key that holds a secret, a key users may read, a key with
// no descriptor of its own.
struct KeyAccessCase { const char* account; const char* key; ACCESS_MASK access; const char* answer; };

class RegistryKeyAccess : public ::testing::TestWithParam<KeyAccessCase> {};

// Sets up all three keys for every row and lets one peer try one of them with one mask.
TEST_P(RegistryKeyAccess, FollowsTheDaclOfTheStartingAccount)
{
    MachineFolder machine;
    const Entry adminFull{kAdministrators, 0, KEY_ALL_ACCESS};
    HKEY adminOnly = CreateMachineKey("Software\\Guarded\\AdminOnly");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(adminOnly, "Secret", "enciphered"));
    // The value is written first, and only then is the key closed to others. The DACL is
    // protected, so nothing from a parent can add to the two entries.
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(adminOnly, Descriptor({adminFull, {kSystem, 0, KEY_ALL_ACCESS}}, true)));
    HKEY usersRead = CreateMachineKey("Software\\Guarded\\UsersRead");
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(usersRead, Descriptor({adminFull, {kUsers, 0, KEY_READ}})));
    HKEY open = CreateMachineKey("Software\\Guarded\\Open");
    // The peers open the keys by path with handles of their own, so these are not needed any
    // longer.
    for (HKEY key : {adminOnly, usersRead, open})
        RegCloseKey(key);

    const KeyAccessCase& c = GetParam();
    PeerAs peer(c.account);
    ASSERT_TRUE(peer->Running());
    // The command reads, for example, "open Software\Guarded\AdminOnly 20019".
    EXPECT_EQ(c.answer, peer->Ask(std::string("open Software\\Guarded\\") + c.key + " " + Hex(c.access)));
    // The names stay listed whatever the account may open.
    EXPECT_EQ("names AdminOnly Open UsersRead", peer->Ask("names Software\\Guarded"));
}

// Access is all or nothing: alice may read UsersRead, but KEY_QUERY_VALUE with KEY_SET_VALUE fails
// because one of the two bits is not granted. Generic rights count as the key rights they stand
// for, so GENERIC_READ passes where KEY_READ does and GENERIC_ALL does not. SYSTEM gets into
// AdminOnly, where it has an entry of its own. On Open, which has no descriptor, the machine rule
// lets alice read.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryKeyAccess, ::testing::Values(
    KeyAccessCase{"", "AdminOnly", KEY_ALL_ACCESS, "ok"},
    KeyAccessCase{"Administrator", "AdminOnly", KEY_READ, "ok"},
    KeyAccessCase{"SYSTEM", "AdminOnly", KEY_ALL_ACCESS, "ok"},
    KeyAccessCase{"alice", "AdminOnly", KEY_READ, "error 5"},
    KeyAccessCase{"alice", "AdminOnly", KEY_QUERY_VALUE, "error 5"},
    KeyAccessCase{"alice", "AdminOnly", GENERIC_READ, "error 5"},
    KeyAccessCase{"alice", "AdminOnly", READ_CONTROL, "error 5"},
    KeyAccessCase{"alice", "UsersRead", KEY_READ, "ok"},
    KeyAccessCase{"alice", "UsersRead", GENERIC_READ, "ok"},
    KeyAccessCase{"alice", "UsersRead", KEY_QUERY_VALUE | KEY_SET_VALUE, "error 5"},
    KeyAccessCase{"alice", "UsersRead", GENERIC_ALL, "error 5"},
    KeyAccessCase{"", "UsersRead", KEY_ALL_ACCESS, "ok"},
    KeyAccessCase{"alice", "Open", KEY_READ, "ok"}));

// Closes a key to all but administrators after a value was written, then has two peers ask for
// that value at the same time.
TEST(RegistryKeySecurity, ARefusedAccountReadsNoValueAndTheOwnersStillDo)
{
    MachineFolder machine;
    HKEY key = CreateMachineKey("Software\\Guarded");
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Secret", "enciphered"));
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, Descriptor({{kAdministrators, 0, KEY_ALL_ACCESS}}, true)));
    // A handle opened before the change keeps its access, as on Windows.
    char text[32] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Secret", nullptr, nullptr, (LPBYTE)text, &size));
    RegCloseKey(key);

    // Both start after the DACL is stored, so each opens the key under the new rule.
    PeerAs alice("alice");
    PeerAs admin("");
    ASSERT_TRUE(alice->Running());
    ASSERT_TRUE(admin->Running());
    // The refusal comes as error 5, access denied, and not as a missing value.
    EXPECT_EQ("error 5", alice->Ask("get Software\\Guarded Secret"));
    EXPECT_EQ("value enciphered", admin->Ask("get Software\\Guarded Secret"));
}

// RegGetKeySecurity: the sizes it asks for and the parts it gives.
TEST(RegistryKeySecurity, GetGivesTheStoredDaclAndAsksForTheSizeItNeeds)
{
    MachineFolder machine;
    HKEY key = CreateMachineKey("Software\\Guarded");
    const std::vector<Entry> entries = {{kAdministrators, 0, KEY_ALL_ACCESS}, {kSystem, 0, KEY_ALL_ACCESS}};
    // Protection is asked for by the information flag here, not by the descriptor, whose control
    // bit is unset. It has to show in the control word read back below.
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, Descriptor(entries), PROTECTED_DACL_SECURITY_INFORMATION));

    DWORD needed = 0;
    ASSERT_EQ(ERROR_INSUFFICIENT_BUFFER, RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &needed));
    ASSERT_GT(needed, sizeof(SECURITY_DESCRIPTOR_RELATIVE));
    // The fill byte shows whether a failed call wrote anything: a descriptor starts with its
    // revision, 1, so 0xEE can only be left over.
    Bytes buffer(needed + 8, 0xEE);
    // One byte short is the closest size that must still fail, and the call has to correct it to
    // the full one.
    DWORD size = needed - 1;
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer.data(), &size));
    EXPECT_EQ(needed, size);
    EXPECT_EQ(0xEE, buffer[0]);
    // The buffer is 8 bytes larger than needed, so getting needed back shows that the call reports
    // what it used and not what it was offered.
    size = (DWORD)buffer.size();
    ASSERT_EQ(ERROR_SUCCESS, RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer.data(), &size));
    EXPECT_EQ(needed, size);
    EXPECT_TRUE(IsValidSecurityDescriptor(buffer.data()));

    const KeyDacl dacl = DaclOf(key);
    EXPECT_EQ(ERROR_SUCCESS, dacl.result);
    EXPECT_TRUE(dacl.present);
    EXPECT_TRUE(dacl.control & SE_SELF_RELATIVE);
    EXPECT_TRUE(dacl.control & SE_DACL_PROTECTED);
    // The entries come back in the order they were given, with flags and masks unchanged.
    EXPECT_EQ(entries, dacl.entries);

    // The owner alone carries no DACL; RegQueryInfoKey tells the whole size.
    size = (DWORD)buffer.size();
    ASSERT_EQ(ERROR_SUCCESS, RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION, buffer.data(), &size));
    PSID owner = nullptr;
    // Starts as TRUE so that the FALSE expected below must come from the call.
    BOOL defaulted = FALSE, present = TRUE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorOwner(buffer.data(), &owner, &defaulted));
    ASSERT_TRUE(owner);
    // Nobody gave this key an owner, yet it reports the administrators.
    EXPECT_TRUE(EqualSid(owner, (PSID)kAdministrators.data()));
    ASSERT_TRUE(GetSecurityDescriptorDacl(buffer.data(), &present, &acl, &defaulted));
    EXPECT_FALSE(present);
    DWORD infoSize = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, &infoSize, nullptr));
    DWORD allSize = 0;
    // The result is ignored, as the call has no buffer and is made only for the size. Owner, group
    // and DACL together must come to what RegQueryInfoKeyA reports.
    RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      nullptr, &allSize);
    EXPECT_EQ(allSize, infoSize);
    RegCloseKey(key);
}

// What the calls refuse, and what they leave as it was.
struct SecurityRefusalCase {
    const char* what;
    // The rights the handle is opened with; the rows about missing rights leave out just the one
    // the call needs.
    REGSAM handleAccess;
    SECURITY_INFORMATION information;
    // True tries RegSetKeySecurity, false RegGetKeySecurity.
    bool set;
    // False passes 40 bytes of 0x7F, which do not form a descriptor.
    bool validDescriptor;
    LONG result;
};

class RegistryKeySecurityRefusal : public ::testing::TestWithParam<SecurityRefusalCase> {};

// Makes one call that must fail, then opens the key once more with full access to see that nothing
// changed.
TEST_P(RegistryKeySecurityRefusal, LeavesTheKeyAsItWas)
{
    MachineFolder machine;
    RegCloseKey(CreateMachineKey("Software\\Guarded"));
    const SecurityRefusalCase& c = GetParam();
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, c.handleAccess, &key));
    // A valid descriptor here gives administrators only KEY_READ. Had it been stored, the open
    // with KEY_ALL_ACCESS at the end would be refused. For a get the same bytes merely serve as
    // the output buffer.
    Bytes sd = c.validDescriptor ? Descriptor({{kAdministrators, 0, KEY_READ}}) : Bytes(40, 0x7F);
    DWORD size = (DWORD)sd.size();
    EXPECT_EQ(c.result, c.set ? RegSetKeySecurity(key, c.information, sd.data())
                              : RegGetKeySecurity(key, c.information, sd.data(), &size))
        << c.what;
    RegCloseKey(key);
    // Nothing was stored: the administrator still has the key in full.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Guarded", 0, KEY_ALL_ACCESS, &key));
    RegCloseKey(key);
}

// The SACL rows fail even on a handle with KEY_ALL_ACCESS, because the SACL depends on a privilege
// and not on a key right. They therefore expect a different error from the rows with a missing
// right.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryKeySecurityRefusal, ::testing::Values(
    SecurityRefusalCase{"set without WRITE_DAC", KEY_READ, DACL_SECURITY_INFORMATION, true, true, ERROR_ACCESS_DENIED},
    SecurityRefusalCase{"owner without WRITE_OWNER", KEY_READ | WRITE_DAC, OWNER_SECURITY_INFORMATION, true, true,
                        ERROR_ACCESS_DENIED},
    SecurityRefusalCase{"get without READ_CONTROL", KEY_QUERY_VALUE, DACL_SECURITY_INFORMATION, false, true,
                        ERROR_ACCESS_DENIED},
    SecurityRefusalCase{"SACL set", KEY_ALL_ACCESS, SACL_SECURITY_INFORMATION, true, true, ERROR_PRIVILEGE_NOT_HELD},
    SecurityRefusalCase{"SACL get", KEY_ALL_ACCESS, SACL_SECURITY_INFORMATION, false, true, ERROR_PRIVILEGE_NOT_HELD},
    SecurityRefusalCase{"no descriptor", KEY_ALL_ACCESS, DACL_SECURITY_INFORMATION, true, false,
                        ERROR_INVALID_SECURITY_DESCR}));

TEST(RegistryKeySecurity, ANonAdministratorChangesNoMachineKeysSecurity)
{
    MachineFolder machine;
    RegCloseKey(CreateMachineKey("Software\\Guarded"));
    // A DACL that lets users change the key does not lift the machine rule.
    HKEY key = CreateMachineKey("Software\\Guarded\\Shared");
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, Descriptor({{kEveryone, 0, KEY_ALL_ACCESS}})));
    RegCloseKey(key);
    PeerAs alice("alice");
    ASSERT_TRUE(alice->Running());
    // The open passes because the DACL gives everyone full access, while the write after it is
    // refused. The two checks are separate, and an open that worked does not promise a change.
    EXPECT_EQ("ok", alice->Ask("open Software\\Guarded\\Shared " + Hex(KEY_ALL_ACCESS)));
    EXPECT_EQ("error 5", alice->Ask("set Software\\Guarded\\Shared Value text"));
}

// The default user's hive is there on a fresh machine and is the machine's:
// every account reads it, only administrators change it.
TEST(RegistryKeySecurity, TheDefaultUsersHiveIsGuardedAsTheMachineKeys)
{
    MachineFolder machine;
    HKEY key = nullptr;
    // Opened in lower case and before anything is created: key names ignore case, and the hive has
    // to be there already.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_USERS, ".default", 0, KEY_READ, &key));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_USERS, ".DEFAULT\\Software\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, WriteText(key, "Value", "text"));
    RegCloseKey(key);
    struct Step {
        const char* account;
        std::string command;
        const char* answer;
    };
    // The steps run in order on the same keys. The refused changes come first, then the
    // administrator's write, the read that proves it, and the delete that removes the key at the
    // end. For alice the open with full access succeeds although each change after it fails, as
    // the machine rule is applied to the change.
    const Step steps[] = {
        {"alice", "get HKU\\.DEFAULT\\Software\\Kept Value", "value text"},
        {"alice", "open HKU\\.DEFAULT\\Software\\Kept " + Hex(KEY_ALL_ACCESS), "ok"},
        {"alice", "set HKU\\.DEFAULT\\Software\\Kept Value other", "error 5"},
        {"alice", "set HKU\\.DEFAULT\\Software\\New Value text", "error 5"},
        {"alice", "delete HKU\\.DEFAULT\\Software\\Kept Value", "error 5"},
        {"alice", "deletekey HKU\\.DEFAULT\\Software\\Kept", "error 5"},
        {"", "set HKU\\.DEFAULT\\Software\\Kept Value other", "ok"},
        {"", "get HKU\\.DEFAULT\\Software\\Kept Value", "value other"},
        {"", "deletekey HKU\\.DEFAULT\\Software\\Kept", "ok"},
    };
    PeerAs alice("alice");
    PeerAs admin("");
    ASSERT_TRUE(alice->Running());
    ASSERT_TRUE(admin->Running());
    for (const Step& step : steps) {
        // An empty account picks the peer started as the test's own account. Both peers stay up
        // for the whole list.
        Peer& peer = *step.account ? *alice : *admin;
        EXPECT_EQ(step.answer, peer.Ask(step.command)) << step.account << ": " << step.command;
    }
}

// Keys without a descriptor of their own describe the rule that guards them.
TEST(RegistryKeySecurity, AKeyWithoutADescriptorDescribesItsRule)
{
    MachineFolder machine;
    HKEY key = CreateMachineKey("Software\\Plain");
    const KeyDacl dacl = DaclOf(key);
    EXPECT_EQ(ERROR_SUCCESS, dacl.result);
    // The rule reads as three entries: full access for administrators and the system, read access
    // for everyone. Other tests recognise a key without a descriptor by this count of three.
    EXPECT_EQ((std::vector<Entry>{{kAdministrators, 0, KEY_ALL_ACCESS},
                                  {kSystem, 0, KEY_ALL_ACCESS},
                                  {kEveryone, 0, KEY_READ}}),
              dacl.entries);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Plain", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    const KeyDacl user = DaclOf(key);
    EXPECT_EQ(ERROR_SUCCESS, user.result);
    // A key under the current user has no such rule, and shows it by a null DACL, not by a list of
    // entries.
    EXPECT_TRUE(user.nullDacl);
    RegCloseKey(key);
}

// Follows a descriptor given at creation through four cases: a new key, a key that exists, a
// descriptor that shuts out its creator, and bytes that are no descriptor.
TEST(RegistryKeySecurity, CreateTakesTheDescriptorForANewKeyOnly)
{
    MachineFolder machine;
    const Bytes adminOnly = Descriptor({{kAdministrators, 0, KEY_ALL_ACCESS}}, true);
    DWORD disposition = 0;
    LONG result = 0;
    HKEY key = CreateMachineKey("Software\\Made\\Guarded", adminOnly, &result, &disposition);
    ASSERT_EQ(ERROR_SUCCESS, result);
    EXPECT_EQ((DWORD)REG_CREATED_NEW_KEY, disposition);
    // Passing the descriptor to the create is enough; no call to set it follows.
    EXPECT_EQ((std::vector<Entry>{{kAdministrators, 0, KEY_ALL_ACCESS}}), DaclOf(key).entries);
    RegCloseKey(key);
    // The key made on the way has no descriptor: it keeps the machine rule.
    HKEY parent = CreateMachineKey("Software\\Made");
    // Three entries are those of the machine rule, so the parent did not take over the single
    // entry of its child.
    EXPECT_EQ(3u, DaclOf(parent).entries.size());
    RegCloseKey(parent);

    // An existing key keeps its own descriptor.
    key = CreateMachineKey("Software\\Made\\Guarded", Descriptor({{kEveryone, 0, KEY_ALL_ACCESS}}), &result,
                           &disposition);
    ASSERT_EQ(ERROR_SUCCESS, result);
    // The call succeeds and opens the key, but the descriptor with full access for everyone is
    // dropped without an error.
    EXPECT_EQ((DWORD)REG_OPENED_EXISTING_KEY, disposition);
    EXPECT_EQ((std::vector<Entry>{{kAdministrators, 0, KEY_ALL_ACCESS}}), DaclOf(key).entries);
    RegCloseKey(key);

    // A descriptor that does not give the creator the access asked makes no key.
    key = CreateMachineKey("Software\\Made\\Closed", Descriptor({{kUsers, 0, KEY_READ}}), &result);
    // The descriptor grants only KEY_READ, and only to users, while the call asks for
    // KEY_ALL_ACCESS by default.
    EXPECT_EQ(ERROR_ACCESS_DENIED, result);
    EXPECT_EQ(nullptr, key);
    // Creates the key again without a descriptor. The three entries of the machine rule show that
    // the refused attempt left neither a key nor its descriptor behind.
    key = CreateMachineKey("Software\\Made\\Closed", Bytes(), &result, nullptr, KEY_READ);
    ASSERT_EQ(ERROR_SUCCESS, result);
    EXPECT_EQ(3u, DaclOf(key).entries.size());
    RegCloseKey(key);

    // A broken descriptor is refused before anything is made.
    Bytes broken(40, 0x7F);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, broken.data(), FALSE};
    EXPECT_EQ(ERROR_INVALID_SECURITY_DESCR, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Broken", 0, nullptr, 0,
                                                            KEY_ALL_ACCESS, &attributes, &key, nullptr));
    // Not found, so the descriptor was checked before the key was made.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Broken", 0, KEY_READ, &key));
}

// A parent's container-inheritable ACEs reach the keys made below it: all
// generations, or the children alone with NO_PROPAGATE_INHERIT_ACE; an
// inherit-only ACE guards the children and not the parent.
TEST(RegistryKeySecurity, NewSubkeysInheritTheParentsContainerAces)
{
    MachineFolder machine;
    HKEY parent = CreateMachineKey("Software\\Inherit");
    // Has no inheritance flag, so it guards the parent alone and must not turn up in any list
    // below it.
    const Entry everyoneHere{kEveryone, 0, KEY_QUERY_VALUE};
    ASSERT_EQ(ERROR_SUCCESS,
              SetDacl(parent, Descriptor({{kAdministrators, CONTAINER_INHERIT_ACE, KEY_ALL_ACCESS},
                                          {kUsers, CONTAINER_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE, KEY_READ},
                                          everyoneHere,
                                          {kEveryone, CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE, KEY_SET_VALUE}},
                                         true)));
    // Makes Child on the way to Grandchild, so both are new and inherit. The parent's DACL has to
    // be in place before this line.
    RegCloseKey(CreateMachineKey("Software\\Inherit\\Child\\Grandchild"));
    HKEY child = CreateMachineKey("Software\\Inherit\\Child");
    // Inherited entries gain INHERITED_ACE. The users' entry loses its inheritance flags because
    // of NO_PROPAGATE_INHERIT_ACE, so it goes no further than here. The last entry loses
    // INHERIT_ONLY_ACE and thereby takes effect on the child.
    EXPECT_EQ((std::vector<Entry>{{kAdministrators, CONTAINER_INHERIT_ACE | INHERITED_ACE, KEY_ALL_ACCESS},
                                  {kUsers, INHERITED_ACE, KEY_READ},
                                  {kEveryone, CONTAINER_INHERIT_ACE | INHERITED_ACE, KEY_SET_VALUE}}),
              DaclOf(child).entries);
    EXPECT_TRUE(DaclOf(child).control & SE_DACL_AUTO_INHERITED);
    EXPECT_FALSE(DaclOf(child).control & SE_DACL_PROTECTED);
    RegCloseKey(child);
    HKEY grandchild = CreateMachineKey("Software\\Inherit\\Child\\Grandchild");
    // The same as for the child without the users' entry, which stopped one level up.
    EXPECT_EQ((std::vector<Entry>{{kAdministrators, CONTAINER_INHERIT_ACE | INHERITED_ACE, KEY_ALL_ACCESS},
                                  {kEveryone, CONTAINER_INHERIT_ACE | INHERITED_ACE, KEY_SET_VALUE}}),
              DaclOf(grandchild).entries);
    RegCloseKey(grandchild);

    // A key's own unprotected DACL comes first, then what it inherits; a
    // protected one inherits nothing.
    const Entry own{kSystem, 0, KEY_ALL_ACCESS};
    // Needed for the sealed key below: it inherits nothing, and without this entry the
    // administrator creating it would get no access and the create would fail.
    const Entry adminsHere{kAdministrators, 0, KEY_ALL_ACCESS};
    HKEY mixed = CreateMachineKey("Software\\Inherit\\Mixed", Descriptor({own, adminsHere}));
    EXPECT_EQ((std::vector<Entry>{own, adminsHere,
                                  {kAdministrators, CONTAINER_INHERIT_ACE | INHERITED_ACE, KEY_ALL_ACCESS},
                                  {kUsers, INHERITED_ACE, KEY_READ},
                                  {kEveryone, CONTAINER_INHERIT_ACE | INHERITED_ACE, KEY_SET_VALUE}}),
              DaclOf(mixed).entries);
    RegCloseKey(mixed);
    // The same two entries as for the mixed key; only the protected flag differs, and it keeps all
    // three inherited entries out.
    HKEY sealed = CreateMachineKey("Software\\Inherit\\Sealed", Descriptor({own, adminsHere}, true));
    EXPECT_EQ((std::vector<Entry>{own, adminsHere}), DaclOf(sealed).entries);
    RegCloseKey(sealed);
    RegCloseKey(parent);

    PeerAs alice("alice");
    ASSERT_TRUE(alice->Running());
    // What the lists above mean for alice. On the parent she may read but not set, since the entry
    // for setting is inherit-only. On the child she has both. On the grandchild the users' entry
    // is gone and only setting is left, so even a query is refused. The sealed key names neither
    // users nor everyone.
    struct Check { const char* path; ACCESS_MASK access; const char* answer; };
    for (const Check& check : std::vector<Check>{{"Software\\Inherit", KEY_QUERY_VALUE, "ok"},
                                                 {"Software\\Inherit", KEY_SET_VALUE, "error 5"},
                                                 {"Software\\Inherit\\Child", KEY_READ, "ok"},
                                                 {"Software\\Inherit\\Child", KEY_SET_VALUE, "ok"},
                                                 {"Software\\Inherit\\Child\\Grandchild", KEY_QUERY_VALUE, "error 5"},
                                                 {"Software\\Inherit\\Child\\Grandchild", KEY_SET_VALUE, "ok"},
                                                 {"Software\\Inherit\\Sealed", KEY_QUERY_VALUE, "error 5"}})
        EXPECT_EQ(check.answer, alice->Ask(std::string("open ") + check.path + " " + Hex(check.access))) << check.path;
}

TEST(RegistryKeySecurity, DeletingAKeyWithADescriptorTakesDeleteInIt)
{
    MachineFolder machine;
    // Asks for just the rights the descriptor grants, as more would make the create fail.
    // WRITE_DAC is among them so that this handle can change the DACL later.
    HKEY key = CreateMachineKey("Software\\Kept", Descriptor({{kAdministrators, 0, KEY_READ | WRITE_DAC}}), nullptr,
                                nullptr, KEY_READ | WRITE_DAC);
    // Being an administrator is not enough here: the key has its own DACL, and that one does not
    // grant DELETE.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Kept"));
    // Adds only DELETE, so the different outcome below is due to that right alone.
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, Descriptor({{kAdministrators, 0, KEY_READ | WRITE_DAC | DELETE}})));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Kept"));
    RegCloseKey(key);
}

// A registry file written before keys had security opens and takes it.
TEST(RegistryKeySecurity, AnOlderRegistryFileGainsKeySecurity)
{
    MachineFolder machine;
    // The file is written by hand before the first registry call, with tables that have no place
    // for security.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((machine.Dir() + "/registry.db").c_str(), &db));
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(db,
                           "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
                           " name TEXT NOT NULL, fold TEXT NOT NULL, written INTEGER NOT NULL, UNIQUE(parent, fold));"
                           "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,"
                           " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
                           "INSERT INTO keys VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0);"
                           "INSERT INTO keys VALUES(2, 0, 'HKEY_USERS', 'HKEY_USERS', 0);"
                           "INSERT INTO keys VALUES(3, 1, 'Software', 'SOFTWARE', 0);"
                           "INSERT INTO vals VALUES(1, 3, 'Old', 'OLD', 1, CAST('kept' || char(0) AS BLOB));",
                           nullptr, nullptr, nullptr));
    // Closed before the registry calls below open the same file.
    sqlite3_close(db);

    HKEY key = nullptr;
    // Software is row 3 under HKEY_LOCAL_MACHINE, row 1, and it has to open with full access
    // although nothing about security is stored for it.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &key));
    char text[16] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Old", nullptr, nullptr, (LPBYTE)text, &size));
    // The value was stored as 4 letters and a NUL with type 1, REG_SZ, so it reads back as plain
    // text.
    EXPECT_STREQ("kept", text);
    const std::vector<Entry> entries = {{kAdministrators, 0, KEY_ALL_ACCESS}};
    ASSERT_EQ(ERROR_SUCCESS, SetDacl(key, Descriptor(entries)));
    // Setting and reading back shows that the old file can now hold descriptors.
    EXPECT_EQ(entries, DaclOf(key).entries);
    RegCloseKey(key);

    PeerAs alice("alice");
    ASSERT_TRUE(alice->Running());
    // The new DACL names only administrators, so it also has to keep alice from a value that was
    // there before it.
    EXPECT_EQ("error 5", alice->Ask("get Software Old"));
}
