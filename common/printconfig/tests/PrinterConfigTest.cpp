// A printer's configuration on the in-process spooler: reading it with its
// port's type and its printer data, the product's printer data values as the
// spooler stores them, changing a printer, and the printer lists.
#include "printconfig/PrinterConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "foundation/ErrorText.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

namespace {

// QV01: is a print-daemon port (type 4); QV02: has a key without a type.
const char kPortTypes[] = R"(REGEDIT4
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV01:]
"PortType"=dword:00000004
)";

// Turns a text into the bytes a printer data value holds: its characters and, unless withZero is
// false, one closing zero. The length comes from the string object, so zeros inside it survive:
// the seven characters of "abc\0def" become eight bytes. Bytes("") is a single zero byte, whereas
// Bytes("", false) is no bytes at all.
std::vector<BYTE> Bytes(const std::string& text, bool withZero = true)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    if (withZero)
        bytes.push_back(0);
    return bytes;
}

// Gives a test its own machine folder, the driver, the ports and one printer handle. Printer()
// overwrites m_printer without closing it, so a test opens a second printer through it only after
// closing the first. A test that closes the handle itself has to set m_printer to null, or
// TearDown closes it twice.
class PrinterWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDriverAndPorts();
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test reads port types
        // that were not imported.
        ASSERT_TRUE(QvRegImport(kPortTypes, &error)) << error;
    }

    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
    }

    // The printer added and opened with all access.
    HANDLE Printer(const char* name = "P", const char* port = "QV01:")
    {
        AddTestPrinter(name, port);
        // Changing the printer and writing its data need more than the rights a null defaults
        // argument gives; a setter on such a handle is refused with ERROR_ACCESS_DENIED.
        PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        EXPECT_TRUE(OpenPrinter(name, &m_printer, &defaults));
        return m_printer;
    }

    // Writes the value past the product's setters, so a test can store what they would not write,
    // such as a text without its zero or one that is too long. It needs Printer() first. A failed
    // ASSERT leaves just this helper, not the calling test.
    void SetRaw(const char* value, const std::vector<BYTE>& bytes)
    {
        ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterData(m_printer, value, REG_BINARY,
                                                       const_cast<LPBYTE>(bytes.data()), (DWORD)bytes.size()));
    }

    // Reads the value past the product's getters. An empty result means that the read failed or
    // that the value holds no bytes, and the two cannot be told apart here.
    std::vector<BYTE> Raw(const char* value)
    {
        DWORD type = 0, needed = 0;
        // Large enough for a single call: the longest value these tests store is the list cut to
        // 8191 characters, 8192 bytes with its zero.
        std::vector<BYTE> bytes(10000);
        if (GetPrinterData(m_printer, value, &type, bytes.data(), (DWORD)bytes.size(), &needed) != ERROR_SUCCESS)
            return {};
        EXPECT_EQ((DWORD)REG_BINARY, type);
        // Cutting the buffer to the stored size lets a comparison with Bytes() check the exact
        // length, the closing zero included.
        bytes.resize(needed);
        return bytes;
    }

    // As a member it exists before SetUp and is destroyed after TearDown, so the printer handle is
    // closed while the folder is still there.
    MachineFolder m_machine;
    HANDLE m_printer = nullptr;
};

// One printer to read and what the read must give. withData tells whether the four setters run
// first; flags is the value expected of both direct printing and direct net USB.
struct ReadCase {
    const char* name;
    const char* port;
    bool withData;
    int portType;
    const char* localName;
    const char* remoteHost;
    int flags;
};

class PrinterConfigRead : public PrinterWorld, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PrinterConfigRead, TakesTheSpoolerFieldsThePortTypeAndThePrinterData)
{
    const ReadCase& c = GetParam();
    HANDLE printer = Printer("Sales Laser", c.port);
    if (c.withData) {
        // The data goes in through the test's own handle, while the read below opens the printer
        // by name, so the values have to travel through the spooler.
        ASSERT_TRUE(CPrinterConfig::SetLocalName(printer, "Laser on the workstation"));
        ASSERT_TRUE(CPrinterConfig::SetRemoteHost(printer, "print-srv:4558"));
        ASSERT_TRUE(CPrinterConfig::SetDirectPrinting(printer, 1));
        ASSERT_TRUE(CPrinterConfig::SetDirectNetUSB(printer, 1));
    }
    CPrinterConfig config;
    // The name is given in another case than the printer was added with: the lookup ignores case,
    // and the name read back is the spooler's spelling.
    ASSERT_TRUE(config.ReadPrinterConfig("sales laser"));
    EXPECT_STREQ("Sales Laser", config.GetPrinterName());
    EXPECT_STREQ(c.port, config.GetPortName());
    EXPECT_STREQ(kDriver, config.GetDriverName());
    EXPECT_EQ(c.portType, config.GetPortType());
    EXPECT_STREQ(c.localName, config.GetLocalPrinterName());
    EXPECT_STREQ(c.remoteHost, config.GetRemoteHost());
    EXPECT_EQ(c.flags, config.GetIsDirectPrinting());
    EXPECT_EQ(c.flags, config.GetIsDirectNetUSB());
    EXPECT_EQ(0u, config.GetStatus());
    EXPECT_EQ(0u, config.GetJobs());
}

// A port with a type gives that type (4), a port of the monitor without one gives 1, and a port
// outside the monitor's key gives 999. The printer data does not depend on the port: the printer
// on LPT1: still returns its texts and flags. The case names become part of the test names, so
// they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterConfigRead,
    ::testing::Values(
        ReadCase{"MonitorPortWithData", "QV01:", true, 4, "Laser on the workstation", "print-srv:4558", 1},
        ReadCase{"MonitorPortWithoutType", "QV02:", false, 1, "[LocalNameNotDefined]", "[RemoteHostNotDefined]", 0},
        ReadCase{"OtherMonitorsPort", "OT01:", false, 999, "[LocalNameNotDefined]", "[RemoteHostNotDefined]", 0},
        ReadCase{"LocalPortWithData", "LPT1:", true, 999, "Laser on the workstation", "print-srv:4558", 1}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(PrinterWorld, AMissingPrinterFailsTheReadsWithTheSpoolersError)
{
    LineCapture& log = CaptureOf("qorlog.Quorvane.PrinterConfig");
    log.Clear();
    CPrinterConfig config;
    EXPECT_FALSE(config.ReadPrinterConfig("Nowhere"));
    // The failure is logged before the call returns, so the error has to survive the logging.
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
    EXPECT_TRUE(log.Has(std::string("ReadPrinterConfig/OpenPrinter 'Nowhere' msg:")
                        + GetSystemErrorText(ERROR_INVALID_PRINTER_NAME)));
    // The getters by printer name leave the output alone when the printer cannot be opened. The
    // getters by handle differ: for an absent value they return FALSE but write the default.
    CString text = "kept";
    EXPECT_FALSE(GetPrinterLocalName("Nowhere", text));
    EXPECT_FALSE(GetPrinterRemoteHost("Nowhere", text));
    EXPECT_STREQ("kept", text);
}

TEST_F(PrinterWorld, LocalNameAndRemoteHostByPrinterName)
{
    HANDLE printer = Printer();
    ASSERT_TRUE(CPrinterConfig::SetLocalName(printer, "HP on the desk"));
    CString localName, remoteHost;
    ASSERT_TRUE(GetPrinterLocalName("P", localName));
    // The remote host was not set, yet the call by name succeeds and gives the default text. The
    // getter by handle reports the same state as FALSE.
    ASSERT_TRUE(GetPrinterRemoteHost("P", remoteHost));
    EXPECT_STREQ("HP on the desk", localName);
    EXPECT_STREQ("[RemoteHostNotDefined]", remoteHost);
}

// Stored bytes against the flag they read as: the lowest bit of the leading
// decimal digits, 0 when absent or larger than ten bytes.
struct FlagCase {
    std::vector<BYTE> stored;
    int flag;
};

class PrinterDataFlag : public PrinterWorld, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PrinterDataFlag, ReadsTheLowestBitOfTheDecimalText)
{
    HANDLE printer = Printer();
    // Both flags follow the same reading rule, so each case stores its bytes under both names.
    SetRaw("QV_DirectPrinting", GetParam().stored);
    SetRaw("QV_DirectNetUSB", GetParam().stored);
    EXPECT_EQ(GetParam().flag, CPrinterConfig::IsDirectPrinting(printer));
    EXPECT_EQ(GetParam().flag, CPrinterConfig::IsDirectNetUSB(printer));
}

// The number ends at the first character that is not a digit: "13abc" reads as 13, which is odd,
// so 1, and "yes" has no digits, so 0. The last two cases sit on the size limit: nine digits and a
// zero are ten bytes and are read, while ten digits and a zero are eleven and give 0, although the
// number is 1.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterDataFlag, ::testing::Values(
    FlagCase{Bytes("1"), 1},
    FlagCase{Bytes("3"), 1},
    FlagCase{Bytes("2"), 0},
    FlagCase{Bytes("0"), 0},
    FlagCase{Bytes("13abc"), 1},
    FlagCase{Bytes("yes"), 0},
    FlagCase{Bytes("1", false), 1},
    FlagCase{Bytes("000000001"), 1},
    FlagCase{Bytes("0000000001"), 0}));

// Stored bytes against what the text getters give: a value up to the read
// size (512 and 128 bytes, zero included) reads; a larger one keeps the default.
struct TextCase {
    const char* value;
    std::vector<BYTE> stored;
    BOOL read;
    std::string text;
};

class PrinterDataText : public PrinterWorld, public ::testing::WithParamInterface<TextCase> {};

TEST_P(PrinterDataText, ReadsUpToItsSizeOrGivesTheDefault)
{
    const TextCase& c = GetParam();
    HANDLE printer = Printer();
    SetRaw(c.value, c.stored);
    CString text;
    // The value's name selects the getter. Whatever is not QV_LocalName goes to the remote host
    // getter, so a case for a third value would need a branch of its own.
    const BOOL read = std::string(c.value) == "QV_LocalName" ? CPrinterConfig::GetLocalName(printer, text)
                                                              : CPrinterConfig::GetRemoteHost(printer, text);
    EXPECT_EQ(c.read, read);
    EXPECT_EQ(c.text, (LPCTSTR)text);
}

// For the local name, 511 characters and a zero fill the 512 bytes exactly, and one more character
// fails; for the remote host the edge is 127 and 128. The text ends at the first stored zero, and
// "srv" without a zero still reads in full. A value present with no bytes counts as read and gives
// an empty text, not the default.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterDataText, ::testing::Values(
    TextCase{"QV_LocalName", Bytes(std::string(511, 'l')), TRUE, std::string(511, 'l')},
    TextCase{"QV_LocalName", Bytes(std::string(512, 'l')), FALSE, "[LocalNameNotDefined]"},
    TextCase{"QV_LocalName", Bytes(std::string("abc\0def", 7)), TRUE, "abc"},
    TextCase{"QV_LocalName", Bytes("", false), TRUE, ""},
    TextCase{"QV_RemoteHost", Bytes(std::string(127, 'h')), TRUE, std::string(127, 'h')},
    TextCase{"QV_RemoteHost", Bytes(std::string(128, 'h')), FALSE, "[RemoteHostNotDefined]"},
    TextCase{"QV_RemoteHost", Bytes("srv", false), TRUE, "srv"}));

TEST_F(PrinterWorld, AbsentTextsReadAsTheirDefaults)
{
    HANDLE printer = Printer();
    // The old text shows that a getter returning FALSE has still replaced its output.
    CString text = "old";
    EXPECT_FALSE(CPrinterConfig::GetLocalName(printer, text));
    EXPECT_STREQ("[LocalNameNotDefined]", text);
    EXPECT_FALSE(CPrinterConfig::GetRemoteHost(printer, text));
    EXPECT_STREQ("[RemoteHostNotDefined]", text);
    EXPECT_EQ(0, CPrinterConfig::IsDirectPrinting(printer));
}

TEST_F(PrinterWorld, SettersStoreZeroEndedBinaryTextsCutToWhatReadersTake)
{
    HANDLE printer = Printer();
    ASSERT_TRUE(CPrinterConfig::SetLocalName(printer, std::string(600, 'l').c_str()));
    // The cut leaves 511 characters, which with the zero are the 512 bytes the getter accepts; a
    // longer value would be stored but read back as the default.
    EXPECT_EQ(Bytes(std::string(511, 'l')), Raw("QV_LocalName"));
    // A character is not split: "é" takes two bytes, one past the limit.
    ASSERT_TRUE(CPrinterConfig::SetLocalName(printer, (std::string(510, 'l') + "\xC3\xA9").c_str()));
    // 510 letters and the two bytes make 512, one more than fits. A cut at byte 511 would keep the
    // first half of the character, so the whole character goes and 510 letters remain.
    EXPECT_EQ(Bytes(std::string(510, 'l')), Raw("QV_LocalName"));
    ASSERT_TRUE(CPrinterConfig::SetRemoteHost(printer, std::string(200, 'h').c_str()));
    EXPECT_EQ(Bytes(std::string(127, 'h')), Raw("QV_RemoteHost"));
    ASSERT_TRUE(CPrinterConfig::SetDirectPrinting(printer, 1));
    // Flags are stored as decimal text with a zero, here two bytes, which is the form the flag
    // readers parse.
    EXPECT_EQ(Bytes("1"), Raw("QV_DirectPrinting"));
    ASSERT_TRUE(CPrinterConfig::SetDirectNetUSB(printer, 0));
    EXPECT_EQ(Bytes("0"), Raw("QV_DirectNetUSB"));
    // A null text is stored as an empty one: the value stays present with its single zero byte
    // instead of being removed.
    ASSERT_TRUE(CPrinterConfig::SetLocalName(printer, nullptr));
    EXPECT_EQ(Bytes(""), Raw("QV_LocalName"));
}

TEST_F(PrinterWorld, ASetterWithoutTheRightToWriteFailsWithTheSpoolersError)
{
    // This handle with all access stays open in the fixture; the calls under test use a second one
    // opened without the right to write.
    Printer();
    HANDLE reader = nullptr;
    ASSERT_TRUE(OpenPrinter("P", &reader, nullptr));
    LineCapture& log = CaptureOf("qorlog.Quorvane.PrinterConfig");
    log.Clear();
    EXPECT_FALSE(CPrinterConfig::SetLocalName(reader, "x"));
    // Checked before the next setter runs, so the error belongs to SetLocalName and has outlived
    // its logging.
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_FALSE(CPrinterConfig::SetDirectPrinting(reader, 1));
    ClosePrinter(reader);
    EXPECT_TRUE(log.Has(std::string("CPrinterConfig::SetLocalName-Unable to set printer data (")
                        + GetSystemErrorText(ERROR_ACCESS_DENIED) + ")"));
    EXPECT_TRUE(log.Has(std::string("CPrinterConfig::IsDirectPrinting-Unable to set printer data (")
                        + GetSystemErrorText(ERROR_ACCESS_DENIED) + ")"));
}

// A CStringArray that can be filled from a braced list in the middle of a call; without an
// argument it is empty.
struct Array : CStringArray {
    Array(const std::vector<std::string>& items = {})
    {
        for (const std::string& item : items)
            Add(item.c_str());
    }
};

// A list as given to the setter, the joined text it must become, without the closing zero, and the
// list the getter must make of that text.
struct RightsCase {
    const char* name;
    std::vector<std::string> written;
    std::string stored;
    std::vector<std::string> read;
};

class SpecialRightsList : public PrinterWorld, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(SpecialRightsList, StoresTheNonEmptyEntriesJoinedAndReadsThemBack)
{
    const RightsCase& c = GetParam();
    HANDLE printer = Printer();
    ASSERT_TRUE(CPrinterConfig::SetSpecialRightsUsers(printer, Array(c.written)));
    // Bytes() adds the closing zero, so an empty list is expected as one zero byte, not as an
    // absent value.
    EXPECT_EQ(Bytes(c.stored), Raw("QV_SpecialRightsUsers"));
    // The entry left in the array shows that the getter replaces the contents instead of adding to
    // them.
    Array read({"left over"});
    ASSERT_TRUE(CPrinterConfig::GetSpecialRightsUsers(printer, read));
    EXPECT_EQ(c.read, Strings(read));
}

// kLong is over the limit of 1023 characters for one entry. kEntry is below it, so a list of them
// is cut by the limit on the whole text alone.
const std::string kLong(1100, 'u');
const std::string kEntry(1000, 'e');

// Empty entries vanish together with their separator, so "alice", "" and "bob" give "alice!bob"
// and not two separators in a row. A cut entry does not disturb the next one: after the 1023
// letters comes "!x".
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialRightsList,
    ::testing::Values(
        RightsCase{"EmptyEntryBetweenTwo", {"alice", "", "bob"}, "alice!bob", {"alice", "bob"}},
        RightsCase{"Empty", {}, "", {}},
        RightsCase{"OnlyEmptyEntries", {"", ""}, "", {}},
        RightsCase{"EntryCutTo1023", {kLong, "x"}, kLong.substr(0, 1023) + "!x", {kLong.substr(0, 1023), "x"}},
        // Eight entries and their separators make 8007 characters; the ninth
        // is cut where the whole reaches 8191.
        RightsCase{"ListCutTo8191",
                   {kEntry, kEntry, kEntry, kEntry, kEntry, kEntry, kEntry, kEntry, kEntry, kEntry},
                   [] {
                       std::string s;
                       for (int i = 0; i < 8; ++i)
                           s += kEntry + "!";
                       // Eight times 1001 characters are 8008, which leaves 183 of the 8191 for
                       // the ninth entry. The tenth is lost altogether.
                       return s + std::string(8191 - 8 * 1001, 'e');
                   }(),
                   {kEntry, kEntry, kEntry, kEntry, kEntry, kEntry, kEntry, kEntry, std::string(8191 - 8008, 'e')}}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

TEST_F(PrinterWorld, SpecialRightsByPrinterNameKeepTheirFourLists)
{
    Printer();
    CString message;
    // The setter and the getter take the lists in the same order: users, subnets, units, stations.
    // Their types are alike, so the compiler would not notice two of them swapped.
    ASSERT_TRUE(SetPrinterSpecialRights("P", Array({"alice"}), Array({"10.0.0.0/8", "192.168.1.0/24"}),
                                        Array({"OU=Sales"}), Array(), message));
    EXPECT_EQ(Bytes("10.0.0.0/8!192.168.1.0/24"), Raw("QV_SpecialRightsSubnet"));
    // The entries in the first and last array must go: one is replaced by the stored user, the
    // other by an empty list.
    Array users({"x"}), subnets, units, stations({"y"});
    ASSERT_TRUE(GetPrinterSpecialRights("P", users, subnets, units, stations, message));
    EXPECT_EQ((std::vector<std::string>{"alice"}), Strings(users));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.0/8", "192.168.1.0/24"}), Strings(subnets));
    EXPECT_EQ((std::vector<std::string>{"OU=Sales"}), Strings(units));
    EXPECT_TRUE(Strings(stations).empty());

    // A printer without the values reads four empty lists.
    AddTestPrinter("Bare", "QV02:");
    // The arrays still hold the lists of "P", so finding them empty shows that they were cleared.
    // Absent values are no failure here.
    ASSERT_TRUE(GetPrinterSpecialRights("Bare", users, subnets, units, stations, message));
    EXPECT_TRUE(Strings(users).empty() && Strings(subnets).empty() && Strings(units).empty());
}

TEST_F(PrinterWorld, SpecialRightsOfAMissingPrinterGiveTheOpenFailure)
{
    CString message;
    Array users({"x"}), subnets, units, stations;
    EXPECT_FALSE(GetPrinterSpecialRights("Nowhere", users, subnets, units, stations, message));
    EXPECT_STREQ((std::string("GetPrinterSpecialRights/OpenPrinter 'Nowhere' msg:")
                  + GetSystemErrorText(ERROR_INVALID_PRINTER_NAME)).c_str(),
                 message);
    // The array is emptied even though the printer could not be opened, so a caller does not go on
    // with old rights.
    EXPECT_TRUE(Strings(users).empty());
    EXPECT_FALSE(SetPrinterSpecialRights("Nowhere", users, subnets, units, stations, message));
    EXPECT_STREQ((std::string("SetPrinterSpecialRights/OpenPrinter 'Nowhere' msg:")
                  + GetSystemErrorText(ERROR_INVALID_PRINTER_NAME)).c_str(),
                 message);
}

TEST_F(PrinterWorld, SetPrinterConfigRenamesMovesAndWritesThePrinterData)
{
    Printer("Old", "QV01:");
    // SetPrinterConfig opens the printer by name itself. Setting the handle to null stops TearDown
    // from closing it again.
    ClosePrinter(m_printer);
    m_printer = nullptr;
    ASSERT_TRUE(SetPrinterConfig("Old", "New", "Workstation HP", "10.1.2.3", "QV02:", kDriver, 1, 0, "A comment",
                                 "Floor 2"));
    CPrinterConfig config;
    // The change renames the printer itself; no printer stays behind under the old name.
    EXPECT_FALSE(config.ReadPrinterConfig("Old"));
    ASSERT_TRUE(config.ReadPrinterConfig("New"));
    EXPECT_STREQ("QV02:", config.GetPortName());
    EXPECT_STREQ("A comment", config.GetComment());
    EXPECT_STREQ("Floor 2", config.GetLocation());
    EXPECT_STREQ("Workstation HP", config.GetLocalPrinterName());
    EXPECT_STREQ("10.1.2.3", config.GetRemoteHost());
    EXPECT_EQ(1, config.GetIsDirectPrinting());
    EXPECT_EQ(0, config.GetIsDirectNetUSB());
    // The type follows the new port: QV02: has none and reads as 1, where QV01: gave 4.
    EXPECT_EQ(1, config.GetPortType());
}

TEST_F(PrinterWorld, SetPrinterConfigRefusedByTheSpoolerKeepsItsError)
{
    Printer("P", "QV01:");
    LineCapture& log = CaptureOf("qorlog.Quorvane.PrinterConfig");
    log.Clear();
    EXPECT_FALSE(SetPrinterConfig("P", "P", "", "", "QV01:", "No Such Driver", 0, 0, "", ""));
    // Kept in a variable because the calls that build the expected log line may change the
    // thread's last error.
    const DWORD error = GetLastError();
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINTER_DRIVER, error);
    EXPECT_TRUE(log.Has(std::string("SetPrinterConfig/SetPrinter msg:") + GetSystemErrorText(error)));
    // Nothing of the change was written.
    EXPECT_TRUE(Raw("QV_LocalName").empty());
    EXPECT_FALSE(SetPrinterConfig("Nowhere", "X", "", "", "QV01:", kDriver, 0, 0, "", ""));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
}

TEST_F(PrinterWorld, ThePrinterListsNameTheDefaultPrinter)
{
    // Beta is added first but comes second in the lists below, so their order is not the order of
    // creation.
    AddTestPrinter("Beta", "QV01:");
    AddTestPrinter("Alpha", "LPT1:");
    ASSERT_TRUE(SetDefaultPrinter("Beta"));

    TPrinterArray printers;
    // An entry already in the array must disappear, or the size below would be 3.
    printers.Add(TPrinter());
    ASSERT_TRUE(CPrinterConfig::EnumPrinters(printers, TRUE));
    ASSERT_EQ(2, printers.GetSize());
    EXPECT_STREQ("Alpha", printers[0].PrinterName);
    EXPECT_STREQ("LPT1:", printers[0].PortName);
    EXPECT_STREQ(kDriver, printers[0].DriverName);
    EXPECT_EQ(0, printers[0].IsDefault);
    EXPECT_STREQ("Beta", printers[1].PrinterName);
    EXPECT_EQ(1, printers[1].IsDefault);

    EXPECT_STREQ("Beta", GetCurrentDefaultPrinter());
    EXPECT_TRUE(IsDefaultPrinter("bETA"));
    EXPECT_FALSE(IsDefaultPrinter("Alpha"));
    EXPECT_STREQ("Alpha;Beta", FormatLocalPrintersList(FALSE, ';'));
    CStringArray names;
    ASSERT_TRUE(EnumPrinterNames(names, FALSE));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), Strings(names));
    // Each field ends with "!" and "*" stands between printers. Empty fields keep their separator,
    // so a field can be found by its position. Besides name and port, the two printers differ in
    // the field that is 0 for Alpha and 1 for Beta, the default printer.
    EXPECT_STREQ("Alpha!!!Quorvane Test Driver!0!!0!0!0!LPT1:!0!*Beta!!!Quorvane Test Driver!0!!1!0!0!QV01:!0!",
                 GetLocalPrintersListText(FALSE));
}

TEST(PrinterListsEmpty, NoPrintersAreEmptyListsAndNoDefault)
{
    MachineFolder machine;
    TPrinterArray printers;
    // Having no printers is a success with an empty list, not an error.
    ASSERT_TRUE(CPrinterConfig::EnumPrinters(printers, FALSE));
    EXPECT_EQ(0, printers.GetSize());
    EXPECT_STREQ("", FormatLocalPrintersList(FALSE, ','));
    EXPECT_STREQ("", GetLocalPrintersListText(TRUE));
    EXPECT_STREQ("", GetCurrentDefaultPrinter());
    // The default printer's name is empty here too, so comparing the two names alone would wrongly
    // give true.
    EXPECT_FALSE(IsDefaultPrinter(""));
}

} // namespace
