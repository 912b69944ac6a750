// The settings whose values are secrets are marked so by the table, and no
// write of theirs, in either hive or from a settings JSON object, lets the
// value reach the registry's trace, whatever the value's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsAccessors.h"
#include "logging/tests/LogCapture.h"
#include "platform/testing/MachineFolder.h"

using namespace settings_test;

namespace {

std::vector<std::string> SecretSettings()
{
    std::vector<std::string> names;
#define QV_SETTING(member, key, valueName, type, def)
#define QV_SETTING_SECRET(member, key, valueName, type, def) names.push_back(#member);
#include "settings/QuorvaneSettings.def"
    return names;
}

} // namespace

TEST(SettingsSecrets, AreThePasswordAndTheEncipheredValues)
{
    EXPECT_EQ((std::vector<std::string>{"QuorvaneArcDBPwdCrypted", "QuorvaneArcDBUserCrypted",
                                        "QuorvaneUSRPDFPassword"}),
              SecretSettings());
}

TEST(SettingsSecrets, KeepTheirValuesOutOfTheRegistryTrace)
{
    MachineFolder machine;
    // Lives for the process, as the logger it is attached to.
    static qvtest::LogCapture* trace =
        &(new qvtest::LogCapture("SettingsSecretTrace"))->Attach("qorlog.common.registry");
    for (const std::string& name : SecretSettings()) {
        const SettingAccessors* setting = FindSetting(name);
        ASSERT_NE(nullptr, setting) << name;
        trace->Clear();
        const std::string value = "S3cr3t-" + name;
        ASSERT_TRUE(setting->setHKLM(value));
        ASSERT_TRUE(setting->setHKCU(value));
        CJSon json("{}");
        setting->jsonPut(json);
        setting->jsonSet(json, value + "-json");
        ASSERT_TRUE(setting->setFromJson(json));
        EXPECT_EQ(value + "-json", setting->getHKLM());
        EXPECT_EQ(value, setting->getHKCU());
        EXPECT_TRUE(trace->Mentions("CRegistry::Open")) << "the trace is on";
        EXPECT_FALSE(trace->Mentions("S3cr3t")) << trace->Text();
    }
}
