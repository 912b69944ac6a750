// The texts around the print protocol: printers lists as the service sends
// them, command and exit-kind names, and server texts split into host and
// port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printconfig/PrintFrame.h"
#include "printconfig/PrintersList.h"
#include "printconfig/QuorvaneCommonText.h"

namespace {

// Every field of a parsed printer, in list order, then the user agent's two.
std::string PsListFields(const TPrinter& p)
{
    // The host and the label go last with no bar between them, so a record from a list, where both
    // are empty, ends in the bar after ExtraFlag.
    return std::string(p.PrinterName) + "|" + std::string(p.Comment) + "|" + std::string(p.Location) + "|" +
           std::string(p.DriverName) + "|" + std::to_string(p.DirectPrinting) + "|" + std::string(p.ShareName) +
           "|" + std::to_string(p.IsDefault) + "|" + std::to_string(p.Status) + "|" + std::to_string(p.Jobs) + "|" +
           std::string(p.PortName) + "|" + std::to_string(p.ExtraFlag) + "|" + std::string(p.ServerHost) +
           std::string(p.ServerLabel);
}

struct PsListCase {
    const char* name;
    const char* text;
    std::vector<std::string> printers;
};

class PrintSvcPrintersList : public ::testing::TestWithParam<PsListCase> {};

TEST_P(PrintSvcPrintersList, ParsesIntoPrinterRecords)
{
    const PsListCase& c = GetParam();
    TPrinterArray printers;
    // A record already in the array must be gone after the call, even for empty text: the parser
    // replaces the contents instead of appending to them.
    TPrinter stale;
    stale.PrinterName = "stale";
    printers.Add(stale);
    ParsePrintersList(printers, c.text);
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        got.push_back(PsListFields(printers[i]));
    EXPECT_EQ(c.printers, got);
}

// Stars separate printers and exclamation marks end fields. A piece whose first field is empty is
// dropped even when later fields hold text, as "!x!y!" between A and B. Missing fields read as
// empty text or 0. Flags are set by the text 1 alone, so 2, yes and 11 give 0, while numbers take
// their leading digits: 12abc gives 12 and x gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSvcPrintersList,
    ::testing::Values(
        PsListCase{"AllFieldsThenEmptyOnes",
                   "Laser!2nd floor!Paris!Hallvik R880!1!LASER!1!128!3!QV01:!1!*Ink!!!!0!!0!0!0!QV02:!0!",
                   {"Laser|2nd floor|Paris|Hallvik R880|1|LASER|1|128|3|QV01:|1|", "Ink||||0||0|0|0|QV02:|0|"}},
        PsListCase{"EmptyPiecesAndNamelessPrinters", "*A!*!x!y!**B!", {"A||||0||0|0|0||0|", "B||||0||0|0|0||0|"}},
        PsListCase{"OnlyExactlyOneSetsAFlag", "P!c!l!d!2!s!yes!12abc!x!port!11!",
                   {"P|c|l|d|0|s|0|12|0|port|0|"}},
        PsListCase{"FieldsBeyondTheEleventhAreIgnored", "P!!!!!!!!!!1!extra!", {"P||||0||0|0|0||1|"}},
        PsListCase{"EmptyText", "", {}}),
    [](const ::testing::TestParamInfo<PsListCase>& info) { return std::string(info.param.name); });

TEST(PrintSvcNames, CommandsAndExitKinds)
{
    // A code missing from the table, such as 7, reads as unknown, but -1 has a text of its own.
    const std::vector<std::pair<int, std::string>> commands = {
        {0, "Command KO"}, {1, "Command OK"}, {9, "get version"}, {40, "open net printer"},
        {54, "delete user's archived file from SID"}, {62, "Unknown command"}, {201, "zodozev identifier"},
        {402, "Unregister user's deviceId"}, {501, "JSon request"}, {-1, "No command"}, {7, "Unknown command"}};
    for (const auto& [code, name] : commands)
        EXPECT_EQ(name, GetPrintSvcCommandName(code)) << code;
    // The daemon names the same codes from the same table, some otherwise,
    // and knows none of the client's newer commands.
    const std::vector<std::pair<int, std::string>> daemonCommands = {
        {1, "Command OK"}, {40, "open net/usb printer"}, {50, "get archive file name"},
        {51, "save archive file infos"}, {54, "Unknown command"}, {302, "get user name"},
        {501, "Unknown command"}, {-1, "No command"}, {7, "Unknown command"}};
    for (const auto& [code, name] : daemonCommands)
        EXPECT_EQ(name, GetPrintDaemonCommandName(code)) << code;

    // Kinds are looked up without regard to case; a name that matches none gives 0, distinct from
    // Exit at 1 and Restart at 2.
    EXPECT_STREQ("Restart", GetRemoteExitKindName(2));
    EXPECT_STREQ("Unknown", GetRemoteExitKindName(3));
    EXPECT_EQ(1, GetRemoteExitKindCode("eXiT"));
    EXPECT_EQ(0, GetRemoteExitKindCode("quit"));
    EXPECT_STREQ("Exit|Restart", GetRemoteExitKindNames());
}

TEST(PrintSvcSplitHostPort, TakesThePortAfterTheFirstColonElseTheDefault)
{
    // The default port applies only when the text has no colon: "host:" gives an empty port, not
    // 4558. A second colon ends the port, so "a:b:c" gives a and b and drops c.
    const std::vector<std::vector<std::string>> cases = {
        {"printsrv", "printsrv", "4558"},
        {"10.0.0.5:4600", "10.0.0.5", "4600"},
        {"host:", "host", ""},
        {"a:b:c", "a", "b"},
        {"", "", "4558"},
    };
    for (const auto& c : cases) {
        // Both start with old text so that an output the call leaves untouched would show, as the
        // host for empty text.
        CString host = "old", port = "old";
        CQuorvaneCommon::SplitHostPort(c[0].c_str(), "4558", host, port);
        EXPECT_EQ(c[1], std::string(host)) << c[0];
        EXPECT_EQ(c[2], std::string(port)) << c[0];
    }
}

} // namespace
