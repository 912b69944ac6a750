// Settings JSON objects: the machine hive exported and imported whole, the
// JSON type of each setting type, and an import that names only some settings.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <map>
#include <string>

#include "SettingsAccessors.h"
#include "foundation/Registry.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

using namespace settings_test;

namespace {

// cJSON allocates the text, so it is copied before cJSON_free releases it. An object without a
// tree prints as null, which becomes an empty string here. The unformatted form has no spaces or
// line breaks, so tests can compare it with exact literals.
std::string Print(const CJSon& json)
{
    char* text = cJSON_PrintUnformatted(json.GetNode());
    std::string result = text ? text : "";
    cJSON_free(text);
    return result;
}

// Puts append without looking for an existing member, so the object should start empty: a second
// call would give every name twice.
void ExportAll(CJSon& json)
{
    for (const SettingAccessors* setting : FamilySettings())
        setting->jsonPut(json);
}

// Drops the results on purpose of its one use, where the objects name no setting and the check is
// made on the registry afterwards.
void ImportAll(const CJSon& json)
{
    for (const SettingAccessors* setting : FamilySettings())
        setting->setFromJson(json);
}

// Alias rows are left out because their getHKLM is null; the value they share is covered under the
// name of the setting that owns it.
std::map<std::string, std::string> MachineValues()
{
    std::map<std::string, std::string> values;
    for (const SettingAccessors* setting : FamilySettings())
        if (!setting->alias)
            values[setting->name] = setting->getHKLM();
    return values;
}

// Sets values of each kind, takes a snapshot, exports to text, deletes the product's key, imports
// the text and compares with the snapshot. The values are picked for their edges: all bits set, a
// negative number, a boolean of 0, a backslash and percent signs.
TEST(SettingsJsonObject, MachineHiveRoundTripsThroughJsonText)
{
    MachineFolder fresh;
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneAlertFrom("alerts@example.org"));
    // Exported as the signed number -1; the import has to turn that back into 4294967295 for the
    // snapshots to match.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcDumpResourcesUsageInterval(0xFFFFFFFF));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(4100));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneCompressionLevel(-1));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneLanguage(1036));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRDebugMode(1));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRPreview(0));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRPDFPath("Out\\PDF"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneArcDBPwdCrypted("{CRYPTED_VALUE}00112233445566778899AABBCCDDEEFF"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat("%USER_NAME%-%PRINTER_NAME%"));
    // Taken after the writes and before the key is deleted. It also holds the settings not written
    // above, so what their getters give must survive the round trip as well.
    const std::map<std::string, std::string> before = MachineValues();

    CJSon exported;
    ExportAll(exported);
    // The import below parses this text again rather than reusing the object, so printing and
    // parsing are part of the round trip.
    const std::string text = Print(exported);
    // Booleans are JSON booleans, a DWORD with its top bit set a negative
    // number, and the shared value appears under both names.
    EXPECT_NE(std::string::npos, text.find("\"QuorvaneUSRDebugMode\":true"));
    EXPECT_NE(std::string::npos, text.find("\"QuorvaneUSRPreview\":false"));
    EXPECT_NE(std::string::npos, text.find("\"QuorvaneSvcDumpResourcesUsageInterval\":-1"));
    EXPECT_NE(std::string::npos, text.find("\"QuorvaneLanguage\":1036"));
    // The stored value has one backslash; JSON escapes it as two, and the C++ literal doubles each
    // of those again.
    EXPECT_NE(std::string::npos, text.find("\"QuorvaneUSRPDFPath\":\"Out\\\\PDF\""));
    EXPECT_NE(std::string::npos, text.find("\"QuorvaneUSRStationPDFPath\":\"Out\\\\PDF\""));
    // Members come in the family's order.
    const cJSON* first = exported.GetNode()->child;
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("QuorvaneAlertFrom", first->string);
    EXPECT_STREQ("QuorvaneUSRQuorvaneServers", cJSON_GetArrayItem(exported.GetNode(),
                                                                  cJSON_GetArraySize(exported.GetNode()) - 1)->string);
    // Aliases count as members and a program's own values do not. A setting exported twice or left
    // out would change the number.
    EXPECT_EQ((int)FamilySettings().size(), cJSON_GetArraySize(exported.GetNode()));
    // The monitor's own values are no members of the family's object.
    EXPECT_EQ(std::string::npos, text.find("\"QuorvaneMonDebugMode\""));

    // Without this step the old values would still be in the registry, and the comparison at the
    // end would pass even if the import wrote nothing.
    ASSERT_TRUE(CRegistry::DeleteKeyAndSubKeys(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane"));
    const CJSon parsed(text.c_str());
    // The export wrote each family setting, stored or not, so each import finds its member and
    // must report success. The shared path is written twice, with the same text.
    for (const SettingAccessors* setting : FamilySettings())
        EXPECT_TRUE(setting->setFromJson(parsed)) << setting->name;
    EXPECT_EQ(before, MachineValues());
}

// One member in a JSON text against what the getter reads from the object and
// what the import stores.
struct JsonMemberCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* member;
    const char* json;
    // Getter and import are checked in separate columns because they are separate calls, even
    // though the expected texts agree in each case below.
    std::string read;
    std::string stored;
};

class SettingsJsonMember : public ::testing::TestWithParam<JsonMemberCase> {};

// Each case looks up its setting by name, so one test body serves all value types.
TEST_P(SettingsJsonMember, ReadsAndImportsByTheSettingType)
{
    MachineFolder fresh;
    const JsonMemberCase& c = GetParam();
    const SettingAccessors* setting = FindSetting(c.member);
    ASSERT_NE(nullptr, setting);
    const CJSon json(c.json);
    EXPECT_EQ(c.read, setting->jsonGet(json));
    // Being named in the object is enough for success, whatever the JSON type:
    // {"QuorvaneAlertsType":"5"} imports with TRUE and stores 0.
    EXPECT_TRUE(setting->setFromJson(json));
    EXPECT_EQ(c.stored, setting->getHKLM());
}

// A member of the wrong JSON type reads as false, 0 or empty text and is not converted: the number
// 1 is no boolean and the text "5" no number. Fractions are cut toward zero, so 2.9 gives 2 and
// -2.9 gives -2. A word keeps the low 16 bits: 65537 is 0x10001 and gives 1, while -1 has all bits
// set and gives 65535. Names match in any case, and of two equal names the first counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsJsonMember,
    ::testing::Values(
        JsonMemberCase{"BoolTrue", "QuorvaneArcArchiveEnabled", R"({"QuorvaneArcArchiveEnabled":true})", "1", "1"},
        JsonMemberCase{"BoolFromNumberIsFalse", "QuorvaneArcArchiveEnabled", R"({"QuorvaneArcArchiveEnabled":1})",
                       "0", "0"},
        JsonMemberCase{"BoolFromTextIsFalse", "QuorvaneUSRPreview", R"({"QuorvaneUSRPreview":"true"})", "0", "0"},
        JsonMemberCase{"NumberFromTextIsZero", "QuorvaneAlertsType", R"({"QuorvaneAlertsType":"5"})", "0", "0"},
        JsonMemberCase{"TextFromNumberIsEmpty", "QuorvaneAlertFrom", R"({"QuorvaneAlertFrom":5})", "", ""},
        JsonMemberCase{"NullTextIsEmpty", "QuorvaneUSRMappedDrive", R"({"QuorvaneUSRMappedDrive":null})", "", ""},
        JsonMemberCase{"FractionTruncates", "QuorvaneUSRTempoPreview", R"({"QuorvaneUSRTempoPreview":2.9})", "2",
                       "2"},
        JsonMemberCase{"NegativeFractionTruncates", "QuorvaneUSRTempoPreview", R"({"QuorvaneUSRTempoPreview":-2.9})",
                       "-2", "-2"},
        JsonMemberCase{"MinusOneIsAllDwordBits", "QuorvaneSvcDumpResourcesUsageInterval",
                       R"({"QuorvaneSvcDumpResourcesUsageInterval":-1})", "4294967295", "4294967295"},
        JsonMemberCase{"MinusOneIsAllWordBits", "QuorvaneLanguage", R"({"QuorvaneLanguage":-1})", "65535", "65535"},
        JsonMemberCase{"WordKeepsItsLowBits", "QuorvaneLanguage", R"({"QuorvaneLanguage":65537})", "1", "1"},
        JsonMemberCase{"NameInAnyCase", "QuorvaneAlertFrom", R"({"quorvanealertfrom":"x@y"})", "x@y", "x@y"},
        JsonMemberCase{"FirstOfTwoMembers", "QuorvaneAlertFrom",
                       R"({"QuorvaneAlertFrom":"first","QuorvaneAlertFrom":"second"})", "first", "first"}),
    [](const ::testing::TestParamInfo<JsonMemberCase>& info) { return std::string(info.param.name); });

// Language, printer-name format and sender address are not stored here, so their exports show the
// defaults: 65535, the format text and an empty string.
TEST(SettingsJsonExport, AppendsTheMachineValueOrItsDefault)
{
    MachineFolder fresh;
    // The registry keeps the 2 as it is; it becomes true on export and 1 only when that JSON
    // boolean is imported.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneArcArchiveEnabled(2));
    CJSon json;
    CQuorvaneCommon::JsonPutHKLMQuorvaneArcArchiveEnabled(json);
    CQuorvaneCommon::JsonPutHKLMQuorvaneLanguage(json);
    CQuorvaneCommon::JsonPutHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(json, 0);
    CQuorvaneCommon::JsonPutHKLMQuorvaneAlertFrom(json);
    // The second call adds a second member of the same name instead of replacing the first, as the
    // expected text shows.
    CQuorvaneCommon::JsonPutHKLMQuorvaneAlertFrom(json);
    EXPECT_EQ(R"({"QuorvaneArcArchiveEnabled":true,"QuorvaneLanguage":65535,)"
              R"("QuorvaneSvcAutoCreatedPrinterNameFormat":)"
              R"("Quorvane-%PRINTER_NAME% (on %QUORVANES_SERVER%) in session %SESSION_NUM%",)"
              R"("QuorvaneAlertFrom":"","QuorvaneAlertFrom":""})",
              Print(json));

    // A machine boolean of 2 comes back as 1.
    EXPECT_TRUE(CQuorvaneCommon::RegSetHKLMFromJsonQuorvaneArcArchiveEnabled(json));
    EXPECT_EQ(1, CQuorvaneCommon::RegGetHKLMQuorvaneArcArchiveEnabled());

    // An object without a tree takes nothing.
    CJSon broken("{not json");
    CQuorvaneCommon::JsonPutHKLMQuorvaneAlertFrom(broken);
    CQuorvaneCommon::JsonSetQuorvaneAlertFrom(broken, "x");
    EXPECT_EQ(nullptr, broken.GetNode());
}

// A set changes a member that is already there and adds none. The match ignores case, and the
// replaced member takes the setting's own spelling: "quorvaneALERTfrom" becomes
// "QuorvaneAlertFrom" at the same position, while the later member of that name keeps "second".
TEST(SettingsJsonSet, ReplacesTheFirstMatchInPlaceOnly)
{
    MachineFolder fresh;
    CJSon json(R"({"a":1,"quorvaneALERTfrom":"old","QuorvaneAlertFrom":"second","z":2})");
    CQuorvaneCommon::JsonSetQuorvaneAlertFrom(json, "new");
    EXPECT_EQ(R"({"a":1,"QuorvaneAlertFrom":"new","QuorvaneAlertFrom":"second","z":2})", Print(json));

    // The object names neither setting, so both calls must leave the text as it was.
    CQuorvaneCommon::JsonSetQuorvaneUSRPreview(json, 5);
    CQuorvaneCommon::JsonSetQuorvaneAlertsType(json, 0xFFFFFFFF);
    EXPECT_EQ(R"({"a":1,"QuorvaneAlertFrom":"new","QuorvaneAlertFrom":"second","z":2})", Print(json));

    // The old JSON type does not matter, as the new member gets the type of the setting: 5 turns
    // the number 0 into true, 0xFFFFFFFF turns the text "x" into -1. The word 0xFFFF stays
    // positive, 65535, because it fits a signed 32-bit number.
    CJSon typed(R"({"QuorvaneUSRPreview":0,"QuorvaneAlertsType":"x","QuorvaneLanguage":1})");
    CQuorvaneCommon::JsonSetQuorvaneUSRPreview(typed, 5);
    CQuorvaneCommon::JsonSetQuorvaneAlertsType(typed, 0xFFFFFFFF);
    CQuorvaneCommon::JsonSetQuorvaneLanguage(typed, 0xFFFF);
    EXPECT_EQ(R"({"QuorvaneUSRPreview":true,"QuorvaneAlertsType":-1,"QuorvaneLanguage":65535})", Print(typed));
}

// Both imports write the same registry value, so the order of the calls decides, not the order in
// the JSON text: after the second call the path is "B", and importing the first name again brings
// back "A".
TEST(SettingsJsonSharedValue, BothNamesWriteThePdfPathAndTheLastOneWins)
{
    MachineFolder fresh;
    const CJSon json(R"({"QuorvaneUSRPDFPath":"A","QuorvaneUSRStationPDFPath":"B"})");
    EXPECT_TRUE(CQuorvaneCommon::RegSetHKLMFromJsonQuorvaneUSRPDFPath(json));
    EXPECT_TRUE(CQuorvaneCommon::RegSetHKLMFromJsonQuorvaneUSRStationPDFPath(json));
    EXPECT_EQ(CString("B"), CQuorvaneCommon::RegGetHKLMQuorvaneUSRPDFPath());
    EXPECT_TRUE(CQuorvaneCommon::RegSetHKLMFromJsonQuorvaneUSRPDFPath(json));
    EXPECT_EQ(CString("A"), CQuorvaneCommon::RegGetHKLMQuorvaneUSRPDFPath());
    EXPECT_STREQ("QuorvaneUSRStationPDFPath", CQuorvaneCommon::JsonKeyQuorvaneUSRStationPDFPath());
}

// An import names only some settings: the others keep their values instead of
// becoming 0 or empty (a port base of 0 would cut the monitor off its agents).
TEST(SettingsJsonPartialImport, LeavesSettingsTheObjectDoesNotName)
{
    MachineFolder fresh;
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(4100));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneAlertFrom("old@example.org"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRDebugMode(1));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRPDFPath("Kept"));
    // One name is in lower case to show that a partial import also matches without regard to case.
    // The expected flag below is worked out from the setting's own spelling.
    const CJSon partial(R"({"quorvanealertfrom":"new@example.org","QuorvaneUSRReader":99})");

    // Goes through AllSettings rather than the family, so a program's own settings and the aliases
    // must refuse an object that does not name them too.
    for (const SettingAccessors& setting : AllSettings()) {
        const bool named = setting.name == "QuorvaneAlertFrom" || setting.name == "QuorvaneUSRReader";
        EXPECT_EQ(named, setting.setFromJson(partial) != FALSE) << setting.name;
    }
    EXPECT_EQ(4100u, CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase());
    EXPECT_EQ(1, CQuorvaneCommon::RegGetHKLMQuorvaneUSRDebugMode());
    EXPECT_EQ(CString("Kept"), CQuorvaneCommon::RegGetHKLMQuorvaneUSRPDFPath());
    EXPECT_EQ(CString("new@example.org"), CQuorvaneCommon::RegGetHKLMQuorvaneAlertFrom());
    EXPECT_EQ(99, CQuorvaneCommon::RegGetHKLMQuorvaneUSRReader());
    int reader = 0;
    // Uses the reader because a getter could return a default and hide a write. FALSE proves that
    // no value was stored for a setting the object does not name.
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKLMQuorvaneUSRTempoPreview(reader));

    // Nothing at all is written from an empty object or one that did not parse.
    ASSERT_TRUE(CRegistry::DeleteKeyAndSubKeys(HKEY_LOCAL_MACHINE, "Software\\Maltro"));
    ImportAll(CJSon());
    ImportAll(CJSon("{broken"));
    CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Maltro", NULL, KEY_READ);
    EXPECT_FALSE(key.Open(FALSE));
}

} // namespace
