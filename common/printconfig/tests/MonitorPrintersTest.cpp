// The ports and printers of a port monitor, as the spooler lists them.
#include "printconfig/MonitorPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PrintConfigTestSupport.h"
#include "testing/MachineFolder.h"

namespace {

using ::testing::IsSupersetOf;

// Printers added out of name order: the spooler lists them by name.
class MonitorPrintersWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cases below rely on the port owners: QV01: and QV02: belong to Quorvane Monitor,
        // OT01: to Other Monitor and LPT1: to Local Port.
        RegisterDriverAndPorts();
        AddTestPrinter("Zeta", "QV01:");
        AddTestPrinter("Alpha", "LPT1:");
        AddTestPrinter("Mid", "QV02:");
        AddTestPrinter("Beta", "OT01:");
    }

    // A member of the fixture, so it exists before SetUp registers anything and lasts until the
    // test body is done; googletest builds a new one for each test.
    MachineFolder m_machine;
};

struct MonitorCase {
    const char* monitor;
    std::vector<std::string> printers;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one MonitorPrintersWorld already has.
class MonitorPrintersByMonitor : public MonitorPrintersWorld, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(MonitorPrintersByMonitor, ListsThePrintersOnTheMonitorsPortsInSpoolerOrder)
{
    const MonitorCase& c = GetParam();
    CStringArray names;
    // The call must empty the array first: an entry that stayed would show up in the comparison.
    names.Add("left over");
    // Finding no printers still counts as success, so this holds for "No Such Monitor" too.
    ASSERT_TRUE(GetPrinterNamesForMonitor(names, c.monitor, PRINTER_ENUM_LOCAL));
    EXPECT_EQ(c.printers, Strings(names));
}

// Zeta is on QV01: and Mid on QV02:, yet the expected order is Mid, Zeta: printer names decide it,
// not ports. A null or empty monitor name lifts the filter and gives all four.
INSTANTIATE_TEST_SUITE_P(Cases, MonitorPrintersByMonitor, ::testing::Values(
    MonitorCase{"Quorvane Monitor", {"Mid", "Zeta"}},
    MonitorCase{"qUORVANE mONITOR", {"Mid", "Zeta"}},
    MonitorCase{"Other Monitor", {"Beta"}},
    MonitorCase{"Local Port", {"Alpha"}},
    MonitorCase{"No Such Monitor", {}},
    MonitorCase{"", {"Alpha", "Beta", "Mid", "Zeta"}},
    MonitorCase{nullptr, {"Alpha", "Beta", "Mid", "Zeta"}}));

TEST_F(MonitorPrintersWorld, LogsEveryPrinterWithItsPortAndTheMonitorsPortQuery)
{
    LineCapture& printerLog = CaptureOf("qorlog.Quorvane.PrinterConfig");
    LineCapture& portLog = CaptureOf("qorlog.Quorvane.PortConfig");
    printerLog.Clear();
    portLog.Clear();
    CStringArray names;
    ASSERT_TRUE(GetPrinterNamesForMonitor(names, kMonitor, PRINTER_ENUM_LOCAL));
    // Alpha and Beta are not on this monitor's ports but are logged as well, so the log shows the
    // printers looked at, not those returned.
    EXPECT_THAT(printerLog.Lines(), IsSupersetOf({"Enumerating printer:'Alpha', port:'LPT1:'",
                                                  "Enumerating printer:'Beta', port:'OT01:'",
                                                  "Enumerating printer:'Mid', port:'QV02:'",
                                                  "Enumerating printer:'Zeta', port:'QV01:'"}));
    EXPECT_TRUE(portLog.Has("EnumPorts for monitor name:Quorvane Monitor"));
}

TEST_F(MonitorPrintersWorld, NoPrinterFlagsListNothing)
{
    // The spooler keeps local printers only: connections alone give none.
    CStringArray names;
    names.Add("left over");
    // The empty monitor name filters nothing out, so the empty result comes from the flags alone.
    ASSERT_TRUE(GetPrinterNamesForMonitor(names, "", PRINTER_ENUM_CONNECTIONS));
    EXPECT_TRUE(Strings(names).empty());
}

TEST_F(MonitorPrintersWorld, PrintersOnAPortAreFoundIgnoringCase)
{
    AddTestPrinter("Zeta Copy", "QV01:");
    CStringArray names;
    names.Add("left over");
    ASSERT_TRUE(GetPrinterNamesOnPort(names, "qv01:", PRINTER_ENUM_LOCAL));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "Zeta Copy"}), Strings(names));
    // The array still holds the two names found above. A port without printers succeeds and leaves
    // it empty.
    ASSERT_TRUE(GetPrinterNamesOnPort(names, "QV9:", PRINTER_ENUM_LOCAL));
    EXPECT_TRUE(Strings(names).empty());
}

TEST_F(MonitorPrintersWorld, APrinterIsOfTheMonitorWhosePortItUses)
{
    EXPECT_TRUE(IsPrinterOfMonitor("zeta", kMonitor));
    EXPECT_TRUE(IsPrinterOfMonitor("Beta", "Other Monitor"));
    EXPECT_FALSE(IsPrinterOfMonitor("Alpha", kMonitor));
    EXPECT_FALSE(IsPrinterOfMonitor("Nowhere", kMonitor));
    // Alpha was refused for kMonitor above; an empty monitor name accepts it whatever its port.
    EXPECT_TRUE(IsPrinterOfMonitor("Alpha", ""));
}

// A plain TEST, because the fixture's SetUp would add four printers.
TEST(MonitorPrintersEmpty, NoPrintersAtAllIsAnEmptyList)
{
    MachineFolder machine;
    RegisterDriverAndPorts();
    CStringArray names;
    ASSERT_TRUE(GetPrinterNamesForMonitor(names, kMonitor, PRINTER_ENUM_LOCAL));
    EXPECT_TRUE(Strings(names).empty());
}

struct PortCase {
    const char* monitor;
    std::vector<std::string> ports;
};

class MonitorPortNames : public ::testing::TestWithParam<PortCase>
{
protected:
    MachineFolder m_machine;
};

TEST_P(MonitorPortNames, ListsThePortsOfTheMonitorIgnoringCase)
{
    RegisterDriverAndPorts();
    const PortCase& c = GetParam();
    CStringArray ports;
    ports.Add("left over");
    ASSERT_TRUE(EnumMonitorPortNames(ports, c.monitor));
    EXPECT_EQ(c.ports, Strings(ports));
}

// "Quorvane" is only the start of a monitor's name and gives no ports: the whole name has to
// match, apart from case.
INSTANTIATE_TEST_SUITE_P(Cases, MonitorPortNames, ::testing::Values(
    PortCase{"Quorvane Monitor", {"QV01:", "QV02:"}},
    PortCase{"QUORVANE MONITOR", {"QV01:", "QV02:"}},
    PortCase{"other monitor", {"OT01:"}},
    PortCase{"Quorvane", {}},
    PortCase{"Local Port", {"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:", "FILE:", "nul:"}}));

TEST(MonitorPortNamesAll, NoMonitorListsEveryPortOfEveryMonitor)
{
    MachineFolder machine;
    RegisterDriverAndPorts();
    // The cast gives both list elements one type; a bare nullptr beside a string literal would not
    // compile here.
    for (LPCTSTR monitor : {(LPCTSTR) nullptr, ""}) {
        CStringArray ports;
        ASSERT_TRUE(EnumMonitorPortNames(ports, monitor));
        // Nine ports of Local Port, two of Quorvane Monitor and one of Other Monitor make 12.
        EXPECT_EQ(12, ports.GetSize());
        EXPECT_THAT(Strings(ports), IsSupersetOf({"LPT1:", "nul:", "QV01:", "QV02:", "OT01:"}));
    }
}

} // namespace
