// The engine's vocabulary against the texts of its design, as
// scripts/extract-vocabulary.py wrote them into data/Vocabulary.txt: a typo,
// a swapped row or a lost end marker in a header fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ActionNames.h"
#include "base/ChannelNames.h"
#include "base/DefineNames.h"
#include "base/DriverListNames.h"
#include "base/DriverModelNames.h"
#include "base/EngineFileNames.h"
#include "base/FactoryNames.h"
#include "base/InfNames.h"
#include "base/IniNames.h"
#include "base/LanguageNames.h"
#include "base/OldLogNames.h"
#include "base/PathNames.h"
#include "base/PlatformNames.h"
#include "base/PrinterNames.h"
#include "base/ProductNames.h"
#include "base/RemoteNames.h"
#include "base/RequirementNames.h"
#include "base/ScriptNames.h"
#include "base/ShortcutNames.h"
#include "base/SystemVariableNames.h"
#include "base/UninstallLogNames.h"
#include "base/UninstallerNames.h"

namespace {

// Checks the constants of the engine's name headers against a text fixture and checks the old-log
// tables for shape. ReadFixture turns the fixture into lists of texts by group title, while
// kGroups spells out the same groups from the constants; the first test compares the two lists
// title by title and then reports titles left over on the fixture's side. Tables reach those lists
// through UpToEndMarker, which stops where a reader would, or through AllOf, which takes a whole
// array. The second test walks the legacy tables with the same helper, and a parameterized test
// covers the lookup from item kind to section.
typedef std::vector<std::string> Texts;

// Gives the texts of each title in file order, since repeated titles append to the same list. The
// path is relative, so the test must run in the folder that holds data. The checks are EXPECT and
// not ASSERT because ASSERT can only be used in functions returning void; an unreadable file
// therefore gives an empty map, and the groups then fail one by one as not found.
std::map<std::string, Texts> ReadFixture()
{
    std::map<std::string, Texts> groups;
    std::ifstream in("data/Vocabulary.txt");
    EXPECT_TRUE(in) << "data/Vocabulary.txt";
    std::string line;
    while (std::getline(in, line)) {
        // A leading '#' marks a comment, so a group title cannot begin with that character.
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first tab separates title from text. Later tabs stay in the text, and a line
        // ending right after its tab adds an empty text, which is how the fixture can state an end
        // marker.
        size_t tab = line.find('\t');
        EXPECT_NE(std::string::npos, tab) << line;
        // A line without a tab has already been reported; skipping it here keeps substr from using
        // npos as a position.
        if (tab != std::string::npos)
            groups[line.substr(0, tab)].push_back(line.substr(tab + 1));
    }
    return groups;
}

// The rows of a table up to and with its end marker, as readers walk it; a
// table without one shows where the marker is missing.
template <size_t Rows, size_t Width>
Texts UpToEndMarker(const char* const (&table)[Rows][Width])
{
    Texts texts;
    for (const auto& row : table) {
        // An empty first field alone makes a row the end marker. It adds one empty text whatever
        // the width, so 80 rows of 2 fields give 161 texts.
        if (row[0][0] == '\0') {
            texts.push_back("");
            return texts;
        }
        // The fields are laid out flat, row after row, so a swapped pair of rows or fields changes
        // the list. Each pointer becomes a std::string and must not be null.
        texts.insert(texts.end(), row, row + Width);
    }
    // Stands in the place of the empty text, so a table that lost its marker differs from the
    // expected list even if its other rows are right.
    texts.push_back("(no end marker)");
    return texts;
}

// The same walk for a table of single texts. The result has the same form as for rows: the texts,
// then one empty text for the marker.
template <size_t Rows>
Texts UpToEndMarker(const char* const (&table)[Rows])
{
    Texts texts;
    for (const char* text : table) {
        // Added before the test for the end, so the marker itself becomes the last entry.
        texts.push_back(text);
        if (*text == '\0')
            return texts;
    }
    texts.push_back("(no end marker)");
    return texts;
}

// Takes an array in full, for tables whose length is their only bound. An empty text is an
// ordinary entry here: ItemKindSection, for one, is expected to give "" for kind 0, where a walk
// to the first empty text would stop.
template <size_t Count>
Texts AllOf(const char* const (&table)[Count])
{
    return Texts(table, table + Count);
}

// One group as the code has it. The title is the key into the fixture and must match it letter for
// letter.
struct Group {
    const char* title;
    Texts code;
};

// The order inside a group counts, because the lists are compared entry by entry; the order of the
// groups does not, because they are looked up by title. A constant added to a group needs its text
// at the same position in the fixture.
const Group kGroups[] = {
    {"Automatic INI key prefix", {IniNames::AutoKeyPrefix}},
    {"Uninstall-log names",
     {UninstallLogNames::LogFile, UninstallLogNames::OlderLogFile, UninstallLogNames::BaseDir,
      UninstallLogNames::InstallList, UninstallLogNames::RequiredBy, UninstallLogNames::InstalledBy,
      UninstallLogNames::Shared, UninstallLogNames::TemplateMold, UninstallLogNames::Version}},
    {"Item-kind section table of the uninstall log", AllOf(UninstallLogNames::ItemKindSections)},
    {"Uninstaller component name", {UninstallerNames::ComponentName}},
    {"Defines and define functions",
     {DefineNames::Oem, DefineNames::ProductKey, DefineNames::CurrentComp, DefineNames::InstallDir,
      DefineNames::MutableDef, DefineNames::InstallDirKey, DefineNames::InstallSection, DefineNames::ExistFile,
      DefineNames::ExistReg, DefineNames::GetPrinterInfo, DefineNames::GetToken, DefineNames::InfFile,
      DefineNames::ReadFileVer, DefineNames::ReadIni, DefineNames::ReadIsf, DefineNames::ReadReg,
      DefineNames::SetLabel, DefineNames::ShortName, DefineNames::VerifyHostName, DefineNames::AllKeys,
      DefineNames::AllKeyNames, DefineNames::StopOnFail}},
    {"Requirement operators and value types",
     {RequirementNames::Equal, RequirementNames::NotEqual, RequirementNames::Less, RequirementNames::Greater,
      RequirementNames::GreaterOrEqual, RequirementNames::LessOrEqual, RequirementNames::Has,
      RequirementNames::Number, RequirementNames::VersionType, RequirementNames::Text, RequirementNames::List}},
    {"Component-script keys and section names",
     {ScriptNames::Version, ScriptNames::SourceLocation, ScriptNames::OemCommon, ScriptNames::Log,
      ScriptNames::PlaceHolder, ScriptNames::Requires, ScriptNames::Platform, ScriptNames::SubComponents,
      ScriptNames::GroupComponents, ScriptNames::Templates, ScriptNames::ActionsSuffix, ScriptNames::CleanupSuffix,
      ScriptNames::PreInstallSuffix, ScriptNames::PostInstallSuffix, ScriptNames::UninstallSuffix,
      ScriptNames::ExtReqSuffix, ScriptNames::DefinesSection, ScriptNames::ComponentsSection}},
    {"Action keywords",
     {FactoryNames::BidiUnst, FactoryNames::CopyInf, FactoryNames::EnvVariable, FactoryNames::File,
      FactoryNames::GoToSection, FactoryNames::IniFile, FactoryNames::Monitor, FactoryNames::MsiPackage,
      FactoryNames::Port, FactoryNames::PostMessage, FactoryNames::Reboot, FactoryNames::RegisterFont,
      FactoryNames::RegistryEntry, FactoryNames::RunLibFunction, FactoryNames::RunProgram, FactoryNames::Scan,
      FactoryNames::Service, FactoryNames::Shortcut, FactoryNames::TextFile, FactoryNames::Unzip,
      FactoryNames::Wait, FactoryNames::WindowsMessage}},
    {"Service section keys", AllOf(FactoryNames::ServiceCreateKeys)},
    {"Monitor operations",
     {ActionNames::MonitorCreate, ActionNames::MonitorDelete, ActionNames::MonitorAssociate,
      ActionNames::MonitorDisassociate}},
    {"Platform names",
     {PlatformNames::Win95, PlatformNames::Win98, PlatformNames::Win98SE, PlatformNames::WinME,
      PlatformNames::WinNT, PlatformNames::Win2K, PlatformNames::WinXP, PlatformNames::Win9X,
      PlatformNames::NtToXp, PlatformNames::Win2KToXp}},
    {"Engine files, folders and main-script sections",
     {EngineFileNames::ConfigFolder, EngineFileNames::NlsFolder, EngineFileNames::InstallMap,
      EngineFileNames::UninstallScript, EngineFileNames::InstallSection, EngineFileNames::UninstallSection,
      EngineFileNames::PrintersSection, EngineFileNames::DriversSection}},
    {"System variables",
     {SystemVariableNames::CdRootDir, SystemVariableNames::CommonFilesDir, SystemVariableNames::DriverMultiOsDir,
      SystemVariableNames::ProgramFilesDir, SystemVariableNames::SendToDir, SystemVariableNames::SystemDir,
      SystemVariableNames::SystemFontsDir, SystemVariableNames::TempDir, SystemVariableNames::WindowsDir,
      SystemVariableNames::WindowsDrive, SystemVariableNames::Language, SystemVariableNames::ComputerName,
      SystemVariableNames::HexLang, SystemVariableNames::HlvLangCode}},
    {"Product description",
     {ProductNames::ProductFile, ProductNames::GeneralSection, ProductNames::UseDriversIni,
      ProductNames::ConvertOldLog, ProductNames::DefaultDebugLog, ProductNames::DisplayName}},
    {"INF names",
     {InfNames::Include, InfNames::Needs, InfNames::CopyFiles, InfNames::StringsSection, InfNames::SourceDisksNames,
      InfNames::SourceDisksFiles, InfNames::ManufacturerSection, InfNames::DataSection, InfNames::DataFile,
      InfNames::DriverFile, InfNames::ConfigFile, InfNames::HelpFile, InfNames::OemUrlsSection,
      InfNames::Environment9x, InfNames::EnvironmentNt, InfNames::DefaultDataType, InfNames::VersionSection,
      InfNames::CatalogFile, InfNames::DriverCabinet, InfNames::ExpandProgram}},
    {"Printer section keys",
     {PrinterNames::Name, PrinterNames::Model, PrinterNames::Stream, PrinterNames::ExistingDriver,
      PrinterNames::Port, PrinterNames::CreatePort, PrinterNames::Monitor, PrinterNames::Share,
      PrinterNames::ShareName, PrinterNames::Published, PrinterNames::Default, PrinterNames::CfgFile,
      PrinterNames::CfgEntry, PrinterNames::Comment, PrinterNames::Location, PrinterNames::Alt9xDrv,
      PrinterNames::AltNTDrv, PrinterNames::Alt2000Drv, PrinterNames::PrintProcessor}},
    {"Driver list file names",
     {DriverListNames::ManufacturerSection, DriverListNames::PrinterSection, DriverListNames::Streams,
      DriverListNames::DefaultDriver, DriverListNames::NameEnding, DriverListNames::Inf, DriverListNames::InfPath,
      DriverListNames::NotSupportedEnding, DriverListNames::NwLevel, DriverListNames::Qualifier95,
      DriverListNames::QualifierNT, DriverListNames::Qualifier2K}},
    {"Driver model keys",
     {DriverModelNames::VersionSection, DriverModelNames::DriverOs, DriverModelNames::ManufacturerSection,
      DriverModelNames::DefaultManufacturer, DriverModelNames::DriverInfo, DriverModelNames::NetSupport,
      DriverModelNames::DriverType, DriverModelNames::DriverDefault, DriverModelNames::DriverInstall,
      DriverModelNames::DefaultDriver, DriverModelNames::Name, DriverModelNames::Streams, DriverModelNames::NwLevel,
      DriverModelNames::StreamNameFormat, DriverModelNames::InfFormat, DriverModelNames::InfPathFormat,
      DriverModelNames::NotSupportedFormat}},
    {"Remote computer credentials", UpToEndMarker(RemoteNames::CredentialFields)},
    {"Logging switch", {ActionNames::NotLogIt}},
    {"Front-end channel object names",
     {ChannelNames::SharedSection, ChannelNames::SendLock, ChannelNames::RequestSignal, ChannelNames::DoneSignal}},
    {"Constants of single modules",
     {PathNames::Separator, PathNames::DriveSeparator, UninstallerNames::UninstallKey, UninstallerNames::DisplayIcon,
      UninstallerNames::UninstallString, ActionNames::ShutdownAppMessage, RemoteNames::SystemRootKey,
      RemoteNames::SystemRootValue, RemoteNames::RemoteInstallFolder, LanguageNames::NlsExtension,
      LanguageNames::CommonNls, LanguageNames::OemNls, LanguageNames::LangConvFile, LanguageNames::ConversionSection,
      ShortcutNames::LinkExtension, EngineFileNames::Empty}},
    {"Old-log conversion vocabulary", {OldLogNames::StartMenuSection, OldLogNames::SchedulerDirSection}},
    {"The key renaming table of that section", UpToEndMarker(OldLogNames::KeyRenames)},
    {"install marks", AllOf(OldLogNames::InstallMarks[0])},
};

// Works in both directions: a group of the code must be in the fixture with equal texts, and a
// title of the fixture must have a group in the code.
TEST(Vocabulary, EveryGroupHoldsTheTextsOfItsDesignInOrder)
{
    const std::map<std::string, Texts> fixture = ReadFixture();
    // Starts with all titles of the fixture and loses one for each group that is found, so what
    // remains has no counterpart in kGroups.
    std::set<std::string> unchecked;
    for (const auto& [title, texts] : fixture)
        unchecked.insert(title);
    for (const Group& group : kGroups) {
        auto found = fixture.find(group.title);
        if (found == fixture.end()) {
            // Reports and goes on, so one missing title neither hides the results of later groups
            // nor leads to a read through the end iterator.
            ADD_FAILURE() << "no group '" << group.title << "' in the fixture";
            continue;
        }
        // Vector equality covers number, order and spelling at once.
        EXPECT_EQ(found->second, group.code) << group.title;
        // Done even when the texts differ, so a wrong group is reported once and not again as
        // unchecked.
        unchecked.erase(group.title);
    }
    // Comparing with an empty set, instead of asking whether it is empty, makes a failure print
    // the leftover titles.
    EXPECT_EQ(std::set<std::string>(), unchecked) << "groups of the fixture that no constant stands for";
}

// The legacy tables of the old-log conversion: the sizes their readers were
// written for, each ended by its marker in the last row and nowhere before,
// with the rows that every old log needs among them.
template <size_t Rows, size_t Width>
std::set<std::string> RowTexts(const char* const (&table)[Rows][Width])
{
    // A set serves lookups of single rows; it loses their order and merges equal rows, so it says
    // nothing about the table's size.
    std::set<std::string> rows;
    for (const auto& row : table) {
        // Every field is followed by a bar, empty ones too, so the number of bars shows the width:
        // the fields Install, Printer, "" and "" become "Install|Printer|||".
        std::string text;
        for (const char* field : row)
            text += std::string(field) + "|";
        // The end marker's row is not left out, so it is in the set as well.
        rows.insert(text);
    }
    return rows;
}

// Two measures together fix the marker's place: the walk shows how many rows come before it, and
// the declared size shows that no row follows it.
TEST(Vocabulary, LegacyOldLogTablesHaveTheirSizesEndMarkersAndGenericRows)
{
    // Here rows counts the rows before the end marker, and width is the number of texts in a row.
    struct Shape {
        const char* table;
        Texts walked;
        size_t rows;
        size_t width;
    };
    const Shape shapes[] = {
        {"section renames", UpToEndMarker(OldLogNames::SectionRenames), 80, 2},
        {"edition prefixes", UpToEndMarker(OldLogNames::EditionPrefixes), 6, 1},
        {"value moves", UpToEndMarker(OldLogNames::ValueMoves), 26, 4},
        {"start-menu items", UpToEndMarker(OldLogNames::StartMenuItems), 23, 3},
        {"start sections without folders", UpToEndMarker(OldLogNames::StartSectionsWithoutFolders), 6, 1},
    };
    for (const Shape& shape : shapes) {
        // The one added text is the marker: 26 value moves of 4 fields must give 105 texts. A
        // marker too early makes the list shorter.
        EXPECT_EQ(shape.rows * shape.width + 1, shape.walked.size()) << shape.table;
        // Needed beside the size, because 80 rows of 2 without a marker also give 161 texts; only
        // the last one, "(no end marker)", tells them apart.
        EXPECT_EQ("", shape.walked.back()) << shape.table;
    }
    // The declared sizes are one above the rows of the shapes, for the marker. A row placed after
    // the marker is invisible to the walk but raises this number.
    EXPECT_EQ(81u, std::size(OldLogNames::SectionRenames));
    EXPECT_EQ(7u, std::size(OldLogNames::EditionPrefixes));
    EXPECT_EQ(27u, std::size(OldLogNames::ValueMoves));
    EXPECT_EQ(24u, std::size(OldLogNames::StartMenuItems));
    EXPECT_EQ(7u, std::size(OldLogNames::StartSectionsWithoutFolders));

    // The rows are looked up whole, so a right first field with a wrong second one fails.
    const std::set<std::string> renames = RowTexts(OldLogNames::SectionRenames);
    for (const char* row : {"Uninstaller Files|Uninstaller_FILES|", "Uninstaller Registries|Uninstaller_REG|",
                            "Uninstaller Registries_REG|Uninstaller_REG|", "SnapIns|Tools|",
                            "Drivers_Files|Uninstaller_Files|", "Drivers_Reg|Uninstaller_Reg|"})
        EXPECT_EQ(1u, renames.count(row)) << row;
    // This table has single texts, so the list of the walk is searched directly.
    const Texts prefixes = UpToEndMarker(OldLogNames::EditionPrefixes);
    for (const char* prefix : {"Uninstaller", "Tools"})
        EXPECT_NE(prefixes.end(), std::find(prefixes.begin(), prefixes.end(), prefix)) << prefix;
    // The two rows show both forms: one with its last two fields empty, one with all four filled.
    const std::set<std::string> moves = RowTexts(OldLogNames::ValueMoves);
    for (const char* row : {"Install|Printer|||", "Install|Tools|Install|Tools,%s|"})
        EXPECT_EQ(1u, moves.count(row)) << row;
    const std::set<std::string> items = RowTexts(OldLogNames::StartMenuItems);
    for (const char* row : {"UpdateSoftwareLink|Scheduler_START|1|", "UpdateSoftwareFolder|Scheduler_START|2|"})
        EXPECT_EQ(1u, items.count(row)) << row;
}

// An expected section of null means the lookup gives no section, which is a different result from
// the empty section of kind 0.
struct KindCase {
    int kind;
    const char* section;    // null: no section
};

class ItemKindSection : public ::testing::TestWithParam<KindCase> {};

TEST_P(ItemKindSection, SelectsTheSectionEntryOfTheKind)
{
    const char* section = UninstallLogNames::ItemKindSection(GetParam().kind);
    // Null is compared as a pointer; otherwise EXPECT_STREQ compares characters, not addresses,
    // and fails without reading through the pointer if the lookup returned null.
    if (GetParam().section == nullptr)
        EXPECT_EQ(nullptr, section);
    else
        EXPECT_STREQ(GetParam().section, section);
}

// Kinds 1 and 2 share a section. The last three cases have none: 9, directly after the last kind
// with a section here, one far above it, and a negative one that must not be used as an index.
INSTANTIATE_TEST_SUITE_P(Kinds, ItemKindSection, ::testing::Values(
    KindCase{.kind = 0, .section = ""},
    KindCase{.kind = 1, .section = "_Files"},
    KindCase{.kind = 2, .section = "_Files"},
    KindCase{.kind = 4, .section = "_Reg"},
    KindCase{.kind = 6, .section = "_Start"},
    KindCase{.kind = 8, .section = "_Service"},
    KindCase{.kind = 9, .section = nullptr},
    KindCase{.kind = 1000, .section = nullptr},
    KindCase{.kind = -1, .section = nullptr}));

} // namespace
