// The built utility's test of a server's services against the print daemon
// and the testbed's print service: what it asks for, what it shows, and where
// the sequence stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "platform/winsock/WinSock.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackSockets.h"

namespace {

namespace fs = std::filesystem;

// Sales is the default printer.
const char kUserPrinters[] = "Sales!first floor!hall!PS Driver!1!SalesShare!1!0!2!QVS1_1!0!*"
                             "Lab!!!PCL Driver!1!!0!0!0!QVS1_2!0!";

// The command as the user "operator" of domain CORP on workstation WS1 runs it.
UtilRun RunSvcTest(const std::vector<std::string>& arguments, int seconds = 60)
{
    std::vector<std::string> command = {"SvcTest"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunUtil(command, UtilRunSetting{.environment = {"USERNAME=operator", "USERDOMAIN=CORP", "COMPUTERNAME=WS1"},
                                           .seconds = seconds});
}

bool Contains(const std::string& output, const std::string& text)
{
    return output.find(text) != std::string::npos;
}

bool Matches(const std::string& output, const std::string& pattern)
{
    return std::regex_search(output, std::regex(pattern));
}

class SvcTestCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }
    void TearDown() override
    {
        m_service.reset();
        WSACleanup();
    }

    // The testbed's print service with the options; its port, "" when it did
    // not come to listen.
    std::string StartService(std::vector<std::string> options)
    {
        const fs::path dir = fs::path(std::getenv("QUORVANE_MACHINE_DIR")) / "service";
        fs::create_directories(dir);
        options.insert(options.begin(), {QV_PRINTSERVICE_PATH, "--dir", dir.string()});
        m_service = std::make_unique<ChildProcess>(options);
        auto match = m_service->WaitFor(R"(port (\d+))");
        return match.size() > 1 ? match[1] : std::string();
    }

    std::unique_ptr<ChildProcess> m_service;
};

// The print daemon answers the version and refuses the printers list.
TEST_F(SvcTestCommand, StopsAtThePrintersListOfThePrintDaemon)
{
    ChildProcess daemon({QV_QUORVANED_PATH, "-port", "0"});
    auto listening = daemon.WaitFor(R"(Now listening on '[^']*:(\d+)')");
    ASSERT_EQ(2u, listening.size()) << daemon.Output();
    const std::string host = "127.0.0.1:" + listening[1];
    const UtilRun run = RunSvcTest({host});
    EXPECT_EQ(1, run.exitCode) << run.output;
    const std::string& output = run.output;
    EXPECT_TRUE(Contains(output, "Testing all QuorvaneD services on '" + host + "'...")) << output;
    EXPECT_TRUE(Contains(output, "Remote Service - Version: ")) << output;
    EXPECT_TRUE(Contains(output, "Getting printers (QuorvaneS only) on '" + host + "' for 'CORP\\operator'..."))
        << output;
    EXPECT_TRUE(Contains(output, "error while getting printers on " + host + " (")) << output;
    EXPECT_FALSE(Contains(output, "Generating test file")) << output;
}

// The options against the request and the listing, then the generated file
// through the whole round of transfers and remote file requests.
struct ServiceCase {
    const char* name;
    std::vector<std::string> options;
    const char* request;      // the text of the user printers request
    const char* which;        // the printers asked for, as logged
    const char* generated;    // "File size generated: ..." as logged
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

class SvcTestAgainstService : public SvcTestCommand, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(SvcTestAgainstService, RunsTheWholeSequence)
{
    const ServiceCase& c = GetParam();
    const std::string port = StartService({"--user-printers", kUserPrinters, "--version", "7.1||"});
    ASSERT_FALSE(port.empty()) << m_service->Output();
    const std::string host = "127.0.0.1:" + port;
    std::vector<std::string> arguments = {host};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const UtilRun run = RunSvcTest(arguments, 120);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const std::string& output = run.output;

    EXPECT_TRUE(m_service->WaitForCount(c.request, 1)) << m_service->Output();
    EXPECT_TRUE(Contains(output, "Remote Service - Version: 7.1, FileDate: [Unknown], RemoteComputerName: "
                                 "[Unknown], UpTime:0 sec."))
        << output;
    EXPECT_TRUE(Contains(output, std::string("Getting printers (") + c.which + ")")) << output;
    EXPECT_TRUE(Contains(output, " Printer name[01] : Sales (*)")) << output;
    EXPECT_TRUE(Contains(output, " Printer name[02] : Lab")) << output;
    EXPECT_FALSE(Contains(output, "Lab (*)")) << output;
    EXPECT_TRUE(Contains(output, "2 printers")) << output;
    // The test file is the run's own, in its private work directory.
    EXPECT_TRUE(
        Matches(output, R"(Generating test file '[^']*\\QuorvaneUtilWorkDir\\[^']+\\QuorvaneUtil-test1\.local')"))
        << output;
    EXPECT_TRUE(Contains(output, c.generated)) << output;
    const std::string remote1 = "%TEMP%\\QuorvaneUtil-test1.remote";
    const std::string remote2 = "%TEMP%\\QuorvaneUtil-test2.remote";
    EXPECT_TRUE(Contains(output, "' to '" + host + ":" + remote1 + "'...")) << output;
    EXPECT_TRUE(Matches(output, "File '[^']+' put to '" + std::string(R"(%TEMP%\\QuorvaneUtil-test1\.remote)") +
                                    "' successfully"))
        << output;
    EXPECT_TRUE(Matches(output, R"(File '[^']+QuorvaneUtil-test2\.local' got from '[^']+' successfully)")) << output;
    EXPECT_TRUE(Contains(output, "Copying remote file '" + remote1 + "' to '" + remote2 + "'...")) << output;
    EXPECT_TRUE(Contains(output, "Moving remote file '" + remote2 + "' to '" + remote1 + "'...")) << output;
    EXPECT_FALSE(Contains(output, "error while")) << output;
    // Nothing of the test is left on the server.
    const fs::path work = fs::path(std::getenv("QUORVANE_MACHINE_DIR")) / "service" / "work";
    EXPECT_FALSE(fs::exists(work / "QuorvaneUtil-test1.remote"));
    EXPECT_FALSE(fs::exists(work / "QuorvaneUtil-test2.remote"));
}

INSTANTIATE_TEST_SUITE_P(Options, SvcTestAgainstService, ::testing::Values(
    ServiceCase{"Defaults", {}, "operator|1||CORP|2|WS1", "QuorvaneS only", "File size generated: 10000 KBytes"},
    ServiceCase{"Overrides", {"-ap", "-u", "bob", "-d", "LAB", "-ip", "10.0.0.9", "-cn", "WS7", "-tfs", "3"},
                "bob|0|10.0.0.9|LAB|2|WS7", "all printers", "File size generated: 3 KBytes"},
    ServiceCase{"LongNames", {"-AllPrinters", "-UserName", "carol", "-TestFileSize", "0"}, "carol|0||CORP|2|WS1",
                "all printers", "File size generated: 0 KBytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the sequence stops before its test file, with the text that says why.
struct StopCase {
    const char* name;
    std::vector<std::string> serviceOptions;  // empty: no service listens
    std::vector<std::string> options;
    const char* output;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SvcTestStops : public SvcTestCommand, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SvcTestStops, FailsBeforeTheTestFile)
{
    const StopCase& c = GetParam();
    std::string host;
    if (c.serviceOptions.empty()) {
        // A port nobody listens on any more.
        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(0);
        ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        host = "127.0.0.1:" + std::to_string(qvtest::PortOf(probe));
        closesocket(probe);
    } else {
        const std::string port = StartService(c.serviceOptions);
        ASSERT_FALSE(port.empty());
        host = "127.0.0.1:" + port;
    }
    std::vector<std::string> arguments = {host};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const UtilRun run = RunSvcTest(arguments);
    EXPECT_EQ(1, run.exitCode) << run.output;
    std::string expected = c.output;
    const size_t at = expected.find("HOST");
    if (at != std::string::npos)
        expected.replace(at, 4, host);
    EXPECT_TRUE(Contains(run.output, expected)) << run.output;
    EXPECT_FALSE(Contains(run.output, "Generating test file")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, SvcTestStops, ::testing::Values(
    StopCase{"NoServer", {}, {}, "error while connecting to HOST ("},
    StopCase{"VersionLost", {"--close-on", "9"}, {}, "error while getting version on HOST ("},
    StopCase{"PrintersRefused", {"--refuse", "38=no list today"}, {},
             "error while getting printers on HOST (Unable to get user's printers list (no list today))"},
    // A count of writes nobody asked for is refused, not wrapped.
    StopCase{"NegativeSize", {"--version", "1|2|3|4"}, {"-tfs", "-5"}, "Invalid test file size '-5'"},
    StopCase{"WordForSize", {"--version", "1|2|3|4"}, {"-tfs", "ten"}, "Invalid test file size 'ten'"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
