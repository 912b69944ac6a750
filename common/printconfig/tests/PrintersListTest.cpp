// The printers-list text written from printer records and read back: the
// round trip, names that would break the format, and entries too broken to
// read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "printconfig/PrintersList.h"

namespace {

// Fills the text fields from the arguments and leaves the flags and numbers as TPrinter's own
// construction sets them. The separator cases below expect those as 0 in the written entry.
TPrinter Printer(const char* name, const char* comment = "", const char* location = "", const char* driver = "",
                 const char* share = "", const char* port = "")
{
    TPrinter printer;
    printer.PrinterName = name;
    printer.Comment = comment;
    printer.Location = location;
    printer.DriverName = driver;
    printer.ShareName = share;
    printer.PortName = port;
    return printer;
}

// Reading and writing must be exact inverses for a well-formed list, so the final comparison is
// with the source text itself.
TEST(PrintersListText, TwoPrintersParseInOrderAndFormatBackToTheSameText)
{
    // An entry is name, comment, location, driver, direct printing, share, default, status, jobs,
    // port and extra flag. A '!' ends every field, the last one too, while '*' stands only between
    // entries. Laser thus reads as direct 1, share LASER, default 1, status 128, jobs 3, port
    // QV01: and extra flag 1.
    const char text[] = "Laser!2nd floor!Paris!Hallvik R880!1!LASER!1!128!3!QV01:!1!*Ink!!!!0!!0!0!0!QV02:!0!";
    TPrinterArray printers;
    ParsePrintersList(printers, text);
    ASSERT_EQ(2, printers.GetSize());
    EXPECT_STREQ("Laser", printers[0].PrinterName);
    EXPECT_STREQ("Ink", printers[1].PrinterName);
    EXPECT_STREQ(text, FormatPrintersList(printers));
}

TEST(PrintersListText, FlagsAreOneOrZeroAndAnEmptyListIsEmpty)
{
    TPrinterArray printers;
    EXPECT_STREQ("", FormatPrintersList(printers));
    TPrinter printer = Printer("P");
    // Any nonzero flag is written as 1, so 2 and -1 both come out as 1 and the reader meets just
    // two values.
    printer.DirectPrinting = 2;
    printer.IsDefault = -1;
    printer.ExtraFlag = 0;
    // Status is written unsigned: all 32 bits set gives 4294967295, where a signed format would
    // give -1.
    printer.Status = 0xFFFFFFFF;
    printer.Jobs = 7;
    // The user agent's server fields are not carried.
    printer.ServerHost = "srv";
    EXPECT_STREQ("P!!!!1!!1!4294967295!7!!0!", FormatPrinterEntry(printer));
}

// One printer and the entry expected for it. The name labels the test case and is not the
// printer's name.
struct SeparatorCase {
    const char* name;
    TPrinter printer;
    const char* entry;  // "" when the printer cannot be carried
};

class PrintersListSeparators : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(PrintersListSeparators, FreeTextsLoseThemAndNamesHoldingThemAreLeftOut)
{
    const SeparatorCase& c = GetParam();
    // The capture is reached by logger name and may hold lines of an earlier case, so it is
    // cleared before the call under test.
    LineCapture& log = CaptureOf("qorlog.Quorvane.PrinterConfig");
    log.Clear();
    EXPECT_STREQ(c.entry, FormatPrinterEntry(c.printer));
    // The log must name the printer exactly when its entry is empty: a printer left out is
    // reported, and one that is carried stays unmentioned.
    EXPECT_EQ(*c.entry == 0, log.Mentions(std::string(c.printer.PrinterName)));

    // Between two good printers the list stays readable, whatever the middle one holds.
    TPrinterArray printers;
    printers.Add(Printer("A"));
    printers.Add(c.printer);
    printers.Add(Printer("B"));
    TPrinterArray back;
    ParsePrintersList(back, FormatPrintersList(printers));
    // With a printer that cannot be carried, the list must shrink to A and B with no empty entry
    // between them. The count is asserted because the indexes below depend on it.
    ASSERT_EQ(*c.entry ? 3 : 2, back.GetSize());
    EXPECT_STREQ("A", back[0].PrinterName);
    EXPECT_STREQ("B", back[back.GetSize() - 1].PrinterName);
}

// Comment and location are only for display, so each separator in them becomes '_': "3rd!floor" is
// carried as "3rd_floor". Name, driver, share and port identify something, and one separator in
// any of them makes the whole entry empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintersListSeparators,
    ::testing::Values(
        SeparatorCase{"CommentAndLocation", Printer("P", "Hello! it's *me*", "3rd!floor"),
                      "P!Hello_ it's _me_!3rd_floor!!0!!0!0!0!!0!"},
        SeparatorCase{"BangInName", Printer("Sales!Laser"), ""},
        SeparatorCase{"StarInName", Printer("Sales*Laser"), ""},
        SeparatorCase{"BangInDriver", Printer("P1", "", "", "Driver!2"), ""},
        SeparatorCase{"StarInShare", Printer("P2", "", "", "", "SH*"), ""},
        SeparatorCase{"BangInPort", Printer("P3", "", "", "", "", "QV!1:"), ""}),
    [](const ::testing::TestParamInfo<SeparatorCase>& info) { return std::string(info.param.name); });

// A list text, the printer names that must survive in their order, and what the log has to show.
struct MalformedCase {
    const char* name;
    const char* text;
    std::vector<std::string> printers;
    const char* logged;  // a piece of the entry the skip line names; null when nothing is logged
};

class PrintersListMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(PrintersListMalformed, SkipsTheBrokenEntryWithALogLineAndKeepsTheOthers)
{
    const MalformedCase& c = GetParam();
    LineCapture& log = CaptureOf("qorlog.Quorvane.PrinterConfig");
    log.Clear();
    TPrinterArray printers;
    ParsePrintersList(printers, c.text);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        names.push_back((LPCTSTR)printers[i].PrinterName);
    // Comparing the whole name list checks count and order too, so a broken entry can neither
    // leave a blank record nor stop the reading of what follows.
    EXPECT_EQ(c.printers, names);
    if (c.logged) {
        EXPECT_TRUE(log.Mentions(c.logged)) << log.Text();
    } else {
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
}

// The limit is that of an unsigned 32-bit number: 4294967295 is kept, 4294967296 costs the printer
// its entry. An entry may stop early, as "A!" does with a name alone, but it needs that name.
// Nothing between two '*' is skipped without a log line.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintersListMalformed,
    ::testing::Values(
        MalformedCase{"NamelessEntry", "A!*!comment!loc!*B!", {"A", "B"}, "!comment!loc!"},
        MalformedCase{"StatusPast32Bits", "A!*Big!!!!0!!0!4294967296!0!*B!", {"A", "B"}, "Big!"},
        MalformedCase{"JobsPast32Bits", "Big!!!!0!!0!0!99999999999999999999999!", {}, "Big!"},
        MalformedCase{"LargestNumbersFit", "Max!!!!0!!0!4294967295!4294967295!", {"Max"}, nullptr},
        MalformedCase{"EmptyPiecesAreNoEntries", "**A!**", {"A"}, nullptr}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(PrintersListText, NumbersAreTheirLeadingDigits)
{
    TPrinterArray printers;
    // The status "12abc" reads as 12 and the empty jobs field as 0. Trailing text in a number is
    // therefore no reason to drop an entry, unlike a number that is too large.
    ParsePrintersList(printers, "P!!!!0!!0!12abc!!");
    ASSERT_EQ(1, printers.GetSize());
    EXPECT_EQ(12u, printers[0].Status);
    EXPECT_EQ(0u, printers[0].Jobs);
}

} // namespace
