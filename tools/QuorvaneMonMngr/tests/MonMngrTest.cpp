// The monitor manager run as its own program against the spooler's host with
// the product's monitor: the argument rules and the usage text, and the
// commands as an administrator's setup script uses them.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolTestSupport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/PortAdministration.h"
#include "printconfig/PortConfig.h"
#include "platform/win32/File.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Gives an empty string for a file that cannot be opened, with no error. One test uses that to
// show that a file was not written, and the usage test guards against it with its own assertion.
std::string ReadFile(const std::string& path)
{
    // Binary mode keeps "\r\n" as it stands, which the comparisons with generated files depend on.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool is started. A failed write is not reported here.
    std::ofstream(path, std::ios::binary) << text;
}

// The tool takes Windows paths, so a fixture's host path is converted before it goes on the
// command line.
std::string Data(const char* name)
{
    return QvWindowsPath(std::string(QV_MONMNGR_DATA) + "/" + name);
}

// Each command runs as a process of its own, so what one Run leaves for the next lives in the
// spooler and on the disk, not in the tool. The helpers look at the result through the spooler's
// own calls, which checks more than the tool's printed word.
class MonMngr : public ::testing::Test
{
protected:
    // The variable is set in the test's own process before the first Run, so that the tools
    // started from it can inherit it.
    void SetUp() override
    {
        ::setenv("PROCESSOR_ARCHITECTURE", "AMD64", 1);
        // A fatal failure in SetUp makes googletest skip the test's body, so no command runs
        // without a spooler.
        ASSERT_TRUE(m_spooler.Started()) << GetLastError();
    }

    // The tool's path goes in front, so the first argument becomes the tool's argv[1]; an empty
    // list is the case of no command at all.
    ToolRun Run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{QV_MONMNGR};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunTool(command);
    }

    // The product's monitor with the driver of the fixtures.
    void InstallMonitorAndDriver()
    {
        // An ASSERT inside a helper leaves only the helper, and the calling test goes on after it.
        // When a test fails further down, look for a failure from here first.
        ASSERT_THAT(Run({"-am"}).output, HasSubstr("monitor 'Quorvane Monitor' successfully installed.\n"));
        // The two dependent files are joined with a comma into one word, which makes six words
        // after "-ad", the most its row allows.
        ASSERT_THAT(Run({"-ad", "Quorvane Test Driver", Data("qvtest.dll"), Data("qvtest.ppd"), Data("qvtestui.dll"),
                         Data("qvtest.hlp"), Data("dep1.dat") + "," + Data("dep2.dat")})
                        .output,
                    HasSubstr("printer driver 'Quorvane Test Driver' successfully added.\n"));
    }

    // The bracketed answers keep three cases apart: "[no printer]" when it cannot be opened,
    // "[unreadable]" when its record cannot be read, and an empty string for a printer without a
    // comment. Tests use the first to show that a printer is gone.
    static std::string Comment(const char* printerName)
    {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(printerName, &printer, nullptr))
            return "[no printer]";
        // One fixed buffer in place of the usual call for the size first: a record of more than
        // 4096 bytes would come back as "[unreadable]".
        std::vector<BYTE> buffer(4096);
        DWORD needed = 0;
        std::string comment = "[unreadable]";
        if (GetPrinterA(printer, 2, buffer.data(), (DWORD)buffer.size(), &needed)) {
            // The record's strings lie in the same buffer, so the comment is copied into a
            // std::string before the buffer goes.
            const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
            // The comment pointer may be null, and building a std::string from null is undefined.
            comment = info->pComment ? info->pComment : "";
        }
        ClosePrinter(printer);
        return comment;
    }

    // Lists the ports of 'Quorvane Monitor' alone, so a printer on "LPT1:" adds nothing here. A
    // failed enumeration gives an empty list as well.
    static std::vector<std::string> ProductPorts()
    {
        CStringArray names;
        std::vector<std::string> ports;
        if (EnumMonitorPortNames(names, "Quorvane Monitor"))
            for (INT_PTR i = 0; i < names.GetSize(); ++i)
                ports.push_back((LPCTSTR)names[i]);
        return ports;
    }

    // As a member it lives from before SetUp until the test ends, so printers and ports made by
    // one Run are still there for the next.
    SpoolerService m_spooler{QV_MONITOR_MODULE_DIR};
};

// The words after the command against the table's counts, and names that
// are no command: each is refused with exit code 1, its error line and then
// the usage text.
struct ArgumentCase {
    // The words after the program's name, the command included.
    std::vector<std::string> arguments;
    // Includes its closing newline, because the test puts the usage text directly behind it.
    std::string error;
};

// MonMngr brings the spooler and Run, the second base only adds GetParam; it is not itself a test
// class, so there is one ::testing::Test base.
class MonMngrArguments : public MonMngr, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(MonMngrArguments, AreRefusedWithTheErrorAndTheUsage)
{
    const ToolRun run = Run(GetParam().arguments);
    EXPECT_EQ(1, run.exitCode);
    const std::string usage = ReadFile(std::string(QV_MONMNGR_DATA) + "/usage.txt");
    // An empty text would be found in any output, and the checks for the usage would pass without
    // testing anything.
    ASSERT_FALSE(usage.empty());
    // One joined string proves that the usage follows the error directly, with no other line
    // between them.
    EXPECT_THAT(run.output, HasSubstr(GetParam().error + usage));
    // The output must also end with the usage text. The size is compared first because the
    // subtraction would otherwise wrap around and compare() would throw.
    EXPECT_TRUE(run.output.size() >= usage.size()
                && run.output.compare(run.output.size() - usage.size(), usage.size(), usage) == 0)
        << run.output;
}

// The cases fail at different steps of RunCommand. "-at" with two words is below its minimum of 3;
// "-aps -1" has the right count of one word and is refused by the value check; "-AM" differs only
// in case; "-apz" has no row in the command table. The case without words has no error line, so
// only the newlines before the usage are given.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonMngrArguments,
    ::testing::Values(ArgumentCase{{}, "\n\n"},
                      ArgumentCase{{"-am", "a", "b", "c"}, "command '-am' too more arguments(3) (0 < args < 2)\n"},
                      ArgumentCase{{"-aps"}, "command '-aps' too few arguments(0) (1 < args < 1)\n"},
                      ArgumentCase{{"-em", "x"}, "command '-em' too more arguments(1) (0 < args < 0)\n"},
                      ArgumentCase{{"-at", "P1", "LPT1:"}, "command '-at' too few arguments(2) (3 < args < 6)\n"},
                      ArgumentCase{{"-aps", "-1"}, "command '-aps' count '-1' is not a number from 1 to 999\n"},
                      ArgumentCase{{"-aps", "abc"}, "command '-aps' count 'abc' is not a number from 1 to 999\n"},
                      ArgumentCase{{"-aps", "0"}, "command '-aps' count '0' is not a number from 1 to 999\n"},
                      ArgumentCase{{"-aps", "1000"}, "command '-aps' count '1000' is not a number from 1 to 999\n"},
                      // Cut to 32 bits it would be 1.
                      ArgumentCase{{"-aps", "4294967297"},
                                   "command '-aps' count '4294967297' is not a number from 1 to 999\n"},
                      ArgumentCase{{"-aps", "2x"}, "command '-aps' count '2x' is not a number from 1 to 999\n"},
                      ArgumentCase{{"-AM"}, "unknown command '-AM'\n"},
                      ArgumentCase{{"-apz"}, "unknown command '-apz'\n"}));

TEST_F(MonMngr, AConfigurationThatDoesNotLoadIsOneWholeLine)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Conf", nullptr));
    // The XML breaks off inside a tag, so it cannot be parsed.
    WriteText(QvHostPath("C:\\Conf\\QuorvaneMonMngr.qorlog.xml"), "<logger:configuration><appender");
    ::setenv("QORLOG_CONFIG_PATH", "C:\\Conf", 1);
    // The started tool inherits the variable. It is unset right after the run, before any check,
    // so that later tests in this process do not pick up the broken configuration.
    const ToolRun run = Run({"-em"});
    ::unsetenv("QORLOG_CONFIG_PATH");
    EXPECT_EQ(1, run.exitCode);
    const std::string start = "Error: unable to load logging factory : ";
    // rfind with position 0 can match only at the very start, so this is a test for the beginning
    // of the output.
    EXPECT_EQ(0u, run.output.rfind(start, 0)) << run.output;
    // The first newline after the opening words must be the last character, so the parser's
    // message may not break over lines. Without a newline find gives npos, and the check fails as
    // well.
    EXPECT_EQ(run.output.size() - 1, run.output.find('\n', start.size())) << run.output;
}

TEST_F(MonMngr, StartsWithItsBannerAndEndsWithZeroWhenTheSpoolerRefuses)
{
    // The word count is right and only the monitor is missing, so the command gets as far as the
    // spooler, and its refusal leaves the exit code at 0.
    const ToolRun run = Run({"-rm", "No Such Monitor"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(0u, run.output.find("QuorvaneMonMngr version 0.8 [core 4.7.0220]\n(c) 2003-")) << run.output;
    EXPECT_THAT(run.output, HasSubstr("uninstalling monitor 'No Such Monitor'...\n"
                                      "unable to uninstall monitor 'No Such Monitor' ("));
}

TEST_F(MonMngr, InstallsTheMonitorAndManagesItsSharedPorts)
{
    ToolRun run = Run({"-am"});
    ASSERT_THAT(run.output, HasSubstr("installing monitor 'Quorvane Monitor' with dll 'QuorvaneMon.dll'...\n"
                                      "monitor 'Quorvane Monitor' successfully installed.\n"));
    run = Run({"-em"});
    // The rule under the name is 39 dashes; the layout is part of what is checked.
    EXPECT_THAT(run.output, HasSubstr("Monitor name    : Quorvane Monitor\n" + std::string(39, '-')
                                      + "\nEnvironment name: Windows x64\nDLL name        : QuorvaneMon.dll\n"
                                        "\n"));

    // A count of one gives the bare name, while a larger count numbers the ports from 001, as the
    // next run shows.
    EXPECT_THAT(Run({"-aps", "1"}).output, HasSubstr("Port 'QuorvanePortShare' created.\n"));
    run = Run({"-aps", "3"});
    EXPECT_THAT(run.output, HasSubstr("Creating shared port (3 ports)...\nPort 'QuorvanePortShare001' created.\n"
                                      "Port 'QuorvanePortShare002' created.\nPort 'QuorvanePortShare003' created.\n"));
    TXcvPortValues config;
    CPortConfig logger;
    // Reads one port's stored configuration back, so the values below come from the system and not
    // from the tool's output.
    ASSERT_TRUE(GetConfigPortQuorvane("QuorvanePortShare002", config, FALSE)) << GetLastError();
    EXPECT_EQ((DWORD)PortTypeQuorvaneD, config.PortType);
    EXPECT_EQ(CString("Shared Port Available"), config.Description);
    EXPECT_EQ(CString("[None]"), config.RemoteHost);
    EXPECT_EQ(CString("[None]"), config.RemotePrinter);

    // The prefix counts only at the start of a name.
    ASSERT_TRUE(AddPortForceName("MyQuorvanePortShare", "Quorvane Monitor")) << GetLastError();
    run = Run({"-rps"});
    EXPECT_THAT(run.output, HasSubstr("Port 'QuorvanePortShare003' removed.\n"));
    // The list must match exactly: the bare port and the three numbered ones are gone, and only
    // the port with the prefix in the middle of its name remains.
    EXPECT_EQ(std::vector<std::string>{"MyQuorvanePortShare"}, ProductPorts());

    // The monitor's name is given in lower case on purpose; the listing still finds it and prints
    // the name as installed.
    run = Run({"-ep", "quorvane monitor"});
    EXPECT_THAT(run.output, HasSubstr("Total number of ports: 1\nPort name   : MyQuorvanePortShare\n"
                                      + std::string(35, '-') + "\nMonitor name: Quorvane Monitor\n"));
}

TEST_F(MonMngr, AddsPrintersWithTheirOptions)
{
    InstallMonitorAndDriver();
    // Three options after the three fixed words make six, the most "-at" takes. With "-C" given
    // twice the later one wins, as the comment read back shows.
    ToolRun run = Run({"-at", "P1", "LPT1:", "Quorvane Test Driver", "-Cfirst", "-Lhall", "-Csecond"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_THAT(run.output, HasSubstr("printer 'P1' successfully added.\n"));
    EXPECT_EQ("second", Comment("P1"));

    // "X" has no dash and is refused as an argument; "-Zx" below has one and is refused for its
    // letter, which gives a different message.
    run = Run({"-at", "P2", "LPT1:", "Quorvane Test Driver", "X"});
    EXPECT_THAT(run.output, HasSubstr("not a valid argument 'X'.\n"));
    run = Run({"-at", "P2", "LPT1:", "Quorvane Test Driver", "-Zx"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_THAT(run.output, HasSubstr("not a valid option argument 'Z'.\n"));
    // Checked after both refused runs: neither of them left a half-made printer behind.
    EXPECT_EQ("[no printer]", Comment("P2"));

    run = Run({"-atp", "P3", "Quorvane Test Driver", "-Cmade"});
    EXPECT_THAT(run.output, HasSubstr("adding port monitor name 'Quorvane Monitor'...\n"));
    EXPECT_THAT(run.output, HasSubstr("printer 'P3' successfully added.\n"));
    EXPECT_EQ("made", Comment("P3"));
    // The one port is the one "-atp" made for P3, since P1 was put on "LPT1:".
    EXPECT_EQ(1u, ProductPorts().size());

    run = Run({"-et", "Quorvane Monitor"});
    // P1 still exists at this point, so a total of 1 shows that the monitor's name filters the
    // list.
    EXPECT_THAT(run.output, HasSubstr("Total number of printers: 1\nPrinter name    : P3\n"));

    run = Run({"-rt", "P1"});
    EXPECT_THAT(run.output, HasSubstr("printer 'P1' successfully removed.\n"));
    EXPECT_EQ("[no printer]", Comment("P1"));
}

TEST_F(MonMngr, AddsPrintersOnPortsWithASpoolProgram)
{
    InstallMonitorAndDriver();
    // The same DLL is installed a second time under another monitor name, the one whose registry
    // key is read below.
    ASSERT_THAT(Run({"-am", "Quorvane Port Monitor", "QuorvaneMon.dll"}).output,
                HasSubstr("monitor 'Quorvane Port Monitor' successfully installed.\n"));
    const ToolRun run = Run({"-atpi", "Spooled", "Quorvane Test Driver", "C:\\bin\\spool.exe"});
    EXPECT_THAT(run.output, HasSubstr("printer 'Spooled' successfully added.\n"));
    const std::vector<std::string> ports = ProductPorts();
    ASSERT_EQ(1u, ports.size());
    // The port's name is not known beforehand, so the expected line is built from the name read
    // back.
    EXPECT_THAT(run.output, HasSubstr("adding printer 'Spooled', port name '" + ports[0]
                                      + "', driver name 'Quorvane Test Driver', spool program 'C:\\bin\\spool.exe', "
                                        "print processor 'WinPrint'...\n"));
    HKEY key = nullptr;
    // The spool program is looked up in the port's own registry key under the monitor, independent
    // of what the tool printed.
    const std::string path = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Port Monitor\\Ports\\"
        + ports[0];
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key));
    char command[MAX_PATH] = {};
    // One byte less than the buffer is offered. The array starts zeroed, so the last byte stays
    // zero and the value is terminated for the string comparison even if it was stored without an
    // end.
    DWORD size = sizeof(command) - 1, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Command", nullptr, &type, (LPBYTE)command, &size));
    RegCloseKey(key);
    EXPECT_STREQ("C:\\bin\\spool.exe", command);
}

TEST_F(MonMngr, CreatesProductPrintersOnPortsOfTheirType)
{
    InstallMonitorAndDriver();
    const std::vector<std::string> driver{"Quorvane Test Driver", Data("qvtest.dll"), Data("qvtest.ppd"),
                                          Data("qvtestui.dll"), Data("qvtest.hlp")};
    // Kept as a vector so that the later runs change single words: index 1 is the printer's name
    // and index 2 the type. With the five driver words this makes seven after the command, the
    // fewest "-atisp" takes.
    std::vector<std::string> command{"-atisp", "Direct", "thinDIRECT"};
    command.insert(command.end(), driver.begin(), driver.end());
    ToolRun run = Run(command);
    // The driver was installed at the start of the test, so the command goes on with it instead of
    // adding it again.
    EXPECT_THAT(run.output, HasSubstr("Driver name 'Quorvane Test Driver' already installed.\n"));
    EXPECT_THAT(run.output, HasSubstr("Printer 'Direct' successfully added.\n"));
    EXPECT_EQ("Quorvane Monitor Manager auto created printer", Comment("Direct"));
    const std::vector<std::string> ports = ProductPorts();
    ASSERT_EQ(1u, ports.size());
    // Asks for the port's type itself: the word "thinDIRECT" has to end up as this value.
    EXPECT_EQ(PortTypeQuorvaneThinDirect, GetPortTypeOfPort(ports[0].c_str()));

    // A second printer of the type shares the port; an existing name stays.
    command[1] = "Direct2";
    run = Run(command);
    // "Direct2" is new but its type is not, so the run names the port made for "Direct" and makes
    // no other.
    EXPECT_THAT(run.output, HasSubstr("A port of this type already exists: '" + ports[0] + "'\n"));
    command[1] = "Direct";
    run = Run(command);
    EXPECT_THAT(run.output, HasSubstr("Printer 'Direct' already exists, nothing will be done.\n"));
    // Still one port after three runs: neither the second printer nor the repeated name added one.
    EXPECT_EQ(1u, ProductPorts().size());

    // The name is still that of an existing printer, yet the run must report the type.
    command[2] = "Remote";
    run = Run(command);
    EXPECT_THAT(run.output, HasSubstr("Unsupported port type: 'Remote'\n"));
}

TEST_F(MonMngr, RemovesPortsWithTheirPrinters)
{
    InstallMonitorAndDriver();
    Run({"-ap"});
    Run({"-ap"});
    std::vector<std::string> ports = ProductPorts();
    ASSERT_EQ(2u, ports.size());
    // Only the first port gets a printer, which leaves the second for the case of a port that is
    // not in use.
    Run({"-at", "OnFirst", ports[0], "Quorvane Test Driver"});

    // A port no printer uses goes alone.
    ToolRun run = Run({"-rpf", ports[1]});
    EXPECT_THAT(run.output, HasSubstr("port '" + ports[1] + "' successfully removed.\n"));
    // "deleted." ends the line printed for each removed printer, so its absence shows that no
    // printer was touched.
    EXPECT_THAT(run.output, Not(HasSubstr("deleted.")));
    // Any other answer means that the printer can still be opened; its comment does not matter
    // here.
    EXPECT_NE("[no printer]", Comment("OnFirst"));

    // Without a name the default monitor is meant. What stands in the way goes too: the printer,
    // its port and then the monitor.
    run = Run({"-rmf"});
    EXPECT_THAT(run.output, HasSubstr("Removing printer 'OnFirst'...\n"));
    EXPECT_THAT(run.output, HasSubstr("Removing port '" + ports[0] + "'...\n"));
    EXPECT_THAT(run.output, HasSubstr("monitor 'Quorvane Monitor' successfully uninstalled.\n"));
    EXPECT_EQ("[no printer]", Comment("OnFirst"));
}

TEST_F(MonMngr, RemovesAPortAfterEachOfItsPrinters)
{
    InstallMonitorAndDriver();
    Run({"-ap"});
    const std::vector<std::string> ports = ProductPorts();
    ASSERT_EQ(1u, ports.size());
    Run({"-at", "A", ports[0], "Quorvane Test Driver"});
    Run({"-at", "B", ports[0], "Quorvane Test Driver"});
    const ToolRun run = Run({"-rpf", ports[0]});
    EXPECT_EQ(0, run.exitCode);
    // The port is removed after each printer, not once at the end. The removal after 'A' succeeds,
    // so the one after 'B' fails and says so, while the exit code stays 0. The joined text holds
    // this order.
    EXPECT_THAT(run.output, HasSubstr("Printer 'A' deleted.\nport '" + ports[0] + "' successfully removed.\n"
                                      "Printer 'B' deleted.\nunable to remove port '" + ports[0] + "' ("));
    EXPECT_EQ("[no printer]", Comment("B"));
    // The port is gone in spite of the last message, because the first removal took it.
    EXPECT_TRUE(ProductPorts().empty());
}

TEST_F(MonMngr, AddsDriversWithTheirDependentFiles)
{
    // A list file names files beside it; the line equal to the driver file's
    // argument is left out.
    ASSERT_TRUE(CreateDirectoryA("C:\\List", nullptr));
    WriteText(QvHostPath("C:\\List\\dep1.dat"), "listed one");
    WriteText(QvHostPath("C:\\List\\dep2.dat"), "listed two");
    // Three lines for two files: the first repeats the driver file's argument exactly, and the
    // other two are bare names to be looked up beside the list.
    WriteText(QvHostPath("C:\\List\\deps.txt"), Data("qvtest.dll") + "\r\ndep1.dat\r\ndep2.dat\r\n");
    ToolRun run = Run({"-ad", "Listed Driver", Data("qvtest.dll"), Data("qvtest.ppd"), Data("qvtestui.dll"),
                       Data("qvtest.hlp"), "@C:\\List\\deps.txt"});
    ASSERT_THAT(run.output, HasSubstr("printer driver 'Listed Driver' successfully added.\n"));
    // The bare name "dep1.dat" has become a full path in the list's own folder.
    EXPECT_THAT(run.output, HasSubstr("Adding dependent file 'C:\\List\\dep1.dat'...\n"));
    // Given in reverse order, so that the listing further down can show whether the order is kept.
    ASSERT_THAT(Run({"-ad", "Comma Driver", Data("qvtest.dll"), Data("qvtest.ppd"), Data("qvtestui.dll"),
                     Data("qvtest.hlp"), Data("dep2.dat") + "," + Data("dep1.dat")})
                    .output,
                HasSubstr("printer driver 'Comma Driver' successfully added.\n"));
    // The filter is in lower case and must still find "Listed Driver", and that driver alone.
    run = Run({"-ed", "listed"});
    EXPECT_THAT(run.output, HasSubstr("Total number of printer drivers : 1\n"));
    EXPECT_THAT(run.output, HasSubstr("Dependent file[1]: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\dep1.dat\n"
                                      "  Dependent file[2]: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\dep2.dat\n"));
    // A third entry would mean that the line with the driver file had been taken as a dependent
    // file.
    EXPECT_THAT(run.output, Not(HasSubstr("Dependent file[3]")));
    run = Run({"-ed", "COMMA"});
    EXPECT_THAT(run.output, HasSubstr("3\\dep2.dat\n  Dependent file[2]: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\dep1.dat\n"));

    // A list the spooler's record could not hold is refused before anything
    // is copied.
    std::string many;
    // Starting at 10000 keeps each number at five digits, so each name has 31 characters and the
    // 1800 names come to 55,800, before any folder is put in front.
    for (int i = 0; i < 1800; ++i)
        many += "dependent-file-number-" + std::to_string(10000 + i) + ".dat\r\n";
    WriteText(QvHostPath("C:\\List\\many.txt"), many);
    run = Run({"-ad", "Long Driver", Data("qvtest.dll"), Data("qvtest.ppd"), Data("qvtestui.dll"),
               Data("qvtest.hlp"), "@C:\\List\\many.txt"});
    EXPECT_THAT(run.output, HasSubstr("unable to add printer driver 'Long Driver' ("));
    EXPECT_THAT(run.output, Not(HasSubstr("Adding dependent file")));
    // The refused driver must not be registered either.
    EXPECT_THAT(Run({"-ed", "Long"}).output, HasSubstr("Total number of printer drivers : 0\n"));
}

TEST_F(MonMngr, CopiesADriverIntoAFolderToInstallFrom)
{
    InstallMonitorAndDriver();
    // The same folders under their host paths, for ReadFile; the tool is given the Windows form.
    const std::string target = QvHostPath("C:\\Export");
    const std::string plain = QvHostPath("C:\\Plain");
    ASSERT_TRUE(CreateDirectoryA("C:\\Export", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\Plain", nullptr));

    // The driver's name in lower case must still find the installed driver. There is no third word
    // here, so this is the plain copy.
    ToolRun run = Run({"-cd", "quorvane test driver", "C:\\Plain"});
    EXPECT_THAT(run.output, HasSubstr("Version     : Windows 2000/XP\n"));
    EXPECT_EQ("fixture qvtest.ppd\n", ReadFile(plain + "/qvtest.ppd"));
    // The list of dependent files is named here even though the run did not ask for the command
    // files.
    EXPECT_EQ("[PrinterDriver]\r\nDriverFile=qvtest.dll\r\nDataFile=qvtest.ppd\r\nConfigFile=qvtestui.dll\r\n"
              "HelpFile=qvtest.hlp\r\nDependentFiles=DriverDepFiles.txt\r\n",
              ReadFile(plain + "/Driver.ini"));
    // The empty string stands for a missing file: without the third word no install command is
    // written.
    EXPECT_EQ("", ReadFile(plain + "/QuorvaneMMDriverInstall.cmd"));

    // Capitals count as yes, and so does the lower-case "yes" in the next test.
    run = Run({"-cd", "Quorvane Test Driver", "C:\\Export", "YES"});
    // Bare names in the driver's order, which is the form "-ad" reads from a list file after "@".
    EXPECT_EQ("dep1.dat\r\ndep2.dat\r\n", ReadFile(target + "/DriverDepFiles.txt"));
    EXPECT_EQ("fixture dep2.dat\n", ReadFile(target + "/dep2.dat"));
    const std::string install = "\"%INSTALL_DIR%\\QuorvaneMonMngr.exe\" -ad \"Quorvane Test Driver\" "
                                "\"%DRIVER_DIR%\\qvtest.dll\" \"%DRIVER_DIR%\\qvtest.ppd\" "
                                "\"%DRIVER_DIR%\\qvtestui.dll\" \"%DRIVER_DIR%\\qvtest.hlp\" "
                                "@\"%%DRIVER_DIR%%\\DriverDepFiles.txt\"";
    // The command line stands in the file twice, once echoed between single quotes and once to be
    // run.
    EXPECT_EQ("@echo off\r\necho Installing driver \"Quorvane Test Driver\"...\r\necho Executing '" + install
                  + "'...\r\n" + install + "\r\n",
              ReadFile(target + "/QuorvaneMMDriverInstall.cmd"));
    // The expected file is stored with the fixtures, so a change to the generated text needs that
    // file changed too.
    EXPECT_EQ(ReadFile(std::string(QV_MONMNGR_DATA) + "/QuorvaneMMDriverUninstall.cmd"),
              ReadFile(target + "/QuorvaneMMDriverUninstall.cmd"));
}

TEST_F(MonMngr, KeepsSpoolerNamesFromRunningInTheCommandFiles)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Odd", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\Export", nullptr));
    // "&" separates commands in a command file, and "%" in the driver's name below starts a
    // variable. Both are allowed in names, so they have to be written in a way that keeps them
    // plain text.
    WriteText(QvHostPath("C:\\Odd\\qv&test.ppd"), "odd data");
    ASSERT_THAT(Run({"-ad", "50% Driver", Data("qvtest.dll"), "C:\\Odd\\qv&test.ppd", Data("qvtestui.dll"),
                     Data("qvtest.hlp")})
                    .output,
                HasSubstr("printer driver '50% Driver' successfully added.\n"));
    Run({"-cd", "50% Driver", "C:\\Export", "yes"});
    const std::string install = ReadFile(QvHostPath("C:\\Export\\QuorvaneMMDriverInstall.cmd"));
    // A command file reads "%%" as one percent sign, so the driver's name comes out as "50%
    // Driver". "%DRIVER_DIR%" keeps its single signs because it is meant to be replaced, and the
    // "&" stands inside quotes.
    EXPECT_THAT(install, HasSubstr("-ad \"50%% Driver\" \"%DRIVER_DIR%\\qvtest.dll\" \"%DRIVER_DIR%\\qv&test.ppd\""));
    const std::string uninstall = ReadFile(QvHostPath("C:\\Export\\QuorvaneMMDriverUninstall.cmd"));
    EXPECT_THAT(uninstall, HasSubstr("echo Uninstalling driver \"50%% Driver\"...\r\n"));
    // In the uninstall file too the name is quoted, so the "&" does not end the call.
    EXPECT_THAT(uninstall, HasSubstr("\r\ncall :DoDelFile \"qv&test.ppd\"\r\n"));

    // A path longer than a path may be is refused before the copy.
    const ToolRun run = Run({"-ad", "Far Driver", "C:\\" + std::string(260, 'x') + ".dll", Data("qvtest.ppd"),
                             Data("qvtestui.dll"), Data("qvtest.hlp")});
    // The path has 3 + 260 + 4 = 267 characters, more than MAX_PATH's 260. CEh is 206, the Windows
    // error for a file name that is too long.
    EXPECT_THAT(run.output, HasSubstr("(000000CEh)).\n"));
    // No copy may have been announced for the path, which shows that the refusal came first.
    EXPECT_THAT(run.output, Not(HasSubstr("Copying file 'C:\\xxx")));
}

TEST_F(MonMngr, AnswersTheSpoolerQueries)
{
    ToolRun run = Run({"-gpdd"});
    EXPECT_THAT(run.output, HasSubstr("getting printer driver directory...\nPrinter driver directory: C:\\"));
    // The first and the last match are at the same place, so the line is printed exactly once.
    EXPECT_EQ(run.output.find("Printer driver directory:"), run.output.rfind("Printer driver directory:"));
    EXPECT_THAT(Run({"-es"}).output, HasSubstr("Print processor name : winprint\n"));
    EXPECT_THAT(Run({"-ey", "winprint"}).output, HasSubstr("Print processor data type name : RAW\n"));
    // This test sets no default printer, so the query ends in its error line.
    EXPECT_THAT(Run({"-gdp"}).output, HasSubstr("unable to get default printer ("));
}

} // namespace
