#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "daemon/DaemonVersion.h"
#include "daemon/SockQuorvaneLightServer.h"
#include "testing/ChildProcess.h"
#include "testing/HostTempDir.h"
#include "testing/LogCapture.h"

namespace {

// The testbed's network printer on loopback, for one test: it keeps what each
// connection sent; with reset it drops every connection at once with a reset.
class TestPrinter
{
public:
    explicit TestPrinter(bool reset = false) : m_reset(reset)
    {
        std::vector<std::string> args = {QV_NETPRINTER_PATH, "--dir", m_jobs.Path(), "--port", "0"};
        if (reset)
            args.push_back("--reset");
        m_process = std::make_unique<ChildProcess>(args);
        auto port = m_process->WaitFor(R"(port (\d+))");
        if (port.size() > 1)
            m_port = port[1];
    }

    std::string Address() const { return "127.0.0.1:" + m_port; }
    // The jobs that ended (connection closed by the daemon), waiting for count
    // of them, in the order their connections came: the printer reports each
    // when it ends, which may be in another order.
    std::vector<std::string> WaitJobs(size_t count)
    {
        m_process->WaitForCount(m_reset ? "reset " : "job ", count);
        std::map<int, std::string> jobs;
        const std::string output = m_process->Output();
        const std::regex ended(m_reset ? R"(reset (\d+))" : R"(job (\d+) \d+ (\S+))");
        for (std::sregex_iterator at(output.begin(), output.end(), ended), last; at != last; ++at) {
            std::ifstream file((*at)[2].str(), std::ios::binary);
            jobs[std::stoi((*at)[1].str())] =
                m_reset ? std::string() : std::string(std::istreambuf_iterator<char>(file), {});
        }
        std::vector<std::string> inOrder;
        for (const auto& job : jobs)
            inOrder.push_back(job.second);
        return inOrder;
    }

private:
    bool m_reset;
    HostTempDir m_jobs;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_port = "0";
};

// A client connection to a ServerMode run on its own thread, whose printers
// may be the test printers on loopback.
class DaemonServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
        int fds[2];
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        clientFd = fds[0];
        client = std::make_unique<CSockQuorvaneLight>((SOCKET)fds[0], "Test");
        server = std::make_unique<CSockQuorvaneLightServer>((SOCKET)fds[1], "Client");
        server->SetConnectionNumber(1);
        auto targets = std::make_shared<CPrinterTargetFilter>();
        ASSERT_TRUE(targets->Parse("127.0.0.1"));
        server->SetPrinterTargets(targets);
        serving = std::thread([this] { served = server->ServerMode(); });
    }
    void TearDown() override
    {
        client.reset();
        serving.join();
        server.reset();
        WSACleanup();
    }

    // The reply's command and text; command -1 when none came.
    std::pair<int, std::string> Request(int command, const std::string& text = std::string(), bool withZero = true)
    {
        EXPECT_TRUE(client->SendFrame(command, text.c_str(), DWORD(text.size() + (withZero && !text.empty()))));
        BOOL closed = FALSE;
        if (!client->WaitForReply(20, 0, closed) || closed)
            return {-1, ""};
        std::vector<char> reply(CSockQuorvaneLight::MaxFrameSize + 1, 0);
        int replyCommand = -1;
        DWORD size = client->RecvFrame(replyCommand, reply.data(), CSockQuorvaneLight::MaxFrameSize);
        return {replyCommand, std::string(reply.data(), size).c_str()};
    }
    void Write(const std::string& data) { ASSERT_TRUE(client->SendFrame(42, data.data(), (DWORD)data.size())); }
    // Nothing is waiting on the client side: checked after a request that is answered.
    bool NothingPending() { return !client->WaitReadable(0, 0); }

    int clientFd = -1;
    std::unique_ptr<CSockQuorvaneLight> client;
    std::unique_ptr<CSockQuorvaneLightServer> server;
    std::thread serving;
    BOOL served = FALSE;
};

// Requests in the wrong order and requests the daemon does not serve.
struct RefusalCase {
    std::vector<std::pair<int, std::string>> before;  // answered with success
    int command;
    std::string text;  // "{printer}" stands for the printer's address
    std::string reply;
};

class DaemonRefusal : public DaemonServer, public ::testing::WithParamInterface<RefusalCase> {};

std::string WithPrinter(std::string text, const std::string& printer)
{
    size_t at = text.find("{printer}");
    return at == std::string::npos ? text : text.replace(at, 9, printer);
}

TEST_P(DaemonRefusal, AnswersWithTheFailureText)
{
    const RefusalCase& c = GetParam();
    TestPrinter printer;
    for (const auto& step : c.before)
        ASSERT_EQ(1, Request(step.first, WithPrinter(step.second, printer.Address())).first);
    auto reply = Request(c.command, WithPrinter(c.text, printer.Address()));
    EXPECT_EQ(0, reply.first);
    EXPECT_EQ(WithPrinter(c.reply, printer.Address()), reply.second.substr(0, c.reply.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DaemonRefusal,
    ::testing::Values(
        RefusalCase{{}, 42, "data", "no net/usb printer is yet opened"},
        RefusalCase{{}, 41, "", "no net/usb printer is yet opened"},
        RefusalCase{{{40, "{printer}"}, {41, ""}}, 41, "", "no net/usb printer is yet opened"},
        RefusalCase{{{40, "{printer}"}}, 40, "{printer}", "a net/usb printer is already opened"},
        RefusalCase{{}, 40, "/dev/usb/lp0", "unable to open net/usb printer '/dev/usb/lp0' (USBPort not implemented)"},
        RefusalCase{{}, 40, "127.0.0.1:nosuchservice", "unable to open net/usb printer '127.0.0.1:nosuchservice' ("},
        RefusalCase{{}, 40, "10.9.8.7:9100",
                    "unable to open net/usb printer '10.9.8.7:9100' (refused: 10.9.8.7:9100 is not in AllowedPrinters)"},
        RefusalCase{{}, 55, "", "unknown command:55"},
        RefusalCase{{}, 201, "id|1.2.3.4|4558", "unknown command:201"}));

// A client's text goes into the log with its control characters escaped:
// it cannot end a line there and write one that looks like the daemon's.
TEST_F(DaemonServer, LogsTheClientsTextWithoutItsLineEnds)
{
    static qvtest::LogCapture* log = &(new qvtest::LogCapture("ServerLog"))->Attach("qorlog.quorvane.sockquorvane",
                                                                                     LogLevelInfo);
    log->Clear();
    auto reply = Request(40, "/lp0\r\n2024/01/01 [INFO ] [0] Service stopped.\x1b[2J");
    EXPECT_EQ(0, reply.first);
    EXPECT_TRUE(log->Mentions("/lp0\\x0D\\x0A2024/01/01 [INFO ] [0] Service stopped.\\x1B[2J")) << log->Text();
    for (const std::string& line : log->Lines())
        EXPECT_EQ(std::string::npos, line.find_first_of("\r\n\x1b")) << line;
}

TEST_F(DaemonServer, KeepsTheFirstPrinterOpenOnASecondOpen)
{
    TestPrinter printer;
    ASSERT_EQ(1, Request(40, printer.Address()).first);
    Write("first ");
    EXPECT_EQ(0, Request(40, printer.Address()).first);
    Write("second");
    EXPECT_EQ(1, Request(41).first);
    EXPECT_EQ(std::vector<std::string>{"first second"}, printer.WaitJobs(1));
}

TEST_F(DaemonServer, ServesSeveralJobsOneAfterAnother)
{
    TestPrinter printer;
    for (const char* job : {"one", "two"}) {
        ASSERT_EQ(1, Request(40, printer.Address()).first);
        Write(job);
        ASSERT_EQ(1, Request(41).first);
    }
    // Each job has a printer connection of its own, whose ends the printer
    // may see in either order.
    std::vector<std::string> jobs = printer.WaitJobs(2);
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), jobs);
    EXPECT_TRUE(NothingPending());  // writes got no reply
}

TEST_F(DaemonServer, FailsTheCloseAfterAFailedWrite)
{
    TestPrinter printer(true);
    ASSERT_EQ(1, Request(40, printer.Address()).first);
    printer.WaitJobs(1);  // the printer has reset the connection
    std::string block(65536, 'x');
    for (int i = 0; i < 4; ++i)
        Write(block);
    auto reply = Request(41);
    EXPECT_EQ(0, reply.first);
    EXPECT_EQ(0u, reply.second.rfind("unable to close net/usb printer (write of 65536 bytes failed after ", 0))
        << reply.second;
    // The next job starts clean.
    TestPrinter second;
    ASSERT_EQ(1, Request(40, second.Address()).first);
    Write("ok");
    EXPECT_EQ(1, Request(41).first);
}

// More data than one request holds arrives in pieces, each written in turn.
TEST_F(DaemonServer, WritesAnOversizedFrameInPieces)
{
    TestPrinter printer;
    ASSERT_EQ(1, Request(40, printer.Address()).first);
    std::string data(270000, 'p');
    for (size_t i = 0; i < data.size(); i += 7)
        data[i] = char('a' + i % 26);
    std::vector<Bytef> wire(compressBound(data.size()));
    uLongf wireSize = wire.size();
    ASSERT_EQ(Z_OK, compress(wire.data(), &wireSize, (const Bytef*)data.data(), data.size()));
    DWORD header[6] = {1, 0, 1, (DWORD)data.size(), (DWORD)wireSize, 42};
    ASSERT_EQ((ssize_t)sizeof header, ::send(clientFd, header, sizeof header, 0));
    ASSERT_EQ((ssize_t)wireSize, ::send(clientFd, wire.data(), wireSize, 0));
    EXPECT_EQ(1, Request(41).first);
    EXPECT_EQ(std::vector<std::string>{data}, printer.WaitJobs(1));
}

TEST_F(DaemonServer, ReportsAReplyItCouldNotSend)
{
    static qvtest::LogCapture* log = &(new qvtest::LogCapture("ReplyLog"))->Attach("qorlog.quorvane.sockquorvane",
                                                                                    LogLevelError);
    log->Clear();
    // The client takes no more: the daemon's refusal cannot reach it.
    ASSERT_EQ(0, ::shutdown(clientFd, SHUT_RD));
    ASSERT_TRUE(client->SendFrame(PrintSvcCloseNetPrinter, nullptr, 0));
    EXPECT_TRUE(log->WaitFor("not sent", std::chrono::seconds(20))) << log->Text();
}

TEST_F(DaemonServer, ClosesThePrinterWhenTheClientGoesAway)
{
    TestPrinter printer;
    ASSERT_EQ(1, Request(40, printer.Address()).first);
    Write("partial");
    client.reset();
    EXPECT_EQ(std::vector<std::string>{"partial"}, printer.WaitJobs(1));
}

TEST_F(DaemonServer, EndsOnAFrameThatDoesNotFit)
{
    DWORD header[6] = {1, 0, 0, 10, 288359, 42};
    ASSERT_EQ((ssize_t)sizeof header, ::send(clientFd, header, sizeof header, 0));
    serving.join();
    serving = std::thread([] {});
    EXPECT_FALSE(served);
}

TEST_F(DaemonServer, RepliesVersionCompressed)
{
    ::setenv("COMPUTERNAME", "PRINTSITE7", 1);
    ASSERT_TRUE(client->SendFrame(9, nullptr, 0));
    DWORD header[6];
    ASSERT_EQ((ssize_t)sizeof header, ::recv(clientFd, header, sizeof header, MSG_WAITALL));
    EXPECT_EQ(1u, header[2]);  // the one frame the daemon compresses
    EXPECT_EQ(1u, header[5]);
    std::vector<Bytef> wire(header[4]), text(header[3] + 1, 0);
    ASSERT_EQ((ssize_t)wire.size(), ::recv(clientFd, wire.data(), wire.size(), MSG_WAITALL));
    uLongf size = header[3];
    ASSERT_EQ(Z_OK, uncompress(text.data(), &size, wire.data(), wire.size()));
    std::string reply((const char*)text.data());
    EXPECT_EQ(size, reply.size() + 1);
    EXPECT_TRUE(std::regex_match(reply, std::regex(R"(4\.7\.0220\|\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\|PRINTSITE7\|\d+)")))
        << reply;
    EXPECT_EQ((LPCTSTR)GetDaemonBuildStamp(), reply.substr(9, 19));
}

} // namespace
