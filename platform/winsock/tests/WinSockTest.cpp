// WinSock.h comes first: the headers after it must still compile and keep
// their own meaning of the socket names.
#include "platform/winsock/WinSock.h"
#include "platform/win32/Process.h"
#include "testing/LoopbackSockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qvtest::Loopback;
using qvtest::PortOf;

// Winsock started for the test, with loopback sockets that are closed again.
class WinSock : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }

    void TearDown() override
    {
        // The results are not checked, because some tests close a kept socket themselves and leave
        // it in the list.
        for (SOCKET s : m_sockets)
            closesocket(s);
        // Success here means the startup count is balanced: SetUp took one reference and this call
        // gives it back.
        EXPECT_EQ(0, WSACleanup());
    }

    // Closed before the end, so that its number is free for the next socket.
    void Drop(SOCKET s)
    {
        EXPECT_EQ(0, closesocket(s));
        // Without this TearDown would close the number a second time, and by then it may belong to
        // a newer socket.
        std::erase(m_sockets, s);
    }

    // Records the socket for TearDown and hands it back, so that a creating call can be wrapped in
    // place. An invalid socket is reported but still stored and returned.
    SOCKET Keep(SOCKET s)
    {
        // EXPECT, not ASSERT: gtest's fatal checks return without a value, so they cannot stand in
        // a function that returns one.
        EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
        m_sockets.push_back(s);
        return s;
    }

    // A blocking TCP socket that gives up a receive after 5 s, so that a fault
    // fails the test instead of hanging it.
    SOCKET Tcp()
    {
        SOCKET s = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        // Winsock takes this option as a DWORD of milliseconds, where POSIX takes a timeval.
        DWORD timeout = 5000;
        EXPECT_EQ(0, setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout));
        return s;
    }

    // A socket bound to a loopback port that the system chose.
    SOCKET Bound(u_short& port)
    {
        SOCKET s = Tcp();
        sockaddr_in address = Loopback(0);
        EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address));
        // The port can be read only after bind, which is when the system replaces port 0 with a
        // real number.
        port = PortOf(s);
        return s;
    }

    // Once listen succeeds the system completes connections into the backlog by itself, so a test
    // can connect and then accept on one thread.
    SOCKET Listening(u_short& port)
    {
        SOCKET s = Bound(port);
        EXPECT_EQ(0, listen(s, SOMAXCONN));
        return s;
    }

    // Gives back the plain result of connect and leaves the last error as it is, since some tests
    // expect a refusal or a pending connection.
    int Connect(SOCKET s, u_short port)
    {
        sockaddr_in address = Loopback(port);
        return connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    // A connected pair: client and the server's accepted end.
    std::pair<SOCKET, SOCKET> Pair()
    {
        u_short port = 0;
        SOCKET listener = Listening(port);
        SOCKET client = Tcp();
        // The blocking connect returns as soon as the backlog holds the connection, so the accept
        // that follows finds it waiting. The listener stays open until TearDown.
        EXPECT_EQ(0, Connect(client, port));
        SOCKET server = Keep(accept(listener, nullptr, nullptr));
        return {client, server};
    }

    // Waits until a receive would not block. That is also true at the end of the stream and after
    // a reset, not only when bytes have arrived.
    static bool Readable(SOCKET s, long seconds = 5)
    {
        fd_set read;
        FD_ZERO(&read);
        FD_SET(s, &read);
        timeval timeout{seconds, 0};
        // Winsock ignores the first argument, so 0 is right here; a POSIX select given 0 would
        // look at no descriptor at all.
        return select(0, &read, nullptr, nullptr, &timeout) == 1 && FD_ISSET(s, &read);
    }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    static void SetNonBlocking(SOCKET s)
    {
        u_long on = 1;
        ASSERT_EQ(0, ioctlsocket(s, FIONBIO, &on));
    }

    // Reads the socket's pending error, which also clears it, so a second call would not see the
    // same error again.
    static int SocketError(SOCKET s)
    {
        // Starts at -1 so that a value the call never wrote cannot pass for 0, which means no
        // error.
        int error = -1;
        int length = sizeof error;
        EXPECT_EQ(0, getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length));
        return error;
    }

    // Sockets still to be closed, in the order they were made. Keep adds to it and Drop removes
    // from it.
    std::vector<SOCKET> m_sockets;
};

} // namespace

// Stands outside the WinSock fixture because it needs a startup count of zero. Every test in this
// process must therefore balance its own startups.
TEST(WinSockStartup, SocketCallsFailBeforeStartup)
{
    EXPECT_EQ(INVALID_SOCKET, socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
    // The Winsock error and the thread's Win32 last error are expected to be one and the same
    // value.
    EXPECT_EQ(DWORD(WSANOTINITIALISED), GetLastError());
    addrinfo* result = nullptr;
    // getaddrinfo returns its error code directly instead of SOCKET_ERROR.
    EXPECT_EQ(WSANOTINITIALISED, getaddrinfo("localhost", nullptr, nullptr, &result));
    EXPECT_EQ(nullptr, gethostbyname("localhost"));
    // A cleanup with no startup before it must fail, not push the count below zero.
    EXPECT_EQ(SOCKET_ERROR, WSACleanup());
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
}

// Two startups make the count 2. The first cleanup leaves 1, so sockets still work; the second
// leaves 0, and the next socket call fails.
TEST(WinSockStartup, IsReferenceCounted)
{
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    ASSERT_EQ(0, WSACleanup());
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_NE(INVALID_SOCKET, s);
    EXPECT_EQ(0, closesocket(s));
    ASSERT_EQ(0, WSACleanup());
    EXPECT_EQ(INVALID_SOCKET, socket(AF_INET, SOCK_DGRAM, 0));
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
}

struct VersionCase {
    // MAKEWORD puts the major version in the low byte, so version 1.0 is 0x0001 and version 2.2 is
    // 0x0202.
    WORD requested;
    int result;
};

class WinSockVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WinSockVersion, AcceptsOneOneToTwoTwo)
{
    WSADATA data{};
    int result = WSAStartup(GetParam().requested, &data);
    EXPECT_EQ(GetParam().result, result);
    // Checked before the result is looked at: the highest version is filled in even when the
    // request is refused.
    EXPECT_EQ(MAKEWORD(2, 2), data.wHighVersion);
    if (result == 0) {
        // An accepted version comes back as it was asked for: a request for 1.1 gives 1.1, not
        // 2.2.
        EXPECT_EQ(GetParam().requested, data.wVersion);
        EXPECT_STREQ("Running", data.szSystemStatus);
        // Only a successful startup adds a reference, so a refused one must not be cleaned up.
        EXPECT_EQ(0, WSACleanup());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WinSockVersion, ::testing::Values(
    VersionCase{MAKEWORD(1, 1), 0},
    VersionCase{MAKEWORD(2, 0), 0},
    VersionCase{MAKEWORD(2, 2), 0},
    VersionCase{MAKEWORD(1, 0), WSAVERNOTSUPPORTED},
    VersionCase{MAKEWORD(2, 3), WSAVERNOTSUPPORTED},
    VersionCase{MAKEWORD(3, 0), WSAVERNOTSUPPORTED}));

TEST_F(WinSock, ConnectedPairCarriesDataBothWays)
{
    u_short port = 0;
    SOCKET listener = Listening(port);
    SOCKET client = Tcp();
    ASSERT_EQ(0, Connect(client, port));
    sockaddr_in peer{};
    // Holds the room available on the way in and the size of the address written on the way out.
    int peerLength = sizeof peer;
    SOCKET server = Keep(accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength));
    EXPECT_EQ(int(sizeof peer), peerLength);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), peer.sin_addr.s_addr);
    // sin_port is in network byte order, so it is turned round before it is compared with the
    // client's own port.
    EXPECT_EQ(PortOf(client), ntohs(peer.sin_port));

    const char hello[] = "hello";
    EXPECT_EQ(5, send(client, hello, sizeof hello - 1, 0)); // a size_t length, as callers write it
    std::string received;
    char buffer[16];
    // TCP keeps no message borders, so the five bytes may come in several pieces. A result of 0 or
    // less ends the test instead of looping for ever.
    while (received.size() < 5) {
        int got = recv(server, buffer, sizeof buffer, 0);
        ASSERT_GT(got, 0) << WSAGetLastError();
        received.append(buffer, size_t(got));
    }
    EXPECT_EQ("hello", received);
    EXPECT_EQ(2, send(server, "ok", 2, 0));
    // MSG_WAITALL holds the call until both bytes are there, so no loop is needed this time.
    EXPECT_EQ(2, recv(client, buffer, 2, MSG_WAITALL));
    EXPECT_EQ("ok", std::string(buffer, 2));
}

TEST_F(WinSock, NonBlockingConnectBecomesWritable)
{
    u_short port = 0;
    Listening(port);
    SOCKET client = Tcp();
    SetNonBlocking(client);
    int result = Connect(client, port);
    // A loopback connection may complete at once or still be pending. Both are accepted, and
    // select must report the socket writable either way.
    if (result != 0) {
        ASSERT_EQ(SOCKET_ERROR, result);
        ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    }
    fd_set write, except;
    FD_ZERO(&write);
    FD_ZERO(&except);
    FD_SET(client, &write);
    FD_SET(client, &except);
    timeval timeout{5, 0};
    // select counts entries over all its sets, so 1 means that the socket is in just one of the
    // two.
    EXPECT_EQ(1, select(0, nullptr, &write, &except, &timeout));
    EXPECT_TRUE(FD_ISSET(client, &write));
    EXPECT_FALSE(FD_ISSET(client, &except));
    EXPECT_EQ(0, SocketError(client));
}

TEST_F(WinSock, FailedNonBlockingConnectIsReportedInTheExceptionSet)
{
    u_short port = 0;
    Bound(port); // bound but not listening: the port refuses
    SOCKET client = Tcp();
    SetNonBlocking(client);
    int result = Connect(client, port);
    ASSERT_EQ(SOCKET_ERROR, result);
    if (WSAGetLastError() == WSAECONNREFUSED)
        return; // refused at once: nothing left to wait for
    ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    fd_set write, except;
    FD_ZERO(&write);
    FD_ZERO(&except);
    FD_SET(client, &write);
    FD_SET(client, &except);
    timeval timeout{5, 0};
    // Winsock reports a failed connect in the exception set and not in the write set, whereas a
    // POSIX select would mark the socket writable.
    EXPECT_EQ(1, select(0, nullptr, &write, &except, &timeout));
    EXPECT_FALSE(FD_ISSET(client, &write));
    EXPECT_TRUE(FD_ISSET(client, &except));
    // The set says only that the connect failed; the reason is kept in SO_ERROR.
    EXPECT_EQ(WSAECONNREFUSED, SocketError(client));
}

TEST_F(WinSock, SelectWithZeroTimeoutPollsAnIdleSocket)
{
    auto [client, server] = Pair();
    fd_set read;
    FD_ZERO(&read);
    FD_SET(server, &read);
    timeval poll{0, 0};
    // On a time-out select also empties the set it was given, which the next check relies on.
    EXPECT_EQ(0, select(0, &read, nullptr, nullptr, &poll));
    EXPECT_FALSE(FD_ISSET(server, &read));

    fd_set empty;
    FD_ZERO(&empty);
    // Winsock refuses a select without a single socket, where POSIX would treat it as a plain
    // sleep.
    EXPECT_EQ(SOCKET_ERROR, select(0, &empty, nullptr, nullptr, &poll));
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST_F(WinSock, RecvAfterThePeerClosedReturnsZero)
{
    auto [client, server] = Pair();
    ASSERT_EQ(0, closesocket(server));
    char buffer[8];
    EXPECT_EQ(0, recv(client, buffer, sizeof buffer, 0));
}

TEST_F(WinSock, ConnectToAClosedPortIsRefused)
{
    u_short port = 0;
    // Bound but never listening: the number is held, so no other program can start to serve it
    // during the test.
    Bound(port);
    SOCKET client = Tcp();
    // Clears any earlier error, so that the value read below can only come from the connect.
    SetLastError(0);
    EXPECT_EQ(SOCKET_ERROR, Connect(client, port));
    EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
    EXPECT_EQ(DWORD(WSAECONNREFUSED), GetLastError());
}

TEST_F(WinSock, SendOnAResetConnectionFailsWithoutSignal)
{
    auto [client, server] = Pair();
    // An abortive close: the peer answers with a reset.
    LINGER abortive{1, 0};
    ASSERT_EQ(0, setsockopt(server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
                            sizeof abortive));
    ASSERT_EQ(0, closesocket(server));
    // Waits for the reset to arrive. Without this the first send could still succeed.
    ASSERT_TRUE(Readable(client));
    // The first failure reports the reset, the next ones would raise SIGPIPE
    // on the host.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SOCKET_ERROR, send(client, "x", 1, 0));
        // The host gives ECONNRESET once and EPIPE afterwards. Both map to WSAECONNRESET, so every
        // round expects the same code.
        EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
    }
}

TEST_F(WinSock, ShutdownDirectionsFailLikeWindows)
{
    auto [client, server] = Pair();
    ASSERT_EQ(0, shutdown(client, SD_SEND));
    EXPECT_EQ(SOCKET_ERROR, send(client, "x", 1, 0));
    EXPECT_EQ(WSAESHUTDOWN, WSAGetLastError());
    char buffer[4];
    // The peer sees the half-closed connection as an ordinary end of the stream, not as an error.
    EXPECT_EQ(0, recv(server, buffer, sizeof buffer, 0));

    ASSERT_EQ(0, shutdown(server, SD_RECEIVE));
    // A receive after the socket's own SD_RECEIVE is an error in Winsock, while POSIX would return
    // 0 as if the peer had ended.
    EXPECT_EQ(SOCKET_ERROR, recv(server, buffer, sizeof buffer, 0));
    EXPECT_EQ(WSAESHUTDOWN, WSAGetLastError());
}

TEST_F(WinSock, ReceiveTimeoutIsADwordOfMillisecondsAndFailsWithTimedOut)
{
    auto [client, server] = Pair();
    // Replaces the 5 s that Tcp() gave the client, so the receive below fails after about 200 ms.
    DWORD timeout = 200;
    ASSERT_EQ(0, setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout));
    DWORD read = 0;
    int length = sizeof read;
    ASSERT_EQ(0, getsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&read), &length));
    EXPECT_EQ(200u, read);
    EXPECT_EQ(int(sizeof read), length);

    char buffer[4];
    EXPECT_EQ(SOCKET_ERROR, recv(client, buffer, sizeof buffer, 0));
    // The host reports an expired time-out as EAGAIN, which by itself maps to WSAEWOULDBLOCK. On a
    // blocking socket the answer must be WSAETIMEDOUT instead.
    EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());
}

// A receive that must not wait, on a blocking socket with a receive time-out:
// what the peer did decides the answer, which comes at once.
TEST_F(WinSock, DontWaitReceiveAnswersAtOnceWhateverTheMode)
{
    const struct {
        const char* name;
        // What the far end does before the receive: nothing, a send or a shutdown.
        std::function<void(SOCKET peer)> peer;
        int flags;
        int result;
        // Compared only when the expected result is SOCKET_ERROR.
        int error;
        std::string bytes;
    } cases[] = {
        {"nothing sent", [](SOCKET) {}, MSG_DONTWAIT, SOCKET_ERROR, WSAEWOULDBLOCK, ""},
        {"nothing sent, peek", [](SOCKET) {}, MSG_PEEK | MSG_DONTWAIT, SOCKET_ERROR, WSAEWOULDBLOCK, ""},
        {"bytes sent", [](SOCKET peer) { ASSERT_EQ(3, send(peer, "abc", 3, 0)); }, MSG_DONTWAIT, 3, 0, "abc"},
        {"bytes sent, peek", [](SOCKET peer) { ASSERT_EQ(3, send(peer, "abc", 3, 0)); }, MSG_PEEK | MSG_DONTWAIT, 1,
         0, "a"},
        {"peer shut down", [](SOCKET peer) { ASSERT_EQ(0, shutdown(peer, SD_SEND)); }, MSG_PEEK | MSG_DONTWAIT, 0, 0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each case, so bytes that a peek left unread cannot reach the next one.
        auto [client, server] = Pair();
        c.peer(client);
        // Bytes or a shutdown need time to arrive, and a receive that does not wait could run too
        // early. With nothing sent there is nothing to wait for.
        if (c.result != SOCKET_ERROR) {
            ASSERT_TRUE(Readable(server));
        }
        char buffer[4] = {};
        // A peek asks for one byte, so "abc" gives 1 and "a". A plain receive offers room for four
        // and gets all 3.
        const int length = (c.flags & MSG_PEEK) ? 1 : int(sizeof buffer);
        const auto start = std::chrono::steady_clock::now();
        WSASetLastError(0);
        EXPECT_EQ(c.result, recv(server, buffer, length, c.flags));
        if (c.result == SOCKET_ERROR) {
            EXPECT_EQ(c.error, WSAGetLastError());
        }
        EXPECT_EQ(c.bytes, std::string(buffer, c.result > 0 ? size_t(c.result) : 0));
        // Two seconds is ample for an immediate answer, yet shorter than the 5 s time-out set by
        // Tcp(), so a receive that waited would be noticed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

// The blocking mode stays: a plain receive after one that did not wait still
// waits out the socket's time-out.
TEST_F(WinSock, DontWaitLeavesTheSocketBlocking)
{
    auto [client, server] = Pair();
    DWORD timeout = 100;
    ASSERT_EQ(0, setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout));
    char buffer[4];
    EXPECT_EQ(SOCKET_ERROR, recv(server, buffer, sizeof buffer, MSG_DONTWAIT));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    // The two error codes tell the modes apart: WSAEWOULDBLOCK did not wait, WSAETIMEDOUT waited
    // out the 100 ms.
    EXPECT_EQ(SOCKET_ERROR, recv(server, buffer, sizeof buffer, 0));
    EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());
}

// A number that a closed socket leaves is taken by the next one, which must
// be known by its own type, not by the closed socket's.
TEST_F(WinSock, ReusedNumberTakesTheNewSocketsType)
{
    // Learns a socket's type by describing it for duplication into this same process and reading
    // the type out of that description.
    const auto typeOf = [](SOCKET s) {
        WSAPROTOCOL_INFOA description{};
        EXPECT_EQ(0, WSADuplicateSocketA(s, GetCurrentProcessId(), &description)) << WSAGetLastError();
        // Opening the description completes the duplication. Closing the copy ends only the copy,
        // and the socket asked about stays usable.
        SOCKET copy = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &description, 0, 0);
        closesocket(copy);
        return description.iSocketType;
    };
    auto [client, server] = Pair();
    // Asked before the close, so that anything remembered under this number is already in place
    // when the number is used again.
    EXPECT_EQ(SOCK_STREAM, typeOf(server));
    EXPECT_EQ(SOCK_STREAM, typeOf(client));
    Drop(server);
    SOCKET datagram = Keep(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    // The rest proves something only if the number really was reused. The host hands out the
    // lowest free descriptor, which is the one just dropped.
    ASSERT_EQ(server, datagram) << "the system gave the new socket another number";
    EXPECT_EQ(SOCK_DGRAM, typeOf(datagram));
    Drop(datagram);
    // The same check the other way round, from datagram back to stream.
    SOCKET stream = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_EQ(server, stream);
    EXPECT_EQ(SOCK_STREAM, typeOf(stream));
}

TEST_F(WinSock, LingerTakesWindowsShortPairAndHostStruct)
{
    SOCKET s = Tcp();
    // Windows keeps this option as two 16-bit fields, 4 bytes in all, while the host's struct has
    // two ints. Here lingering is on, for 7 seconds.
    u_short windowsForm[2] = {1, 7};
    ASSERT_EQ(0, setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(windowsForm), 4));
    LINGER hostForm{};
    int length = sizeof hostForm;
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&hostForm), &length));
    EXPECT_EQ(1, hostForm.l_onoff);
    EXPECT_EQ(7, hostForm.l_linger);
    u_short back[2] = {};
    // The length passed in is what tells the two forms apart, so the value set once above can be
    // read back in either.
    length = 4;
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(back), &length));
    EXPECT_EQ(1, back[0]);
    EXPECT_EQ(7, back[1]);
}

TEST_F(WinSock, FionreadCountsTheWaitingBytes)
{
    auto [client, server] = Pair();
    ASSERT_EQ(5, send(client, "12345", 5, 0));
    // send returns before the bytes have reached the other end, and counting too early could give
    // 0.
    ASSERT_TRUE(Readable(server));
    u_long waiting = 0;
    ASSERT_EQ(0, ioctlsocket(server, FIONREAD, &waiting));
    EXPECT_EQ(5u, waiting);
}

TEST_F(WinSock, AcceptedSocketKeepsTheListenersNonBlockingMode)
{
    u_short port = 0;
    SOCKET listener = Listening(port);
    SetNonBlocking(listener);
    // With no client yet, a would-block failure shows that the listener has really left blocking
    // mode.
    EXPECT_EQ(INVALID_SOCKET, accept(listener, nullptr, nullptr));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());

    SOCKET client = Tcp();
    ASSERT_EQ(0, Connect(client, port));
    ASSERT_TRUE(Readable(listener));
    SOCKET server = Keep(accept(listener, nullptr, nullptr));
    char buffer[4];
    // Nobody made this socket non-blocking. WSAEWOULDBLOCK shows that it took the mode from the
    // listener, which a Linux accept does not do by itself.
    EXPECT_EQ(SOCKET_ERROR, recv(server, buffer, sizeof buffer, 0));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
}

TEST_F(WinSock, TruncatedDatagramFailsWithMessageSize)
{
    SOCKET receiver = Keep(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in address = Loopback(0);
    ASSERT_EQ(0, bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // The address was bound with port 0, so it is built again with the number the system chose.
    address = Loopback(PortOf(receiver));
    SOCKET sender = Keep(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    ASSERT_EQ(10, sendto(sender, "0123456789", 10, 0, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(2, sendto(sender, "ab", 2, 0, reinterpret_cast<sockaddr*>(&address), sizeof address));

    ASSERT_TRUE(Readable(receiver));
    char buffer[4] = {};
    sockaddr_in from{};
    int fromLength = sizeof from;
    // Ten bytes meet room for four: the buffer gets "0123" and the call still fails, where a POSIX
    // recvfrom would return 4.
    EXPECT_EQ(SOCKET_ERROR, recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                     &fromLength));
    EXPECT_EQ(WSAEMSGSIZE, WSAGetLastError());
    EXPECT_EQ("0123", std::string(buffer, 4));

    ASSERT_TRUE(Readable(receiver));
    // The rest of the first datagram is gone: this read gives the 2 bytes of the second, not
    // "4567".
    EXPECT_EQ(2, recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength));
    // The sender was never bound by hand; its first sendto gave it a port.
    EXPECT_EQ(PortOf(sender), ntohs(from.sin_port));
}

TEST_F(WinSock, GetAddrInfoResolvesLocalhostAndGivesWsaCodes)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    ASSERT_EQ(0, getaddrinfo("localhost", "80", &hints, &result));
    ASSERT_NE(nullptr, result);
    bool loopback = false;
    // localhost may also have IPv6 entries, so the list is searched, and only AF_INET entries may
    // be read as sockaddr_in.
    for (addrinfo* i = result; i; i = i->ai_next)
        if (i->ai_family == AF_INET)
            loopback |= reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    EXPECT_TRUE(loopback);
    // Freed before result is passed to the lookups below, which could overwrite the only pointer
    // to the list.
    freeaddrinfo(result);

    // Numeric-only lookups answer without a name server.
    hints.ai_flags = AI_NUMERICHOST;
    EXPECT_EQ(WSAHOST_NOT_FOUND, getaddrinfo("no-such-host", nullptr, &hints, &result));
    EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());
    EXPECT_EQ(WSATYPE_NOT_FOUND, getaddrinfo("127.0.0.1", "no-such-service", &hints, &result));

    sockaddr_in address = Loopback(80);
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    // The numeric flags keep the answer as digits; without them names such as localhost could come
    // back.
    EXPECT_EQ(0, getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, host, sizeof host, service,
                             sizeof service, NI_NUMERICHOST | NI_NUMERICSERV));
    EXPECT_STREQ("127.0.0.1", host);
    EXPECT_STREQ("80", service);
}

TEST_F(WinSock, GetHostByNameGivesIPv4Entries)
{
    hostent* entry = gethostbyname("127.0.0.1");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(AF_INET, entry->h_addrtype);
    // The length in bytes of each address in the list, which is in network byte order.
    EXPECT_EQ(4, entry->h_length);
    ASSERT_NE(nullptr, entry->h_addr_list[0]);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), reinterpret_cast<in_addr*>(entry->h_addr_list[0])->s_addr);
    // No aliases means a list that starts with its null end mark, not a null list.
    EXPECT_EQ(nullptr, entry->h_aliases[0]);

    // The entry belongs to Winsock: callers never free it, and a later lookup may overwrite it, so
    // the first one is finished with by now.
    entry = gethostbyname(nullptr); // the local computer
    ASSERT_NE(nullptr, entry);
    EXPECT_NE(nullptr, entry->h_addr_list[0]);
    char name[256];
    ASSERT_EQ(0, gethostname(name, sizeof name));
    EXPECT_STRNE("", name);
    // One byte holds only the terminator, and the name was just found not to be empty, so it
    // cannot fit.
    EXPECT_EQ(SOCKET_ERROR, gethostname(name, 1));
    EXPECT_EQ(WSAEFAULT, WSAGetLastError());
}

TEST_F(WinSock, HostNamesKeepTheirHostMeaning)
{
    // std::bind and libc's send on a plain descriptor are untouched by the
    // Windows names.
    auto add = std::bind([](int a, int b) { return a + b; }, 2, std::placeholders::_1);
    EXPECT_EQ(5, add(3));
    int pair[2];
    // These are host descriptors that the fixture does not know, so the test closes them itself.
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    const void* data = "z";
    // The void pointer, the size_t length and the ssize_t result are the host's own signature,
    // which has to stay callable beside the Winsock one.
    ssize_t sent = send(pair[0], data, size_t(1), 0);
    EXPECT_EQ(1, sent);
    ::close(pair[0]);
    ::close(pair[1]);
}

struct ErrnoCase {
    int err;
    int wsa;
};

class WinSockErrno : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(WinSockErrno, MapsToTheWsaCode)
{
    // Calls the mapping directly, so these cases need neither a startup nor a socket.
    EXPECT_EQ(GetParam().wsa, QvErrnoToWsaError(GetParam().err));
}

// Several host errors share one code. EINPROGRESS becomes WSAEWOULDBLOCK, which is what a pending
// connect reports, and EBADF joins ENOTSOCK because a closed number is no longer a socket. 0 stays
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, WinSockErrno, ::testing::Values(
    ErrnoCase{EWOULDBLOCK, WSAEWOULDBLOCK},
    ErrnoCase{EAGAIN, WSAEWOULDBLOCK},
    ErrnoCase{EINPROGRESS, WSAEWOULDBLOCK},
    ErrnoCase{EALREADY, WSAEALREADY},
    ErrnoCase{ECONNREFUSED, WSAECONNREFUSED},
    ErrnoCase{ECONNRESET, WSAECONNRESET},
    ErrnoCase{EPIPE, WSAECONNRESET},
    ErrnoCase{ECONNABORTED, WSAECONNABORTED},
    ErrnoCase{ETIMEDOUT, WSAETIMEDOUT},
    ErrnoCase{EADDRINUSE, WSAEADDRINUSE},
    ErrnoCase{EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    ErrnoCase{ENOTCONN, WSAENOTCONN},
    ErrnoCase{EISCONN, WSAEISCONN},
    ErrnoCase{EINVAL, WSAEINVAL},
    ErrnoCase{EHOSTUNREACH, WSAEHOSTUNREACH},
    ErrnoCase{ENETUNREACH, WSAENETUNREACH},
    ErrnoCase{EMSGSIZE, WSAEMSGSIZE},
    ErrnoCase{EBADF, WSAENOTSOCK},
    ErrnoCase{ENOTSOCK, WSAENOTSOCK},
    ErrnoCase{EAFNOSUPPORT, WSAEAFNOSUPPORT},
    ErrnoCase{EMFILE, WSAEMFILE},
    ErrnoCase{ENOBUFS, WSAENOBUFS},
    ErrnoCase{EACCES, WSAEACCES},
    ErrnoCase{EINTR, WSAEINTR},
    ErrnoCase{0, 0}));
