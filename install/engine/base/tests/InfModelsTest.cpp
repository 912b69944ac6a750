// The driver list built from INF files on small hand-written INFs: the
// manufacturers of a one-maker and of a two-maker INF, one model offered by
// a PS and a PCL INF, the language keys, a model-list file checked against
// the INFs at hand, and which of several INFs of one name a list points to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "VersionValues.h"
#include "base/DriversIni.h"
#include "base/InfModels.h"
#include "base/NlsFile.h"
#include "platform/win32/Machine.h"

namespace {

std::string Fixture(const std::string& name)
{
    std::ifstream in("data/infmodels/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture INF or model list at the Windows path.
void PutFixture(const std::string& name, const std::string& windowsPath)
{
    fixtures::Put(windowsPath, Fixture(name));
}

// The current language, whose text "LANG" names its driver folders.
void SetLanguage(const char* language, const char* folder)
{
    fixtures::Put("C:\\nls\\lang.nls", std::string("[Global]\nLANG=") + folder + "\n");
    SetCurrentLanguage("C:\\nls\\lang.nls", language);
}

// The list as its file would hold it, one "[section]" or "key=value" a line.
std::string Dump(IniFile& list)
{
    std::string text;
    CStdStr key, value;
    for (const auto& section : list.GetSections()) {
        text += "[" + section->GetName() + "]\n";
        for (section->Reset(); section->GetCurrentValue(key, value); section->Next())
            text += key + "=" + value + "\n";
    }
    return text;
}

TEST(InfModels, TwoMakersOfOneInfAreTheirKeysWithoutTheStreamTail)
{
    PutFixture("twomaker.inf", "C:\\media\\twomaker.inf");
    IniFile list;
    CollectModelsFromInfTree("C:\\media", "", list);
    // "Hallvik (PS)" and "Hallvik (PCL)" are one maker, so one model of the
    // two gets both streams and no single-stream default; a maker key
    // without its section, and a model without an information section,
    // add nothing; " PS" is cut only where it ends a word.
    EXPECT_EQ("[Manufacturer]\n"
              "NewM0=Hallvik\n"
              "NewM1=Orvet\n"
              "[Hallvik]\n"
              "NewPrinter0=Hallvik 4050\n"
              "NewPrinter1=Hallvik PSC 20\n"
              "[Hallvik 4050]\n"
              "Streams=PS,PCL6\n"
              "PSName=Hallvik 4050 PS\n"
              "PSInfPath.2K=C:\\media\\twomaker.inf\n"
              "PSInf.2K=twomaker.inf\n"
              "PCL6Name=Hallvik 4050\n"
              "PCL6InfPath.2K=C:\\media\\twomaker.inf\n"
              "PCL6Inf.2K=twomaker.inf\n"
              "NWLevel=2\n"
              "DefaultDriver.0007.2K=PCL6\n"
              "[Hallvik PSC 20]\n"
              "Streams=PS\n"
              "PSName=Hallvik PSC 20 PS\n"
              "PSInfPath.2K=C:\\media\\twomaker.inf\n"
              "PSInf.2K=twomaker.inf\n"
              "DefaultDriver=PS\n"
              "[Orvet]\n"
              "NewPrinter2=Orvet Color 9\n"
              "[Orvet Color 9]\n"
              "Streams=PS\n"
              "PSName=Orvet Color 9 PS\n"
              "PSInfPath.2K=C:\\media\\twomaker.inf\n"
              "PSInf.2K=twomaker.inf\n"
              "DefaultDriver=PS\n",
              Dump(list));
}

TEST(InfModels, OneMakerOfAnInfIsThePrinterMaker)
{
    PutFixture("onemaker.inf", "C:\\media\\WIN_9X\\onemaker.inf");
    IniFile list;
    CollectModelsFromInfs("C:\\media\\WIN_9X", "", "", "", list);
    EXPECT_EQ("[Manufacturer]\n"
              "NewM0=PRINTER\n"
              "[PRINTER]\n"
              "NewPrinter0=Hallvik 4050\n"
              "[Hallvik 4050]\n"
              "Streams=PS\n"
              "PSName=Hallvik 4050 PS\n"
              "PSInfPath.95=C:\\media\\WIN_9X\\onemaker.inf\n"
              "PSInf.95=onemaker.inf\n"
              "DefaultDriver.95=PS\n"
              "DefaultDriver=PS\n",
              Dump(list));
}

TEST(InfModels, APsAndAPclInfOfOneModelGiveOneEntryWithBothStreamsInReadingOrder)
{
    PutFixture("ps.inf", "C:\\media\\WIN_NT.40\\hv4050ps.inf");
    PutFixture("pcl.inf", "C:\\media\\WIN_NT.40\\hv4050pcl.inf");
    // Only the folders given are read, not those below them.
    PutFixture("german.inf", "C:\\media\\WIN_NT.40\\below\\german.inf");
    IniFile list;
    CollectModelsFromInfs("", "C:\\media\\WIN_NT.40", "", "", list);
    EXPECT_EQ("[Manufacturer]\n"
              "NewM0=PRINTER\n"
              "[PRINTER]\n"
              "NewPrinter0=Hallvik 4050\n"
              "[Hallvik 4050]\n"
              "Streams=PCL,PS\n"
              "PSName=Hallvik 4050 PS\n"
              "PSInfPath.NT=C:\\media\\WIN_NT.40\\hv4050ps.inf\n"
              "PSInf.NT=hv4050ps.inf\n"
              "PCLName=Hallvik 4050\n"
              "PCLInfPath.NT=C:\\media\\WIN_NT.40\\hv4050pcl.inf\n"
              "PCLInf.NT=hv4050pcl.inf\n",
              Dump(list));
}

// A language key keeps its language for the keys after it; the list built
// answers the driver list's lookups in each language.
TEST(InfModels, AStreamNotOfferedInOneLanguageIsMissingFromItsStreams)
{
    PutFixture("german.inf", "C:\\media\\WIN_2000\\german.inf");
    PutFixture("otheros.inf", "C:\\media\\WIN_2000\\otheros.inf");
    CollectModelsFromInfTree("C:\\media", "", DriversIni::GetList());
    IniFile& list = DriversIni::GetList();
    EXPECT_EQ("1", list.GetValue("Hallvik 2200", "PS.NOT.Supported.0007.2K"));
    EXPECT_EQ("PS", list.GetValue("Hallvik 2200", "DefaultDriver.0007.2K"));
    EXPECT_EQ(nullptr, list.GetSection("Hallvik 9"));

    const OSInfo win2000(OSInfo::WIN2000);
    std::vector<CStdStr> streams;
    CStdStr inf;
    EXPECT_TRUE(DriversIni::GetSupportedStreams("Hallvik 2200", streams, win2000));
    EXPECT_EQ(std::vector<CStdStr>{"PS"}, streams);
    EXPECT_TRUE(DriversIni::GetInfNameForOs("Hallvik 2200", "PS", inf, win2000));
    EXPECT_EQ("german.inf", inf);
    SetLanguage("de", "GERMAN");
    EXPECT_TRUE(DriversIni::GetSupportedStreams("Hallvik 2200", streams, win2000));
    EXPECT_TRUE(streams.empty());
    EXPECT_FALSE(DriversIni::GetInfNameForOs("Hallvik 2200", "PS", inf, win2000));
}

TEST(InfModels, AListedModelLosesTheInfsNoFolderHoldsAndKeepsItsListing)
{
    PutFixture("modellist.ini", "C:\\config\\DriverUnst.ini");
    PutFixture("ps.inf", "C:\\media\\WIN_NT.40\\PS.INF");
    IniFile list;
    CollectModelsFromInfTree("C:\\media", "C:\\config\\DriverUnst.ini", list);
    EXPECT_EQ("[Manufacturer]\n"
              "M0=PRINTER\n"
              "[PRINTER]\n"
              "P0=Hallvik 9000\n"
              "P1=Hallvik 4050\n"
              // Without a PCL INF its PCL names go; its PS INF is found.
              "[Hallvik 9000]\n"
              "Streams=PS,PCL\n"
              "PSName=Hallvik 9000 PS\n"
              "PCLName=\n"
              "PCL6Name=\n"
              "PSInf.NT=PS.INF\n"
              "PCLInf.NT=\n"
              "PSInfPath.NT=C:\\media\\WIN_NT.40\\PS.INF\n"
              // Replaced by the INF's entry.
              "[Hallvik 4050]\n"
              "Streams=PS\n"
              "PSName=Hallvik 4050 PS\n"
              "PSInfPath.NT=C:\\media\\WIN_NT.40\\PS.INF\n"
              "PSInf.NT=PS.INF\n"
              "DefaultDriver=PS\n",
              Dump(list));
}

// The model list's own listings stay where the INF files' models are
// numbered alike, and the models it files under "Printer" for want of a
// listing stay listed once the INF files' makers make one.
TEST(InfModels, ListingsOfTheModelListStay)
{
    fixtures::Put("C:\\config\\numbered.ini", "[Manufacturer]\nM0=PRINTER\n[PRINTER]\nNewPrinter0=Hallvik 9000\n");
    PutFixture("ps.inf", "C:\\media\\WIN_NT.40\\PS.INF");
    IniFile numbered;
    CollectModelsFromInfTree("C:\\media", "C:\\config\\numbered.ini", numbered);
    EXPECT_EQ("Hallvik 9000", numbered.GetValue("PRINTER", "NewPrinter0"));
    EXPECT_EQ("Hallvik 4050", numbered.GetValue("PRINTER", "NewPrinter1"));

    fixtures::Put("C:\\config\\printer.ini", "[Printer]\nP0=Solo 1\n[Solo 1]\nStreams=PS\nPSName=Solo 1 PS\n");
    PutFixture("twomaker.inf", "C:\\other\\twomaker.inf");
    CollectModelsFromInfTree("C:\\other", "C:\\config\\printer.ini", DriversIni::GetList());
    std::vector<CStdStr> manufacturers, models;
    DriversIni::GetManufacturers(manufacturers);
    EXPECT_EQ((std::vector<CStdStr>{"Printer", "Hallvik", "Orvet"}), manufacturers);
    DriversIni::ListModels(models, "");
    EXPECT_EQ((std::vector<CStdStr>{"Solo 1", "Hallvik 4050", "Hallvik PSC 20", "Orvet Color 9"}), models);
}

// Models and makers share the list's section names: the first to take a
// name keeps it, and the list stays one the lookups can walk.
TEST(InfModels, AModelNamedLikeAMakerOrTheListsSectionsIsLeftOut)
{
    PutFixture("clash.inf", "C:\\media\\clash.inf");
    IniFile list;
    CollectModelsFromInfTree("C:\\media", "", list);
    EXPECT_EQ("[Manufacturer]\n"
              "NewM0=Hallvik\n"
              "[Hallvik]\n"
              "NewPrinter0=Orvet\n"
              "[Orvet]\n"
              "Streams=PS\n"
              "PSName=Orvet PS\n"
              "PSInfPath.2K=C:\\media\\clash.inf\n"
              "PSInf.2K=clash.inf\n"
              "DefaultDriver=PS\n",
              Dump(list));
}

// An INF path into the language's folder stays whatever is read after it.
TEST(InfModels, TheInfPathOfTheLanguageFolderIsKept)
{
    // "codes" is read first and holds "de" in its name, which is no folder.
    SetLanguage("de", "de");
    for (const char* path : {"C:\\media\\codes\\WIN_2000\\hv.inf", "C:\\media\\de\\WIN_2000\\hv.inf",
                             "C:\\media\\WIN_2000\\hv.inf"})
        PutFixture("german.inf", path);
    IniFile list;
    CollectModelsFromInfTree("C:\\media", "", list);
    EXPECT_EQ("C:\\media\\de\\WIN_2000\\hv.inf", list.GetValue("Hallvik 2200", "PSInfPath.2K"));
}

// A language whose text names no folder keeps no path: each INF read gives its own.
TEST(InfModels, AnEmptyLanguageFolderKeepsNoInfPath)
{
    SetLanguage("de", "");
    PutFixture("german.inf", "C:\\media\\WIN_2000\\hv.inf");
    IniFile list;
    CollectModelsFromInfTree("C:\\media", "", list);
    EXPECT_EQ("C:\\media\\WIN_2000\\hv.inf", list.GetValue("Hallvik 2200", "PSInfPath.2K"));
}

TEST(InfModels, ALinkBackUpTheTreeIsNotFollowed)
{
    PutFixture("german.inf", "C:\\media\\a\\hv.inf");
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\media").c_str(), QvHostPath("C:\\media\\a\\loop").c_str()));
    IniFile list;
    CollectModelsFromInfTree("C:\\media", "", list);
    EXPECT_EQ("C:\\media\\a\\hv.inf", list.GetValue("Hallvik 2200", "PSInfPath.2K"));
}

struct FindInfCase {
    const char* name;
    std::vector<const char*> paths;
    const char* infName = "hv.inf";
    const char* platform = "2K";
    // The language folder; none when empty.
    const char* language = "DE";
    std::optional<std::string> found = std::nullopt;
};

class FindInf : public ::testing::TestWithParam<FindInfCase> {};

TEST_P(FindInf, PrefersTheLanguageFolderThenThePlatformFolder)
{
    const auto& c = GetParam();
    if (*c.language)
        SetLanguage("de", c.language);
    InfPathList paths;
    for (const char* path : c.paths)
        paths.Insert(PathObject(path));
    PathObject found;
    EXPECT_EQ(c.found.has_value(), FindInfFile(paths, c.infName, c.platform, found));
    if (c.found) {
        EXPECT_EQ(*c.found, found.GetFullPath());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindInf, ::testing::Values(
    FindInfCase{.name = "LanguageAndPlatform",
                .paths = {"C:\\m\\WIN_2000\\hv.inf", "C:\\m\\DE\\hv.inf", "C:\\m\\DE\\WIN_2000\\hv.inf"},
                .found = "C:\\m\\DE\\WIN_2000\\hv.inf"},
    // Whichever comes first in the list.
    FindInfCase{.name = "LanguageBeforePlatform", .paths = {"C:\\m\\DE\\hv.inf", "C:\\m\\WIN_2000\\hv.inf"},
                .found = "C:\\m\\DE\\hv.inf"},
    FindInfCase{.name = "LanguageAfterPlatform", .paths = {"C:\\m\\a\\WIN_2000\\hv.inf", "C:\\m\\b\\DE\\hv.inf"},
                .found = "C:\\m\\b\\DE\\hv.inf"},
    FindInfCase{.name = "LanguageInsideAFolderName", .paths = {"C:\\m\\DEVICES\\WIN_NT.40\\hv.inf",
                                                               "C:\\m\\WIN_NT.40\\de\\hv.inf"},
                .platform = "NT", .found = "C:\\m\\WIN_NT.40\\de\\hv.inf"},
    FindInfCase{.name = "PlatformOnly", .paths = {"C:\\m\\a\\hv.inf", "C:\\m\\WIN_9X\\hv.inf"}, .platform = "95",
                .found = "C:\\m\\WIN_9X\\hv.inf"},
    FindInfCase{.name = "OtherPlatformFolder", .paths = {"C:\\m\\a\\hv.inf", "C:\\m\\WIN_9X\\hv.inf"},
                .found = "C:\\m\\a\\hv.inf"},
    FindInfCase{.name = "NameIgnoringCase", .paths = {"C:\\m\\HV.INF", "C:\\m\\other.inf"},
                .found = "C:\\m\\HV.INF"},
    FindInfCase{.name = "NoSuchName", .paths = {"C:\\m\\other.inf"}},
    FindInfCase{.name = "NoLanguageLoaded", .paths = {"C:\\m\\DE\\hv.inf", "C:\\m\\WIN_2000\\hv.inf"},
                .language = "", .found = "C:\\m\\WIN_2000\\hv.inf"}),
    [](const auto& info) { return std::string(info.param.name); });

// Streams as the INF reader adds them, each with its driver name.
struct StreamsCase {
    const char* name;
    std::vector<const char*> streams;
    const char* joined;
    const char* defaultDriver;
};

class EntryStreams : public ::testing::TestWithParam<StreamsCase> {};

TEST_P(EntryStreams, AreWholeStreamsWithTheOnlyOneTheDefault)
{
    const auto& c = GetParam();
    ModelEntry entry("Hallvik 4050", "Hallvik");
    for (const char* stream : c.streams) {
        entry.SetValue(CStdStr(stream) + "Name", CStdStr("Hallvik 4050 ") + stream);
        entry.AddStream(stream);
    }
    entry.SetDefaultDriver();
    EXPECT_EQ(c.joined, entry.GetValue("Streams"));
    EXPECT_EQ(c.defaultDriver, entry.GetValue("DefaultDriver"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryStreams, ::testing::Values(
    StreamsCase{.name = "One", .streams = {"PS"}, .joined = "PS", .defaultDriver = "PS"},
    StreamsCase{.name = "Twice", .streams = {"PS", "PS"}, .joined = "PS", .defaultDriver = "PS"},
    StreamsCase{.name = "Two", .streams = {"PS", "PCL"}, .joined = "PS,PCL", .defaultDriver = ""},
    StreamsCase{.name = "PartOfAnother", .streams = {"PCL6", "PCL"}, .joined = "PCL6,PCL", .defaultDriver = ""},
    StreamsCase{.name = "PclVariant", .streams = {"PCL6"}, .joined = "PCL6", .defaultDriver = "PCL"}),
    [](const auto& info) { return std::string(info.param.name); });

// One model name under two makers is two entries.
TEST(InfModels, EntriesAreFoundByNameAndMakerIgnoringCase)
{
    ModelEntries entries;
    ModelEntry& hallvik = entries.Add("Hallvik 4050", "Hallvik");
    ModelEntry& orvet = entries.Add("hallvik 4050", "Orvet");
    EXPECT_EQ(&orvet, FindModelEntry(entries, "HALLVIK 4050", "orvet"));
    EXPECT_EQ(&hallvik, FindModelEntry(entries, "Hallvik 4050", ""));
    EXPECT_EQ(nullptr, FindModelEntry(entries, "Hallvik 4050", "Nobody"));
    EXPECT_EQ(nullptr, FindModelEntry(entries, "Hallvik 405", ""));
}

TEST(InfModels, OsValuesCarryTheLanguageAndValueUpperCased)
{
    ModelEntry entry("Hallvik 4050", "Hallvik");
    entry.SetOsValue("DefaultDriver", "pcl", "000c", "2K");
    entry.SetOsValue("PS.NOT.Supported", "1", "", "NT");
    entry.SetOsValue("Key", "x", "", "");
    EXPECT_EQ("PCL", entry.GetValue("defaultdriver.000C.2K"));
    EXPECT_EQ("1", entry.GetValue("PS.NOT.Supported.NT"));
    EXPECT_EQ("X", entry.GetValue("Key"));
}

} // namespace
