// What the callers of WSAEventSelect and WSAEnumNetworkEvents rely on: which
// network event each happening records, with which error code; that a taken
// event comes again only after the call that re-enables it; and the refusals.
#include "platform/winsock/WinSock.h"
#include "testing/LoopbackSockets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Event.h"
#include "platform/win32/Handle.h"

namespace {

using qvtest::Loopback;

const DWORD kEventWait = 10000;

// Winsock started, a listener, a client connected to it and the server's end,
// and an event; all closed again.
class NetworkEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        m_event = WSACreateEvent();
        ASSERT_NE(WSA_INVALID_EVENT, m_event) << WSAGetLastError();
        listener = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address = Loopback(0);
        int length = sizeof address;
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), length));
        ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
        m_port = ntohs(address.sin_port);
        ASSERT_EQ(0, listen(listener, SOMAXCONN));
        client = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    }

    void TearDown() override
    {
        for (SOCKET s : m_sockets)
            closesocket(s);
        WSACloseEvent(m_event);
        EXPECT_EQ(0, WSACleanup());
    }

public:
    SOCKET Keep(SOCKET s)
    {
        EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
        m_sockets.push_back(s);
        return s;
    }

    // Closed by the test itself.
    void Drop(SOCKET s)
    {
        for (size_t i = 0; i < m_sockets.size(); ++i)
            if (m_sockets[i] == s)
                m_sockets.erase(m_sockets.begin() + (long)i);
    }

    void ConnectClient()
    {
        sockaddr_in address = Loopback(m_port);
        ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address)) << WSAGetLastError();
    }

    void Connect()
    {
        ConnectClient();
        server = Keep(accept(listener, nullptr, nullptr));
    }

    // The event set within the wait, and what WSAEnumNetworkEvents took.
    WSANETWORKEVENTS Take(SOCKET s)
    {
        WSANETWORKEVENTS events{};
        for (int& code : events.iErrorCode)
            code = -1;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_event, kEventWait));
        EXPECT_EQ(0, WSAEnumNetworkEvents(s, m_event, &events)) << WSAGetLastError();
        return events;
    }

    bool Quiet(DWORD milliseconds = 200) { return WaitForSingleObject(m_event, milliseconds) == WAIT_TIMEOUT; }

    WSAEVENT m_event = WSA_INVALID_EVENT;
    SOCKET listener = INVALID_SOCKET;
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    u_short m_port = 0;
    std::vector<SOCKET> m_sockets;
};

// A happening on a connection against the one event it records.
struct EventCase {
    std::string name;
    bool watchListener;
    long mask;
    std::function<void(NetworkEvents&)> happen;
    long recorded;
    int bit;
    int error;
};

class NetworkEvent : public NetworkEvents, public ::testing::WithParamInterface<EventCase> {};

void SendBytes(NetworkEvents& f)
{
    ASSERT_EQ(3, send(f.client, "abc", 3, 0));
}

void ConnectToListener(NetworkEvents& f)
{
    f.ConnectClient();
}

void CloseClient(NetworkEvents& f)
{
    f.Drop(f.client);
    ASSERT_EQ(0, closesocket(f.client));
    f.client = INVALID_SOCKET;
}

// Linger on with no time: closing resets the connection.
void ResetClient(NetworkEvents& f)
{
    const u_short abort[2] = {1, 0};
    ASSERT_EQ(0, setsockopt(f.client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(abort), sizeof abort));
    CloseClient(f);
}

void Nothing(NetworkEvents&) {}

} // namespace

TEST_P(NetworkEvent, RecordsItsEventAndCode)
{
    const auto& c = GetParam();
    SOCKET watched = listener;
    if (!c.watchListener) {
        Connect();
        watched = server;
    }
    ASSERT_EQ(0, WSAEventSelect(watched, m_event, c.mask)) << WSAGetLastError();
    c.happen(*this);
    const WSANETWORKEVENTS events = Take(watched);
    EXPECT_EQ(c.recorded, events.lNetworkEvents);
    EXPECT_EQ(c.error, events.iErrorCode[c.bit]);
    // Only the codes of the recorded events are written.
    for (int bit = 0; bit < FD_MAX_EVENTS; ++bit) {
        if (bit != c.bit) {
            EXPECT_EQ(-1, events.iErrorCode[bit]) << bit;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkEvent, ::testing::Values(
    EventCase{"Read", false, FD_READ | FD_CLOSE, SendBytes, FD_READ, FD_READ_BIT, 0},
    EventCase{"Accept", true, FD_ACCEPT | FD_CLOSE, ConnectToListener, FD_ACCEPT, FD_ACCEPT_BIT, 0},
    EventCase{"OrderlyClose", false, FD_READ | FD_CLOSE, CloseClient, FD_CLOSE, FD_CLOSE_BIT, 0},
    EventCase{"Reset", false, FD_READ | FD_CLOSE, ResetClient, FD_CLOSE, FD_CLOSE_BIT, WSAECONNRESET},
    EventCase{"WriteOnceConnected", false, FD_READ | FD_WRITE, Nothing, FD_WRITE, FD_WRITE_BIT, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(NetworkEvents, CreatedEventIsManualResetAndUnset)
{
    EXPECT_TRUE(Quiet(0));
    ASSERT_TRUE(SetEvent(m_event));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_event, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_event, 0));
}

TEST_F(NetworkEvents, ReadComesAgainOnlyAfterARecvWhileBytesWait)
{
    Connect();
    ASSERT_EQ(0, WSAEventSelect(server, m_event, FD_READ));
    ASSERT_EQ(2, send(client, "ab", 2, 0));
    EXPECT_EQ(FD_READ, Take(server).lNetworkEvents);
    // Taken and reset; the same bytes are not told of again before a recv.
    EXPECT_TRUE(Quiet());
    char buffer[8];
    ASSERT_EQ(1, recv(server, buffer, 1, 0));
    EXPECT_EQ(FD_READ, Take(server).lNetworkEvents);
    ASSERT_EQ(1, recv(server, buffer, sizeof buffer, 0));
    EXPECT_TRUE(Quiet());
    WSANETWORKEVENTS events{};
    ASSERT_EQ(0, WSAEnumNetworkEvents(server, NULL, &events));
    EXPECT_EQ(0, events.lNetworkEvents);

    ASSERT_EQ(1, send(client, "c", 1, 0));
    EXPECT_EQ(FD_READ, Take(server).lNetworkEvents);
}

TEST_F(NetworkEvents, WriteComesAgainOnlyAfterASendWouldBlock)
{
    Connect();
    const int small = 4096;
    ASSERT_EQ(0, setsockopt(client, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small));
    ASSERT_EQ(0, WSAEventSelect(client, m_event, FD_WRITE));
    EXPECT_EQ(FD_WRITE, Take(client).lNetworkEvents);
    EXPECT_TRUE(Quiet());

    // The association made the socket non-blocking: the buffers fill.
    const std::string block(65536, 'q');
    long long sent = 0;
    for (int n; (n = send(client, block.data(), block.size(), 0)) > 0;)
        sent += n;
    ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    char buffer[65536];
    for (long long got = 0; got < sent;) {
        const int n = recv(server, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0) << WSAGetLastError();
        got += n;
    }
    EXPECT_EQ(FD_WRITE, Take(client).lNetworkEvents);
}

TEST_F(NetworkEvents, AssociationMakesTheSocketNonBlockingAndAZeroMaskEndsIt)
{
    Connect();
    ASSERT_EQ(0, WSAEventSelect(server, m_event, FD_READ));
    char buffer[8];
    EXPECT_EQ(SOCKET_ERROR, recv(server, buffer, sizeof buffer, 0));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    ASSERT_EQ(0, WSAEventSelect(server, NULL, 0));
    ASSERT_EQ(1, send(client, "x", 1, 0));
    EXPECT_TRUE(Quiet());
}

TEST_F(NetworkEvents, AcceptedSocketTakesTheListenersAssociation)
{
    ASSERT_EQ(0, WSAEventSelect(listener, m_event, FD_ACCEPT | FD_READ));
    ConnectClient();
    EXPECT_EQ(FD_ACCEPT, Take(listener).lNetworkEvents);
    server = Keep(accept(listener, nullptr, nullptr));
    ASSERT_EQ(1, send(client, "x", 1, 0));
    EXPECT_EQ(FD_READ, Take(server).lNetworkEvents);
}

// A call that must fail, against its WSA code.
struct EventRefusalCase {
    std::string name;
    std::function<bool(SOCKET socket, WSAEVENT event, int notSocket)> fails;
    int error;
};

class NetworkEventRefusal : public NetworkEvents, public ::testing::WithParamInterface<EventRefusalCase> {};

TEST_P(NetworkEventRefusal, FailsWithItsCode)
{
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    EXPECT_TRUE(GetParam().fails(client, m_event, pipeEnds[0]));
    EXPECT_EQ(GetParam().error, WSAGetLastError());
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkEventRefusal, ::testing::Values(
    EventRefusalCase{"SelectOnAPipe",
                     [](SOCKET, WSAEVENT e, int pipe) { return WSAEventSelect(SOCKET(pipe), e, FD_READ) == SOCKET_ERROR; },
                     WSAENOTSOCK},
    EventRefusalCase{"SelectWithoutEvent",
                     [](SOCKET s, WSAEVENT, int) { return WSAEventSelect(s, NULL, FD_READ) == SOCKET_ERROR; }, WSAEINVAL},
    EventRefusalCase{"EnumerateOnAPipe",
                     [](SOCKET, WSAEVENT e, int pipe) {
                         WSANETWORKEVENTS events;
                         return WSAEnumNetworkEvents(SOCKET(pipe), e, &events) == SOCKET_ERROR;
                     },
                     WSAENOTSOCK},
    EventRefusalCase{"EnumerateIntoNothing",
                     [](SOCKET s, WSAEVENT e, int) { return WSAEnumNetworkEvents(s, e, nullptr) == SOCKET_ERROR; },
                     WSAEFAULT},
    EventRefusalCase{"CloseNoEvent", [](SOCKET, WSAEVENT, int) { return !WSACloseEvent(WSA_INVALID_EVENT); },
                     WSA_INVALID_HANDLE}),
    [](const auto& info) { return info.param.name; });

TEST(NetworkEventStartup, CallsFailBeforeStartup)
{
    EXPECT_EQ(WSA_INVALID_EVENT, WSACreateEvent());
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
    WSANETWORKEVENTS events;
    EXPECT_EQ(SOCKET_ERROR, WSAEnumNetworkEvents(SOCKET(0), NULL, &events));
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
}
