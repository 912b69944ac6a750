#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UtilRun.h"
#include "foundation/Registry.h"
#include "foundation/ValueEncryption.h"
#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"

namespace {

const char kUser[] = "archiveUser";
const char kPassword[] = "Pw-7c1d9e";
const char kAlias[] = "ArchiveAlias";

std::string Deciphered(const CString& stored)
{
    CString plain;
    EXPECT_TRUE(DecryptValue(stored, plain));
    return std::string(plain);
}

// How the password reaches the command: on the command line, or as "-" read
// from standard input (after "--", as a lone dash is no option).
struct PasswordCase { std::vector<std::string> arguments; std::string typed; };

class UtilRegisterDBParameters : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(UtilRegisterDBParameters, StoresThemEncipheredAndShowsThemWithoutThePassword)
{
    const PasswordCase& c = GetParam();
    std::vector<std::string> arguments = {"RegisterQuorvaneArchiveDBParameters"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const UtilRun registered = RunUtil(arguments, c.typed);
    ASSERT_EQ(0, registered.exitCode) << registered.output;
    EXPECT_NE(std::string::npos,
              registered.output.find(std::string("DB connection parameters ") + kUser + "/********@" + kAlias +
                                     " have been registered."))
        << registered.output;

    EXPECT_EQ(1, CQuorvaneCommon::IsQuorvaneArchiveInstalled());
    const CString user = CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted();
    const CString password = CQuorvaneCommon::RegGetHKLMQuorvaneArcDBPwdCrypted();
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
    for (const UtilRun* run : {&registered, &shown}) {
        EXPECT_EQ(std::string::npos, run->output.find(kPassword)) << run->output;
        EXPECT_EQ(std::string::npos, run->output.find(std::string(password))) << run->output;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilRegisterDBParameters, ::testing::Values(
    PasswordCase{{kUser, kPassword, kAlias}, ""},
    PasswordCase{{"-v", "--", kUser, "-", kAlias}, std::string(kPassword) + "\n"},
    PasswordCase{{"--", kUser, "-", kAlias}, std::string(kPassword) + "\r\n"},
    // Without a line end the input's end closes the secret; a rubbed-out key
    // is no part of it.
    PasswordCase{{"--", kUser, "-", kAlias}, std::string("Pw-7c1X\x7f") + "d9e"}));

TEST(UtilRegisterDBParametersRefusal, AnEmptyInputForTheReadPasswordStoresNothing)
{
    const UtilRun run = RunUtil({"RegisterQuorvaneArchiveDBParameters", "--", kUser, "-", kAlias});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_EQ(0, CQuorvaneCommon::IsQuorvaneArchiveInstalled());
    CString stored;
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKLMQuorvaneArcDBPwdCrypted(stored));
}

TEST(UtilDisplayDBParameters, ShowsTheDefaultsOnAFreshMachine)
{
    const UtilRun run = RunUtil({"DisplayQuorvaneArchiveDBParameters"});
    EXPECT_EQ(0, run.exitCode);
    const std::string defaultUser(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted());
    EXPECT_NE(std::string::npos, run.output.find("DBUser     : " + defaultUser + "\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("DBAlias    : QuorvaneArchive\n")) << run.output;
}

TEST(UtilMobileServerRun, RegistersTheQuotedScriptOfTheProgramsFolderOnceWhateverTheRuns)
{
    CString first;
    for (int run = 0; run < 2; ++run) {
        const UtilRun result = RunUtil({"RegisterQuorvaneMobileServerRun"});
        ASSERT_EQ(0, result.exitCode) << result.output;
        CRegistry key(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", NULL, KEY_READ);
        ASSERT_TRUE(key.Open());
        CString value;
        ASSERT_TRUE(key.QueryValue("QuorvaneMobileServer", value));
        const std::string text(value);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ('"', text.front()) << text;
        EXPECT_EQ('"', text.back()) << text;
        EXPECT_EQ(std::string("\\QuorvaneMobileServer.cmd\""),
                  text.substr(text.size() - std::string("\\QuorvaneMobileServer.cmd\"").size()))
            << text;
        EXPECT_NE(std::string::npos, result.output.find("'QuorvaneMobileServer' [" + text + "] registered."))
            << result.output;
        if (run == 1) {
            EXPECT_STREQ(first, value);
        }
        first = value;
    }
}

} // namespace
