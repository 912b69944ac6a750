/*
 * Runs the utility's registry commands as child processes, then checks what they print and what
 * they leave behind. The stored values are read back in the test process through CQuorvaneCommon
 * and CRegistry, and in places from the raw registry files. RunUtil waits for the child to end, so
 * whatever it wrote is there when the checks begin. RunAs switches the account for the runs
 * started within its scope; the reads outside that scope use the test's usual account.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "foundation/Registry.h"
#include "foundation/ValueEncryption.h"
#include "platform/win32/Account.h"
#include "platform/win32/Machine.h"
#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"

namespace {

const char kUser[] = "archiveUser";
const char kPassword[] = "Pw-7c1d9e";
const char kAlias[] = "ArchiveAlias";

// The utilities started meanwhile run as that account.
class RunAs
{
public:
    explicit RunAs(const char* account)
    {
        // An account of no characters leaves the variable alone, so the run keeps the usual
        // account.
        if (*account)
            ::setenv("QUORVANE_USER", account, 1);
    }
    // Removes the variable and does not restore an earlier value, so two of these objects must not
    // be nested: the inner one would end the outer one's account.
    ~RunAs() { ::unsetenv("QUORVANE_USER"); }
    // A copy's destructor would clear the variable while the first object is still in use.
    RunAs(const RunAs&) = delete;
    RunAs& operator=(const RunAs&) = delete;
};

bool Has(const UtilRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// A registry file of the machine with its log, as another host account
// could copy them.
std::string RegistryFileBytes(const char* name)
{
    std::string bytes;
    // Recent writes may sit in the write-ahead log before they reach the main file, so both are
    // searched as one text. A file that can't be opened adds nothing.
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(QvMachineDir() + "/" + name + suffix, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

std::string Deciphered(const CString& stored)
{
    CString plain;
    // An ASSERT needs a function returning void, so a failure is recorded here and the comparison
    // in the caller still runs.
    EXPECT_TRUE(DecryptValue(stored, plain));
    return std::string(plain);
}

// How the password reaches the command: on the command line, or as "-" read
// from standard input (after "--", as a lone dash is no option).
struct PasswordCase { std::vector<std::string> arguments; std::string typed; };

class UtilRegisterDBParameters : public ::testing::TestWithParam<PasswordCase> {};

// Whichever way the password comes in, the same values must end up stored, so one set of checks
// serves all the cases. It goes from the registration's message to the stored values and then to
// what the display command makes of them.
TEST_P(UtilRegisterDBParameters, StoresThemEncipheredAndShowsThemWithoutThePassword)
{
    const PasswordCase& c = GetParam();
    std::vector<std::string> arguments = {"RegisterQuorvaneArchiveDBParameters"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const UtilRun registered = RunUtil(arguments, c.typed);
    ASSERT_EQ(0, registered.exitCode) << registered.output;
    // Eight asterisks stand for a password of nine characters, so the mask doesn't give away its
    // length.
    EXPECT_NE(std::string::npos,
              registered.output.find(std::string("DB connection parameters ") + kUser + "/********@" + kAlias +
                                     " have been registered."))
        << registered.output;

    EXPECT_EQ(1, CQuorvaneCommon::IsQuorvaneArchiveInstalled());
    const CString user = CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted();
    const CString password = CQuorvaneCommon::RegGetHKLMQuorvaneArcDBPwdCrypted();
    // Checked apart from the deciphering below, so that a value stored in clear is noticed as
    // such. The alias is no secret and is compared as it stands.
    EXPECT_TRUE(IsEncryptedValue(user)) << user;
    EXPECT_TRUE(IsEncryptedValue(password)) << password;
    EXPECT_EQ(kUser, Deciphered(user));
    EXPECT_EQ(kPassword, Deciphered(password));
    EXPECT_STREQ(kAlias, CQuorvaneCommon::RegGetHKLMQuorvaneArcDBName());

    const UtilRun shown = RunUtil({"DisplayQuorvaneArchiveDBParameters", "-v"});
    EXPECT_EQ(0, shown.exitCode);
    EXPECT_NE(std::string::npos, shown.output.find(std::string("DBUser     : ") + kUser + "\n")) << shown.output;
    EXPECT_NE(std::string::npos, shown.output.find("DBPassword : *************\n")) << shown.output;
    EXPECT_NE(std::string::npos, shown.output.find(std::string("DBAlias    : ") + kAlias + "\n")) << shown.output;
    // Neither output may hold the password in clear or in its stored, enciphered form, not even
    // with the -v option of the display command.
    for (const UtilRun* run : {&registered, &shown}) {
        EXPECT_EQ(std::string::npos, run->output.find(kPassword)) << run->output;
        EXPECT_EQ(std::string::npos, run->output.find(std::string(password))) << run->output;
    }
}

// The typed cases end their line with LF, with CR LF or not at all, and each must store the same
// nine characters. In the last, 0x7f rubs out the X, so "Pw-7c1X" becomes "Pw-7c1" and "d9e"
// completes it. That literal is in two parts because d, 9 and e are hexadecimal digits and would
// otherwise be read as part of the \x7f escape.
INSTANTIATE_TEST_SUITE_P(Cases, UtilRegisterDBParameters, ::testing::Values(
    PasswordCase{{kUser, kPassword, kAlias}, ""},
    PasswordCase{{"-v", "--", kUser, "-", kAlias}, std::string(kPassword) + "\n"},
    PasswordCase{{"--", kUser, "-", kAlias}, std::string(kPassword) + "\r\n"},
    // Without a line end the input's end closes the secret; a rubbed-out key
    // is no part of it.
    PasswordCase{{"--", kUser, "-", kAlias}, std::string("Pw-7c1X\x7f") + "d9e"}));

// After registering, the parameters' key answers administrators and the
// system alone; another account's utility says it may not read them rather
// than show the defaults as if they were stored.
struct ReaderCase { const char* account; bool reads; };

class UtilArchiveKeyReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(UtilArchiveKeyReaders, AreAdministratorsAndTheSystemOnly)
{
    // Done before any RunAs, so the parameters are there whichever account then tries to read
    // them.
    const UtilRun registered = RunUtil({"RegisterQuorvaneArchiveDBParameters", kUser, kPassword, kAlias});
    ASSERT_EQ(0, registered.exitCode) << registered.output;

    const ReaderCase& c = GetParam();
    // Declared outside the block so that the result outlives the account, which is given up before
    // the checks.
    UtilRun shown;
    {
        RunAs account(c.account);
        shown = RunUtil({"DisplayQuorvaneArchiveDBParameters"});
    }
    EXPECT_EQ(c.reads ? 0 : 1, shown.exitCode) << shown.output;
    EXPECT_EQ(c.reads, Has(shown, std::string("DBUser     : ") + kUser + "\n")) << shown.output;
    EXPECT_EQ(c.reads, Has(shown, std::string("DBAlias    : ") + kAlias + "\n")) << shown.output;
    // The text stops at the opening parenthesis, so the reason that follows is left open.
    EXPECT_EQ(!c.reads, Has(shown, "Unable to read registry key 'Software\\Maltro\\Quorvane\\QuorvaneArchive' ("))
        << shown.output;
    EXPECT_FALSE(Has(shown, kPassword)) << shown.output;
    if (!c.reads) {
        // Nor do the database commands go on with the installation's account.
        RunAs account(c.account);
        const UtilRun checked = RunUtil({"CheckDBConsistency"}, "Y");
        EXPECT_EQ(1, checked.exitCode) << checked.output;
        EXPECT_TRUE(Has(checked, "Unable to read registry key 'Software\\Maltro\\Quorvane\\QuorvaneArchive' ("))
            << checked.output;
        // The command must stop at the unreadable key, before it announces a connection.
        EXPECT_FALSE(Has(checked, "Connecting to DB")) << checked.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, UtilArchiveKeyReaders, ::testing::Values(
    ReaderCase{"", true},
    ReaderCase{"Administrator", true},
    ReaderCase{"SYSTEM", true},
    ReaderCase{"alice", false}));

TEST(UtilArchiveKeySecurity, IsFullControlForAdministratorsAndSystemWithNothingInherited)
{
    // Parameters of an earlier registration sit in a key open to all.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneArcDBName("Earlier"));
    const UtilRun registered = RunUtil({"RegisterQuorvaneArchiveDBParameters", kUser, kPassword, kAlias});
    ASSERT_EQ(0, registered.exitCode) << registered.output;

    CRegistry key(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Archive, NULL, KEY_READ);
    ASSERT_TRUE(key.Open());
    DWORD size = 0;
    // With no buffer the call fails on purpose and reports the size needed, which the second call
    // then uses.
    ASSERT_EQ(ERROR_INSUFFICIENT_BUFFER, RegGetKeySecurity(key.GetKey(), DACL_SECURITY_INFORMATION, nullptr, &size));
    std::vector<BYTE> sd(size);
    ASSERT_EQ(ERROR_SUCCESS, RegGetKeySecurity(key.GetKey(), DACL_SECURITY_INFORMATION, sd.data(), &size));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(sd.data(), &control, &revision));
    // A protected list takes no entries from the parent key, so wider rights granted above can't
    // flow into this one.
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted));
    // Both are needed: a descriptor without a list, or with a null one, grants everyone full
    // access and would leave no entries to walk.
    ASSERT_TRUE(present);
    ASSERT_TRUE(acl);
    std::vector<std::string> entries;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        LPVOID ace = nullptr;
        ASSERT_TRUE(GetAce(acl, i, &ace));
        // The type is not tested before the cast, but it is printed into the entry, so a different
        // kind of entry would show up in the comparison below.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        char name[64] = {}, domain[64] = {};
        // The lookup overwrites both sizes with the lengths it found, so they are set anew for
        // each entry.
        DWORD nameSize = sizeof name, domainSize = sizeof domain;
        SID_NAME_USE use;
        // The SID lies inside the entry itself, beginning at SidStart, so that member's address
        // serves as the pointer to it.
        ASSERT_TRUE(LookupAccountSidA(nullptr, &allowed->SidStart, name, &nameSize, domain, &domainSize, &use));
        char entry[160];
        std::snprintf(entry, sizeof entry, "%d %02X %08X %s\\%s", allowed->Header.AceType, allowed->Header.AceFlags,
                      (unsigned)allowed->Mask, domain, name);
        entries.push_back(entry);
    }
    // An entry reads as type, flags, access mask and account: 0 is an allowing entry, 00 means
    // neither inherited nor inheritable, and 000F003F is KEY_ALL_ACCESS. The comparison is exact,
    // so a third entry or another order fails as well.
    EXPECT_EQ((std::vector<std::string>{"0 00 000F003F BUILTIN\\Administrators", "0 00 000F003F NT AUTHORITY\\SYSTEM"}),
              entries);
}

// The enciphered account is as good as clear text to whoever holds the
// product's built-in key: it must not reach the file every host account
// reads, nor must the parameters of an earlier registration stay there.
TEST(UtilArchiveKeySecurity, KeepsTheParametersOutOfTheRegistryFileEveryAccountReads)
{
    // Gives the registration an older value to clear away from the file that every account reads.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneArcDBName("EarlierAlias"));
    const UtilRun registered = RunUtil({"RegisterQuorvaneArchiveDBParameters", kUser, kPassword, kAlias});
    ASSERT_EQ(0, registered.exitCode) << registered.output;

    const std::string everyones = RegistryFileBytes("registry.db");
    const std::string administrators = RegistryFileBytes("registry-private.db");
    // Fetched as stored, since the enciphered text is what would appear in the files.
    const std::string user(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted());
    const std::string password(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBPwdCrypted());
    for (const std::string& kept : {user, password, std::string(kAlias)}) {
        EXPECT_EQ(std::string::npos, everyones.find(kept)) << kept;
        // Finding the same text in the private file shows that a search of raw bytes can find it,
        // which gives the absence in the other file its meaning.
        EXPECT_NE(std::string::npos, administrators.find(kept)) << kept;
    }
    // Bytes are searched, not values asked for, so a remnant that no key refers to any longer
    // would count too.
    EXPECT_EQ(std::string::npos, everyones.find("EarlierAlias"));
}

TEST(UtilRegisterDBParametersRefusal, AnotherAccountRegistersNothing)
{
    UtilRun run;
    {
        RunAs account("alice");
        run = RunUtil({"RegisterQuorvaneArchiveDBParameters", kUser, kPassword, kAlias});
    }
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Unable to register QuorvaneArchive module")) << run.output;
    CString stored;
    // The RegRead form tells whether a value is stored. The RegGet form answers with a default on
    // a fresh machine, as the defaults test below relies on, and could not show that nothing was
    // written.
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKLMQuorvaneArcDBUserCrypted(stored));
}

TEST(UtilRegisterDBParametersRefusal, AnEmptyInputForTheReadPasswordStoresNothing)
{
    // No text is given to RunUtil, which closes the input at once, so the command meets the end of
    // input where it expects the password.
    const UtilRun run = RunUtil({"RegisterQuorvaneArchiveDBParameters", "--", kUser, "-", kAlias});
    EXPECT_EQ(1, run.exitCode) << run.output;
    // The refusal must come before anything is written: neither the module's mark nor a password
    // may remain.
    EXPECT_EQ(0, CQuorvaneCommon::IsQuorvaneArchiveInstalled());
    CString stored;
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKLMQuorvaneArcDBPwdCrypted(stored));
}

TEST(UtilDisplayDBParameters, ShowsTheDefaultsOnAFreshMachine)
{
    const UtilRun run = RunUtil({"DisplayQuorvaneArchiveDBParameters"});
    EXPECT_EQ(0, run.exitCode);
    // The default is taken from the getter and must be displayed as it comes, so this test needs
    // no copy of it.
    const std::string defaultUser(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted());
    EXPECT_NE(std::string::npos, run.output.find("DBUser     : " + defaultUser + "\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("DBAlias    : QuorvaneArchive\n")) << run.output;
}

TEST(UtilMobileServerRun, RegistersTheQuotedScriptOfTheProgramsFolderOnceWhateverTheRuns)
{
    CString first;
    // The second pass shows that registering again leaves the same value under the same name.
    for (int run = 0; run < 2; ++run) {
        const UtilRun result = RunUtil({"RegisterQuorvaneMobileServerRun"});
        ASSERT_EQ(0, result.exitCode) << result.output;
        CRegistry key(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", NULL, KEY_READ);
        ASSERT_TRUE(key.Open());
        CString value;
        ASSERT_TRUE(key.QueryValue("QuorvaneMobileServer", value));
        const std::string text(value);
        // Two characters are the least that can hold both quotes, and front and back are undefined
        // on an empty string.
        ASSERT_GE(text.size(), 2u);
        // The quotes keep a path with spaces together when Windows runs the entry at logon.
        EXPECT_EQ('"', text.front()) << text;
        EXPECT_EQ('"', text.back()) << text;
        EXPECT_EQ(std::string("\\QuorvaneMobileServer.cmd\""),
                  text.substr(text.size() - std::string("\\QuorvaneMobileServer.cmd\"").size()))
            << text;
        EXPECT_NE(std::string::npos, result.output.find("'QuorvaneMobileServer' [" + text + "] registered."))
            << result.output;
        // The first pass has nothing to compare with yet.
        if (run == 1) {
            EXPECT_STREQ(first, value);
        }
        first = value;
    }
}

} // namespace
