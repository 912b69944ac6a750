// Who holds the far end of a loopback connection, or a loopback listener,
// for the programs that hand jobs to each other there: a process of another
// host account is that account in no user's session, whatever account and
// session its environment claims; the machine's own user plays the accounts
// it names.
#include <pwd.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/LoopbackOwner.h"
#include "platform/winsock/WinSock.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackSockets.h"

namespace {

const unsigned kStranger = 4242;

std::string HostName(unsigned uid)
{
    if (const passwd* entry = ::getpwuid(uid))
        return entry->pw_name;
    return "uid=" + std::to_string(uid);
}

// A probe that claims alice in session 2 and either listens on a port of
// the system's choice or connects to the given one; it reports "ready
// <port>" and stays until the test ends it.
std::vector<std::string> Probe(bool listens, u_short port)
{
    const std::string script = listens ? "import socket,sys\n"
                                         "s=socket.socket()\n"
                                         "s.bind(('127.0.0.1',0))\n"
                                         "s.listen(5)\n"
                                         "print('ready',s.getsockname()[1],flush=True)\n"
                                         "sys.stdin.read()\n"
                                       : "import socket,sys\n"
                                         "s=socket.create_connection(('127.0.0.1'," + std::to_string(port) + "))\n"
                                         "print('ready',s.getsockname()[1],flush=True)\n"
                                         "sys.stdin.read()\n";
    return {"/usr/bin/env", "QUORVANE_USER=alice", "QUORVANE_SESSION=2", "/usr/bin/python3", "-c", script};
}

struct OwnerCase {
    const char* name;
    bool anotherAccount;   // the probe runs as uid 4242
    bool listens;          // else it connects to a listener of the test
};

void PrintTo(const OwnerCase& c, std::ostream* out)
{
    *out << c.name;
}

class LoopbackOwner : public ::testing::TestWithParam<OwnerCase>
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }
    void TearDown() override { WSACleanup(); }
};

TEST_P(LoopbackOwner, IsTheProbesHostAccountUnlessTheMachinesUserRunsIt)
{
    const OwnerCase& c = GetParam();
    if (const std::string reason = NoOtherHostAccount(); c.anotherAccount && !reason.empty())
        GTEST_SKIP() << reason;
    SOCKET listener = INVALID_SOCKET;
    u_short listenerPort = 0;
    if (!c.listens) {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(0);
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(0, listen(listener, 5));
        listenerPort = qvtest::PortOf(listener);
    }
    const std::vector<std::string> probeCommand = Probe(c.listens, listenerPort);
    ChildProcess probe(c.anotherAccount ? AsHostAccount(kStranger, probeCommand) : probeCommand);
    const std::vector<std::string> ready = probe.WaitFor("ready (\\d+)");
    ASSERT_EQ(2u, ready.size()) << probe.Output();

    CLoopbackOwner owners;
    TLoopbackOwner owner;
    if (c.listens) {
        ASSERT_TRUE(owners.FindListener((u_short)std::stoul(ready[1]), owner)) << (LPCTSTR)owners.GetLastErrorText();
    } else {
        SOCKET accepted = accept(listener, nullptr, nullptr);
        ASSERT_NE(INVALID_SOCKET, accepted);
        EXPECT_TRUE(owners.FindPeer(accepted, owner)) << (LPCTSTR)owners.GetLastErrorText();
        closesocket(accepted);
        closesocket(listener);
    }
    EXPECT_EQ((DWORD)probe.Pid(), owner.processId);
    EXPECT_STREQ(c.anotherAccount ? HostName(kStranger).c_str() : "alice", (LPCTSTR)owner.account);
    EXPECT_EQ(c.anotherAccount ? 0u : 2u, owner.sessionId);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, LoopbackOwner,
    ::testing::Values(OwnerCase{.name = "AnotherAccountListening", .anotherAccount = true, .listens = true},
                      OwnerCase{.name = "AnotherAccountConnected", .anotherAccount = true, .listens = false},
                      OwnerCase{.name = "TheMachinesUserListening", .anotherAccount = false, .listens = true},
                      OwnerCase{.name = "TheMachinesUserConnected", .anotherAccount = false, .listens = false}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

} // namespace
