// The driver list's lookups on a hand-written list: each variant of a key
// against the install language and the platform that should choose it, the
// streams a platform is offered, the INF file keys a lookup may and may not
// read, and the names the list knows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "VersionValues.h"
#include "base/DriversIni.h"
#include "base/NlsFile.h"

namespace {

// Most odd entries below serve a case. A key with INF straight after the stream, such as PSINF,
// must never answer a lookup, so those name never.inf files. Unlisted 1 has a full section, but no
// manufacturer lists it. The Hallvik 4050 line under Scanners has no equals sign and so no value.
// The spaces in Streams and after S1= must be trimmed away, and PCL6INF.NT is there but empty.
const char kDriverList[] = R"([Manufacturer]
M1=Hallvik
M2=Orvet

[Hallvik]
P1=Hallvik 4050
P2=Hallvik 2200

[Orvet]
P1=Orvet Color 9

[Scanners]
S1=  Orvet Scan 3
Hallvik 4050

[Hallvik 4050]
Streams= PS , PCL,PCL6
PSName=Hallvik 4050 PS
PCLName=Hallvik 4050 PCL
PCL6Name=Hallvik 4050 PCL6
DefaultDriver=PS
DefaultDriver.0007=PCL6
DefaultDriver.2K=PCL
PCL.NOT.Supported.95=1
PCL6.NOT.Supported.0007=1
PCL6.NOT.Supported=2
PSINF.2K=hv4050p2.inf
PS.INF=hv4050p.inf
PSINF=never.inf
PCLINF.95=hv4050l9.inf
PCL.INF=hv4050l.inf
PCL6INF=never6.inf
PSINFPath.2K=C:\media\WIN_2000\hv4050p2.inf
PS.INFPath=C:\media\hv4050p.inf

[Hallvik 2200]
Streams=PS,PCL,PCL6
PSName=Hallvik 2200 PS
PCLName=Hallvik 2200 PCL
PCL6Name=Hallvik 2200 PCL6
XPSName=Hallvik 2200 XPS
DefaultDriver=PS
DefaultDriver.2K=PCL
DefaultDriver.0007=PCL
DefaultDriver.0007.2K=PCL6
PCL6INF.NT=
PCL6.INF=hv2200l6.inf

[Orvet Color 9]
Streams=PS
PSName=Orvet Color 9 PS

[Unlisted 1]
Streams=PS
PSName=Unlisted 1 PS
)";

// Without a manufacturer listing the models are those of "Printer".
const char kPrinterOnly[] = R"([Printer]
P=Solo 1

[Solo 1]
Streams=PS
PSName=Solo 1 PS
)";

// Picks the DriversIni call the case makes in the switch of the test, and with it which fields of
// the case are read.
enum class Lookup {
    Manufacturers,
    Models,
    Scanner,
    OsValue,
    DefaultDriver,
    Streams,
    InfName,
    InfPath,
    DriverName,
    KnownDriver,
};

// A system the case runs on, or is asked about.
enum class System { Win98, NT4, Win2000, XP };

// One row of the table. Designated initializers must follow the order of declaration, so a new
// field has to be placed with the existing rows in mind. A row that left out lookup would still
// compile and run as Manufacturers, the first enumerator.
struct DriverListCase {
    const char* name;
    // Another list is named only by the rows about the Printer fallback or a list without a
    // Scanners section.
    const char* file = kDriverList;
    // "" for no language set.
    const char* language = "";
    // Rows that say nothing run on XP, where the .2K keys apply as they do on Windows 2000.
    System running = System::XP;
    // It has no default of its own, so each row names its lookup.
    Lookup lookup;
    // A manufacturer for Models, a key for OsValue, a driver name for KnownDriver.
    const char* model = "";
    // The stream for InfName, InfPath and DriverName; left empty, it asks for the default stream.
    // For OsValue it carries the base key, such as DefaultDriver, while model carries the section.
    const char* stream = "";
    // Stays true for lookups whose call gives the test no success flag; those rows are judged by
    // out alone.
    bool ok = true;
    // Compared in failing rows too, so a lookup that returns false must also leave the text empty.
    std::string out = "";
    // The platform the lookup is asked for when it differs from the running one.
    std::optional<System> asked = std::nullopt;
};

// Gives the OSInfo constant for a system of the table. The test needs it twice: to check that the
// detection found the system the case wrote, and to build the OSInfo passed to the lookups that
// take a platform.
int PlatformOf(System system)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a System added without a constant here.
    switch (system) {
    case System::Win98: return OSInfo::WIN98;
    case System::NT4: return OSInfo::WINNT4;
    case System::Win2000: return OSInfo::WIN2000;
    case System::XP: return OSInfo::WINXP;
    }
    // Reached only by a value outside the enumerators; the test's check of the detected platform
    // would then be made against UNKNOWN.
    return OSInfo::UNKNOWN;
}

// Makes the machine look like the given system by writing the version values OSInfo detects it
// from, then drops what was detected before.
void RunOn(System system)
{
    switch (system) {
    // Windows 98 is told by versionNumber, the NT line by currentVersion: 4.0, 5.0 and 5.1 stand
    // for NT 4, 2000 and XP.
    case System::Win98: WriteVersionValues({.versionNumber = "4.10.1998"}); break;
    case System::NT4: WriteVersionValues({.currentVersion = "4.0"}); break;
    case System::Win2000: WriteVersionValues({.currentVersion = "5.0"}); break;
    case System::XP: WriteVersionValues({.currentVersion = "5.1"}); break;
    }
    // This has to come after the values are written. Without it, a platform detected earlier could
    // still be in use and the case would run on the wrong system.
    OSInfo::ForgetDetection();
}

// Turns a list into one text so that a row can state order and content together: PS, PCL and PCL6
// become "PS,PCL,PCL6", and an empty list becomes "".
std::string Joined(const std::vector<CStdStr>& texts)
{
    std::string joined;
    // The comma depends on whether anything has been joined yet, not on the index, so an empty
    // first item would leave no trace in the result.
    for (const CStdStr& text : texts)
        joined += (joined.empty() ? "" : ",") + text;
    return joined;
}

class DriverListLookup : public ::testing::TestWithParam<DriverListCase> {};

// Each row loads its list, sets the language, switches the system and then makes one lookup. The
// result ends up in ok and text whatever the call, so the same two checks at the end serve every
// kind of lookup.
TEST_P(DriverListLookup, GivesTheVariantOfTheLanguageAndPlatform)
{
    const auto& c = GetParam();
    fixtures::Put("C:\\config\\Drivers.ini", c.file);
    ASSERT_TRUE(DriversIni::Initialize("C:\\config\\Drivers.ini"));
    // With no language set, the .0007 keys must play no part; the NoLanguage rows rely on this
    // being skipped.
    if (*c.language) {
        fixtures::Put("C:\\nls\\lang.nls", "[Global]\nLANG=x\n");
        // The language file only has to exist with a Global section; it is the code passed here
        // that selects the variants. With "de" the lookups read the .0007 keys.
        SetCurrentLanguage("C:\\nls\\lang.nls", c.language);
    }
    RunOn(c.running);
    // Stops the case if the faked system was not detected, since a wrong platform would otherwise
    // show up as a puzzling wrong key.
    ASSERT_EQ(PlatformOf(c.running), OSInfo().GetPlatform());
    // Falls back to the running system. Only rows with .asked make the two differ, which shows
    // whether a lookup follows the platform passed in or the one it runs on.
    const OSInfo asked(PlatformOf(c.asked.value_or(c.running)));

    bool ok = true;
    CStdStr text;
    std::vector<CStdStr> list;
    // GetDefaultDriver and GetDriverName take no platform, so their rows depend on the running
    // system; the calls given asked can be pointed at another one.
    switch (c.lookup) {
    case Lookup::Manufacturers: DriversIni::GetManufacturers(list); text = Joined(list); break;
    case Lookup::Models: DriversIni::ListModels(list, c.model); text = Joined(list); break;
    case Lookup::Scanner: ok = DriversIni::IsScanner(c.model); break;
    case Lookup::OsValue: text = DriversIni::LookupOsValue(c.model, c.stream, asked); break;
    case Lookup::DefaultDriver: text = DriversIni::GetDefaultDriver(c.model); break;
    case Lookup::Streams:
        // On Windows 98, PCL.NOT.Supported.95=1 takes PCL out, while PCL6.NOT.Supported=2 leaves
        // PCL6 in, so Hallvik 4050 gives "PS,PCL6".
        ok = DriversIni::GetSupportedStreams(c.model, list, asked);
        text = Joined(list);
        break;
    case Lookup::InfName: ok = DriversIni::GetInfNameForOs(c.model, c.stream, text, asked); break;
    case Lookup::InfPath: ok = DriversIni::GetInfPath(c.model, c.stream, text, asked); break;
    case Lookup::DriverName: ok = DriversIni::GetDriverName(c.model, c.stream, text); break;
    case Lookup::KnownDriver: ok = DriversIni::IsKnownDriver(c.model); break;
    }
    // Both are checked for each row, so a lookup can't pass by returning the right flag with a
    // stray text, or the right text with the wrong flag.
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.out, text);
}

// Take Hallvik 4050 in German on XP: there is no DefaultDriver.0007.2K, so DefaultDriver.2K=PCL
// wins over DefaultDriver.0007=PCL6. On Windows 98 the .2K key does not apply and PCL6 is the
// answer. Hallvik 2200 has the combined key, which beats both. The lambda at the end turns each
// name into part of the test's name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DriverListLookup, ::testing::Values(
    DriverListCase{.name = "ManufacturersInFileOrder", .lookup = Lookup::Manufacturers, .out = "Hallvik,Orvet"},
    DriverListCase{.name = "PrinterWithoutListing", .file = kPrinterOnly, .lookup = Lookup::Manufacturers,
                   .out = "Printer"},
    DriverListCase{.name = "ModelsOfAll", .lookup = Lookup::Models,
                   .out = "Hallvik 4050,Hallvik 2200,Orvet Color 9"},
    DriverListCase{.name = "ModelsOfOneIgnoringCase", .lookup = Lookup::Models, .model = "oRVET",
                   .out = "Orvet Color 9"},
    DriverListCase{.name = "ModelsOfNoSuchMaker", .lookup = Lookup::Models, .model = "Nobody"},
    DriverListCase{.name = "ModelsOfPrinter", .file = kPrinterOnly, .lookup = Lookup::Models, .out = "Solo 1"},
    DriverListCase{.name = "ScannerValueTrimmed", .lookup = Lookup::Scanner, .model = "orvet scan 3"},
    DriverListCase{.name = "ScannerLineWithoutValue", .lookup = Lookup::Scanner, .model = "Hallvik 4050",
                   .ok = false},
    DriverListCase{.name = "ScannerWithoutSection", .file = kPrinterOnly, .lookup = Lookup::Scanner,
                   .model = "Solo 1", .ok = false},

    // Language and platform before platform before language before the key.
    DriverListCase{.name = "PlatformBeforeLanguage", .language = "de", .lookup = Lookup::DefaultDriver,
                   .model = "Hallvik 4050", .out = "PCL"},
    DriverListCase{.name = "LanguageAndPlatformFirst", .language = "de", .lookup = Lookup::DefaultDriver,
                   .model = "Hallvik 2200", .out = "PCL6"},
    DriverListCase{.name = "LanguageWithoutPlatformKey", .language = "de", .running = System::Win98,
                   .lookup = Lookup::DefaultDriver, .model = "Hallvik 4050", .out = "PCL6"},
    DriverListCase{.name = "NtFourIsNotTwoK", .language = "de", .running = System::NT4,
                   .lookup = Lookup::DefaultDriver, .model = "Hallvik 2200", .out = "PCL"},
    DriverListCase{.name = "NoLanguageTwoK", .running = System::Win2000, .lookup = Lookup::DefaultDriver,
                   .model = "Hallvik 2200", .out = "PCL"},
    DriverListCase{.name = "NoLanguageNoPlatformKey", .running = System::Win98, .lookup = Lookup::DefaultDriver,
                   .model = "Hallvik 4050", .out = "PS"},
    DriverListCase{.name = "OtherLanguage", .language = "en", .running = System::NT4,
                   .lookup = Lookup::DefaultDriver, .model = "Hallvik 4050", .out = "PS"},
    DriverListCase{.name = "AskedPlatformNotRunning", .language = "de", .lookup = Lookup::OsValue,
                   .model = "Hallvik 2200", .stream = "DefaultDriver", .out = "PCL", .asked = System::Win98},
    DriverListCase{.name = "NoSuchModel", .lookup = Lookup::DefaultDriver, .model = "Nobody"},

    // Streams offered: 1 alone marks one not offered.
    DriverListCase{.name = "StreamsOn98", .running = System::Win98, .lookup = Lookup::Streams,
                   .model = "Hallvik 4050", .out = "PS,PCL6"},
    DriverListCase{.name = "StreamsOn2000", .running = System::Win2000, .lookup = Lookup::Streams,
                   .model = "Hallvik 4050", .out = "PS,PCL,PCL6"},
    DriverListCase{.name = "StreamsInGerman", .language = "de", .running = System::Win2000,
                   .lookup = Lookup::Streams, .model = "Hallvik 4050", .out = "PS,PCL"},
    DriverListCase{.name = "StreamsOfNoSuchModel", .lookup = Lookup::Streams, .model = "Nobody", .ok = false},

    // INF names: the platform's key, then the one for every other platform;
    // the stream followed by INF alone is no key of the list.
    DriverListCase{.name = "InfOfPlatform", .lookup = Lookup::InfName, .model = "Hallvik 4050", .stream = "PS",
                   .out = "hv4050p2.inf"},
    DriverListCase{.name = "InfOfOtherPlatforms", .running = System::NT4, .lookup = Lookup::InfName,
                   .model = "Hallvik 4050", .stream = "PS", .out = "hv4050p.inf"},
    DriverListCase{.name = "InfOfStreamNotOffered", .running = System::Win98, .lookup = Lookup::InfName,
                   .model = "Hallvik 4050", .stream = "PCL", .ok = false},
    DriverListCase{.name = "InfOfStreamOfferedOnTwoK", .running = System::Win2000, .lookup = Lookup::InfName,
                   .model = "Hallvik 4050", .stream = "PCL", .out = "hv4050l.inf"},
    DriverListCase{.name = "InfWithoutDotIsNotRead", .lookup = Lookup::InfName, .model = "Hallvik 4050",
                   .stream = "PCL6", .ok = false},
    DriverListCase{.name = "InfOfEmptyPlatformKey", .running = System::NT4, .lookup = Lookup::InfName,
                   .model = "Hallvik 2200", .stream = "PCL6", .ok = false},
    DriverListCase{.name = "InfOfOtherPlatformsBesideEmpty", .lookup = Lookup::InfName, .model = "Hallvik 2200",
                   .stream = "PCL6", .out = "hv2200l6.inf"},
    // The default stream is the running system's, whatever platform is asked.
    DriverListCase{.name = "InfOfDefaultStream", .lookup = Lookup::InfName, .model = "Hallvik 4050",
                   .out = "hv4050l.inf"},
    DriverListCase{.name = "InfOfRunningDefaultForOtherPlatform", .lookup = Lookup::InfName,
                   .model = "Hallvik 4050", .ok = false, .asked = System::Win98},
    DriverListCase{.name = "InfOfNoSuchModel", .lookup = Lookup::InfName, .model = "Nobody", .stream = "PS",
                   .ok = false},
    DriverListCase{.name = "InfPathOfPlatform", .lookup = Lookup::InfPath, .model = "Hallvik 4050",
                   .stream = "PS", .out = "C:\\media\\WIN_2000\\hv4050p2.inf"},
    DriverListCase{.name = "InfPathOfOtherPlatforms", .running = System::Win98, .lookup = Lookup::InfPath,
                   .model = "Hallvik 4050", .stream = "PS", .out = "C:\\media\\hv4050p.inf"},
    DriverListCase{.name = "InfPathMissing", .lookup = Lookup::InfPath, .model = "Hallvik 4050", .stream = "PCL",
                   .ok = false},

    // Driver names, of the stream or the default one, without variants.
    DriverListCase{.name = "DriverOfStream", .running = System::Win98, .lookup = Lookup::DriverName,
                   .model = "Hallvik 4050", .stream = "PCL", .out = "Hallvik 4050 PCL"},
    DriverListCase{.name = "DriverOfDefaultInGerman", .language = "de", .lookup = Lookup::DriverName,
                   .model = "Hallvik 2200", .out = "Hallvik 2200 PCL6"},
    DriverListCase{.name = "DriverOfDefault", .lookup = Lookup::DriverName, .model = "Hallvik 2200",
                   .out = "Hallvik 2200 PCL"},
    DriverListCase{.name = "DriverOfStreamWithoutName", .lookup = Lookup::DriverName, .model = "Orvet Color 9",
                   .stream = "PCL", .ok = false},
    DriverListCase{.name = "DriverOfNoSuchModel", .lookup = Lookup::DriverName, .model = "Nobody", .stream = "PS",
                   .ok = false},

    // Known drivers: any listed stream's name, offered or not.
    DriverListCase{.name = "KnownThoughNotOffered", .running = System::Win98, .lookup = Lookup::KnownDriver,
                   .model = "Hallvik 4050 PCL"},
    DriverListCase{.name = "KnownIgnoringCase", .lookup = Lookup::KnownDriver, .model = "orvet color 9 ps"},
    DriverListCase{.name = "NameOfStreamNotListed", .lookup = Lookup::KnownDriver, .model = "Hallvik 2200 XPS",
                   .ok = false},
    DriverListCase{.name = "NameOfModelNotListed", .lookup = Lookup::KnownDriver, .model = "Unlisted 1 PS",
                   .ok = false},
    DriverListCase{.name = "KnownUnderPrinter", .file = kPrinterOnly, .lookup = Lookup::KnownDriver,
                   .model = "Solo 1 PS"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file has to be told in two ways, by the return value and by the log, and must not
// leave half a list behind.
TEST(DriverListFile, ThatCannotBeReadIsLoggedAndLeavesTheListEmpty)
{
    // Made before Initialize, because the log goes to the case's file only from here on.
    fixtures::CaseLog log;
    EXPECT_FALSE(DriversIni::Initialize("C:\\config\\Missing.ini"));
    // The whole text is compared, so the failure must log exactly this one line and nothing else.
    EXPECT_EQ("DriversIni::Initialize: could not read file C:\\config\\Missing.ini\r\n", log.Text());
    std::vector<CStdStr> models;
    // An empty manufacturer asks for the models of all of them, so an empty answer means the list
    // holds none.
    DriversIni::ListModels(models, "");
    EXPECT_TRUE(models.empty());
}

// The known names are gathered once there are any, and kept.
TEST(DriverListFile, KnownDriversAreGatheredOnceTheListHasNames)
{
    // Asked before any list is loaded. The answer "no" must not be kept as the gathered set, or
    // the same question after loading would still fail.
    EXPECT_FALSE(DriversIni::IsKnownDriver("Solo 1 PS"));
    fixtures::Put("C:\\config\\Drivers.ini", kPrinterOnly);
    ASSERT_TRUE(DriversIni::Initialize("C:\\config\\Drivers.ini"));
    EXPECT_TRUE(DriversIni::IsKnownDriver("Solo 1 PS"));
    // With the list emptied, only the names gathered by the call before can still give a yes.
    DriversIni::GetList().Clear();
    EXPECT_TRUE(DriversIni::IsKnownDriver("Solo 1 PS"));
}

// The per-case reset of the test program: the case before loaded a list,
// this one starts with none.
TEST(DriverListFile, AFreshCaseHasNoList_Before)
{
    // Leaves both a loaded list and gathered names behind for the next case to look for.
    fixtures::Put("C:\\config\\Drivers.ini", kPrinterOnly);
    ASSERT_TRUE(DriversIni::Initialize("C:\\config\\Drivers.ini"));
    EXPECT_TRUE(DriversIni::IsKnownDriver("Solo 1 PS"));
}

// Proves something only when it runs after the case above in the same process, which is the
// default order; run alone, it passes without testing the reset.
TEST(DriverListFile, AFreshCaseHasNoList_After)
{
    EXPECT_TRUE(DriversIni::GetList().GetSections().empty());
    // The gathered names outlive a cleared list, so the reset has to drop them separately; this
    // checks that it did.
    EXPECT_FALSE(DriversIni::IsKnownDriver("Solo 1 PS"));
}

} // namespace
