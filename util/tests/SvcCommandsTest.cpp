// The utility's print-service commands run as an administrator runs them,
// against the testbed's print service, the print daemon with its network
// printer and the identification server: what reaches the peer, what the
// utility says and its exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "util/PrinterInfos.h"
#include "util/SvcConnection.h"
#include "util/UtilCommon.h"
#include "foundation/Registry.h"
#include "logging/LogLevel.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/HostFiles.h"
#include "testing/LogCapture.h"
#include "testing/MachineFolder.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Stretches that deflate well between stretches that do not.
std::string MixedBytes(size_t size)
{
    // Blocks of 4096 bytes take turns: two of the repeating letters a to s, then one of random
    // bytes. The first random block starts at index 8192, so a 1000-byte string is letters only.
    // Size 0 gives an empty string.
    std::string bytes(size, '\0');
    // The fixed seed gives the same bytes in every run, so a failing transfer can be repeated.
    std::mt19937 random(11);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (i / 4096) % 3 == 2 ? char(random()) : char('a' + i % 19);
    return bytes;
}

// Replaces each occurrence from left to right. The text to find must not be empty, as an empty one
// is found again at every step and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each test has a machine folder of its own, shared by the programs it
// starts; the peers end with the test.
class SvcCommands : public ::testing::Test
{
protected:
    // The tests start the utility only through here, so this one seconds setting holds for all of
    // them.
    static UtilRun Run(const std::vector<std::string>& arguments)
    {
        return RunUtil(arguments, UtilRunSetting{.seconds = 90});
    }

    // Waits for the peer's output to match and returns the pattern's first group, so a pattern
    // passed in must have the port as that group. Without a match the result is empty, and the
    // caller has to check it before building an address.
    static std::string PeerPort(ChildProcess& peer, const std::string& pattern = R"(port (\d+))")
    {
        const std::vector<std::string> match = peer.WaitFor(pattern);
        return match.size() > 1 ? match[1] : std::string();
    }

    // The print service stand-in with the options; its address.
    std::string StartService(const std::vector<std::string>& options = {})
    {
        ::mkdir(ServiceDir().c_str(), 0700);
        // The result of making the folder is not looked at, so a folder that already exists does
        // not stop the start. The caller's options follow the folder option in the order given.
        std::vector<std::string> arguments = {QV_PRINTSERVICE_PATH, "--dir", ServiceDir()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // The process is kept in the fixture because RequestText reads its output later; a second
        // start in the same test would replace the first one.
        service = std::make_unique<ChildProcess>(arguments);
        const std::string port = PeerPort(*service);
        // A function that returns a value cannot use the ASSERT macros, so a service without a
        // port marks the test as failed but the test runs on with an address that ends in a colon.
        EXPECT_FALSE(port.empty()) << service->Output();
        return "127.0.0.1:" + port;
    }
    std::string ServiceDir() const { return machine.Dir() + "/service"; }
    // The host's view of a file the commands name as %QUORVANESVCWORKDIR%\name: what is put to
    // %QUORVANESVCWORKDIR%\in.bin is read back from WorkFile("in.bin").
    std::string WorkFile(const std::string& name) const { return ServiceDir() + "/work/" + name; }

    // The text of the service's first request of that command code, waiting
    // for it within the bound; "<none>" when none came.
    std::string RequestText(int command)
    {
        // The service writes a line per request: the word, a number, the command code, two more
        // numbers and the text. The spaces around the code keep 8 from matching 80, and the line
        // end in the pattern keeps a half-written line from being taken as the whole text.
        // StartService must have run before.
        const std::vector<std::string> match =
            service->WaitFor("request \\d+ " + std::to_string(command) + " \\d+ \\d+ ([^\\n]*)\\n", 10);
        // A request with an empty text gives "", which the tests tell apart from no request at
        // all.
        return match.size() > 1 ? match[1] : "<none>";
    }

    // A local file of the test as the utility is given it: a Windows path.
    std::string LocalFile(const std::string& name, const std::string& content) const
    {
        // The file is written through its host path, while the returned Windows path is also the
        // one the tests expect in the utility's messages.
        const std::string path = machine.Dir() + "/" + name;
        WriteHost(path, content);
        return QvWindowsPath(path);
    }

    // A fatal failure in here only leaves this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. The level is a machine setting and has to be
    // set before the utility starts.
    static void SetCompressionLevel(int level)
    {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneCompressionLevel(level));
    }

    // Members are destroyed in reverse order, so the service object goes before the machine folder
    // its process works in. Keep this order.
    MachineFolder machine;
    std::unique_ptr<ChildProcess> service;
};

// ---------------------------------------------------------------------------
// The handler frame: usage and parse errors, before any connection.

struct TUsageCase {
    // The whole command line after the program name, starting with the command itself.
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;
};

// Each table has an empty class of its own, which gives it a suite name and a parameter type while
// the helpers stay in the shared fixture.
class SvcCommandUsage : public SvcCommands, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(SvcCommandUsage, ShowsUsageOrRefusesTheArguments)
{
    const TUsageCase& c = GetParam();
    const UtilRun run = Run(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.says));
    EXPECT_THAT(run.output, Not(HasSubstr("error while connecting")));
}

// A command without arguments, or with a help switch in any of the forms -HELP, -? and -h, shows
// its usage and exits with 0. A lacking argument, one too many or an unknown switch is an error
// and exits with 1.
INSTANTIATE_TEST_SUITE_P(
    Commands, SvcCommandUsage,
    ::testing::Values(TUsageCase{{"SvcGetVersion"}, 0, "Host name and optional port"},
                      TUsageCase{{"SvcPutFile", "-HELP"}, 0, "Remote file name"},
                      TUsageCase{{"SvcRemoteExit", "-?"}, 0, "Exit code (Exit|Restart)"},
                      TUsageCase{{"SvcNetPrintFile"}, 0, "Printer Host name and optionally port (default:9100)"},
                      TUsageCase{{"SvcPrintPDFFile", "-h"}, 0, "SvcGetUserPrinters command to get list"},
                      TUsageCase{{"SvcZOdozeVIdent", "127.0.0.1:1"}, 1, "Error: "},
                      TUsageCase{{"SvcSetUsername", "127.0.0.1:1", "bob", "more"}, 1, "Error: "},
                      TUsageCase{{"SvcRemoteExit", "127.0.0.1:1", "Exit", "-Bogus"}, 1, "Error: "}));

// ---------------------------------------------------------------------------
// A server that cannot be reached: the host and port as the command took them.

struct TUnreachableCase {
    std::vector<std::string> arguments;
    // Ends at the opening bracket, since the reason behind it comes from the system and may differ
    // between hosts.
    std::string says;
};

class SvcCommandUnreachable : public SvcCommands, public ::testing::WithParamInterface<TUnreachableCase> {};

TEST_P(SvcCommandUnreachable, FailsNamingHostAndPort)
{
    const UtilRun run = Run(GetParam().arguments);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(GetParam().says));
}

// The first case gives no port and so shows the default, 4558; names under .invalid are reserved
// and do not resolve. The others keep the port they were given. The file names a and b need not
// exist, because the failed connection is what the commands report.
INSTANTIATE_TEST_SUITE_P(
    Commands, SvcCommandUnreachable,
    ::testing::Values(
        TUnreachableCase{{"SvcGetVersion", "nohost.invalid"}, "error while connecting to nohost.invalid:4558 ("},
        TUnreachableCase{{"SvcGetUserName", "127.0.0.1:1"}, "error while connecting to 127.0.0.1:1 ("},
        TUnreachableCase{{"SvcSetUsername", "127.0.0.1:1", "bob"}, "error while connecting to 127.0.0.1:1 ("},
        TUnreachableCase{{"SvcZOdozeVIdent", "127.0.0.1:1", "id"}, "error while connecting to 127.0.0.1:1 ("},
        TUnreachableCase{{"SvcRemoteExit", "127.0.0.1:1", "Exit"}, "error while connecting to 127.0.0.1:1 ("},
        TUnreachableCase{{"SvcPutFile", "127.0.0.1:1", "a", "b"}, "error while connecting to 127.0.0.1:1 ("},
        TUnreachableCase{{"SvcNetPrintFile", "127.0.0.1:1", "a", "p"}, "error while connecting to 127.0.0.1:1 ("},
        TUnreachableCase{{"SvcPrintPDFFile", "127.0.0.1:1", "a", "p"}, "error while connecting to 127.0.0.1:1 ("}));

// ---------------------------------------------------------------------------
// Refusals and hang-ups of the service: every failure ends with exit code 1
// and the client's reason, the user-name commands' too.

struct TRefusalCase {
    std::vector<std::string> serviceOptions;
    // "{service}" is the service's address, "{file}" a small local file and
    // "{missing}" a local file that does not exist.
    std::vector<std::string> arguments;
    std::string says;
};

class SvcCommandRefused : public SvcCommands, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(SvcCommandRefused, FailsWithTheReason)
{
    const TRefusalCase& c = GetParam();
    const std::string address = StartService(c.serviceOptions);
    const std::string file = LocalFile("doc.pdf", "%PDF-1.4\n");
    const std::string missing = QvWindowsPath(machine.Dir() + "/missing.bin");
    // The expected message goes through the same replacement as the arguments, because the address
    // and the paths in it are known only once the test runs.
    auto filled = [&](const std::string& text) {
        return Replaced(Replaced(Replaced(text, "{service}", address), "{file}", file), "{missing}", missing);
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(filled(argument));
    const UtilRun run = Run(arguments);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(filled(c.says)));
    // The exit code alone would not show a command that reports both the failure and success.
    EXPECT_THAT(run.output, Not(HasSubstr("Command successfully executed.")));
}

// The cases with {missing} show an order of steps. The service is up, so the connection comes
// first. In the last case it would refuse 40, yet the local file's error is reported, so the file
// is opened before the printer is asked for. The put to C:\outside.bin fails although the service
// got no option to refuse it. Where the connection is closed, the expected text stops at the
// bracket before the reason.
INSTANTIATE_TEST_SUITE_P(
    Requests, SvcCommandRefused,
    ::testing::Values(
        TRefusalCase{{"--refuse", "302=no such user"},
                     {"SvcGetUserName", "{service}"},
                     "error while getting username (Error while processing GetUserName (no such user))"},
        TRefusalCase{{"--close-on", "302"},
                     {"SvcGetUserName", "{service}"},
                     "error while getting username ("},
        TRefusalCase{{"--refuse", "301=read-only"},
                     {"SvcSetUsername", "{service}", "bob"},
                     "error while setting username (SetUserName: error (Error while processing SetUserName "
                     "(read-only)).)"},
        TRefusalCase{{"--close-on", "9"},
                     {"SvcGetVersion", "{service}"},
                     "error while getting version on {service} ("},
        TRefusalCase{{"--refuse", "201=unknown identifier"},
                     {"SvcZOdozeVIdent", "{service}", "id7"},
                     "error while registering ZOdozeV identifier 'id7' on {service} (ZOdozeVIdent: error (Error "
                     "while processing ZOdozeVIdent (unknown identifier)).)"},
        TRefusalCase{{"--refuse", "8=busy"},
                     {"SvcRemoteExit", "{service}", "Exit"},
                     "error while exiting remotely on {service} (Unable to exit (busy))"},
        TRefusalCase{{},
                     {"SvcPutFile", "{service}", "{missing}", "%QUORVANESVCWORKDIR%\\a.bin"},
                     "error while putting '{missing}' (unable to open local file '{missing}' ("},
        TRefusalCase{{"--refuse", "10=disk full"},
                     {"SvcPutFile", "{service}", "{file}", "%QUORVANESVCWORKDIR%\\a.bin"},
                     "error while putting '{file}' (Ack KO (disk full))"},
        TRefusalCase{{},
                     {"SvcPutFile", "{service}", "{file}", "C:\\outside.bin"},
                     "error while putting '{file}' ("},
        TRefusalCase{{"--close-on", "13"},
                     {"SvcPutFile", "{service}", "{file}", "%QUORVANESVCWORKDIR%\\a.bin"},
                     "error while putting '{file}' ("},
        TRefusalCase{{"--refuse", "90=no such printer"},
                     {"SvcPrintPDFFile", "{service}", "{file}", "HP 1"},
                     "error while printing PDF file '{file}' (Ack KO (no such printer))"},
        TRefusalCase{{"--refuse", "40=offline"},
                     {"SvcNetPrintFile", "{service}", "{missing}", "printer1"},
                     "error while net printing '{missing}' (unable to open local file '{missing}' ("}));

// ---------------------------------------------------------------------------
// Answers of the service.

struct TVersionCase {
    // The reply is one text with its fields parted by bars: version, file date, computer name and
    // seconds of up time.
    std::vector<std::string> serviceOptions;
    std::string line;
};

class SvcGetVersionReport : public SvcCommands, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(SvcGetVersionReport, ShowsTheReplyFields)
{
    const std::string address = StartService(GetParam().serviceOptions);
    const UtilRun run = Run({"SvcGetVersion", address});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(GetParam().line));
}

// Empty fields and absent ones read the same: "4.7.1||" and "4.7.1" both give [Unknown] for the
// date and the name and 0 for the up time.
INSTANTIATE_TEST_SUITE_P(
    Replies, SvcGetVersionReport,
    ::testing::Values(
        TVersionCase{{"--version", "4.7.1|2024/02/03 04:05:06|SRV01|3600"},
                     "Version: 4.7.1, FileDate: 2024/02/03 04:05:06, RemoteComputerName: SRV01, UpTime:3600 sec."},
        TVersionCase{{"--version", "4.7.1||"}, "Version: 4.7.1, FileDate: [Unknown], RemoteComputerName: [Unknown], "
                                               "UpTime:0 sec."},
        TVersionCase{{"--version", "4.7.1"}, "Version: 4.7.1, FileDate: [Unknown], RemoteComputerName: [Unknown], "
                                             "UpTime:0 sec."}));

TEST_F(SvcCommands, GetVersionOfAPrintDaemonShowsItsUpTime)
{
    // Port 0 lets the system choose a free port, which is then read from the daemon's output. The
    // pattern takes the digits behind the last colon within the quotes, so colons in the host part
    // do no harm.
    auto daemon = std::make_unique<ChildProcess>(std::vector<std::string>{QV_QUORVANED_PATH, "-port", "0"});
    const std::string port = PeerPort(*daemon, R"(Now listening on '[^']*:(\d+)')");
    ASSERT_FALSE(port.empty()) << daemon->Output();
    const UtilRun run = Run({"SvcGetVersion", "127.0.0.1:" + port});
    EXPECT_EQ(0, run.exitCode) << run.output;
    // The date and the name may not contain an opening bracket, so "[Unknown]" does not match: the
    // daemon has to send both.
    EXPECT_THAT(run.output, ::testing::ContainsRegex("Version: [^,]+, FileDate: [^,[]+, RemoteComputerName: "
                                                     "[^,[]+, UpTime:[0-9]+ sec\\."));
}

struct TUserNameCase {
    std::vector<std::string> serviceOptions;
    // Without the service's address, which the test puts in behind the command.
    std::vector<std::string> arguments;
    int requestCommand;
    std::string requestText;
    std::string line;
};

class SvcUserName : public SvcCommands, public ::testing::WithParamInterface<TUserNameCase> {};

TEST_P(SvcUserName, AsksTheServiceAndReports)
{
    const TUserNameCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    // The address is known only after the service has started, and it belongs directly behind the
    // command name, so the arguments must hold at least that name.
    arguments.insert(arguments.begin() + 1, StartService(c.serviceOptions));
    const UtilRun run = Run(arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.line));
    EXPECT_THAT(run.output, HasSubstr("Command successfully executed."));
    EXPECT_EQ(c.requestText, RequestText(c.requestCommand));
}

INSTANTIATE_TEST_SUITE_P(Requests, SvcUserName,
                         ::testing::Values(TUserNameCase{{"--reply", "302=svc-account"}, {"SvcGetUserName"}, 302, "",
                                                         "UserName:'svc-account'"},
                                           TUserNameCase{{"--reply", "301="}, {"SvcSetUsername", "svc bob"}, 301,
                                                         "svc bob", "UserName 'svc bob' set for Service"}));

// The identification a print daemon sends, by hand: this computer's last
// IPv4 address and always the protocol's port, whatever the server's.
TEST_F(SvcCommands, ZOdozeVIdentAnnouncesThisComputerOnThePrintPort)
{
    // The server's reply comes back in the utility's line as the attached ports, so the two texts
    // must stay the same.
    auto server = std::make_unique<ChildProcess>(std::vector<std::string>{QV_IDENTSERVER_PATH, "--reply", "9101;9102"});
    const std::string port = PeerPort(*server);
    ASSERT_FALSE(port.empty()) << server->Output();

    char name[256] = "";
    // The buffer starts as zeros and its last byte is left out of the call, so the name is
    // terminated even if the host's name was cut.
    ASSERT_EQ(0, gethostname(name, sizeof name - 1));
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // With one socket type each address is listed once instead of once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Stays empty if the lookup fails; the expected request then has nothing between its two bars.
    std::string lastAddress;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0) {
        for (addrinfo* entry = found; entry; entry = entry->ai_next) {
            char text[64] = "";
            // The address is wanted in digits, without a lookup of its name. Each round overwrites
            // the text, so the last entry of the list remains.
            getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
            lastAddress = text;
        }
        freeaddrinfo(found);
    }

    const UtilRun run = Run({"SvcZOdozeVIdent", "127.0.0.1:" + port, "site-12"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("ZOdozeV identifier 'site-12' successfully registered. Attached ports:9101;9102"));
    // This server's request lines differ from the print service's: one field without spaces, the
    // command code 201, then the text. Two entries in the result mean the whole match and that
    // text.
    const std::vector<std::string> request = server->WaitFor(R"(request \S+ 201 ([^\n]*)\n)", 10);
    ASSERT_EQ(2u, request.size()) << server->Output();
    EXPECT_EQ("site-12|" + lastAddress + "|4558", request[1]);
}

// ---------------------------------------------------------------------------
// Remote exit: the exit code by name in any case, unlisted names as 0.

struct TRemoteExitCase {
    std::vector<std::string> arguments;
    // The exit code's number and the hidden flag, parted by a bar.
    std::string payload;
    std::string line;
};

class SvcRemoteExitRequest : public SvcCommands, public ::testing::WithParamInterface<TRemoteExitCase> {};

TEST_P(SvcRemoteExitRequest, SendsTheCodeAndTheHiddenFlag)
{
    std::vector<std::string> arguments = GetParam().arguments;
    // An empty reply to command 8 accepts the request. The address goes in directly behind the
    // command name, even in the case where a switch follows it.
    arguments.insert(arguments.begin() + 1, StartService({"--reply", "8="}));
    const UtilRun run = Run(arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(GetParam().line));
    EXPECT_THAT(run.output, HasSubstr("Remote exit OK!"));
    EXPECT_EQ(GetParam().payload, RequestText(8));
}

// For example "restart" without the switch gives code 2 and flag 0, sent as "2|0". The hidden
// switch counts in any case and may stand before or after the code: "-hidden", "Restart", "-v"
// gives "2|1". A name such as "stop" is not refused but sent as 0.
INSTANTIATE_TEST_SUITE_P(
    ExitCodes, SvcRemoteExitRequest,
    ::testing::Values(
        TRemoteExitCase{{"SvcRemoteExit", "restart"}, "2|0", "(RestartHidden:0)..."},
        TRemoteExitCase{{"SvcRemoteExit", "EXIT"}, "1|0", "(RestartHidden:0)..."},
        TRemoteExitCase{{"SvcRemoteExit", "Unknown"}, "0|0", "(RestartHidden:0)..."},
        TRemoteExitCase{{"SvcRemoteExit", "stop"}, "0|0", "(RestartHidden:0)..."},
        TRemoteExitCase{{"SvcRemoteExit", "Exit", "-Hidden"}, "1|1", "(RestartHidden:1)..."},
        TRemoteExitCase{{"SvcRemoteExit", "-hidden", "Restart", "-v"}, "2|1", "(RestartHidden:1)..."}));

// ---------------------------------------------------------------------------
// Files put into the service's work folder: byte-exact, the remote name as
// typed, the report's figures; an empty file shows no ratio of 0 by 0.

struct TPutCase {
    size_t size;
    int level;  // -2: no setting
    // A regular expression, not plain text, because time and speed differ from run to run.
    std::string figures;
};

class SvcPutFileTransfer : public SvcCommands, public ::testing::WithParamInterface<TPutCase> {};

TEST_P(SvcPutFileTransfer, ArrivesWholeWithItsReport)
{
    const TPutCase& c = GetParam();
    // The setting is written before the utility starts, so that the run finds it; with -2 nothing
    // is written and the report shows level -1.
    if (c.level != -2) {
        ASSERT_NO_FATAL_FAILURE(SetCompressionLevel(c.level));
    }
    const std::string content = MixedBytes(c.size);
    const std::string local = LocalFile("put.bin", content);
    const std::string address = StartService();
    const UtilRun run = Run({"SvcPutFile", address, local, "%QUORVANESVCWORKDIR%\\in.bin"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    // The variable in the remote name is sent as it was typed. It is the service that turns it
    // into its work folder, where the next check finds the file.
    EXPECT_EQ("%QUORVANESVCWORKDIR%\\in.bin", RequestText(10));
    // Compared as a truth value, so that a mismatch does not print both contents, which run to
    // half a megabyte.
    EXPECT_TRUE(content == ReadHost(WorkFile("in.bin"))) << "the service got another file";
    EXPECT_THAT(run.output, HasSubstr("File '" + local + "' put to '%QUORVANESVCWORKDIR%\\in.bin' successfully. " +
                                      std::to_string(c.size) + " bytes (compressed:"));
    EXPECT_THAT(run.output, ::testing::ContainsRegex(c.figures)) << run.output;
}

// The empty file has to show 0.00% and 0.000 KB/s in full, while the 1000-byte case fixes the
// number of decimals. 2 * 262144 + 17 is 524305 bytes, a size that is no multiple of 262144, and
// the last case is exactly one such multiple, sent at level 0.
INSTANTIATE_TEST_SUITE_P(
    Files, SvcPutFileTransfer,
    ::testing::Values(TPutCase{0, -2, "\\(compressed:0 bytes\\) in [0-9]+ ms \\(Compression:0\\.00% \\[Level:-1\\], "
                                      "Speed:0\\.000 KB/s\\)"},
                      TPutCase{1000, 9, "\\(Compression:[0-9]+\\.[0-9]{2}% \\[Level:9\\], Speed:[0-9]+\\.[0-9]{3} "
                                        "KB/s\\)"},
                      TPutCase{2 * 262144 + 17, 1, "\\[Level:1\\]"},
                      TPutCase{262144, 0, "\\[Level:0\\]"}));

// ---------------------------------------------------------------------------
// Net printing: through the print daemon to the network printer byte for
// byte, and the printer argument as the service is asked to open it.

struct TNetPrintCase {
    size_t size;
    int level;
};

class SvcNetPrintThroughDaemon : public SvcCommands, public ::testing::WithParamInterface<TNetPrintCase> {};

// The peers start from the far end: the printer first, since its port is needed for the daemon's
// list of allowed printers, then that list, then the daemon, and the utility last.
TEST_P(SvcNetPrintThroughDaemon, ReachesThePrinterByteExact)
{
    ASSERT_NO_FATAL_FAILURE(SetCompressionLevel(GetParam().level));
    const std::string jobs = machine.Dir() + "/jobs";
    ASSERT_EQ(0, ::mkdir(jobs.c_str(), 0700));
    auto printer =
        std::make_unique<ChildProcess>(std::vector<std::string>{QV_NETPRINTER_PATH, "--dir", jobs, "--port", "0"});
    const std::string printerPort = PeerPort(*printer);
    ASSERT_FALSE(printerPort.empty()) << printer->Output();
    {
        // The block ends the key's life before the daemon starts. The value is the printer's host
        // and port in the same form as the target given to the utility below.
        CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane\\QuorvaneD");
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_TRUE(key.SetValue("AllowedPrinters", ("127.0.0.1:" + printerPort).c_str()));
    }
    auto daemon = std::make_unique<ChildProcess>(std::vector<std::string>{QV_QUORVANED_PATH, "-port", "0"});
    const std::string daemonPort = PeerPort(*daemon, R"(Now listening on '[^']*:(\d+)')");
    ASSERT_FALSE(daemonPort.empty()) << daemon->Output();

    const std::string content = MixedBytes(GetParam().size);
    const std::string local = LocalFile("job.prn", content);
    const std::string target = "127.0.0.1:" + printerPort;
    const UtilRun run = Run({"SvcNetPrintFile", "127.0.0.1:" + daemonPort, local, target});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("File '" + local + "' net printed to '" + target + "' successfully. " +
                                      std::to_string(content.size()) + " bytes"));
    EXPECT_THAT(run.output, HasSubstr("[Level:" + std::to_string(GetParam().level) + "]"));
    // The printer is a process of its own, so its line about the job is awaited before the file is
    // read. The line gives the job's number, its size in bytes and the path it was saved under,
    // which must have no spaces to match.
    const std::vector<std::string> job = printer->WaitFor(R"(job 1 (\d+) (\S+))");
    ASSERT_EQ(3u, job.size()) << printer->Output();
    EXPECT_TRUE(content == ReadHost(job[2])) << "the printer got " << job[1] << " bytes";
}

// Sizes from a single byte up to 3 * 262144 + 5, which is 786437 bytes, each with a level of its
// own; -1 is set here explicitly and is reported as -1.
INSTANTIATE_TEST_SUITE_P(Jobs, SvcNetPrintThroughDaemon,
                         ::testing::Values(TNetPrintCase{3 * 262144 + 5, -1}, TNetPrintCase{262144, 0},
                                           TNetPrintCase{70000, 9}, TNetPrintCase{1, 6}));

struct TNetTargetCase {
    std::string printer;
    // The text of the open request, command 40: the host or device, a colon and the port.
    std::string request;
};

class SvcNetPrintTarget : public SvcCommands, public ::testing::WithParamInterface<TNetTargetCase> {};

TEST_P(SvcNetPrintTarget, AsksForTheHostAndPortOrTheDevice)
{
    // The refusal ends the run at the open request, so none of the printers in the table has to
    // exist.
    const std::string address = StartService({"--refuse", "40=offline"});
    const std::string local = LocalFile("job.prn", "%!PS\n");
    const UtilRun run = Run({"SvcNetPrintFile", address, local, GetParam().printer});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("error while net printing '" + local + "' (Ack KO (offline))"));
    EXPECT_EQ(GetParam().request, RequestText(40));
}

// A bare name gets port 9100 and a given port is kept. One leading backslash is dropped: before a
// device path it leaves the path with an empty port, "/dev/usb/lp0:", and before a plain name the
// default port still applies. The doubled backslashes are a single one in the argument.
INSTANTIATE_TEST_SUITE_P(Printers, SvcNetPrintTarget,
                         ::testing::Values(TNetTargetCase{"printer1", "printer1:9100"},
                                           TNetTargetCase{"printer1:515", "printer1:515"},
                                           TNetTargetCase{"\\/dev/usb/lp0", "/dev/usb/lp0:"},
                                           TNetTargetCase{"\\printer2", "printer2:9100"}));

// An empty file opens and closes the printer and reports no ratio of 0 by 0.
TEST_F(SvcCommands, NetPrintOfAnEmptyFileReportsNoCompression)
{
    // Empty replies accept both the open request, 40, and the close request, 41.
    const std::string address = StartService({"--reply", "40=", "--reply", "41="});
    const std::string local = LocalFile("empty.prn", "");
    const UtilRun run = Run({"SvcNetPrintFile", address, local, "\\/dev/usb/lp0"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    // The report names the printer without the leading backslash of the argument.
    EXPECT_THAT(run.output, HasSubstr("File '" + local + "' net printed to '/dev/usb/lp0' successfully. 0 bytes "
                                      "(compressed:0 bytes) in "));
    EXPECT_THAT(run.output, HasSubstr("(Compression:0.00% [Level:-1], Speed:0.000 KB/s)"));
    EXPECT_EQ("", RequestText(41));
}

// ---------------------------------------------------------------------------
// PDF printing: the file put under the user's name into the service's work
// folder, then printed there once on the named printer for that user.

TEST_F(SvcCommands, PrintPDFFilePutsItUnderTheUserAndPrintsIt)
{
    ::setenv("USERNAME", "pdf.user", 1);
    // The header's 9 bytes and 300000 mixed ones make 300009, the figure expected in the report.
    const std::string content = "%PDF-1.4\n" + MixedBytes(300000);
    const std::string local = LocalFile("report.pdf", content);
    const std::string address = StartService();
    const UtilRun run = Run({"SvcPrintPDFFile", address, local, "HP LaserJet 4"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("File '" + local + "' printed to 'HP LaserJet 4' successfully. " +
                                      std::to_string(content.size()) + " bytes in "));
    // The remote name is the user's name, a hyphen and the local file's name without its folder.
    // The user's name comes from USERNAME, set above before the utility starts.
    EXPECT_TRUE(content == ReadHost(WorkFile("pdf.user-report.pdf"))) << "the service got another file";
    // Four fields parted by asterisks: the file with the folder variable still in it, the printer,
    // the number of copies and the user.
    EXPECT_EQ("%QUORVANESVCWORKDIR%\\pdf.user-report.pdf*HP LaserJet 4*1*pdf.user", RequestText(90));
}

// ---------------------------------------------------------------------------
// The pieces the commands share, called directly.

struct TFiguresCase {
    // The first two are tick counts in milliseconds, the other two the bytes read from the file
    // and those sent.
    DWORD start, end, read, wire;
    DWORD milliseconds;
    double compression, speed;
};

// These call the functions in the test's own process, so they need neither the fixture's machine
// folder nor a peer.
class TransferFigures : public ::testing::TestWithParam<TFiguresCase> {};

TEST_P(TransferFigures, GiveTimeRatioAndSpeed)
{
    const TFiguresCase& c = GetParam();
    const TTransferFigures figures = GetTransferFigures(c.start, c.end, c.read, c.wire);
    EXPECT_EQ(c.milliseconds, figures.Milliseconds);
    EXPECT_DOUBLE_EQ(c.compression, figures.Compression);
    EXPECT_DOUBLE_EQ(c.speed, figures.Speed);
}

// Equal ticks count as 1 ms, which keeps the speed from dividing by zero, and no bytes read gives
// a ratio of 0. Compression is the sent share of the bytes read: 1000 of 4000 is 25, and 1250 of
// 1000 is 125, as data may grow. Speed is bytes per millisecond: 1000 in 250 ms is 4. In the last
// case the tick counter wraps: 0x10 minus 0xFFFFFFF0 is 32 in unsigned arithmetic.
INSTANTIATE_TEST_SUITE_P(Cases, TransferFigures,
                         ::testing::Values(TFiguresCase{500, 500, 0, 0, 1, 0.0, 0.0},
                                           TFiguresCase{500, 500, 4000, 1000, 1, 25.0, 4000.0},
                                           TFiguresCase{100, 350, 1000, 1250, 250, 125.0, 4.0},
                                           TFiguresCase{0xFFFFFFF0u, 0x10u, 3200, 32, 32, 1.0, 100.0}));

// What reaches the utility's logger, at Info.
qvtest::LogCapture& UtilCapture()
{
    // The capture is attached once, on the first call, and shared by the tests after that, so each
    // test clears it before use.
    static qvtest::LogCapture& capture = [] () -> qvtest::LogCapture& {
        static qvtest::LogCapture attached("UtilLogCapture");
        attached.Attach("qorlog.Quorvane.QuorvaneUtil", LogLevelInfo);
        return attached;
    }();
    // Set on each call and not only on the first, so a test does not depend on the priority an
    // earlier one left behind.
    UtilLog().SetPriority(LogLevelInfo);
    return capture;
}

struct TPrinterInfosCase {
    DWORD index;
    BOOL details;
    int isDefault;
    DWORD status;
    std::vector<std::string> lines;
};

class PrinterInfos : public ::testing::TestWithParam<TPrinterInfosCase> {};

TEST_P(PrinterInfos, ListOnePrinter)
{
    const TPrinterInfosCase& c = GetParam();
    qvtest::LogCapture& capture = UtilCapture();
    capture.Clear();
    TPrinter printer;
    printer.PrinterName = "HP 4";
    printer.Location = "Floor 2";
    printer.Comment = "Accounts";
    printer.PortName = "QVS1_3";
    printer.DriverName = "Hallvik PS";
    printer.ShareName = "hp4";
    printer.IsDefault = c.isDefault;
    printer.Status = c.status;
    printer.Jobs = 7;
    DisplayPrinterInfos(c.index, printer, c.details);
    // The whole list is compared, so an extra line or another order fails as well.
    EXPECT_EQ(c.lines, capture.Lines());
}

// The index is padded to two digits, so 3 shows as 03 and 100 stays as it is. Without details
// there is one line, where (*) marks the default printer. With details the default is also spelled
// out, and a status of 0 leaves the brackets empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterInfos,
    ::testing::Values(TPrinterInfosCase{3, FALSE, 0, 0, {" Printer name[03] : HP 4"}},
                      TPrinterInfosCase{12, FALSE, 1, 0, {" Printer name[12] : HP 4 (*)"}},
                      TPrinterInfosCase{1,
                                        TRUE,
                                        1,
                                        PRINTER_STATUS_PAUSED,
                                        {" Printer name[01] : HP 4 (*)", "    Location     : Floor 2",
                                         "    Comment      : Accounts", "    Port name    : QVS1_3",
                                         "    Driver       : Hallvik PS", "    Share name   : hp4",
                                         "    Default      : Yes", "    Jobs [Status]: 7 [The printer is paused]"}},
                      TPrinterInfosCase{100,
                                        TRUE,
                                        0,
                                        0,
                                        {" Printer name[100] : HP 4", "    Location     : Floor 2",
                                         "    Comment      : Accounts", "    Port name    : QVS1_3",
                                         "    Driver       : Hallvik PS", "    Share name   : hp4",
                                         "    Default      : No", "    Jobs [Status]: 7 []"}}));

// Below Info the listing is silent.
TEST(PrinterInfosQuiet, SaysNothingBelowInfo)
{
    qvtest::LogCapture& capture = UtilCapture();
    capture.Clear();
    // Has to come after UtilCapture, which sets the priority back to Info.
    UtilLog().SetPriority(LogLevelError);
    TPrinter printer;
    printer.PrinterName = "HP 4";
    // Asks for the details too, so that the lines behind the first are covered by the check.
    DisplayPrinterInfos(1, printer, TRUE);
    UtilLog().SetPriority(LogLevelInfo);
    EXPECT_TRUE(capture.Lines().empty());
}

} // namespace
