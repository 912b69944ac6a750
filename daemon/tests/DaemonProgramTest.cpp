#include <gtest/gtest.h>
#include <sys/resource.h>

#include <ctime>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/CpuTime.h"
#include "daemon/DaemonSettings.h"
#include "daemon/SockLight.h"
#include "foundation/Registry.h"
#include "testing/GhostscriptSample.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "printconfig/PrintSvcClient.h"

namespace {

// Binary mode keeps each byte as it is. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The daemon started with the arguments, and its port once it listens. Each
// test has a machine folder of its own, which the programs it starts share:
// its settings and files are gone when it ends.
class DaemonProgram : public ::testing::Test
{
protected:
    // The test process opens sockets of its own, so it needs Winsock started besides what the
    // daemon does for itself.
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }
    void TearDown() override
    {
        // The child is let go before Winsock is shut down and before the fixture's members are
        // destroyed.
        daemon.reset();
        WSACleanup();
    }

    std::unique_ptr<ChildProcess> Start(const char* path, std::vector<std::string> args)
    {
        // The program's path goes in front as its argument 0. A failed start is reported with
        // EXPECT, because ASSERT can only be used in functions that return void.
        args.insert(args.begin(), path);
        auto child = std::make_unique<ChildProcess>(args);
        EXPECT_TRUE(child->Started());
        return child;
    }
    // The port the daemon listens on, "" when it did not come to listen.
    std::string StartDaemon(std::vector<std::string> args)
    {
        // Port 0 lets the system pick a free port, so that tests do not collide with each other or
        // with a running daemon. The number picked is known only from the log.
        args.insert(args.begin(), {"-port", "0"});
        daemon = Start(QV_QUORVANED_PATH, args);
        auto match = daemon->WaitFor(R"(Now listening on '[^']*:(\d+)')");
        return match.size() > 1 ? match[1] : std::string();
    }
    static std::string PeerPort(ChildProcess& peer)
    {
        auto match = peer.WaitFor(R"(port (\d+))");
        return match.size() > 1 ? match[1] : std::string();
    }
    static void SetSetting(LPCTSTR name, LPCTSTR value)
    {
        // A failed ASSERT leaves only this helper: the test is marked as failed but goes on after
        // the call.
        CRegistry key(HKEY_LOCAL_MACHINE, QUORVANED_SETTINGS_KEY);
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_TRUE(key.SetValue(name, value));
    }
    // Stores the bytes under the type given, without any check that they fit together, which lets
    // a test write a value of the wrong kind.
    static void SetSetting(LPCTSTR name, DWORD type, const std::vector<BYTE>& data)
    {
        CRegistry key(HKEY_LOCAL_MACHINE, QUORVANED_SETTINGS_KEY);
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_TRUE(key.SetValue(name, type, data.data(), (DWORD)data.size()));
    }
    static std::vector<BYTE> Dword(DWORD value)
    {
        // Lowest byte first, as a REG_DWORD is stored: 2 gives {2, 0, 0, 0} and 258 gives {2, 1,
        // 0, 0}.
        return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    }
    // A plain connection to the daemon, no frame sent.
    static std::unique_ptr<CSockLight> Connect(const std::string& port)
    {
        // The object is returned even when connecting failed; a caller that cares looks at its
        // socket.
        auto connection = std::make_unique<CSockLight>("raw");
        EXPECT_TRUE(connection->CreateAndConnect(CSockLightAddress("127.0.0.1"), SockLightPort(port.c_str())));
        return connection;
    }
    // Whether the daemon closed the connection within the bound.
    static bool ClosedByDaemon(CSockLight& connection)
    {
        char byte;
        // A close shows as a receive that succeeds with 0 bytes. Starting at -1 keeps a count that
        // was never set from passing for that, and a byte sent by the daemon gives 1 and so FALSE.
        int received = -1;
        return connection.WaitReadable(20, 0) && connection.Recv(&byte, 1, received) && received == 0;
    }
    size_t Count(const std::string& text)
    {
        // Works on the output so far and does not wait, so a line that is still to come is not
        // counted.
        const std::string output = daemon->Output();
        size_t found = 0;
        // The search goes on one character after each hit, so overlapping hits count as well: "aa"
        // is found twice in "aaa".
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++found;
        return found;
    }
    // The version through a print-service client, "" when it fails.
    static std::string Version(const std::string& port)
    {
        CPrintSvcClient client;
        // The bound makes a daemon that accepts but does not answer fail the test instead of
        // hanging it.
        client.SetReplyTimeout(10);
        CString version, date, computer;
        DWORD up = 0;
        if (!client.Connect(("127.0.0.1:" + port).c_str()) || !client.GetVersion(version, date, computer, up))
            return "";
        return (LPCTSTR)version;
    }

    // Declared before daemon, so it is made first and destroyed last: the folder is there for as
    // long as the child is held.
    MachineFolder machine;
    std::unique_ptr<ChildProcess> daemon;
};

struct KeyCase {
    std::vector<std::string> args;
    // Whether the output must name the exit key; with -B it must not.
    bool hint;
};

class DaemonExitKey : public DaemonProgram, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DaemonExitKey, EndsOnSpaceAfterOtherKeys)
{
    daemon = Start(QV_QUORVANED_PATH, GetParam().args);
    // Three keys that must be ignored come before the space, so an end on just any key would not
    // be told from the right one by the exit code, but the log line checked below is written for
    // the user's wish to exit.
    daemon->Type("xq\n ");
    ASSERT_EQ(0, daemon->WaitExit());
    std::string output = daemon->Output();
    EXPECT_NE(std::string::npos, output.find("[0] User asked for exiting.")) << output;
    EXPECT_NE(std::string::npos, output.find("[0] Service stopped."));
    // Printer opening is prepared before the daemon runs.
    EXPECT_LT(output.find("Not a unicode module. OpenPrinter2 won't be used"),
              output.find("[0] Starting quorvaned..."));
    EXPECT_EQ(GetParam().hint, output.find("Hit <SPACE> key for exiting.") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, DaemonExitKey,
                         ::testing::Values(KeyCase{{"-port", "0"}, true}, KeyCase{{"-port", "0", "-B"}, false}));

TEST_F(DaemonProgram, ServesSeveralClientsAtOnceAfterItsInputEnds)
{
    std::string port = StartDaemon({});
    ASSERT_FALSE(port.empty());
    daemon->CloseInput();  // no key any more: the daemon runs on
    std::vector<std::unique_ptr<CPrintSvcClient>> clients;
    // All three connect before any of them asks. A daemon that served one connection to its end
    // before the next would leave the last client, which asks first, without an answer until its
    // time-out.
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<CPrintSvcClient>());
        clients.back()->SetReplyTimeout(10);
        ASSERT_TRUE(clients.back()->Connect(("127.0.0.1:" + port).c_str()));
    }
    // The last connected is served while the others stay open.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        CString version, date, computer;
        DWORD up = 0;
        ASSERT_TRUE((*it)->GetVersion(version, date, computer, up)) << (LPCTSTR)(*it)->GetLastErrorText();
        // The first field of the daemon's version reply. The same number is expected in several
        // tests below, so a new version has to be entered in each.
        EXPECT_STREQ("4.7.0220", version);
    }
}

TEST_F(DaemonProgram, ReportsAPortInUse)
{
    CSockLight taken("taken");
    // The system picks the port, getsockname tells which, and the socket stays open to the end of
    // the test so that the daemon finds the port taken.
    ASSERT_TRUE(taken.CreateBindListen(CSockLightAddress("0.0.0.0"), 0));
    SOCKADDR_IN local = {};
    int length = sizeof local;
    getsockname(taken.GetSocket(), (SOCKADDR*)&local, &length);
    std::string port = std::to_string(ntohs(local.sin_port));
    daemon = Start(QV_QUORVANED_PATH, {"-port", port});
    // A service that cannot start still exits with 0; only the log line tells the cause. A logging
    // configuration that does not load exits with 1 instead.
    EXPECT_EQ(0, daemon->WaitExit());
    EXPECT_NE(std::string::npos,
              daemon->Output().find("[0] Unable to create listening socket on 0.0.0.0:" + port + " ("));
}

struct JobCase {
    bool sample;  // else a generated job of several frames
    bool compressed;
};

class DaemonJob : public DaemonProgram, public ::testing::WithParamInterface<JobCase> {};

TEST_P(DaemonJob, ArrivesByteExactAtThePrinter)
{
    std::string source = GhostscriptSample("align.ps");
    if (!GetParam().sample) {
        source = machine.Dir() + "/large.ps";
        std::ofstream file(source, std::ios::binary);
        // The fixed seed gives the same job on each run, so a failure can be repeated.
        std::mt19937 random(7);
        file << "%!PS-Adobe-3.0\n";
        // Each third byte is a letter and the others are random, so the job holds binary data of
        // any value. With its 15-byte first line it has 700015 bytes, more than two of the
        // daemon's 262144-byte requests. The stream closes at the end of this block, which flushes
        // the file before the client reads it.
        for (int i = 0; i < 700000; ++i)
            file.put(i % 3 ? char(random()) : char('a' + i % 26));
    }
    ASSERT_FALSE(source.empty()) << "no align.ps of Ghostscript";
    std::string jobs = machine.Dir() + "/jobs";
    ASSERT_EQ(0, ::mkdir(jobs.c_str(), 0700));
    auto printer = Start(QV_NETPRINTER_PATH, {"--dir", jobs, "--port", "0"});
    std::string printerPort = PeerPort(*printer);
    SetSetting("AllowedPrinters", ("127.0.0.1:" + printerPort).c_str());
    std::string port = StartDaemon({});
    ASSERT_FALSE(port.empty());

    CPrintSvcClient client;
    client.SetReplyTimeout(30);
    ASSERT_TRUE(client.Connect(("127.0.0.1:" + port).c_str()));
    // The setter takes the opposite of the flag: 0 leaves compression on.
    client.SetNoCompression(GetParam().compressed ? 0 : 1);
    DWORD data = 0, wire = 0;
    ASSERT_TRUE(client.NetPrintFile(QvWindowsPath(source).c_str(), "127.0.0.1", printerPort.c_str(), &data, &wire))
        << (LPCTSTR)client.GetLastErrorText();
    auto job = printer->WaitFor(R"(job 1 (\d+) (\S+))");
    ASSERT_EQ(3u, job.size());
    std::string expected = ReadFile(source);
    EXPECT_EQ(expected.size(), data);
    // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both jobs, binary bytes
    // and all, when they differ.
    EXPECT_TRUE(expected == ReadFile(job[2])) << "the printer got " << job[1] << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Jobs, DaemonJob,
                         ::testing::Values(JobCase{true, true}, JobCase{true, false}, JobCase{false, true},
                                           JobCase{false, false}));

struct AllowedCase {
    const char* setting;
    bool served;
};

class DaemonAllowedClients : public DaemonProgram, public ::testing::WithParamInterface<AllowedCase> {};

TEST_P(DaemonAllowedClients, ServesOnlyListedClients)
{
    SetSetting("AllowedClients", GetParam().setting);
    std::string port = StartDaemon({});
    ASSERT_FALSE(port.empty());
    // A refused client cannot get a version, so Version returns "" for it.
    EXPECT_EQ(GetParam().served ? "4.7.0220" : "", Version(port));
    // A served client has its answer by now, so a refusal would already be logged and there is no
    // need to wait. For a refused one the line may still be on its way.
    bool refused = !daemon->WaitFor(R"(Client 127\.0\.0\.1 refused)", GetParam().served ? 0 : 20).empty();
    EXPECT_EQ(!GetParam().served, refused);
}

INSTANTIATE_TEST_SUITE_P(Settings, DaemonAllowedClients,
                         ::testing::Values(AllowedCase{"", true}, AllowedCase{"10.0.0.0/8", false},
                                           AllowedCase{"192.168.1.7; 127.0.0.0/255.0.0.0", true},
                                           AllowedCase{"127.0.0.2,127.0.1.0/24", false}));

TEST_F(DaemonProgram, AConfigurationThatDoesNotLoadIsOneWholeLine)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Conf", nullptr));
    // The XML stops in the middle of a tag, so it cannot be parsed. The stream is a temporary that
    // closes at the end of the statement, so the file is complete on disk before the daemon
    // starts.
    std::ofstream(QvHostPath("C:\\Conf\\QuorvaneD.qorlog.xml")) << "<logger:configuration><appender";
    ::setenv("QORLOG_CONFIG_PATH", "C:\\Conf", 1);
    // The child takes over the environment as it is at its start; the variable is removed right
    // after so that later tests do not see it.
    daemon = Start(QV_QUORVANED_PATH, {"-port", "0"});
    ::unsetenv("QORLOG_CONFIG_PATH");
    EXPECT_EQ(1, daemon->WaitExit());
    const std::string output = daemon->Output();
    const std::string start = "Error: unable to load logging factory : ";
    // With a start position of 0, rfind finds the text only at the very beginning.
    EXPECT_EQ(0u, output.rfind(start, 0)) << output;
    // The first line end after the prefix must be the last character of the output: the cause
    // stays on one line and nothing follows it.
    EXPECT_EQ(output.size() - 1, output.find('\n', start.size())) << output;
}

TEST_F(DaemonProgram, RefusesToStartOnABadAllowedClientsEntry)
{
    // An IPv4 mask has at most 32 bits.
    SetSetting("AllowedClients", "127.0.0.1/33");
    daemon = Start(QV_QUORVANED_PATH, {"-port", "0"});
    EXPECT_EQ(0, daemon->WaitExit());
    std::string output = daemon->Output();
    EXPECT_NE(std::string::npos,
              output.find("[0] Invalid setting AllowedClients (invalid client address or mask '127.0.0.1/33')"));
    // The daemon must stop before it opens its port, not serve for a moment with a setting it
    // could not read.
    EXPECT_EQ(std::string::npos, output.find("Now listening"));
}

// A value the daemon cannot read as its kind stops it, as a bad entry does:
// it never runs on a default the site did not choose.
struct UnreadableCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
    const char* error;
};

class DaemonUnreadableSetting : public DaemonProgram, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(DaemonUnreadableSetting, StopsTheDaemonWithTheCause)
{
    const UnreadableCase& c = GetParam();
    // Written with its raw type and bytes, since a setter for text or numbers could not produce
    // these values.
    SetSetting(c.name, c.type, c.data);
    daemon = Start(QV_QUORVANED_PATH, {"-port", "0"});
    EXPECT_EQ(0, daemon->WaitExit());
    std::string output = daemon->Output();
    EXPECT_NE(std::string::npos, output.find(std::string("[0] ") + c.error)) << output;
    EXPECT_EQ(std::string::npos, output.find("Now listening"));
}

// Text as a REG_SZ value holds it, with its terminating NUL: "10" gives the three bytes '1', '0'
// and 0.
std::vector<BYTE> Text(const std::string& text)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The 4000 digits are just over the limit of 3999. The type is judged before the content: an empty
// REG_BINARY is refused although it holds nothing, and neither the text "10" nor a REG_QWORD of 1
// is converted to a number.
INSTANTIATE_TEST_SUITE_P(
    Values, DaemonUnreadableSetting,
    ::testing::Values(
        UnreadableCase{"AllowedClients", REG_SZ, Text(std::string(4000, '1')),
                       "Invalid setting AllowedClients (the value is longer than 3999 bytes)"},
        UnreadableCase{"AllowedClients", REG_DWORD, {0, 0, 0, 0},
                       "Invalid setting AllowedClients (the value is stored as REG_DWORD, not as text)"},
        UnreadableCase{"AllowedClients", REG_BINARY, {},
                       "Invalid setting AllowedClients (the value is stored as REG_BINARY, not as text)"},
        UnreadableCase{"ListenAddress", REG_MULTI_SZ, {'1', 0, 0},
                       "Invalid setting ListenAddress (the value is stored as REG_MULTI_SZ, not as text)"},
        UnreadableCase{"AllowedPrinters", REG_SZ, Text("10.0.0.1:lpd"),
                       "Invalid setting AllowedPrinters (invalid printer target '10.0.0.1:lpd')"},
        UnreadableCase{"MaxConnections", REG_SZ, Text("10"),
                       "Invalid setting MaxConnections (the value is stored as REG_SZ, not as REG_DWORD)"},
        UnreadableCase{"IdleTimeout", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0},
                       "Invalid setting IdleTimeout (the value is stored as REG_QWORD, not as REG_DWORD)"}));

// Open requests that point at the daemon itself, or at this host without an
// entry for it, are refused; the loopback printer stand-in needs its entry.
struct TargetCase {
    const char* setting;  // "{printer}" stands for the printer's port
    bool atDaemon;        // else at the printer stand-in
    const char* refusal;  // empty: opened
    const char* startLine = "";  // what the daemon says of the setting at start
};

class DaemonPrinterTarget : public DaemonProgram, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(DaemonPrinterTarget, OpensOnlyWhatTheSettingAllows)
{
    const TargetCase& c = GetParam();
    std::string jobs = machine.Dir() + "/jobs";
    ASSERT_EQ(0, ::mkdir(jobs.c_str(), 0700));
    auto printer = Start(QV_NETPRINTER_PATH, {"--dir", jobs, "--port", "0"});
    std::string printerPort = PeerPort(*printer);
    std::string setting = c.setting;
    if (setting.find("{printer}") != std::string::npos)
        setting.replace(setting.find("{printer}"), 9, printerPort);
    // An empty row leaves the value out of the registry altogether, so it tests the daemon without
    // the setting.
    if (!setting.empty())
        SetSetting("AllowedPrinters", setting.c_str());
    std::string port = StartDaemon({});
    ASSERT_FALSE(port.empty());
    CPrintSvcClient client;
    client.SetReplyTimeout(10);
    ASSERT_TRUE(client.Connect(("127.0.0.1:" + port).c_str()));
    // The output is taken as it stands, without waiting, so the line has to be out by the time a
    // client can connect. A row without a start line passes, since an empty text is found at
    // position 0.
    EXPECT_NE(std::string::npos, daemon->Output().find(c.startLine)) << daemon->Output();
    const std::string target = c.atDaemon ? port : printerPort;
    EXPECT_EQ(*c.refusal == 0, (bool)client.OpenNetPrinter("127.0.0.1", target.c_str()));
    // The refusal is looked for inside the client's error text, because the daemon wraps it in a
    // message of its own that also names the printer.
    if (*c.refusal) {
        std::string refusal = c.refusal;
        if (refusal.find("{printer}") != std::string::npos)
            refusal.replace(refusal.find("{printer}"), 9, printerPort);
        EXPECT_NE(std::string::npos, std::string(client.GetLastErrorText()).find(refusal))
            << (LPCTSTR)client.GetLastErrorText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DaemonPrinterTarget,
    ::testing::Values(TargetCase{"", true, "is this daemon's own listening port"},
                      TargetCase{"", false, "is on this host or link-local, which needs an entry in AllowedPrinters"},
                      TargetCase{"127.0.0.1", true, "is this daemon's own listening port"},
                      TargetCase{"0.0.0.0/0", true, "is this daemon's own listening port"},
                      TargetCase{"127.0.0.1", false, ""}, TargetCase{"127.0.0.1:{printer}", false, ""},
                      TargetCase{"localhost:{printer}", false, "", "Allowed printer 'localhost' stands for 127.0.0.1"},
                      TargetCase{"nohost.invalid", false, "refused: 127.0.0.1:{printer} is not in AllowedPrinters",
                                 "Allowed printer 'nohost.invalid' does not resolve: it allows no printer."}));

TEST_F(DaemonProgram, RefusesConnectionsOverTheBoundUntilOneEnds)
{
    SetSetting("MaxConnections", REG_DWORD, Dword(2));
    std::string port = StartDaemon({});
    ASSERT_FALSE(port.empty());
    auto first = Connect(port);
    auto second = Connect(port);
    // Both connections must be counted as open before the third one comes, or the third might not
    // be the one over the bound.
    ASSERT_TRUE(daemon->WaitForCount("Client Accepted!", 2));
    auto third = Connect(port);
    EXPECT_TRUE(ClosedByDaemon(*third));
    EXPECT_FALSE(daemon->WaitFor(R"(Client 127\.0\.0\.1 refused \(2 connections open, MaxConnections\))").empty());
    first->Close();
    // Closing the client's end does not free the place at once. Without waiting for the daemon to
    // log the end, the next connection could still be refused.
    ASSERT_TRUE(daemon->WaitForCount("ended.", 1));
    EXPECT_EQ("4.7.0220", Version(port));
}

// A connection that sends nothing, or never the rest of a frame, is closed
// once the idle time-out has passed.
struct IdleCase {
    std::vector<DWORD> sent;  // 32-bit words sent before the client goes quiet
    BYTE extra;               // bytes sent after them
};

class DaemonIdleClient : public DaemonProgram, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(DaemonIdleClient, IsClosedAfterTheIdleTimeout)
{
    SetSetting("IdleTimeout", REG_DWORD, Dword(1));
    std::string port = StartDaemon({});
    ASSERT_FALSE(port.empty());
    auto client = Connect(port);
    // Copies the words as they lie in memory, 4 bytes each. An empty list gives an empty range.
    std::vector<BYTE> bytes((const BYTE*)GetParam().sent.data(),
                            (const BYTE*)(GetParam().sent.data() + GetParam().sent.size()));
    bytes.insert(bytes.end(), GetParam().extra, 'x');
    int sent = 0;
    if (!bytes.empty()) {
        ASSERT_TRUE(client->Send(bytes.data(), (int)bytes.size(), sent));
    }
    EXPECT_TRUE(ClosedByDaemon(*client));
    EXPECT_FALSE(daemon->WaitFor(R"(No whole frame received for 1 s \(IdleTimeout\), connection closed\.)").empty());
    // The daemon looks at the unfinished data again and again until the time-out; it may complain
    // about it once, not on each pass.
    EXPECT_LE(Count("Receive header not complete"), 1u);
}

// The rows send nothing, then 2 words and 2 bytes (10 bytes), then 6 words and 5 bytes (29 bytes).
// None of them completes a frame.
INSTANTIATE_TEST_SUITE_P(Sends, DaemonIdleClient,
                         ::testing::Values(IdleCase{{}, 0}, IdleCase{{1, 0}, 2}, IdleCase{{1, 0, 0, 100, 100, 42}, 5}));

// Accept failing for want of descriptors leaves the daemon running: it says
// so once, waits without taking a core meanwhile, and serves again once
// descriptors are to be had.
TEST_F(DaemonProgram, GoesOnAcceptingAfterRunningOutOfDescriptors)
{
    struct rlimit original;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &original));
    // Only the soft limit is lowered. The hard limit stays, so that the old value can be set again
    // later.
    const struct rlimit small = {64, original.rlim_max};
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &small));
    std::string port = StartDaemon({});
    // The daemon has taken over the small limit at its start. This process needs its own back for
    // up to 200 sockets, and gets it before the port is checked, so that a failed start does not
    // leave later tests with 64 descriptors.
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &original));
    ASSERT_FALSE(port.empty());
    const std::string shortage = "accepting again shortly.";
    std::vector<std::unique_ptr<CSockLight>> clients;
    // 200 is well above the daemon's limit of 64 descriptors, so the shortage must show before the
    // loop runs out, and a daemon that never reports it cannot keep the loop going for ever.
    while (Count(shortage) == 0 && clients.size() < 200) {
        clients.push_back(Connect(port));
        if (clients.back()->GetSocket() == INVALID_SOCKET)
            break;  // the daemon is gone
        // Each connection is either served or runs into the shortage.
        ASSERT_TRUE(qvtest::WaitFor([&] { return Count("Client Accepted!") >= clients.size() || Count(shortage) != 0; }))
            << daemon->Output();
    }
    ASSERT_EQ(1u, Count(shortage)) << daemon->Output();
    // The connection it cannot take keeps the listening socket readable.
    const double share = qvtest::CoreShareOver(daemon->Pid(), std::chrono::milliseconds(1500));
    EXPECT_GE(share, 0.0);
    // Trying accept again without a pause would take nearly a whole core, a share close to 1.
    EXPECT_LT(share, 0.2);
    // The shortage ends while every connection is still open, as when the
    // limit is raised or other processes give their descriptors back.
    ASSERT_EQ(0, ::prlimit(daemon->Pid(), RLIMIT_NOFILE, &original, nullptr));
    EXPECT_EQ("4.7.0220", Version(port)) << daemon->Output();
    // Recovering must not log the shortage a second time.
    EXPECT_EQ(1u, Count(shortage));
    // Drops all the connections at once; the daemon must still serve a new client after they end.
    clients.clear();
    EXPECT_EQ("4.7.0220", Version(port));
    EXPECT_EQ(std::string::npos, daemon->Output().find("Service stopped."));
}

TEST_F(DaemonProgram, ListensOnTheConfiguredAddress)
{
    SetSetting("ListenAddress", "127.0.0.1");
    std::string port = StartDaemon({});
    ASSERT_FALSE(port.empty());
    // The log line is what proves the address: the version request below would also succeed with a
    // daemon listening on 0.0.0.0.
    EXPECT_FALSE(daemon->WaitFor(R"(Now listening on '127\.0\.0\.1:)").empty());
    EXPECT_EQ("4.7.0220", Version(port));
}

TEST_F(DaemonProgram, AnnouncesItselfToEachServerOnSchedule)
{
    auto first = Start(QV_IDENTSERVER_PATH, {"--reply", "9101"});
    auto second = Start(QV_IDENTSERVER_PATH, {"--reply", "9102"});
    std::string firstPort = PeerPort(*first), secondPort = PeerPort(*second);
    // The empty entry between the two commas is skipped but keeps its place in the count, which is
    // why the log below names host 1 and host 3.
    std::string servers = "127.0.0.1:" + firstPort + ",,127.0.0.1:" + secondPort;
    std::string port = StartDaemon({"-qvserver", servers, "-qvident", "SITE7", "-qvinterval", "1"});
    ASSERT_FALSE(port.empty());
    for (ChildProcess* server : {first.get(), second.get()}) {
        // The line end in the pattern makes sure that the whole request has been printed. Group 1
        // is the address the server saw, group 2 the request's text.
        auto request = server->WaitFor(R"(request (\S+) 201 (.*)\n)");
        ASSERT_EQ(3u, request.size());
        // The address the server saw the daemon come from, which it can reach.
        EXPECT_EQ("SITE7|" + request[1] + "|" + port, request[2]);
    }
    // The schedule goes on.
    EXPECT_TRUE(first->WaitForCount("request ", 2));
    EXPECT_FALSE(daemon->WaitFor(R"(\(host:1\) with identifier 'SITE7')").empty());
    EXPECT_FALSE(daemon->WaitFor(R"(\(host:3\) with identifier 'SITE7')").empty());
    // 9102 is what the second server was told to reply, so the daemon has read the answer and not
    // only sent its request.
    EXPECT_FALSE(daemon->WaitFor(R"(attached port for 'SITE7' is '9102')").empty());
}

// The local time of a "YYYY/MM/DD HH:MM:SS" text.
std::time_t LocalTime(const std::string& text)
{
    std::tm parts = {};
    std::istringstream(text) >> std::get_time(&parts, "%Y/%m/%d %H:%M:%S");
    // -1 lets mktime find out whether daylight saving time applies; the 0 set above would put
    // summer times an hour off.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

TEST_F(DaemonProgram, AnnouncesFirstAfterThreeSecondsThenEveryFiveMinutes)
{
    auto server = Start(QV_IDENTSERVER_PATH, {});
    std::string serverPort = PeerPort(*server);
    // No interval is given, so the default of 300 s applies.
    std::string port = StartDaemon({"-qvserver", "127.0.0.1:" + serverPort, "-qvident", "SITE7"});
    ASSERT_FALSE(port.empty());
    // The delay runs from the thread's start, which follows the listening line.
    EXPECT_TRUE(server->WaitFor("request ", 1).empty()) << "announced before the delay";
    ASSERT_FALSE(server->WaitFor("request ", 20).empty());
    const std::time_t first = std::time(nullptr);
    // The two groups of non-blanks are the date and the time, in the form that LocalTime reads.
    auto next = daemon->WaitFor(R"(next sending for identification : (\S+ \S+))");
    ASSERT_EQ(2u, next.size());
    // The next time counts from the scheduled one, so it is at most 300 s
    // after the first announcement was seen; the slack is the latency.
    const double ahead = std::difftime(LocalTime(next[1]), first);
    EXPECT_LE(ahead, 300);
    EXPECT_GT(ahead, 240);
}

struct LoneIdentCase {
    std::vector<std::string> args;  // "SERVER" stands for the ident server
};

class DaemonWithoutIdentification : public DaemonProgram, public ::testing::WithParamInterface<LoneIdentCase> {};

TEST_P(DaemonWithoutIdentification, StartsNoIdentificationThread)
{
    auto server = Start(QV_IDENTSERVER_PATH, {});
    std::string serverPort = PeerPort(*server);
    std::vector<std::string> args = GetParam().args;
    // Only rows that name the server can lead to an unwanted announcement, so only they are worth
    // the wait at the end.
    bool listed = false;
    for (std::string& arg : args) {
        if (arg.find("SERVER") != std::string::npos) {
            arg.replace(arg.find("SERVER"), 6, "127.0.0.1:" + serverPort);
            listed = true;
        }
    }
    ASSERT_FALSE(StartDaemon(args).empty());
    // The thread is reported before this line, on the same thread.
    ASSERT_FALSE(daemon->WaitFor(R"(\[0\] Server started on)").empty());
    EXPECT_EQ(std::string::npos, daemon->Output().find("QuorvaneIdent")) << daemon->Output();
    // The wait of 6 is longer than the three seconds after which a first announcement would come.
    if (listed) {
        EXPECT_TRUE(server->WaitFor("request ", 6).empty()) << "announced past the first announcement's time";
    }
}

// Identification needs both a server and an identifier. Each is left out once and given empty
// once, and an empty one counts as missing.
INSTANTIATE_TEST_SUITE_P(Options, DaemonWithoutIdentification,
                         ::testing::Values(LoneIdentCase{{"-qvserver", "SERVER"}}, LoneIdentCase{{"-qvident", "SITE7"}},
                                           LoneIdentCase{{"-qvserver", "SERVER", "-qvident="}},
                                           LoneIdentCase{{"-qvserver", "", "-qvident", "SITE7"}}));

struct IdentFailureCase {
    std::vector<std::string> serverArgs;  // none: no server listens
    std::vector<std::string> logged;
};

class DaemonIdentFailure : public DaemonProgram, public ::testing::WithParamInterface<IdentFailureCase> {};

TEST_P(DaemonIdentFailure, LogsTheCauseAndGoesOn)
{
    std::unique_ptr<ChildProcess> server;
    std::string serverPort;
    if (GetParam().serverArgs.empty()) {
        // Binding to port 0 yields a free port number. The socket goes at the end of this block,
        // so nothing listens on that port when the daemon connects.
        CSockLight closed("closed");
        ASSERT_TRUE(closed.CreateBindListen(CSockLightAddress("127.0.0.1"), 0));
        SOCKADDR_IN local = {};
        int length = sizeof local;
        getsockname(closed.GetSocket(), (SOCKADDR*)&local, &length);
        serverPort = std::to_string(ntohs(local.sin_port));
    } else {
        server = Start(QV_IDENTSERVER_PATH, GetParam().serverArgs);
        serverPort = PeerPort(*server);
    }
    std::string port = StartDaemon({"-qvserver", "127.0.0.1:" + serverPort, "-qvident", "SITE7"});
    ASSERT_FALSE(port.empty());
    for (const std::string& line : GetParam().logged)
        EXPECT_FALSE(daemon->WaitFor(line).empty()) << daemon->Output();
    // The next sending time is logged only if the identification goes on after the failure.
    EXPECT_FALSE(daemon->WaitFor(R"(next sending for identification : \d{4}/\d\d/\d\d)").empty());
}

// The entries are regular expressions, hence the escaped dots and brackets; the port is matched as
// \d+ because it differs from run to run. The last row has no server arguments and so tests a
// connection that cannot be made.
INSTANTIATE_TEST_SUITE_P(
    Causes, DaemonIdentFailure,
    ::testing::Values(
        IdentFailureCase{{"--refuse", "no such site"},
                         {R"(ZOdozeVIdent: error \(Error while processing ZOdozeVIdent \(no such site\)\)\.)",
                          R"(unable to attach port for identifier:'SITE7' with '127\.0\.0\.1:\d+')"}},
        IdentFailureCase{{"--close"}, {R"(ZOdozeVIdent: error \(Connection closed by remote host\)\.)"}},
        IdentFailureCase{{}, {R"(QuorvaneIdent : unable to connect to '127\.0\.0\.1:\d+')"}}));

} // namespace
