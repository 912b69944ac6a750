// Scripts of older setups rewritten to the current names: each row a script
// and the values that must read differently, or the same, afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Main/LegacyScript.h"
#include "ScriptFixtures.h"

namespace {

struct TExpected
{
    const char* section;
    const char* key;
    // Null: the key must be gone.
    const char* value;
};

struct LegacyCase
{
    const char* name;
    const char* script;
    std::vector<TExpected> after;
    // Sections that must still exist, whatever they hold; empty for rows that check keys alone.
    std::vector<const char*> sections = {};
};

class LegacyConversion : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyConversion, RewritesToTheCurrentNames)
{
    const auto& c = GetParam();
    // The same path serves each row, and writing replaces the former content, so no row sees
    // another's script.
    fixtures::Put("C:\\media\\setup.ini", c.script);
    IniFile script;
    ASSERT_TRUE(script.Read("C:\\media\\setup.ini"));
    ConvertLegacyScript(script);
    for (const TExpected& e : c.after) {
        CStdStr value;
        const IniSection* section = script.GetSection(e.section);
        // A missing section counts as a missing key, so a row that expects a key to be gone also
        // passes when its whole section is gone.
        const bool found = section && section->GetValue(e.key, value);
        // Null and the empty text differ here: MissingLanguageBecomesEmpty expects "", so the key
        // must exist with an empty value.
        if (e.value) {
            // Needed beside the comparison: with the section missing, value stays empty and would
            // equal an expected "".
            EXPECT_TRUE(found) << e.section << "/" << e.key;
            EXPECT_EQ(e.value, value) << e.section << "/" << e.key;
        } else {
            EXPECT_FALSE(found) << e.section << "/" << e.key << " = " << value;
        }
    }
    for (const char* name : c.sections)
        EXPECT_NE(nullptr, script.GetSection(name)) << name;
}

// Port types come from the section the port's key names: P1=p1 with Protocol=IP in [P1] becomes
// StandardIp. If [Port] and [Ports] both exist, neither is merged and Protocol and PortName stay
// too. In [Drivers] the digit is replaced inside a value as well, so 12 becomes 11.
INSTANTIATE_TEST_SUITE_P(Rows, LegacyConversion, ::testing::Values(
    LegacyCase{.name = "SwitchAndLanguage",
               .script = "[Install]\nInstall_Driver=1\nLanguage=German\n",
               .after = {{"Install", "Drivers", "1"}, {"Install", "Install_Driver", nullptr},
                         {"Install", "Language", "de"}}},
    LegacyCase{.name = "EverySwitchInKeysAndValues",
               .script = "[Install]\nInstall_Tools=Install_BIDI\nInstall_Network=0\nInstall_Port=1\n"
                         "Language=chi_trad\n",
               .after = {{"Install", "Tools", "BIDI"}, {"Install", "Network", "0"}, {"Install", "Ports", "1"},
                         {"Install", "Language", "zh_TW"}}},
    LegacyCase{.name = "UnknownLanguageStays",
               .script = "[Install]\nLanguage=Dutch\n",
               .after = {{"Install", "Language", "Dutch"}}},
    LegacyCase{.name = "MissingLanguageBecomesEmpty",
               .script = "[Install]\nInstall_Driver=1\n",
               .after = {{"Install", "Language", ""}}},
    LegacyCase{.name = "DriverValuesReplacedWhereverTheyOccur",
               .script = "[Drivers]\nA=2\nB=12\nC=0\nD=1\n",
               .after = {{"Drivers", "A", "1"}, {"Drivers", "B", "11"}, {"Drivers", "C", "0"},
                         {"Drivers", "D", "1"}}},
    LegacyCase{.name = "PortSectionAndProtocol",
               .script = "[Port]\nLPT9=TCPIP\n[LPT9]\nProtocol=TCPIP\nPortName=LPT9\n",
               .after = {{"Ports", "LPT9", "HlvIp"}, {"LPT9", "Name", "LPT9"}, {"LPT9", "PortName", nullptr},
                         {"LPT9", "Protocol", nullptr}}},
    LegacyCase{.name = "EveryProtocol",
               .script = "[Port]\nP1=p1\nP2=p2\nP3=p3\nP4=p4\nP5=p5\n"
                         "[P1]\nProtocol=IP\n[P2]\nProtocol=TCPIP\n[P3]\nProtocol=UNC\n[P4]\nProtocol=ipnet\n"
                         "[P5]\nProtocol=AppleTalk\n",
               .after = {{"Ports", "P1", "StandardIp"}, {"Ports", "P2", "HlvIp"}, {"Ports", "P3", "LocalPort"},
                         {"Ports", "P4", "HlvIp"}, {"Ports", "P5", "AppleTalk"}}},
    LegacyCase{.name = "PortAndPortsBothKept",
               .script = "[Port]\nLPT9=TCPIP\n[Ports]\nLPT8=x\n[LPT9]\nProtocol=TCPIP\nPortName=LPT9\n",
               .after = {{"Port", "LPT9", "TCPIP"}, {"Ports", "LPT8", "x"}, {"Ports", "LPT9", nullptr},
                         {"LPT9", "Protocol", "TCPIP"}, {"LPT9", "PortName", "LPT9"}},
               .sections = {"Port", "Ports"}},
    LegacyCase{.name = "ToolSettingsMove",
               .script = "[Install]\nInstall_PrnSetup=1\n[PrnSetup]\nFolder=Tools\\Setup\n",
               .after = {{"Install", "PrinterSetupUtility", "1"}, {"PrinterSetupUtility", "Folder", "Tools\\Setup"}}}),
    [](const ::testing::TestParamInfo<LegacyCase>& info) { return std::string(info.param.name); });

} // namespace
