// Every setting against the table transcribed in data/settings-table.tsv: its
// place in the registry, its default under both hives, and a write and read
// through each access kind, checked on the bytes the registry stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SettingsAccessors.h"
#include "foundation/PathUtil.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"
#include "platform/ui/SystemMetrics.h"

using namespace settings_test;

namespace {

struct TableRow {
    std::string member;
    std::string key;
    std::string valueName;
    std::string type;
    std::string byDefault;
};

void PrintTo(const TableRow& row, std::ostream* out)
{
    *out << row.member;
}

std::vector<TableRow> LoadTable()
{
    std::vector<TableRow> rows;
    std::ifstream file(SETTINGS_TEST_DATA "/settings-table.tsv");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        fields.resize(5);
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return rows;
}

const std::vector<TableRow>& Table()
{
    static const std::vector<TableRow> table = LoadTable();
    return table;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The fixture's default with its computed parts filled in for this process,
// on a machine that holds no installation directory.
std::string ExpectedDefault(const TableRow& row)
{
    std::string text = row.byDefault;
    const std::string program = GetModuleDirectory(NULL).GetString();
    ReplaceAll(text, "{program}", program);
    ReplaceAll(text, "{install}", program);
    ReplaceAll(text, "{screen-left}", std::to_string(GetSystemMetrics(SM_CXSCREEN) / 2 - 180));
    ReplaceAll(text, "{screen-top}", std::to_string(GetSystemMetrics(SM_CYSCREEN) / 2 - 250));
    return text;
}

struct Stored {
    DWORD type = REG_NONE;
    std::string data;
};

std::optional<Stored> ReadStored(HKEY root, const TableRow& row)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, row.key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    Stored stored;
    char data[8192];
    DWORD size = sizeof(data);
    const LONG result = RegQueryValueExA(key, row.valueName.c_str(), nullptr, &stored.type, (BYTE*)data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    stored.data.assign(data, size);
    return stored;
}

// What the registry holds for the value given as text, by setting type.
Stored Expected(const std::string& type, const std::string& text)
{
    if (type == "string")
        return {REG_SZ, text + std::string(1, '\0')};
    const DWORD number = type == "int" || type == "bool" ? (DWORD)std::stol(text) : (DWORD)std::stoul(text);
    const unsigned char bytes[4] = {(unsigned char)number, (unsigned char)(number >> 8),
                                    (unsigned char)(number >> 16), (unsigned char)(number >> 24)};
    return {REG_DWORD, std::string((const char*)bytes, 4)};
}

void ExpectStored(HKEY root, const TableRow& row, const std::string& text)
{
    const std::optional<Stored> stored = ReadStored(root, row);
    ASSERT_TRUE(stored.has_value());
    const Stored expected = Expected(row.type, text);
    EXPECT_EQ(expected.type, stored->type);
    EXPECT_EQ(expected.data, stored->data);
}

void StoreRaw(HKEY root, const TableRow& row, const std::string& text)
{
    const Stored stored = Expected(row.type, text);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(root, row.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, row.valueName.c_str(), 0, stored.type, (const BYTE*)stored.data.data(),
                                            (DWORD)stored.data.size()));
    RegCloseKey(key);
}

// Values unlike every default: a DWORD above the signed range, a WORD above
// the signed 16-bit one, a boolean other than 0 and 1.
std::string MachineSample(const TableRow& row)
{
    if (row.type == "string")
        return "machine " + row.member;
    if (row.type == "uint")
        return "4000000000";
    if (row.type == "word")
        return "54321";
    if (row.type == "bool")
        return "2";
    return "-7";
}

std::string UserSample(const TableRow& row)
{
    if (row.type == "string")
        return "";
    return "0";
}

// A boolean in a JSON object is true or false: it comes back as 1 or 0.
std::string ThroughJson(const TableRow& row, const std::string& text)
{
    if (row.type == "bool")
        return std::stol(text) != 0 ? "1" : "0";
    return text;
}

class SettingsTableRow : public ::testing::TestWithParam<TableRow>
{
protected:
    void SetUp() override
    {
        // A screen unlike the fixed one, so the window defaults show they ask.
        ::setenv("QUORVANE_SCREEN_SIZE", "1280x1024", 1);
        setting = FindSetting(GetParam().member);
        ASSERT_NE(nullptr, setting) << GetParam().member << " has no accessors";
        EXPECT_EQ(GetParam().type, setting->typeName);
    }
    void TearDown() override { ::unsetenv("QUORVANE_SCREEN_SIZE"); }

    const SettingAccessors* setting = nullptr;
};

TEST_P(SettingsTableRow, DefaultsPlaceAndRoundTripOfEveryKind)
{
    MachineFolder fresh;
    const TableRow& row = GetParam();
    const std::string byDefault = ExpectedDefault(row);
    const std::string machine = MachineSample(row);
    EXPECT_STREQ(row.member.c_str(), setting->jsonKey());

    if (setting->alias) {
        // A second JSON name of another setting's value: the export reads the
        // stored value and the import writes it, at this row's place.
        CJSon empty;
        setting->jsonPut(empty);
        EXPECT_EQ(byDefault, setting->jsonGet(empty));
        StoreRaw(HKEY_LOCAL_MACHINE, row, machine);
        CJSon exported;
        setting->jsonPut(exported);
        EXPECT_EQ(machine, setting->jsonGet(exported));
        setting->jsonSet(exported, "other");
        EXPECT_TRUE(setting->setFromJson(exported));
        ExpectStored(HKEY_LOCAL_MACHINE, row, "other");
        return;
    }

    EXPECT_STREQ((row.key + "\\" + row.valueName).c_str(), setting->valuePath());

    // Empty hives: every reader gives the default; the found readers say so.
    EXPECT_EQ(byDefault, setting->getHKLM());
    EXPECT_EQ(byDefault, setting->getHKCU());
    EXPECT_EQ(byDefault, setting->session());
    std::string out;
    EXPECT_FALSE(setting->readHKLM(out));
    EXPECT_EQ(byDefault, out);
    EXPECT_FALSE(setting->readHKCU(out));
    EXPECT_EQ(byDefault, out);
    EXPECT_FALSE(setting->deleteHKLM());
    EXPECT_FALSE(setting->deleteHKCU());
    CJSon defaults;
    setting->jsonPut(defaults);
    // The printer-name format's export takes its default from its flag (1 here).
    const bool flagDefault = row.member == "QuorvaneSvcAutoCreatedPrinterNameFormat";
    EXPECT_EQ(flagDefault ? "%PRINTER_NAME%" : ThroughJson(row, byDefault), setting->jsonGet(defaults));

    // Machine value: stored in place with the row's type; the user still has
    // none, so the session follows the machine.
    EXPECT_TRUE(setting->setHKLM(machine));
    ExpectStored(HKEY_LOCAL_MACHINE, row, machine);
    EXPECT_EQ(machine, setting->getHKLM());
    EXPECT_TRUE(setting->readHKLM(out));
    EXPECT_EQ(machine, out);
    EXPECT_EQ(byDefault, setting->getHKCU());
    EXPECT_EQ(machine, setting->session());

    // An empty or zero user value hides the machine value.
    const std::string user = UserSample(row);
    EXPECT_TRUE(setting->setHKCU(user));
    ExpectStored(HKEY_CURRENT_USER, row, user);
    EXPECT_EQ(user, setting->getHKCU());
    EXPECT_TRUE(setting->readHKCU(out));
    EXPECT_EQ(user, out);
    EXPECT_EQ(user, setting->session());
    EXPECT_EQ(machine, setting->getHKLM());

    // Deleting the user value hands the setting back to the machine.
    EXPECT_TRUE(setting->deleteHKCU());
    EXPECT_FALSE(setting->deleteHKCU());
    EXPECT_EQ(machine, setting->session());

    // JSON: the export carries the machine value, a replacement goes back to
    // the machine through the import.
    CJSon exported;
    setting->jsonPut(exported);
    EXPECT_EQ(ThroughJson(row, machine), setting->jsonGet(exported));
    const std::string replaced = row.type == "string" ? "json " + row.member : "1";
    setting->jsonSet(exported, replaced);
    EXPECT_EQ(replaced, setting->jsonGet(exported));
    EXPECT_TRUE(setting->deleteHKLM());
    EXPECT_TRUE(setting->setFromJson(exported));
    ExpectStored(HKEY_LOCAL_MACHINE, row, replaced);
    EXPECT_EQ(replaced, setting->getHKLM());

    EXPECT_TRUE(setting->deleteHKLM());
    EXPECT_EQ(byDefault, setting->session());
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsTableRow, ::testing::ValuesIn(Table()),
                         [](const ::testing::TestParamInfo<TableRow>& info) { return info.param.member; });

// The two tables name the same settings, in any order.
TEST(SettingsTableNames, AccessorsAndFixtureNameTheSameSettings)
{
    MachineFolder fresh;
    std::set<std::string> fixture;
    for (const TableRow& row : Table())
        EXPECT_TRUE(fixture.insert(row.member).second) << row.member << " twice in the fixture";
    std::set<std::string> accessors;
    for (const SettingAccessors& setting : AllSettings())
        EXPECT_TRUE(accessors.insert(setting.name).second) << setting.name << " twice in the accessors";
    EXPECT_EQ(fixture, accessors);
}

} // namespace
