// A job of a session port through the spooler and the deliverable
// QuorvaneMon.so to a listener that accepts it as the session's user agent:
// the header record, then the job's bytes, then the close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "../ModuleJobSupport.h"
#include "foundation/Registry.h"
#include "network/LoopbackOwner.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/Time.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortConfig.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackSockets.h"
#include "testing/WaitFor.h"
#include "usrheader/UsrHeaderInfos.h"

namespace {

using qvtest::AddJobPrinter;
using qvtest::Contains;
using qvtest::JobCount;
using qvtest::MainLog;

void Print(const std::string& printer, const std::string& data, const char* document)
{
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA(printer.c_str(), &handle, nullptr)) << GetLastError();
    DOC_INFO_1A doc = {const_cast<char*>(document), nullptr, const_cast<char*>("RAW")};
    EXPECT_NE(0u, StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(handle, const_cast<char*>(data.data()), (DWORD)data.size(), &written));
    EXPECT_TRUE(EndDocPrinter(handle)) << GetLastError();
    ClosePrinter(handle);
}

// Everything the connection carries until the monitor closes it.
std::string ReceiveAll(SOCKET listener)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait = {20, 0};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1)
        return "[no connection]";
    SOCKET connection = accept(listener, nullptr, nullptr);
    std::string received;
    char buffer[65536];
    for (int n; (n = recv(connection, buffer, sizeof(buffer), 0)) > 0;)
        received.append(buffer, n);
    closesocket(connection);
    return received;
}

// The monitor installed, for the jobs of its session ports.
void InstallMonitor()
{
    ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR ":" QV_WTS_LIB_DIR, 1);
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir("C:\\Quorvane"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonWorkDir("C:\\Quorvane\\Work"));
    ASSERT_TRUE(CreateDirectoryA("C:\\Quorvane", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA("C:\\Quorvane\\Work", nullptr));
    ASSERT_NO_FATAL_FAILURE(qvtest::AddQuorvaneMonitor());
}

// The monitor in the spooler and a session port "Thin" whose agent's port is
// the given listener's; retry: the printer's milliseconds before a failed
// start is tried again; bandwidth: the port's limit in 100 bytes a second.
void InstallThinPrinter(SOCKET listener, DWORD retry = 0, DWORD bandwidth = 0)
{
    ASSERT_NO_FATAL_FAILURE(InstallMonitor());
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(qvtest::PortOf(listener) - session));
    ASSERT_TRUE(
        WritePortConfig("QuorvanePort02:", PortTypeQuorvaneThin, "Thin", 0, 0, 0, "", "", 0, bandwidth, 0, "", 0));
    AddJobPrinter("Thin", "QuorvanePort02:", retry);
}

// The first job of the printer's queue; 0 when there is none.
DWORD FirstJobId(const char* printer)
{
    HANDLE handle = nullptr;
    if (!OpenPrinterA(const_cast<char*>(printer), &handle, nullptr))
        return 0;
    BYTE buffer[4096];
    DWORD needed = 0, returned = 0;
    const BOOL listed = EnumJobsA(handle, 0, 1, 1, buffer, sizeof(buffer), &needed, &returned);
    ClosePrinter(handle);
    return listed && returned > 0 ? reinterpret_cast<JOB_INFO_1A*>(buffer)->JobId : 0;
}

std::string Pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = (char)(i * 31 % 253);
    return data;
}

// Reads at least that many bytes, then closes as an ended agent's process
// does: with data unread, which resets the connection.
void BreakAfter(SOCKET connection, int bytes)
{
    char buffer[65536];
    for (int total = 0; total < bytes;) {
        const int n = recv(connection, buffer, sizeof(buffer), 0);
        ASSERT_GT(n, 0);
        total += n;
    }
    closesocket(connection);
}

// A listener of the agent's port, made as the agent makes its own: the port
// of an agent that died is free for the next one at once.
SOCKET Listen(u_short port)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = qvtest::Loopback(port);
    EXPECT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    EXPECT_EQ(0, listen(listener, 5));
    return listener;
}

SOCKET AcceptWithin(SOCKET listener, long seconds)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait = {seconds, 0};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1)
        return INVALID_SOCKET;
    return accept(listener, nullptr, nullptr);
}

// The bytes until the sender's end: its orderly close, or its reset.
std::string ReadToEnd(SOCKET connection, bool* reset = nullptr)
{
    std::string received;
    char buffer[65536];
    int n = 0;
    while ((n = recv(connection, buffer, sizeof(buffer), 0)) > 0)
        received.append(buffer, n);
    if (reset)
        *reset = n < 0 && WSAGetLastError() == WSAECONNRESET;
    return received;
}

// Winsock for the test's own agent sockets.
class UsrHandOverJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }
    void TearDown() override { WSACleanup(); }
};

size_t Position(const std::string& text, const std::string& part)
{
    const size_t at = text.find(part);
    return at == std::string::npos ? text.size() : at;
}

} // namespace

TEST(QuorvaneMonUsrHandOver, SessionJobReachesTheAgentAsHeaderAndData)
{
    ASSERT_NO_FATAL_FAILURE(InstallMonitor());

    // The agent of the printing process's session: its port is the base plus
    // the session id.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = qvtest::Loopback(0);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 5));
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(qvtest::PortOf(listener) - session));

    ASSERT_TRUE(WritePortConfig("QuorvanePort02:", PortTypeQuorvaneThin, "Thin", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    AddJobPrinter("Thin", "QuorvanePort02:");
    std::string data(200000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 7 % 251);
    Print("Thin", data, "a.b.c");
    const std::string received = ReceiveAll(listener);

    ASSERT_EQ(USR_HEADER_SIZE + data.size(), received.size());
    CUsrHeaderReader reader;
    reader.Append(reinterpret_cast<const BYTE*>(received.data()), received.size());
    UsrHeaderInfos header;
    ASSERT_TRUE(reader.Decode(&header)) << (LPCTSTR)reader.GetLastErrorText();
    EXPECT_EQ(2200u, header.RecordSize);
    EXPECT_STREQ("a.b", header.DocName) << "cut at its last point once";
    EXPECT_STREQ("Thin", header.PrinterName);
    EXPECT_NE('\0', header.UserName[0]);
    EXPECT_EQ((DWORD)PortTypeQuorvaneThin, header.PortType);
    EXPECT_EQ('\0', header.RemoteHost[0]);
    EXPECT_EQ('\0', header.RemotePrinter[0]);
    EXPECT_EQ(0u, header.Flags);
    EXPECT_TRUE(received.compare(USR_HEADER_SIZE, std::string::npos, data) == 0) << "the job's bytes, exactly";

    // An agent busy with another job accepts late: the monitor holds its end
    // until the agent closes, so the agent still knows who sent the job.
    Print("Thin", "late", "late");
    ASSERT_TRUE(qvtest::WaitFor([] { return MainLog().find("[2] Closing socket") != std::string::npos; }))
        << MainLog();
    Sleep(1000);
    SOCKET late = accept(listener, nullptr, nullptr);
    ASSERT_NE(INVALID_SOCKET, late);
    CLoopbackOwner owners;
    TLoopbackOwner sender;
    EXPECT_TRUE(owners.FindPeer(late, sender)) << (LPCTSTR)owners.GetLastErrorText();
    EXPECT_EQ(GetCurrentProcessId(), sender.processId);
    std::string lateReceived;
    char buffer[4096];
    for (int n; (n = recv(late, buffer, sizeof(buffer), 0)) > 0;)
        lateReceived.append(buffer, n);
    EXPECT_EQ(USR_HEADER_SIZE + 4, lateReceived.size());
    closesocket(late);
    EXPECT_TRUE(qvtest::WaitFor([] { return JobCount("Thin") == 0; }));
    closesocket(listener);

    // Another user's process on the agent's port gets nothing: the start
    // fails as if no agent were there, and the job stays in the spooler.
    const u_short port = (u_short)(CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase() + session);
    ChildProcess other({"/usr/bin/env", "QUORVANE_USER=mallory", "/usr/bin/python3", "-c",
                        "import socket,sys\n"
                        "s=socket.socket()\n"
                        "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                        "s.bind(('127.0.0.1'," + std::to_string(port) + "))\n"
                        "s.listen(5)\n"
                        "print('listening',flush=True)\n"
                        "sys.stdin.read()\n"});
    ASSERT_FALSE(other.WaitFor("listening").empty());
    Print("Thin", "not for mallory", "secret");
    EXPECT_TRUE(qvtest::WaitFor([] { return MainLog().find("of user 'mallory' in session") != std::string::npos; }))
        << MainLog();
    EXPECT_EQ(1u, JobCount("Thin"));
}

// An agent that is slow to close its end of a job's connection holds neither
// the port nor the jobs behind: the next job is handed over while the first
// one's connection still waits for the agent.
TEST_F(UsrHandOverJobs, AgentLateToCloseHoldsNoLaterJob)
{
    SOCKET listener = Listen(0);
    ASSERT_NO_FATAL_FAILURE(InstallThinPrinter(listener));
    Print("Thin", "first job", "first");
    SOCKET first = AcceptWithin(listener, 20);
    ASSERT_NE(INVALID_SOCKET, first);
    bool reset = true;
    EXPECT_EQ(USR_HEADER_SIZE + 9, ReadToEnd(first, &reset).size());
    EXPECT_FALSE(reset) << "a whole job ends in order";

    Print("Thin", "second job", "second");
    SOCKET second = AcceptWithin(listener, 20);
    ASSERT_NE(INVALID_SOCKET, second) << MainLog();
    EXPECT_EQ(USR_HEADER_SIZE + 10, ReadToEnd(second).size());
    closesocket(second);
    EXPECT_TRUE(qvtest::WaitFor([] { return JobCount("Thin") == 0; }, 10)) << "both released";
    const std::string log = MainLog();
    EXPECT_LT(Position(log, "[2] Header infos sent."), Position(log, "[1] socket '' closed.")) << log;
    closesocket(first);
    closesocket(listener);
}

// The agent of the session dies in the middle of a large job: the job is not
// held on its broken connection but starts again, and reaches the agent
// started after it whole, before the session's next job.
TEST_F(UsrHandOverJobs, NextAgentGetsTheJobsOfOneThatDiedMidJob)
{
    SOCKET listener = Listen(0);
    const u_short port = qvtest::PortOf(listener);
    ASSERT_NO_FATAL_FAILURE(InstallThinPrinter(listener, 100));
    const std::string big = Pattern(6000000);
    Print("Thin", big, "big");
    SOCKET dying = AcceptWithin(listener, 20);
    ASSERT_NE(INVALID_SOCKET, dying);
    ASSERT_NO_FATAL_FAILURE(BreakAfter(dying, 1000000));
    closesocket(listener);
    Print("Thin", "next job", "next");
    ASSERT_TRUE(qvtest::WaitFor([] { return Contains(MainLog(), "Unable to write to PrintUsr port"); }))
        << MainLog();

    SOCKET next = Listen(port);
    SOCKET again = AcceptWithin(next, 20);
    ASSERT_NE(INVALID_SOCKET, again) << MainLog();
    const std::string whole = ReadToEnd(again);
    closesocket(again);
    ASSERT_EQ(USR_HEADER_SIZE + big.size(), whole.size());
    EXPECT_TRUE(whole.compare(USR_HEADER_SIZE, std::string::npos, big) == 0) << "the job from its beginning";
    SOCKET after = AcceptWithin(next, 20);
    ASSERT_NE(INVALID_SOCKET, after) << MainLog();
    EXPECT_EQ(USR_HEADER_SIZE + 8, ReadToEnd(after).size());
    closesocket(after);
    EXPECT_TRUE(qvtest::WaitFor([] { return JobCount("Thin") == 0; }, 10));
    closesocket(next);
}

// An agent whose connections keep breaking gets the job as often as the
// port's connection retries allow, then the job is cancelled: it is not
// started again for ever.
TEST_F(UsrHandOverJobs, JobWhoseConnectionsKeepBreakingIsCancelled)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonUsrClientMaxRetry(2));
    SOCKET listener = Listen(0);
    ASSERT_NO_FATAL_FAILURE(InstallThinPrinter(listener, 100));
    Print("Thin", Pattern(6000000), "breaking");
    int connections = 0;
    ASSERT_TRUE(qvtest::WaitFor([&] {
        SOCKET connection = AcceptWithin(listener, 0);
        if (connection != INVALID_SOCKET) {
            ++connections;
            BreakAfter(connection, 100000);
        }
        return JobCount("Thin") == 0;
    })) << MainLog();
    EXPECT_EQ(2, connections) << MainLog();
    EXPECT_TRUE(Contains(MainLog(), "Max connections retry reached")) << MainLog();
    EXPECT_EQ(INVALID_SOCKET, AcceptWithin(listener, 0));
    closesocket(listener);
}

// A job cancelled while it is handed over has not reached its end: the agent
// sees the connection reset, not closed in order.
TEST_F(UsrHandOverJobs, JobCancelledMidWayResetsTheConnection)
{
    SOCKET listener = Listen(0);
    // 5 KB a second: the header and the first part go at once, the rest
    // would take minutes.
    ASSERT_NO_FATAL_FAILURE(InstallThinPrinter(listener, 0, 50));
    Print("Thin", Pattern(600000), "cancelled");
    SOCKET connection = AcceptWithin(listener, 20);
    ASSERT_NE(INVALID_SOCKET, connection);
    char buffer[65536];
    for (int total = 0; total < 100000;) {
        const int n = recv(connection, buffer, sizeof(buffer), 0);
        ASSERT_GT(n, 0);
        total += n;
    }
    const DWORD id = FirstJobId("Thin");
    ASSERT_NE(0u, id);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Thin"), &printer, nullptr));
    EXPECT_TRUE(SetJobA(printer, id, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
    ClosePrinter(printer);
    bool reset = false;
    const std::string rest = ReadToEnd(connection, &reset);
    EXPECT_TRUE(reset) << rest.size() << " bytes, then an orderly close\n" << MainLog();
    closesocket(connection);
    EXPECT_TRUE(qvtest::WaitFor([] { return JobCount("Thin") == 0; }, 10));
    closesocket(listener);
}

// A process of another host account listening on the agent's port gets no
// job, though its environment claims the job's user and session.
TEST(QuorvaneMonUsrHandOver, AnotherHostAccountOnTheAgentsPortGetsNothing)
{
    if (const std::string reason = NoOtherHostAccount(); !reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_NO_FATAL_FAILURE(InstallMonitor());
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    ChildProcess stranger(AsHostAccount(4242, {"/usr/bin/env", "QUORVANE_USER=" + QvAccountName(),
                                               "QUORVANE_SESSION=" + std::to_string(session), "/usr/bin/python3",
                                               "-c",
                                               "import socket,sys\n"
                                               "s=socket.socket()\n"
                                               "s.bind(('127.0.0.1',0))\n"
                                               "s.listen(5)\n"
                                               "print('listening',s.getsockname()[1],flush=True)\n"
                                               "sys.stdin.read()\n"}));
    const std::vector<std::string> listening = stranger.WaitFor("listening (\\d+)");
    ASSERT_EQ(2u, listening.size()) << stranger.Output();
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(std::stoul(listening[1]) - session));
    ASSERT_TRUE(WritePortConfig("QuorvanePort02:", PortTypeQuorvaneThin, "Thin", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    AddJobPrinter("Thin", "QuorvanePort02:");

    std::string strangerName;
    ASSERT_TRUE(QvProcessHostAccountName((DWORD)stranger.Pid(), &strangerName));
    Print("Thin", "not for another account", "secret");
    const std::string refusal = "of user '" + strangerName + "' in session 0";
    EXPECT_TRUE(qvtest::WaitFor([&] { return MainLog().find(refusal) != std::string::npos; })) << MainLog();
    EXPECT_EQ(1u, JobCount("Thin"));
}
