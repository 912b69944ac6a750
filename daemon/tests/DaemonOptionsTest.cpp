/*
 * Checks how the daemon reads its command line, one table row for each command line. Runs and
 * Stops build the rows, and the single test parses each with a new CPrintDaemon while standard
 * output is captured, then compares the text and, where the daemon would run, the options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/PrintDaemon.h"

namespace {

// Compared byte for byte with the captured output, line end included.
const char kUsage[] =
    "Usage: quorvaned [-B] [-port <listen_port>] [-i <network_interface>] [-qvserver <hostname>[,<hostname2>,...]] "
    "[-qvident <qvident>] [-qvinterval <interval (sec)>] [-?] [--help]\n";

struct OptionsCase {
    std::vector<std::string> args;
    std::string output;  // on standard output
    // When false, the expected options below are not compared.
    bool runs;
    std::string port;
    std::string networkInterface;
    std::string servers;
    std::string ident;
    DWORD interval;
    bool daemonize;
};

class DaemonCommandLine : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(DaemonCommandLine, ParseAsTheCommandLineSays)
{
    const OptionsCase& c = GetParam();
    // The array holds pointers into the row's own strings, which outlive the parsing; nothing is
    // copied.
    std::vector<char*> argv = {const_cast<char*>("QuorvaneD")};
    for (const std::string& arg : c.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    CPrintDaemon daemon(0);
    ::testing::internal::CaptureStdout();
    CPrintDaemon::ParseResult result = daemon.ParseOptions((int)argv.size(), argv.data());
    std::string output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(c.output, output);
    EXPECT_EQ(c.runs, result == CPrintDaemon::ParseRun);
    if (c.runs) {
        const ::DaemonOptions& o = daemon.GetOptions();
        EXPECT_EQ(c.port, (LPCTSTR)o.listenPort);
        EXPECT_EQ(c.networkInterface, (LPCTSTR)o.networkInterface);
        EXPECT_EQ(c.servers, (LPCTSTR)o.QVServer);
        EXPECT_EQ(c.ident, (LPCTSTR)o.QVIdent);
        EXPECT_EQ(c.interval, o.QVInterval);
        EXPECT_EQ(c.daemonize, (bool)o.daemonize);
    }
}

OptionsCase Stops(std::vector<std::string> args, std::string output)
{
    return OptionsCase{std::move(args), std::move(output), false, "", "", "", "", 0, false};
}

// The default arguments are the options expected from an empty command line, so a row spells out
// only what its arguments change.
OptionsCase Runs(std::vector<std::string> args, std::string port = "4558", std::string networkInterface = "eth0",
                 std::string servers = "", std::string ident = "", DWORD interval = 300, bool daemonize = false)
{
    return OptionsCase{std::move(args), "", true, port, networkInterface, servers, ident, interval, daemonize};
}

// Names may be shortened while they stay unambiguous: "-qvid" is enough, but "-qvi" fits both
// -qvident and -qvinterval and is refused. Case counts, as "-b" shows. '/' works like '-', a value
// may follow '=', and the last of two ports wins. An interval of "0" or "abc" becomes 1, "42s"
// gives 42, and -5 wraps to 4294967291.
INSTANTIATE_TEST_SUITE_P(
    Table, DaemonCommandLine,
    ::testing::Values(
        Runs({}),
        Stops({"-?"}, kUsage),
        Stops({"--help", "-bogus"}, kUsage),
        Stops({"--h"}, kUsage),
        Runs({"-p", "9000"}, "9000"),
        Runs({"/port", "9001"}, "9001"),
        Runs({"-port=9002"}, "9002"),
        Runs({"-port", "1", "-port", "2"}, "2"),
        Runs({"stray", "/-port", "-i", "eth1"}, "4558", "eth1"),
        Stops({"-qvi", "5"}, "Invalid argument: -qvi\n"),
        Stops({"-qvi=5"}, "Invalid argument: -qvi=5\n"),
        Stops({"-b"}, "Invalid argument: -b\n"),
        Stops({"-port"}, "Invalid argument: -port\n"),
        Stops({"-port", "-B"}, "Invalid argument: -port\n"),
        Stops({"-port", "/x"}, "Invalid argument: -port\n"),
        Stops({"-B=1"}, "Invalid argument: -B\n"),
        Stops({"-"}, "Invalid argument: -\n"),
        Runs({"-qvinterval", "0"}, "4558", "eth0", "", "", 1),
        Runs({"-qvinterval", "abc"}, "4558", "eth0", "", "", 1),
        Runs({"-qvinterval", "42s"}, "4558", "eth0", "", "", 42),
        Runs({"-qvinterval=-5"}, "4558", "eth0", "", "", (DWORD)-5),
        Runs({"/B", "-qvs", "a:1,b", "-qvid", "X"}, "4558", "eth0", "a:1,b", "X", 300, true)));

} // namespace
