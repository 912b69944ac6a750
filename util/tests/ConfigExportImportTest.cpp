// The server configuration's export and import run as an administrator runs
// them, against the testbed's print service: the export file as jq reads it,
// the requests the service receives, what it keeps afterwards, and the
// restart of the machine's "QuorvaneSvc" service after an import.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "foundation/SystemInfo.h"
#include "platform/service/WinSvc.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/HostFiles.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

// True for a folder as well as a file. A failed stat of whatever kind counts as absent, so a path
// that can't be looked up reads as false.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// jq's compact answer to the filter on the file, without its last line end.
std::string Jq(const std::string& filter, const std::string& path)
{
    ChildProcess jq({"/usr/bin/jq", "-c", filter, path});
    jq.CloseInput();
    // EXPECT and not ASSERT, since ASSERT returns without a value and so can't stand in a function
    // that returns a string. After a failure the caller still gets what jq printed, and its
    // comparison then fails too.
    EXPECT_EQ(0, jq.WaitExit(20)) << filter << " on " << path << ": " << jq.Output();
    std::string output = jq.Output();
    // Strips every line end at the tail. A filter with several results keeps the ones between
    // them, which is why the tests gather results into one array.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// An export file's header around the server configuration given (none for "").
std::string ImportFile(const std::string& serverConfig)
{
    // The object is left open here and closed by the return, so that serverConfig can be added
    // between. It goes in unquoted and must be valid JSON itself: {"a":1} gives
    // ...,"serverConfig":{"a":1}}.
    std::string text = R"({"exportVersion":1,"exportFrom":"QVSRC","exportDate":"2024/03/01 08:30:00")";
    if (!serverConfig.empty())
        text += R"(,"serverConfig":)" + serverConfig;
    return text + "}";
}

// Two ports of one name (the last counts), one whose name differs only in
// case, and two printers on them.
const char kPortsPrinters[] = R"({
  "ports": [
    {"name": "QVP1:", "PortName": "QVP1:", "PortType": 1, "Description": "first of two"},
    {"name": "qvp2:", "PortName": "qvp2:", "PortType": 6, "Description": "wrong case"},
    {"name": "QVP2:", "PortName": "QVP2:", "PortType": 4, "Description": "Daemon port", "NetPrinting": true,
     "UseLocalPrinterName": true, "NoCompression": true, "RemoteHost": "10.0.0.7", "RemotePrinter": "lp0",
     "Archived": true, "MaxBandwidth": 512, "DynamicHosting": true, "DynamicIdentifier": "SITE7",
     "CreateSpoolFile": true, "Leased": true, "DynamicHostsList": "10.0.0.7;10.0.0.8"},
    {"name": "QVP1:", "PortName": "QVP1:", "PortType": 2, "Description": "PDF port"}
  ],
  "printers": [
    {"name": "Accounting", "portName": "QVP2:", "PrinterName": "ignored", "Comment": "2nd floor",
     "Location": "B12", "DriverName": "Hallvik R880 PCL6", "LocalPrinterName": "HP4000", "IsDirectPrinting": true,
     "IsDirectNetUSB": true, "RemoteHost": "ws-17"},
    {"name": "Pdf", "PortName": "QVP1:", "DriverName": "Generic / Text Only"}
  ]
})";

class ConfigCommands : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT in the test as well, and before the members are destroyed, so the
    // script and its log are still in place while the service stops.
    void TearDown() override
    {
        // A service the test installed ends with the test.
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        // Null in the tests that installed no service, and the stop is then skipped.
        SC_HANDLE printService = manager ? OpenServiceA(manager, "QuorvaneSvc", SERVICE_ALL_ACCESS) : nullptr;
        if (printService) {
            SERVICE_STATUS status = {};
            // The result is not checked because a service that isn't running refuses the control.
            // The state asked for below decides instead.
            ControlService(printService, SERVICE_CONTROL_STOP, &status);
            // The installed script takes 0.3 seconds to end after the stop request, so the state
            // is polled until it reads stopped. The handle must stay open until then.
            EXPECT_TRUE(qvtest::WaitFor([&] {
                return QueryServiceStatus(printService, &status) && status.dwCurrentState == SERVICE_STOPPED;
            }));
            CloseServiceHandle(printService);
        }
        if (manager)
            CloseServiceHandle(manager);
    }

    static UtilRun Run(const std::vector<std::string>& arguments)
    {
        return RunUtil(arguments, UtilRunSetting{.seconds = 90});
    }

    // The print service stand-in with the options; its port.
    std::string StartTestbed(const std::vector<std::string>& options = {})
    {
        ::mkdir(ServiceDir().c_str(), 0700);
        // The fixed arguments come first and the test's options after them, so a test can add
        // refusals or canned replies without naming the folder again.
        std::vector<std::string> arguments = {QV_PRINTSERVICE_PATH, "--dir", ServiceDir()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // Held in the fixture and not in a local variable, so the process object outlives this
        // method and lasts for the rest of the test.
        service = std::make_unique<ChildProcess>(arguments);
        // Waits for the service to print its port, so the utility is not run before there is
        // something to connect to. The match has two entries, the whole text and the digits: "port
        // 4711" gives "port 4711" and "4711".
        const std::vector<std::string> port = service->WaitFor(R"(port (\d+))");
        EXPECT_EQ(2u, port.size()) << service->Output();
        // Without a match there is no entry 1 to read. The "1" lets the test go on and fail at its
        // own checks, after the failure recorded above.
        return port.size() == 2 ? port[1] : "1";
    }
    std::string ServiceDir() const { return machine.Dir() + "/service"; }
    std::string State() const { return ServiceDir() + "/state.json"; }
    // The service's n-th JSON request (from 1), as it arrived.
    std::string JsonRequest(int number) const
    {
        // The number is padded to four digits, so request 1 is /json/0001.json. Even the longest
        // int leaves room in the 32 characters.
        char name[32];
        std::snprintf(name, sizeof name, "/json/%04d.json", number);
        return ServiceDir() + name;
    }
    int JsonRequestCount() const
    {
        // Counts up from 1 to the first number without a file, so it relies on the service
        // numbering its requests without gaps. No request at all gives 0.
        int count = 0;
        while (Exists(JsonRequest(count + 1)))
            ++count;
        return count;
    }

    // A file of the test: its host path, and the Windows path the utility takes.
    std::string HostFile(const std::string& name) const { return machine.Dir() + "/" + name; }
    // Names the same file as HostFile. The test itself reads and writes by the host path, while
    // the utility's arguments and its messages use this one.
    std::string WindowsFile(const std::string& name) const { return QvWindowsPath(HostFile(name)); }
    std::string WriteImportFile(const std::string& content, const std::string& name = "import.json") const
    {
        // Returns the Windows path, so the result can go straight into the utility's arguments and
        // into the expected messages.
        WriteHost(HostFile(name), content);
        return WindowsFile(name);
    }

    // "QuorvaneSvc" as a program that notes each start and takes a moment to
    // stop, as a real service does.
    void InstallPrintService(bool start)
    {
        // Each start adds one line to starts.log, which Starts() counts. A shell runs its trap
        // when the current foreground command ends, so the loop sleeps in steps of 0.05 seconds:
        // one long sleep would hold up the stop for its whole length.
        const std::string script = HostFile("svc.sh");
        // The program gets its starter's output, which the starter's reader
        // would wait on for as long as the program runs.
        WriteHost(script, "exec >/dev/null 2>&1\n"
                          "echo start >> '" + HostFile("starts.log") + "'\n"
                          "trap 'sleep 0.3; exit 0' TERM\n"
                          "while :; do sleep 0.05; done\n");
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        // A failed ASSERT leaves this method and not the test that called it.
        ASSERT_NE(nullptr, manager);
        // The service's program is the shell by its Windows path, with the script as its argument.
        const std::string command = "Z:\\bin\\sh " + QvWindowsPath(script);
        // Started on demand, so each line in the log comes from an explicit start, by this method
        // or by the utility, and the counts in the tests hold.
        SC_HANDLE printService =
            CreateServiceA(manager, "QuorvaneSvc", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                           SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                           nullptr, nullptr);
        ASSERT_NE(nullptr, printService) << GetLastError();
        if (start) {
            ASSERT_TRUE(StartServiceA(printService, 0, nullptr)) << GetLastError();
            // The program must have noted its first start before the import stops it. Otherwise
            // the stop could come before the line is written, and the expected total of 2 would be
            // missed.
            ASSERT_TRUE(qvtest::WaitFor([&] { return Starts() == 1; }));
        }
        // Closing the handles does not stop the service, which goes on running for the test.
        CloseServiceHandle(printService);
        CloseServiceHandle(manager);
    }
    int Starts() const
    {
        const std::string log = ReadHost(HostFile("starts.log"));
        // Counts line ends and not the word, so a start counts once its line is complete.
        return (int)std::count(log.begin(), log.end(), '\n');
    }

    // Declared before service on purpose of order: members are destroyed in reverse, so the
    // process object goes before the folder it works in.
    MachineFolder machine;
    std::unique_ptr<ChildProcess> service;
};

// ---------------------------------------------------------------------------
// Export.

TEST_F(ConfigCommands, ExportWritesTheHeaderAndTheServersConfigurationPrivately)
{
    // The canned reply wraps the ports and printers in the service's own answer form, result and
    // ConfigPortsPrinters. The other command, getServerConfig, is still answered by the testbed
    // itself.
    const std::string reply = std::string(R"({"result":true,"ConfigPortsPrinters":)") + kPortsPrinters + "}";
    const std::string port = StartTestbed({"--json", "getPortsPrintersConfig=" + reply});
    // An older export of looser rights is replaced whole.
    WriteHost(HostFile("export.json"), "old");
    ::chmod(HostFile("export.json").c_str(), 0644);

    const UtilRun run = Run({"ExportConfigServer", WindowsFile("export.json"), "-Host", "127.0.0.1:" + port});
    // ASSERT, because everything below reads the file this run should have written.
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("Server's configuration successfully exported to '" + WindowsFile("export.json") + "'."));

    const std::string file = HostFile("export.json");
    // keys_unsorted gives the members in file order. The plain keys filter would sort them and
    // hide a change of order.
    EXPECT_EQ(R"(["exportVersion","exportFrom","exportDate","serverConfig"])", Jq("keys_unsorted", file));
    EXPECT_EQ("1", Jq(".exportVersion", file));
    // Jq returns strings as JSON, with their quotes, so the expected value needs them too.
    EXPECT_EQ("\"" + std::string(GetComputerNameString()) + "\"", Jq(".exportFrom", file));
    // The time of the run isn't known here, so just its form is checked. MatchesRegex must match
    // the whole text, quotes included.
    EXPECT_THAT(Jq(".exportDate", file), MatchesRegex(R"("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")"));
    // The service's configuration member for member, its ports and printers last.
    EXPECT_EQ(R"(["serverVersion","QuorvaneMonitorInstalled","QuorvaneSInstalled","QuorvaneThinInstalled",)"
              R"("QuorvaneArchiveInstalled","QuorvaneDInstalled","portsPrinters"])",
              Jq(".serverConfig | keys_unsorted", file));
    EXPECT_EQ("\"4.2.0-testbed\"", Jq(".serverConfig.serverVersion.version", file));
    WriteHost(HostFile("expected.json"), kPortsPrinters);
    // Both sides pass through jq, so spacing doesn't count while order and content do. The two
    // entries for QVP1: must both be there: the export does not merge ports of one name.
    EXPECT_EQ(Jq(".", HostFile("expected.json")), Jq(".serverConfig.portsPrinters", file));

    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    // The mask drops the file type bits. The file stood at 0644 before, so 0600 shows that the old
    // file's rights are not carried over.
    EXPECT_EQ(0600u, st.st_mode & 0777);

    ASSERT_EQ(2, JsonRequestCount());
    // This request has to come first, since its answer says which components are installed and so
    // whether ports and printers are asked for at all.
    EXPECT_EQ(R"({"command":"getServerConfig","withODBCSources":false})", Jq(".", JsonRequest(1)));
    EXPECT_EQ(R"({"command":"getPortsPrintersConfig","wantAllPrinters":false,"excludeSharedPorts":true,)"
              R"("printersCount":-1})",
              Jq(".", JsonRequest(2)));
}

// The printers count as the option gives it, and its refusal before any request.
struct TCountCase {
    // Empty, or the option's name and its value. A case with an empty printersCount needs both
    // entries, because the refusal check reads option[1].
    std::vector<std::string> option;
    int exitCode;
    std::string printersCount;  // as the request carries it; "" for no request
};

// ConfigCommands already derives from Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in Test a second time.
class ExportPrintersCount : public ConfigCommands, public ::testing::WithParamInterface<TCountCase> {};

TEST_P(ExportPrintersCount, ReachesTheRequest)
{
    const TCountCase& c = GetParam();
    const std::string port = StartTestbed();
    std::vector<std::string> arguments = {"ExportConfigServer", WindowsFile("export.json"), "-h",
                                          "127.0.0.1:" + port};
    arguments.insert(arguments.end(), c.option.begin(), c.option.end());
    const UtilRun run = Run(arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    // The refused case: the count is checked before any JSON request goes out, and no export file
    // is made.
    if (c.printersCount.empty()) {
        EXPECT_THAT(run.output, HasSubstr("Error: PrintersCount '" + c.option[1] + "' is negative"));
        EXPECT_EQ(0, JsonRequestCount());
        EXPECT_FALSE(Exists(HostFile("export.json")));
        return;
    }
    ASSERT_EQ(2, JsonRequestCount());
    EXPECT_EQ(c.printersCount, Jq(".printersCount", JsonRequest(2)));
}

// Without the option the count is -1, which may also be given outright. Other negative numbers
// such as -3 are refused, while "many", which holds no number, is sent as 0.
INSTANTIATE_TEST_SUITE_P(Options, ExportPrintersCount,
                         ::testing::Values(TCountCase{{}, 0, "-1"}, TCountCase{{"-PrintersCount", "5"}, 0, "5"},
                                           TCountCase{{"-pc", "-1"}, 0, "-1"},
                                           TCountCase{{"-pc", "many"}, 0, "0"},
                                           TCountCase{{"-pc", "-3"}, 1, ""}));

// Ports and printers are exported only from a server with a component that
// makes them, and only when not declined.
struct TComponentsCase {
    std::string serverConfig;
    std::vector<std::string> options;
    bool withPortsPrinters;
};

class ExportComponents : public ConfigCommands, public ::testing::WithParamInterface<TComponentsCase> {};

TEST_P(ExportComponents, DecideThePortsAndPrinters)
{
    const TComponentsCase& c = GetParam();
    // Replaces the testbed's own configuration with the case's, so the installed flags under test
    // are the ones the utility sees.
    const std::string port =
        StartTestbed({"--json", R"(getServerConfig={"result":true,"ConfigServer":)" + c.serverConfig + "}"});
    std::vector<std::string> arguments = {"ExportConfigServer", WindowsFile("export.json"), "-h",
                                          "127.0.0.1:" + port};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const UtilRun run = Run(arguments);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(c.withPortsPrinters ? "true" : "false",
              Jq(".serverConfig | has(\"portsPrinters\")", HostFile("export.json")));
    // Where ports and printers are left out they are not even asked for, so the service sees one
    // request and not two.
    EXPECT_EQ(c.withPortsPrinters ? 2 : 1, JsonRequestCount());
}

// Either of the Thin and S flags is enough, and the Monitor flag alone is not. Just the JSON value
// true counts: the text "true" and the number 1 are taken as not installed. -NoPrinters wins over
// an installed component.
INSTANTIATE_TEST_SUITE_P(
    Flags, ExportComponents,
    ::testing::Values(TComponentsCase{R"({"QuorvaneThinInstalled":true})", {}, true},
                      TComponentsCase{R"({"QuorvaneSInstalled":true,"QuorvaneThinInstalled":false})", {}, true},
                      TComponentsCase{R"({"QuorvaneSInstalled":true})", {"-NoPrinters"}, false},
                      TComponentsCase{R"({"QuorvaneSInstalled":"true","QuorvaneThinInstalled":1})", {}, false},
                      TComponentsCase{R"({"QuorvaneMonitorInstalled":true})", {}, false}));

// A configuration that could not be read fails the export, and the file
// named keeps what it held.
struct TUnreadCase {
    std::vector<std::string> serviceOptions;
    std::string says;
};

class ExportUnread : public ConfigCommands, public ::testing::WithParamInterface<TUnreadCase> {};

TEST_P(ExportUnread, WritesNothing)
{
    const TUnreadCase& c = GetParam();
    const std::string port = StartTestbed(c.serviceOptions);
    // Content that must survive: it would be lost if the file were opened for writing before the
    // configuration had been read.
    WriteHost(HostFile("export.json"), "previous export");
    const UtilRun run = Run({"ExportConfigServer", WindowsFile("export.json"), "-h", "127.0.0.1:" + port});
    EXPECT_EQ(1, run.exitCode) << run.output;
    // The reason follows the opening bracket. The refusal cases include the closing one in their
    // text and so fix the whole reason, while the empty text of the last case accepts whatever
    // reason is given.
    EXPECT_THAT(run.output, HasSubstr("Unable to export server's configuration to '" + WindowsFile("export.json")
                                      + "' (" + c.says));
    EXPECT_EQ("previous export", ReadHost(HostFile("export.json")));
}

// The second case fails after getServerConfig has been answered, so a half-read configuration must
// not be written either.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExportUnread,
    ::testing::Values(TUnreadCase{{"--refuse-json", "getServerConfig=no rights"}, "no rights)"},
                      TUnreadCase{{"--refuse-json", "getPortsPrintersConfig=spooler down"}, "spooler down)"},
                      TUnreadCase{{"--close-on", "501"}, ""}));

TEST_F(ConfigCommands, ExportToAFolderThatIsNotThereFails)
{
    const std::string port = StartTestbed();
    // The service is up and answers, which leaves the file's folder as the cause of the failure.
    // The utility must not create that folder, as the last check shows.
    const UtilRun run =
        Run({"ExportConfigServer", WindowsFile("missing") + "\\export.json", "-h", "127.0.0.1:" + port});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Unable to export server's configuration to '"));
    EXPECT_FALSE(Exists(HostFile("missing")));
}

// ---------------------------------------------------------------------------
// Import.

// A file without its header is refused before any connection is tried.
struct THeaderCase {
    std::string content;
    std::string says;
};

class ImportHeader : public ConfigCommands, public ::testing::WithParamInterface<THeaderCase> {};

TEST_P(ImportHeader, IsRefusedBeforeConnecting)
{
    const THeaderCase& c = GetParam();
    const std::string file = WriteImportFile(c.content);
    // No testbed is started, since the file is to be refused before this address is used.
    const UtilRun run = Run({"ImportConfigServer", file, "-h", "127.0.0.1:1"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    // The message repeats the header as it was read, with an empty text or 0 for what is missing,
    // so it also shows how each field was parsed.
    EXPECT_THAT(run.output, HasSubstr("Bad file format for '" + file + "' " + c.says));
    EXPECT_THAT(run.output, Not(HasSubstr("Trying to connect")));
    EXPECT_THAT(run.output, Not(HasSubstr("Now restarting")));
}

// All three fields are needed, and an empty date counts as a missing one. Version 0 is the same as
// none. The version prints as an unsigned 32-bit number, so -2 shows as 4294967296 - 2 =
// 4294967294 and is refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportHeader,
    ::testing::Values(
        THeaderCase{"not json at all", "[ExportDate:,ExportFrom:,Version:0]"},
        THeaderCase{R"(["exportVersion",1])", "[ExportDate:,ExportFrom:,Version:0]"},
        THeaderCase{R"({"exportFrom":"A","exportDate":"D"})", "[ExportDate:D,ExportFrom:A,Version:0]"},
        THeaderCase{R"({"exportVersion":0,"exportFrom":"A","exportDate":"D"})",
                    "[ExportDate:D,ExportFrom:A,Version:0]"},
        THeaderCase{R"({"exportVersion":-2,"exportFrom":"A","exportDate":"D"})",
                    "[ExportDate:D,ExportFrom:A,Version:4294967294]"},
        THeaderCase{R"({"exportVersion":1,"exportDate":"D"})", "[ExportDate:D,ExportFrom:,Version:1]"},
        THeaderCase{R"({"exportVersion":1,"exportFrom":"A","exportDate":""})",
                    "[ExportDate:,ExportFrom:A,Version:1]"}));

TEST_F(ConfigCommands, ImportOfAMissingFileSaysSo)
{
    const UtilRun run = Run({"ImportConfigServer", WindowsFile("absent.json"), "-h", "127.0.0.1:1"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    // A missing file is reported as a failed parse, apart from the bad header message. The text
    // after the bracket is left open.
    EXPECT_THAT(run.output, HasSubstr("Unable to parse import file '" + WindowsFile("absent.json") + "' ("));
}

TEST_F(ConfigCommands, ImportWithoutServerConfigSendsTheCommandAlone)
{
    const std::string port = StartTestbed();
    // The leading spaces and the version 2 are deliberate: neither keeps the file from being
    // accepted.
    const std::string file = WriteImportFile(R"(  {"exportVersion":2,"exportFrom":"A","exportDate":"D"})");
    const UtilRun run = Run({"ImportConfigServer", file, "-h", "127.0.0.1:" + port});
    ASSERT_EQ(0, run.exitCode) << run.output;
    // The server version stands in brackets after the name, as in QVSRC[4.7.1]. The text used when
    // there is none has brackets of its own, hence the double pair.
    EXPECT_THAT(run.output, HasSubstr("File exported at D from A[[Not available]] (format:2)"));
    EXPECT_THAT(run.output, HasSubstr("0 printer(s) to be imported..."));
    EXPECT_THAT(run.output, HasSubstr("File '" + file + "' successfully imported to '127.0.0.1:" + port + "'."));
    ASSERT_EQ(1, JsonRequestCount());
    // Without a serverConfig the request has no ConfigServer member at all, not an empty or null
    // one.
    EXPECT_EQ(R"({"command":"setServerConfig"})", Jq(".", JsonRequest(1)));
    // "127.0.0.1" names no machine the service control manager knows.
    EXPECT_THAT(run.output, HasSubstr("Now restarting Quorvane service on '127.0.0.1'..."));
    // The exit code checked above is 0, so a service that can't be found for the restart does not
    // fail the import.
    EXPECT_THAT(run.output, HasSubstr("Service 'QuorvaneSvc' doesn't exist"));
}

TEST_F(ConfigCommands, ImportRecreatesPortsAndPrinters)
{
    const std::string port = StartTestbed();
    // "Custom" is a member the utility has no use for here. It must still reach the service, as
    // the comparison with the first request shows.
    const std::string serverConfig =
        std::string(R"({"serverVersion":{"version":"4.7.1"},"Custom":[1,2],"portsPrinters":)") + kPortsPrinters + "}";
    const std::string file = WriteImportFile(ImportFile(serverConfig));
    const UtilRun run = Run({"ImportConfigServer", file, "-h", "127.0.0.1:" + port});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("File exported at 2024/03/01 08:30:00 from QVSRC[4.7.1] (format:1)"));
    EXPECT_THAT(run.output, HasSubstr("2 printer(s) to be imported..."));
    // Accounting names QVP2:, which must match the entry of type 4 and not qvp2: of type 6, as
    // case counts. Pdf names QVP1:, where the later entry of type 2 wins over the first of type 1.
    EXPECT_THAT(run.output, HasSubstr("Requesting port creation (type:QuorvaneD) for printer 'Accounting'..."));
    EXPECT_THAT(run.output, HasSubstr("Requesting port creation (type:QuorvanePDF) for printer 'Pdf'..."));
    // The service names the new ports itself, so the printer moves from the file's QVP2: to
    // QuorvanePort01:.
    EXPECT_THAT(run.output, HasSubstr("Printer 'Accounting' created with port 'QuorvanePort01:'."));
    EXPECT_THAT(run.output, HasSubstr("Printer 'Pdf' created with port 'QuorvanePort02:'."));

    // The whole configuration in one request, then per printer its port, the
    // port's configuration and the printer.
    WriteHost(HostFile("server.json"), serverConfig);
    EXPECT_EQ(Jq(".", HostFile("server.json")), Jq(".ConfigServer", JsonRequest(1)));
    // One request for the configuration and three for each of the two printers: 1 + 2 * 3 = 7.
    // Numbers 2 to 4 belong to Accounting and 5 to 7 to Pdf.
    ASSERT_EQ(7, JsonRequestCount());
    EXPECT_EQ(R"({"command":"addPort"})", Jq(".", JsonRequest(2)));
    // Carries the port name the service gave, not the one in the file. Leased and DynamicHostsList
    // are in the file's port but are not sent.
    EXPECT_EQ(R"({"command":"setPortConfig","portName":"QuorvanePort01:","PortType":4,"Description":"Daemon port",)"
              R"("NetPrinting":true,"UseLocalPrinterName":true,"NoCompression":true,"RemoteHost":"10.0.0.7",)"
              R"("RemotePrinter":"lp0","Archived":true,"MaxBandwidth":512,"DynamicHosting":true,)"
              R"("DynamicIdentifier":"SITE7","CreateSpoolFile":true})",
              Jq(".", JsonRequest(3)));
    // The name comes from "name", not from the "ignored" in PrinterName. The last entry shows that
    // substitutionDriverName is sent empty: jq would give null for a missing member. Picking the
    // members into an array leaves their order in the request free.
    EXPECT_EQ(R"(["addPrinter","Accounting","2nd floor","B12","Hallvik R880 PCL6","QuorvanePort01:","HP4000",)"
              R"(true,true,"ws-17",""])",
              Jq("[.command,.PrinterName,.Comment,.Location,.DriverName,.PortName,.LocalPrinterName,"
                 ".IsDirectPrinting,.IsDirectNetUSB,.RemoteHost,.substitutionDriverName]",
                 JsonRequest(4)));
    // Request 6 is the second of Pdf's three. Its type and description are those of the later
    // QVP1: entry.
    EXPECT_EQ(R"(["setPortConfig",2,"PDF port"])", Jq("[.command,.PortType,.Description]", JsonRequest(6)));

    EXPECT_EQ(R"([["QuorvanePort01:",4,"10.0.0.7"],["QuorvanePort02:",2,""]])",
              Jq("[.ports[] | [.name,.type,.remoteHost]]", State()));
    EXPECT_EQ(R"([["Accounting","QuorvanePort01:"],["Pdf","QuorvanePort02:"]])",
              Jq("[.printers[] | [.name,.port]]", State()));
}

TEST_F(ConfigCommands, ImportWithNoPrintersSetsTheConfigurationOnly)
{
    const std::string port = StartTestbed();
    const std::string file =
        WriteImportFile(ImportFile(std::string(R"({"portsPrinters":)") + kPortsPrinters + "}"));
    // The file is one that would create two printers, so the single request below is the effect of
    // -np alone. The restart still follows.
    const UtilRun run = Run({"ImportConfigServer", file, "-np", "-h", "127.0.0.1:" + port});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, JsonRequestCount());
    EXPECT_EQ("\"setServerConfig\"", Jq(".command", JsonRequest(1)));
    EXPECT_THAT(run.output, Not(HasSubstr("printer(s) to be imported")));
    EXPECT_THAT(run.output, HasSubstr("Now restarting Quorvane service"));
}

TEST_F(ConfigCommands, ImportStopsAtAPrinterWithoutItsPort)
{
    const std::string port = StartTestbed();
    // The second printer asks for "p1" while the port is "P1", a difference in case alone. The
    // third has a valid port, so its absence later shows that the import stopped and did not skip
    // on.
    const std::string file = WriteImportFile(ImportFile(R"({"portsPrinters":{
        "ports": [{"name": "P1", "PortType": 2}],
        "printers": [{"name": "Kept", "portName": "P1", "DriverName": "Generic / Text Only"},
                     {"name": "Lost", "portName": "p1"},
                     {"name": "Never", "portName": "P1"}]}})"));
    const UtilRun run = Run({"ImportConfigServer", file, "-h", "127.0.0.1:" + port});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Unable to retrieve associated port 'p1' for printer 'Lost'"));
    // This failure is found in the file and not refused by the service, and it has just its own
    // message without the general one.
    EXPECT_THAT(run.output, Not(HasSubstr("Errors while importing configuration")));
    EXPECT_THAT(run.output, Not(HasSubstr("Processing printer 'Never'")));
    EXPECT_THAT(run.output, Not(HasSubstr("Now restarting")));
    // Printers made before the failure stay: the import does not undo Kept.
    EXPECT_EQ(R"(["Kept"])", Jq("[.printers[].name]", State()));
}

// A refused step stops the import, and the port made for the printer goes.
struct TRefusalCase {
    std::string command;
    std::string says;
};

class ImportRefusal : public ConfigCommands, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(ImportRefusal, LeavesNoPortWithoutItsPrinter)
{
    const TRefusalCase& c = GetParam();
    // The option takes command=reason, and the reason must come back in both the step's message
    // and the general one.
    const std::string port = StartTestbed({"--refuse-json", c.command + "=refused by test"});
    const std::string file = WriteImportFile(ImportFile(std::string(R"({"portsPrinters":)") + kPortsPrinters + "}"));
    const UtilRun run = Run({"ImportConfigServer", file, "-h", "127.0.0.1:" + port});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.says + " (refused by test)"));
    EXPECT_THAT(run.output, HasSubstr("Errors while importing configuration (refused by test)"));
    EXPECT_THAT(run.output, Not(HasSubstr("Processing printer 'Pdf'")));
    // With addPort refused there was no port yet. In the other two cases the port already exists
    // when the refusal comes, so an empty list shows that the utility had it removed.
    EXPECT_EQ("[]", Jq("[.ports[].name]", State()));
    EXPECT_EQ("[]", Jq("[.printers[].name]", State()));
}

// The cases follow the three steps of one printer in order. The second names the port the service
// gave, since the port has been made by then.
INSTANTIATE_TEST_SUITE_P(
    Steps, ImportRefusal,
    ::testing::Values(TRefusalCase{"addPort", "Unable to create port for 'Accounting'"},
                      TRefusalCase{"setPortConfig", "Unable to update port configuration for 'QuorvanePort01:'"},
                      TRefusalCase{"addPrinter", "Unable to add printer 'Accounting'"}));

TEST_F(ConfigCommands, ImportOfAConfigurationLargerThanAFrameFails)
{
    const std::string port = StartTestbed();
    // The one string of 270000 characters makes the setServerConfig request too long, whatever
    // else the file holds.
    const std::string file =
        WriteImportFile(ImportFile(R"({"Notes":")" + std::string(270000, 'x') + R"("})"));
    // With and without printers, because the configuration is sent either way and must fail the
    // same in both.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"-np"}}) {
        std::vector<std::string> arguments = {"ImportConfigServer", file, "-h", "127.0.0.1:" + port};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const UtilRun run = Run(arguments);
        EXPECT_EQ(1, run.exitCode) << run.output;
        EXPECT_THAT(run.output,
                    HasSubstr("Unable to set server's configuration to '127.0.0.1:" + port + "' (Frame size too long)"));
        EXPECT_THAT(run.output, Not(HasSubstr("Now restarting")));
    }
    // Covers both runs: the service recorded no JSON request from either.
    EXPECT_EQ(0, JsonRequestCount());
}

// The print service of this computer is restarted after the import: a
// running one is stopped, waited for, and started again.
struct TRestartCase {
    bool installed;
    bool running;
    std::string host;         // "{port}" stands for the service's port
    std::string machineName;  // "{computer}" stands for this computer's name
    // Whether the utility finds the service on the machine it asks. This can be false though the
    // service is installed, when the host given is not taken for this computer.
    bool found;
    int starts;               // of the installed service's program, at the end
};

class ImportRestart : public ConfigCommands, public ::testing::WithParamInterface<TRestartCase> {};

TEST_P(ImportRestart, RestartsThisComputersService)
{
    const TRestartCase& c = GetParam();
    const std::string port = StartTestbed();
    if (c.installed)
        InstallPrintService(c.running);
    std::string host = c.host;
    // Each case's host must hold "{port}", because replace throws when find gives npos. The 6 is
    // the length of "{port}": "localhost:{port}" with port 4711 becomes "localhost:4711".
    host.replace(host.find("{port}"), 6, port);
    // The file is a header alone, so there are no printers to create and the run comes to the
    // restart after one request.
    const UtilRun run = Run({"ImportConfigServer", WriteImportFile(ImportFile("")), "-h", host});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string machineName =
        c.machineName == "{computer}" ? std::string(GetComputerNameString()) : c.machineName;
    EXPECT_THAT(run.output, HasSubstr("Now restarting Quorvane service on '" + machineName + "'..."));
    // Comparing with a bool checks both ways at once: the message must be there when the service
    // isn't found, and must be absent when it is.
    EXPECT_EQ(!c.found, run.output.find("Service 'QuorvaneSvc' doesn't exist") != std::string::npos)
        << run.output;
    // A service that is found but not running goes straight to the start, without either of the
    // stop messages.
    EXPECT_EQ(c.found && c.running, run.output.find("Stopping service 'QuorvaneSvc'...") != std::string::npos)
        << run.output;
    EXPECT_EQ(c.found && c.running, run.output.find("Service 'QuorvaneSvc' stopped.") != std::string::npos)
        << run.output;
    EXPECT_EQ(c.found, run.output.find("Service 'QuorvaneSvc' started.") != std::string::npos) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("Unable to stop service")));
    EXPECT_THAT(run.output, Not(HasSubstr("Unable to start service")));
    if (c.installed) {
        // The utility may end before the program has written its line, so the count is waited for.
        // The loose Starts() prints the count reached when it fails.
        EXPECT_TRUE(qvtest::WaitFor([&] { return Starts() == c.starts; })) << Starts();
    }
}

// The count includes the start made by the test: a running service reaches 1 + 1 = 2, a stopped
// one 1. In the last case the name is passed on as written and no service is found under it, so
// the count stays at the test's own 1.
INSTANTIATE_TEST_SUITE_P(
    States, ImportRestart,
    ::testing::Values(TRestartCase{true, true, "localhost:{port}", "{computer}", true, 2},
                      TRestartCase{true, false, "localhost:{port}", "{computer}", true, 1},
                      TRestartCase{false, false, "localhost:{port}", "{computer}", false, 0},
                      // Only "localhost" so written stands for this computer.
                      TRestartCase{true, true, "LocalHost:{port}", "LocalHost", false, 1}));

} // namespace
