// The install map: the sample media's components and the scripts they
// share, the entries a map file gives or skips, the maps it refuses, and a
// main script that stands for every component.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Main/InstallMap.h"
#include "RunningPlatform.h"
#include "ScriptFixtures.h"
#include "base/ScriptNames.h"

namespace {

// With the separators that a script's full path is given.
std::string MediaConfig()
{
    std::string path = "Z:" + std::string(QV_INSTALL_MEDIA_DIR) + "\\install\\config";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

const std::string kMediaConfig = MediaConfig();

TEST(InstallMap, SampleMediaComponentsShareTheirScripts)
{
    InstallMap map;
    ASSERT_TRUE(map.Read(kMediaConfig + "\\install.map", kMediaConfig));
    CifFile* printers = map.GetScript("Printers");
    ASSERT_NE(nullptr, printers);
    EXPECT_EQ(kMediaConfig + "\\Printers.cif", printers->GetFileName());
    EXPECT_EQ(printers, map.GetScript("DRIVERS"));
    CifFile* tools = map.GetScript("tools");
    ASSERT_NE(nullptr, tools);
    EXPECT_NE(printers, tools);
    EXPECT_EQ(tools, map.GetScript("Help"));
    EXPECT_NE(nullptr, map.GetScript("Uninstaller"));
    EXPECT_EQ(nullptr, map.GetScript("Unlisted"));
    EXPECT_EQ(printers, map.GetMainFile(kMediaConfig + "\\PRINTERS.cif"));
    EXPECT_EQ(nullptr, map.GetMainFile(kMediaConfig + "\\Sample.cif"));
}

// The map names a script without reading it; read as the factory reads it,
// the shared script serves both of its components on the running system.
TEST(InstallMap, SharedSampleScriptGivesEachComponentsActions)
{
    fixtures::RunOn(OSInfo::WINNT4);
    InstallMap map;
    ASSERT_TRUE(map.Read(kMediaConfig + "\\install.map", kMediaConfig));
    CifFile* tools = map.GetScript("Tools");
    ASSERT_NE(nullptr, tools);
    EXPECT_EQ(nullptr, tools->GetCifSection("Tools"));
    ASSERT_TRUE(tools->Read(tools->GetFileName()));
    tools->ReadDefines(nullptr);
    std::vector<CStdStr> lines;
    ASSERT_TRUE(map.GetScript("Tools")->GetActions("Tools", ScriptNames::ActionsSuffix, lines));
    EXPECT_EQ(3u, lines.size());
    ASSERT_TRUE(map.GetScript("Help")->GetActions("Help", ScriptNames::ActionsSuffix, lines));
    EXPECT_EQ(1u, lines.size());
}

struct EntryCase
{
    const char* name;
    const char* component;
    // The script's file name in the folder, or none.
    const char* file;
};

class InstallMapEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(InstallMapEntries, NameTheScriptOfEachComponent)
{
    const auto& c = GetParam();
    fixtures::Put("C:\\cfg\\install.map", "[Other]\nStray=stray.cif\n[components]\nPrinter=first.cif\n"
                                          "Empty=\nprinter=Second.cif\nTools=Tools.cif\nHelp=TOOLS.CIF\n");
    InstallMap map;
    ASSERT_TRUE(map.Read("C:\\cfg\\install.map", "C:\\scripts\\"));
    CifFile* script = map.GetScript(c.component);
    if (!c.file) {
        EXPECT_EQ(nullptr, script);
        return;
    }
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(std::string("C:\\scripts\\") + c.file, script->GetFileName());
    EXPECT_TRUE(script->GetAutoKeys());
}

INSTANTIATE_TEST_SUITE_P(Entries, InstallMapEntries, ::testing::Values(
    EntryCase{"LaterEntryOfANameInOtherCase", "PRINTER", "Second.cif"},
    EntryCase{"FirstOfTwoSharingAScript", "Tools", "Tools.cif"},
    EntryCase{"SecondOfTwoSharingAScript", "help", "Tools.cif"},
    EntryCase{"EmptyValueSkipped", "Empty", nullptr},
    EntryCase{"OtherSectionIgnored", "Stray", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase
{
    const char* name;
    // The map file's text, or none for no file.
    const char* text;
};

class InstallMapRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(InstallMapRefusals, LogTheMapFile)
{
    const auto& c = GetParam();
    fixtures::CaseLog log;
    if (c.text)
        fixtures::Put("C:\\cfg\\install.map", c.text);
    InstallMap map;
    EXPECT_FALSE(map.Read("C:\\cfg\\install.map", "C:\\cfg"));
    EXPECT_NE(std::string::npos, log.Text().find("InstallMap::Read: Missing 'Components' section in map file : "
                                                 "File = C:\\cfg\\install.map\r\n"))
        << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Maps, InstallMapRefusals, ::testing::Values(
    RefusalCase{"NoFile", nullptr},
    RefusalCase{"NoComponentsSection", "[Other]\nPrinter=Printer.cif\n"},
    RefusalCase{"EmptyComponentsSection", "[Components]\n[Other]\nPrinter=Printer.cif\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallMapMain, StandsForEveryComponentEvenOneNeverMapped)
{
    const std::string uninstall = kMediaConfig + "\\Uninstall.cif";
    InstallMap map;
    auto* main = new CifFile(true);
    main->SetFileName(uninstall);
    map.SetMainFile(main);
    map.SetMainFile(main);
    EXPECT_EQ(main, map.GetScript("Printers"));
    EXPECT_EQ(main, map.GetScript("Never listed"));
    EXPECT_EQ(main, map.GetMainFile("C:\\elsewhere.cif"));
    ASSERT_TRUE(main->Read(uninstall));
    EXPECT_NE(nullptr, main->GetCifSection("Tools_Uninstall"));
}

// The map deletes what it owns once: a replaced main script that no entry
// names goes, and a mapped one stays for its entries (the sanitizers of the
// test build report a script deleted twice, used once deleted, or lost).
TEST(InstallMapMain, ReplacedMainScriptsGoOnlyWhenNoEntryNamesThem)
{
    fixtures::Put("C:\\cfg\\install.map", "[Components]\nPrinter=Printer.cif\nTools=Tools.cif\n");
    InstallMap map;
    ASSERT_TRUE(map.Read("C:\\cfg\\install.map", "C:\\cfg"));
    CifFile* printer = map.GetScript("Printer");
    ASSERT_NE(nullptr, printer);
    map.SetMainFile(printer);
    EXPECT_EQ(printer, map.GetScript("Tools"));
    map.SetMainFile(new CifFile(true));
    EXPECT_EQ("C:\\cfg\\Printer.cif", printer->GetFileName());
    map.SetMainFile(new CifFile(true));
    map.Clear();
    EXPECT_EQ(nullptr, map.GetScript("Printer"));
}

TEST(InstallMapMain, MapReadWithAMainScriptGivesItToEveryEntry)
{
    fixtures::Put("C:\\cfg\\install.map", "[Components]\nPrinter=Printer.cif\n");
    InstallMap map;
    auto* main = new CifFile(true);
    map.SetMainFile(main);
    ASSERT_TRUE(map.Read("C:\\cfg\\install.map", "C:\\cfg"));
    map.SetMainFile(nullptr);
    EXPECT_EQ(main, map.GetScript("Printer"));
}

} // namespace
