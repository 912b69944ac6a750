// The printers map file as SvcCreatePrinters reads it and
// SvcGeneratePrintersMapFile writes it: the sections and their lines, the
// entries and their faults, the lookup of a remote printer's local name and
// driver, and a generated file read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PpdNickNames.h"
#include "util/IniFileSection.h"
#include "util/PrintersMap.h"
#include "foundation/DateTime.h"
#include "platform/win32/Machine.h"
#include "testing/HostFiles.h"
#include "testing/MachineFolder.h"

namespace {

// Lines joined with CR LF, the generator's line end.
std::string CrLf(const std::vector<std::string>& lines)
{
    // Each element gets its own line end, the last one included, so a text built here never stops
    // in the middle of a line. An empty list gives an empty text.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

class MapFile : public ::testing::Test
{
protected:
    // The text as a file of the machine, named as the utility is given it.
    std::string Write(const std::string& content, const std::string& name = "map.ini") const
    {
        // The file is created under the host's path, while the caller gets the Windows form of
        // that same path, which is what the code under test has to open. A second call with the
        // same name in one test replaces the first file.
        const std::string path = machine.Dir() + "/" + name;
        // Binary mode keeps CR, LF and NUL bytes exactly as a case spells them. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, before the path is
        // handed out.
        std::ofstream(path, std::ios::binary) << content;
        return QvWindowsPath(path);
    }

    // GoogleTest builds a new fixture for each test, so no test sees the map file of another one.
    MachineFolder machine;
};

// The map as one text: driver maps, the default driver between brackets,
// printer maps.
std::string Describe(const CPrintersMap& map)
{
    // A map without records gives "[]", and one with a single record of each kind gives "D:a>b [x]
    // P:p|d|l|m". Driver maps carry a blank behind them and printer maps one in front, so the
    // brackets stay separated on both sides. Fields are not quoted, so blanks left inside them
    // show up in a comparison.
    std::string text;
    for (INT_PTR i = 0; i < map.GetDriverMaps().GetSize(); ++i) {
        const CDriverMap& entry = map.GetDriverMaps()[i];
        text += "D:" + std::string(entry.m_remoteDriver) + ">" + std::string(entry.m_localDriver) + " ";
    }
    text += "[" + std::string(map.GetDefaultPrinterDriver()) + "]";
    for (INT_PTR i = 0; i < map.GetPrinterMaps().GetSize(); ++i) {
        const CPrinterMap& entry = map.GetPrinterMaps()[i];
        text += " P:" + std::string(entry.m_remotePrinter) + "|" + std::string(entry.m_remoteDriver) + "|" +
                std::string(entry.m_localPrinter) + "|" + std::string(entry.m_localDriver);
    }
    return text;
}

// ---------------------------------------------------------------------------
// One section as its reader sees the lines.

struct TSectionCase {
    // Used as the suffix of the test's name, so it has to be unique within the suite and made of
    // letters and digits.
    std::string name;
    std::string file;
    std::string section;
    std::vector<std::string> entries;  // "key=value"
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one MapFile already has.
class IniSection : public MapFile, public ::testing::WithParamInterface<TSectionCase> {};

TEST_P(IniSection, GivesTheEntriesInFileOrder)
{
    const CIniFileSection section(Write(GetParam().file).c_str(), GetParam().section.c_str());
    std::vector<std::string> entries;
    CString key, value;
    // Entries are asked for by a rising index until the first refusal, so the loop itself does not
    // depend on GetCount, which is then checked against what the loop found.
    for (int i = 0; section.GetEntry(i, key, value); ++i)
        entries.push_back(std::string(key) + "=" + std::string(value));
    EXPECT_EQ(GetParam().entries, entries);
    EXPECT_EQ((int)entries.size(), section.GetCount());
    // Both ends of the index range are probed: the count itself is one past the last entry, and -1
    // lies before the first. For an empty section the first probe is index 0.
    EXPECT_FALSE(section.GetEntry(section.GetCount(), key, value));
    EXPECT_FALSE(section.GetEntry(-1, key, value));
}

// The semicolon and 498 letters make exactly 499 bytes, one full piece, so whatever a case appends
// starts the next piece.
const std::string kLongComment = ";" + std::string(498, 'x');

// The two longest cases depend on exact sizes. In NulEndsThePiece the header takes 5 bytes, and
// the next piece is 15 bytes up to b=2 and its line end, 482 blanks and CR LF, 499 together. The
// NUL hides b=2, and c=3 begins a new piece. In LongestLineWholeKeyCut 497 letters and "=v" fill
// 499 bytes, so the line stays in one piece and its value survives, while the key is cut to 255
// characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniSection,
    ::testing::Values(
        TSectionCase{"HeaderInAnyCase", "[printers]\r\na=1\r\n", "Printers", {"a=1"}},
        TSectionCase{"BlankBeforeHeader", " [Printers]\r\na=1\r\n", "Printers", {}},
        TSectionCase{"CommentBehindHeader", "[Printers] ; mine\r\na=1\r\n", "Printers", {}},
        TSectionCase{"KeysAndValuesUntrimmed", "[S]\r\n k = v \r\nk2==v2=\r\n", "S", {" k = v ", "k2==v2="}},
        TSectionCase{"CommentInFirstColumnOnly", "[S]\r\n;a=1\r\n ;b=2\r\n", "S", {" ;b=2"}},
        TSectionCase{"CommentDoesNotEnd", "[S]\r\na=1\r\n; note\r\nb=2\r\n", "S", {"a=1", "b=2"}},
        TSectionCase{"BracketLineEnds", "[S]\r\na=1\r\n[T]\r\nb=2\r\n[S]\r\nc=3\r\n", "S", {"a=1"}},
        TSectionCase{"AnyBracketEnds", "[S]\r\na=1\r\n[not closed\r\nb=2\r\n", "S", {"a=1"}},
        TSectionCase{"LinesWithoutSeparator", "[S]\r\n\r\nnothing\r\na=1\r\n", "S", {"a=1"}},
        TSectionCase{"LineFeedsAlone", "[S]\na=1\nb=2", "S", {"a=1", "b=2"}},
        TSectionCase{"CarriageReturnInsideKept", "[S]\r\na=1\rb=2\r\n", "S", {"a=1\rb=2"}},
        TSectionCase{"TextBeforeAnySection", "a=1\r\n[S]\r\nb=2\r\n", "S", {"b=2"}},
        TSectionCase{"NoSuchSection", "[T]\r\na=1\r\n", "S", {}},
        // A line is read in pieces of 499 bytes: the rest of a long comment
        // is a line of its own.
        TSectionCase{"LongLineInPieces", "[S]\r\n" + kLongComment + "k=v\r\n", "S", {"k=v"}},
        // A piece ends at a NUL byte and is taken whole.
        TSectionCase{"NulEndsThePiece", std::string("[S]\r\na=1\0junk\r\nb=2\r\n", 20) + std::string(482, ' ') +
                                            "\r\nc=3\r\n",
                     "S", {"a=1", "c=3"}},
        TSectionCase{"LongestLineWholeKeyCut", "[S]\n" + std::string(497, 'k') + "=v\n", "S",
                     {std::string(255, 'k') + "=v"}}),
    [](const auto& info) { return info.param.name; });

// Lines of every length, so that pieces and lines meet the ends of the
// blocks the file is read in.
TEST_F(MapFile, SectionOfALargeFileHasEveryEntry)
{
    std::string text = "[Printers]\r\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        // 7 and 480 have no common factor, so any 480 consecutive entries take every value length
        // from 0 to 479. The longest line is a key of five characters, the separator and 479
        // letters, 485 bytes, which stays below the 499 of a piece. No entry is therefore split,
        // and the expected list can be the entries as written.
        const std::string entry = "k" + std::to_string(i) + "=" + std::string((size_t)(i * 7) % 480, 'v');
        // Every third line ends with LF alone, beginning with the first, so both line ends occur
        // within one file and the reader cannot settle on one of them.
        text += entry + (i % 3 ? "\r\n" : "\n");
        expected.push_back(entry);
    }
    // The temporary path string is gone after this declaration, while entries are still fetched
    // below, so they must not depend on the pointer passed here.
    const CIniFileSection section(Write(text).c_str(), "Printers");
    std::vector<std::string> entries;
    CString key, value;
    for (int i = 0; section.GetEntry(i, key, value); ++i)
        entries.push_back(std::string(key) + "=" + std::string(value));
    EXPECT_EQ(expected, entries);
}

TEST_F(MapFile, SectionOfAFileThatDoesNotOpenIsEmpty)
{
    // The folder exists but the file does not. Constructing the section must still succeed and
    // leave it with no entries, as must the empty path below.
    const CIniFileSection missing(QvWindowsPath(machine.Dir() + "/none.ini").c_str(), "Printers");
    EXPECT_EQ(0, missing.GetCount());
    const CIniFileSection unnamed("", "Printers");
    EXPECT_EQ(0, unnamed.GetCount());
}

// ---------------------------------------------------------------------------
// The whole file into the map.

struct TReadCase {
    std::string name;
    std::string file;
    bool ok;
    std::string error;
    // The expected map in the form Describe gives. For a faulty file it holds the records read
    // before the fault, not an empty map.
    std::string map;
};

class MapFileRead : public MapFile, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(MapFileRead, GivesTheRecordsOrTheFault)
{
    // The map and the error text start out empty, so what is compared below comes from this one
    // read.
    CPrintersMap map;
    CString error;
    // All three results are checked whether or not the read succeeds, because a fault leaves a
    // partly filled map behind. In DriverMapWithoutBar the first driver map remains, and the valid
    // printer entry after the fault is not read.
    EXPECT_EQ(GetParam().ok, (bool)map.ReadDriverMapFile(Write(GetParam().file).c_str(), error));
    EXPECT_EQ(GetParam().error, std::string(error));
    EXPECT_EQ(GetParam().map, Describe(map));
}

// Fields of an entry are trimmed, but the default driver is not: "  L D " becomes "L D", while "
// Second " keeps its blanks. What counts is the number of bars: "a|" is a driver map with an empty
// local driver, "|||" a printer of four empty fields, and "p | d | l" a fault. The error quotes
// key and value as they stand in the file. In OverlongEntryCut the 8 bytes of "Printer=" leave
// room for 491 of the 495 letters in the 499 byte piece, so the bars fall outside it.
INSTANTIATE_TEST_SUITE_P(
    Files, MapFileRead,
    ::testing::Values(
        TReadCase{"BothSectionsInAnyOrder",
                  "[Printers]\r\nPrinter=P1 | D1 | L1 | {DEFAULT}\r\n[DriverMap]\r\nDriverMap= D1 |  L D \r\n"
                  "DefaultPrinterDriver=Generic\r\n",
                  true, "", "D:D1>L D [Generic] P:P1|D1|L1|{DEFAULT}"},
        TReadCase{"KeysInAnyCase", "[DRIVERMAP]\r\ndrivermap=a|b\r\ndefaultprinterdriver=x\r\n[printers]\r\n"
                                   "PRINTER=p|d|l|m\r\n",
                  true, "", "D:a>b [x] P:p|d|l|m"},
        TReadCase{"KeyWithBlankIgnored", "[DriverMap]\r\nDriverMap =a|b\r\n[Printers]\r\nPrinter =p|d|l|m\r\n", true,
                  "", "[]"},
        TReadCase{"OtherKeysIgnored", "[DriverMap]\r\nMap=a\r\n[Printers]\r\nPrinters=p\r\n", true, "", "[]"},
        TReadCase{"DefaultKeptAsWrittenLastWins",
                  "[DriverMap]\r\nDefaultPrinterDriver=First\r\nDefaultPrinterDriver= Second \r\n", true, "",
                  "[ Second ]"},
        TReadCase{"DriverMapEndingWithBar", "[DriverMap]\r\nDriverMap=a|\r\n", true, "", "D:a> []"},
        TReadCase{"DriverMapExtraFieldsIgnored", "[DriverMap]\r\nDriverMap=a|b|c\r\n", true, "", "D:a>b []"},
        TReadCase{"PrinterFifthFieldIgnored", "[Printers]\r\nPrinter=p|d|l|m|e\r\n", true, "", "[] P:p|d|l|m"},
        TReadCase{"PrinterEmptyFields", "[Printers]\r\nPrinter=|||\r\n", true, "", "[] P:|||"},
        TReadCase{"DuplicatesKeptInOrder",
                  "[DriverMap]\r\nDriverMap=a|1\r\nDriverMap=a|2\r\n[Printers]\r\nPrinter=p|d|1|x\r\n"
                  "Printer=p|d|2|y\r\n",
                  true, "", "D:a>1 D:a>2 [] P:p|d|1|x P:p|d|2|y"},
        TReadCase{"DriverMapWithoutBar",
                  "[DriverMap]\r\nDriverMap=a|b\r\nDriverMap= lone \r\n[Printers]\r\nPrinter=p|d|l|m\r\n", false,
                  "Bad format on line 'DriverMap= lone ' in section 'DriverMap'", "D:a>b []"},
        TReadCase{"PrinterWithThreeFields", "[Printers]\r\nPrinter=p|d|l|m\r\npRinter=p | d | l\r\nPrinter=q|d|l|m\r\n",
                  false, "Bad format on line 'pRinter=p | d | l' in section 'Printers'", "[] P:p|d|l|m"},
        TReadCase{"SecondHeaderNotRead", "[Printers]\r\nPrinter=p|d|l|m\r\n[Printers]\r\nPrinter=q|d|l|m\r\n", true,
                  "", "[] P:p|d|l|m"},
        TReadCase{"MarkersKeptAsWritten", "[Printers]\r\nPrinter=p|d|l| {default} \r\n", true, "",
                  "[] P:p|d|l|{default}"},
        // An overlong line is read in pieces: its first one lacks the bars.
        TReadCase{"OverlongEntryCut", "[Printers]\r\nPrinter=" + std::string(495, 'n') + "|d|l|m\r\n", false,
                  "Bad format on line 'Printer=" + std::string(491, 'n') + "' in section 'Printers'", "[]"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MapFile, FileThatDoesNotOpenIsAnEmptyMap)
{
    // A missing file and an empty path both count as success with no records and no error text,
    // the same outcome as OtherKeysIgnored has for a file with nothing usable in it.
    for (const std::string& path : {QvWindowsPath(machine.Dir() + "/none.ini"), std::string()}) {
        CPrintersMap map;
        CString error;
        EXPECT_TRUE(map.ReadDriverMapFile(path.c_str(), error)) << path;
        EXPECT_EQ("[]", Describe(map));
        EXPECT_TRUE(error.IsEmpty());
    }
}

// ---------------------------------------------------------------------------
// The local name and driver of a remote printer.

const char kLookupMap[] = "[DriverMap]\r\n"
                          "DriverMap=Remote PS | Local PS\r\n"
                          "DriverMap=Remote PS | Second PS\r\n"
                          "DriverMap=Unlisted PS | Never\r\n"
                          "%s"
                          "[Printers]\r\n"
                          "Printer=Named | Any | Local Named | Exact Driver\r\n"
                          "Printer=Named | Any | Second Named | Other\r\n"
                          "Printer=Defaulted | Any | Local Defaulted | {DEFAULT}\r\n"
                          "Printer=Mapped | Remote PS | Local Mapped | {MAPPING}\r\n"
                          "Printer=Unmapped | Lost PS | Local Unmapped | {MAPPING}\r\n"
                          "Printer=Literal | Any | Local Literal | {default}\r\n";

struct TLookupCase {
    std::string name;
    std::string defaultLine;  // the DefaultPrinterDriver line, or none
    std::string remotePrinter;
    std::string remoteDriver;
    bool ok;
    // This and the local driver are compared only when ok is true; failing cases leave them empty.
    std::string localPrinter;
    std::string localDriver;
    std::string error;
};

class MapLookup : public MapFile, public ::testing::WithParamInterface<TLookupCase> {};

TEST_P(MapLookup, GivesLocalNameAndDriverOrTheReason)
{
    const TLookupCase& c = GetParam();
    char text[2048];
    // The default line lands behind the driver maps and ahead of the [Printers] header, so it
    // belongs to the DriverMap section. The text takes fewer than 500 bytes of the buffer. A
    // percent sign added to kLookupMap would be read as a format and has to be doubled.
    std::snprintf(text, sizeof text, kLookupMap, c.defaultLine.c_str());
    CPrintersMap map;
    CString error;
    ASSERT_TRUE(map.ReadDriverMapFile(Write(text).c_str(), error)) << error;
    // These are the drivers installed locally. Exact Driver, Generic and Second PS are
    // deliberately absent, so a case that returns one of the first two shows that neither an
    // entry's driver nor the default is checked against this list.
    CStringArray drivers;
    drivers.Add("Local PS");
    drivers.Add("Installed");
    CString localPrinter, localDriver;
    // A listed printer is settled by its first entry of that name. For an unlisted one the remote
    // driver is taken if it is installed, then the default driver, and without either the lookup
    // fails.
    EXPECT_EQ(c.ok, (bool)map.MapRemotePrinter(c.remotePrinter.c_str(), c.remoteDriver.c_str(), drivers,
                                                localPrinter, localDriver, error));
    EXPECT_EQ(c.error, std::string(error));
    if (c.ok) {
        EXPECT_EQ(c.localPrinter, std::string(localPrinter));
        EXPECT_EQ(c.localDriver, std::string(localDriver));
    }
}

const char kDefaultLine[] = "DefaultPrinterDriver=Generic\r\n";

// For "Mapped" the caller passes driver "Ignored", yet the result is Local PS: {MAPPING} looks up
// the entry's own remote driver, Remote PS, and takes the first of its two maps. "Unmapped" fails
// even with a default present, so {MAPPING} does not fall back to it. A default of one blank is
// not empty and is therefore returned as it is. Names, drivers and markers are compared with case,
// so "named" is an unlisted printer and "{default}" a plain driver name.
INSTANTIATE_TEST_SUITE_P(
    Printers, MapLookup,
    ::testing::Values(
        TLookupCase{"EntryDriverNotLookedUp", "", "Named", "Whatever", true, "Local Named", "Exact Driver", ""},
        TLookupCase{"DefaultMarker", kDefaultLine, "Defaulted", "Any", true, "Local Defaulted", "Generic", ""},
        TLookupCase{"DefaultMarkerWithoutDefault", "", "Defaulted", "Any", false, "", "",
                    "For 'Local Defaulted', no default driver defined"},
        TLookupCase{"BlankDefaultIsADefault", "DefaultPrinterDriver= \r\n", "Defaulted", "Any", true,
                    "Local Defaulted", " ", ""},
        TLookupCase{"MappingMarkerFirstMapWins", "", "Mapped", "Ignored", true, "Local Mapped", "Local PS", ""},
        TLookupCase{"MappingMarkerWithoutMap", kDefaultLine, "Unmapped", "Any", false, "", "",
                    "No any driver map found for 'Lost PS'"},
        TLookupCase{"MarkerInLowerCaseIsADriver", "", "Literal", "Any", true, "Local Literal", "{default}", ""},
        TLookupCase{"UnlistedWithLocalDriver", "", "Other", "Installed", true, "Other", "Installed", ""},
        TLookupCase{"UnlistedDriverCaseCounts", kDefaultLine, "Other", "installed", true, "Other", "Generic", ""},
        // The driver maps serve the marker only, never an unlisted printer.
        TLookupCase{"UnlistedNeverMapped", kDefaultLine, "Other", "Unlisted PS", true, "Other", "Generic", ""},
        TLookupCase{"UnlistedWithoutDefault", "", "Other", "Unlisted PS", false, "", "",
                    "No any local drivers match 'Unlisted PS' for 'Other' and no default driver defined"},
        TLookupCase{"NameCaseCounts", "", "named", "Installed", true, "named", "Installed", ""}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The generated file: its text, and the same printers read back.

TPrinter RemotePrinter(const std::string& name, const std::string& driver)
{
    TPrinter printer;
    // Only the two fields the tests compare are set; the rest stay as TPrinter's construction
    // leaves them.
    printer.PrinterName = name.c_str();
    printer.DriverName = driver.c_str();
    return printer;
}

TEST_F(MapFile, GeneratedTextIsTheFixture)
{
    CStringArray drivers, lines, skipped;
    drivers.Add("Hallvik R880 PS3(Quorvane-FR)");
    drivers.Add("Generic / Text Only");
    TPrinterArray printers;
    printers.Add(RemotePrinter("Accounts", "Generic / Text Only"));
    // The driver differs from the installed one in case alone, so the fixture also pins down how
    // the generator treats such a pair.
    printers.Add(RemotePrinter("Hall B", "generic / text only"));
    // Date and server name are fixed values, which lets the whole text be compared with a stored
    // file.
    CPrintersMap::BuildMapFileLines(CDateTime(2024, 3, 5, 7, 8, 9), "QVS-01", drivers, printers, lines, skipped);
    std::vector<std::string> text;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        text.push_back(std::string(lines[i]));
    // The comparison is byte for byte, so the fixture must keep its CR LF line ends, the last line
    // included. An editor or checkout that converts them breaks this test.
    EXPECT_EQ(ReadHost(QV_UTIL_TEST_DATA "/PrintersMapGenerated.ini"), CrLf(text));
    EXPECT_EQ(0, skipped.GetSize());
}

// What the generator cannot write so that it reads back is left out.
TEST_F(MapFile, GeneratedFileLeavesOutWhatWouldNotReadBack)
{
    CStringArray drivers, lines, skipped;
    // The marker is listed as an installed driver so that finding it there is not enough to get
    // "Marker Driver" written: as an entry's local driver it would read back as a marker.
    drivers.Add("{MAPPING}");
    // An installed driver whose name holds a line feed and a complete printer entry. Written raw,
    // it would read back as a printer x, which the final comparison would show.
    drivers.Add("Line\nPrinter=x|y|z|w");
    TPrinterArray printers;
    printers.Add(RemotePrinter("Kept", "PS"));
    printers.Add(RemotePrinter("Bar|Name", "PS"));
    printers.Add(RemotePrinter("Trailing ", "PS"));
    printers.Add(RemotePrinter("Driver Bar", "A|B"));
    printers.Add(RemotePrinter("Line\rEnd", "PS"));
    printers.Add(RemotePrinter("Marker Driver", "{MAPPING}"));
    // An entry carries the printer's name twice, as remote and as local name. With the driver that
    // makes 720 characters before key and bars, more than the 499 bytes read as one piece.
    printers.Add(RemotePrinter(std::string(240, 'n'), std::string(240, 'd')));
    CPrintersMap::BuildMapFileLines(CDateTime(2024, 1, 1), "QVS", drivers, printers, lines, skipped);
    std::vector<std::string> left;
    for (INT_PTR i = 0; i < skipped.GetSize(); ++i)
        left.push_back(std::string(skipped[i]));
    // Skipped printers are reported by name in the order they were added, whatever the reason.
    // "Trailing " is among them because reading trims the fields, so its blank would be lost.
    EXPECT_EQ((std::vector<std::string>{"Bar|Name", "Trailing ", "Driver Bar", "Line\rEnd", "Marker Driver",
                                        std::string(240, 'n')}),
              left);
    std::vector<std::string> text;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        text.push_back(std::string(lines[i]));
    CPrintersMap map;
    CString error;
    ASSERT_TRUE(map.ReadDriverMapFile(Write(CrLf(text)).c_str(), error)) << error;
    // PS is not among the installed drivers, so the one printer kept gets {DEFAULT} as its local
    // driver, and its local name is the remote one.
    EXPECT_EQ("[] P:Kept|PS|Kept|{DEFAULT}", Describe(map));
}

// Names as real drivers have them, their printers named after them with
// the blanks, dots and parentheses that come with them.
TEST_F(MapFile, GeneratedFileForRealDriversReadsBackUnchanged)
{
    const std::vector<std::string>& nickNames = PpdNickNames();
    // With too few names the checks below would pass while proving little, so the test stops here
    // instead.
    ASSERT_GE(nickNames.size(), 20u) << "openprinting-ppds gave too few names";
    CStringArray drivers, lines, skipped;
    TPrinterArray printers;
    for (size_t i = 0; i < nickNames.size(); ++i) {
        // Drivers at even positions are installed and those at odd ones are not. The checks below
        // rely on the names being distinct: one found at both an even and an odd position would
        // count as installed for both printers.
        if (i % 2 == 0)
            drivers.Add(nickNames[i].c_str());
        // The position makes each printer name unique, which the lookup at the end needs because
        // the first entry of a name wins.
        printers.Add(RemotePrinter("Floor " + std::to_string(i) + " - " + nickNames[i], nickNames[i]));
    }
    CPrintersMap::BuildMapFileLines(CDateTime(-1), "QVS", drivers, printers, lines, skipped);
    // With nothing left out, entry i of the map read back belongs to printer i, and the loop below
    // can compare them by position.
    EXPECT_EQ(0, skipped.GetSize());
    std::vector<std::string> text;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        text.push_back(std::string(lines[i]));

    CPrintersMap map;
    CString error;
    ASSERT_TRUE(map.ReadDriverMapFile(Write(CrLf(text)).c_str(), error)) << error;
    // The generated file yields printer entries only: no driver maps, and a default driver still
    // empty.
    EXPECT_EQ(0, map.GetDriverMaps().GetSize());
    EXPECT_TRUE(map.GetDefaultPrinterDriver().IsEmpty());
    // The sizes must agree before the loop uses one index for both arrays, hence an assertion that
    // ends the test.
    ASSERT_EQ(printers.GetSize(), map.GetPrinterMaps().GetSize());
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        const CPrinterMap& entry = map.GetPrinterMaps()[i];
        EXPECT_EQ(printers[i].PrinterName, entry.m_remotePrinter);
        EXPECT_EQ(printers[i].DriverName, entry.m_remoteDriver);
        EXPECT_EQ(printers[i].PrinterName, entry.m_localPrinter);
        // An installed driver is written by its own name and any other as {DEFAULT}, so positions
        // 0 and 2 show their driver and position 1 the marker.
        EXPECT_EQ(i % 2 == 0 ? printers[i].DriverName : CString("{DEFAULT}"), entry.m_localDriver);
        // With the default still empty, each printer of a driver this server
        // lacks is refused, as the file's comments warn.
        CString localPrinter, localDriver;
        EXPECT_EQ(i % 2 == 0, (bool)map.MapRemotePrinter(printers[i].PrinterName, printers[i].DriverName, drivers,
                                                         localPrinter, localDriver, error));
    }
}

} // namespace
