// The port monitor's own values: the directories built on the machine's
// installation directory, the user value over the machine value, and their
// JSON members, which no export of the family's settings carries.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <optional>
#include <string>

#include "settings/QuorvaneSettings.h"
#include "testing/MachineFolder.h"

namespace {

// The installation directory stored on the machine (none: nothing stored, so
// its own default, the program's directory, applies) against the directory
// defaults of both hives.
struct MonitorDirCase {
    const char* name;
    std::optional<std::string> installDir;
    std::string logDir;
    std::string workDir;
};

class MonitorDirDefaults : public ::testing::TestWithParam<MonitorDirCase> {};

TEST_P(MonitorDirDefaults, JoinTheInstallDirectoryAndTheValueName)
{
    MachineFolder machine;
    const MonitorDirCase& c = GetParam();
    if (c.installDir) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(c.installDir->c_str()));
    }
    // A user's own install directory is no part of the default.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneInstallDir("U:\\Elsewhere"));

    EXPECT_EQ(c.logDir, CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir().GetString());
    EXPECT_EQ(c.logDir, CQuorvaneCommon::RegGetHKCUQuorvaneMonLogDir().GetString());
    EXPECT_EQ(c.logDir, CQuorvaneCommon::SessionValueQuorvaneMonLogDir().GetString());
    EXPECT_EQ(c.workDir, CQuorvaneCommon::RegGetHKLMQuorvaneMonWorkDir().GetString());
    CString out;
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneMonWorkDir(out));
    EXPECT_EQ(c.workDir, out.GetString());

    // A stored directory is taken as it is, unexpanded.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonLogDir("%TEMP%\\Mon"));
    EXPECT_EQ("%TEMP%\\Mon", std::string(CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorDirDefaults,
    ::testing::Values(MonitorDirCase{"InstallDir", "C:\\Q", "C:\\Q\\QuorvaneMonLogDir", "C:\\Q\\QuorvaneMonWorkDir"},
                      MonitorDirCase{"InstallDirWithBackslash", "C:\\Q\\", "C:\\Q\\QuorvaneMonLogDir",
                                     "C:\\Q\\QuorvaneMonWorkDir"},
                      MonitorDirCase{"EmptyInstallDir", "", "QuorvaneMonLogDir", "QuorvaneMonWorkDir"}),
    [](const ::testing::TestParamInfo<MonitorDirCase>& info) { return std::string(info.param.name); });

TEST(MonitorDirDefaults, WithoutAnInstallDirectoryFollowTheProgramDirectory)
{
    MachineFolder machine;
    const CString program = CQuorvaneCommon::RegGetHKLMQuorvaneInstallDir();
    EXPECT_EQ(program + "\\QuorvaneMonLogDir", CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir());
    EXPECT_EQ(program + "\\QuorvaneMonWorkDir", CQuorvaneCommon::RegGetHKLMQuorvaneMonWorkDir());
}

// The user's value, even 0, over the machine's, over the default.
struct MonitorSessionCase {
    const char* name;
    std::optional<DWORD> machine;
    std::optional<DWORD> user;
    DWORD session;
};

class MonitorSessionValue : public ::testing::TestWithParam<MonitorSessionCase> {};

TEST_P(MonitorSessionValue, OfTheLogFileSize)
{
    MachineFolder machine;
    const MonitorSessionCase& c = GetParam();
    if (c.machine) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonLogMaxFileSize(*c.machine));
    }
    if (c.user) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneMonLogMaxFileSize(*c.user));
    }
    EXPECT_EQ(c.session, CQuorvaneCommon::SessionValueQuorvaneMonLogMaxFileSize());
    EXPECT_EQ(c.machine.value_or(10000), CQuorvaneCommon::RegGetHKLMQuorvaneMonLogMaxFileSize());
}

INSTANTIATE_TEST_SUITE_P(Cases, MonitorSessionValue,
                         ::testing::Values(MonitorSessionCase{"Nowhere", std::nullopt, std::nullopt, 10000},
                                           MonitorSessionCase{"MachineOnly", 500, std::nullopt, 500},
                                           MonitorSessionCase{"UserZero", 500, 0, 0},
                                           MonitorSessionCase{"UserWithoutMachine", std::nullopt, 20, 20}),
                         [](const ::testing::TestParamInfo<MonitorSessionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MonitorSettingsJson, DebugModeIsABooleanMemberReadInAnyCase)
{
    MachineFolder machine;
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonDebugMode(1));
    CJSon json;
    CQuorvaneCommon::JsonPutHKLMQuorvaneMonDebugMode(json);
    const cJSON* member = cJSON_GetObjectItemCaseSensitive(json.GetNode(), "QuorvaneMonDebugMode");
    ASSERT_NE(nullptr, member);
    EXPECT_TRUE(cJSON_IsTrue(member));
    EXPECT_EQ(1, CQuorvaneCommon::JsonGetQuorvaneMonDebugMode(json));
    EXPECT_EQ(1, CQuorvaneCommon::JsonGetQuorvaneMonDebugMode(CJSon(R"({"quorvanemonDEBUGmode":true})")));
    EXPECT_EQ(0, CQuorvaneCommon::JsonGetQuorvaneMonDebugMode(CJSon(R"({"QuorvaneMonDebugMode":1})")));

    // A number member goes back to the machine value.
    CQuorvaneCommon::JsonPutHKLMQuorvaneMonMaxTimeRemoteHostDown(json);
    CQuorvaneCommon::JsonSetQuorvaneMonMaxTimeRemoteHostDown(json, 60);
    EXPECT_TRUE(CQuorvaneCommon::RegSetHKLMFromJsonQuorvaneMonMaxTimeRemoteHostDown(json));
    EXPECT_EQ(60u, CQuorvaneCommon::RegGetHKLMQuorvaneMonMaxTimeRemoteHostDown());
}

} // namespace
