// WSAPoll, the duplication of a socket, the service lookups and the address
// texts: what the network library relies on when it waits, copies a socket
// or reads a port from the settings.
#include "platform/winsock/WinSock.h"
#include "testing/LoopbackSockets.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/Process.h"

namespace {

using qvtest::Loopback;

// Winsock started, a listener and a connected pair on loopback, all closed
// again at the end.
class Sockets
{
public:
    Sockets()
    {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        listener = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address = Loopback(0);
        int length = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, SOMAXCONN);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = Keep(accept(listener, nullptr, nullptr));
    }
    ~Sockets()
    {
        for (SOCKET s : m_kept)
            closesocket(s);
        if (m_started)
            WSACleanup();
    }
    Sockets(const Sockets&) = delete;
    Sockets& operator=(const Sockets&) = delete;

    bool Ok() const { return m_started && server != INVALID_SOCKET && client != INVALID_SOCKET; }

    SOCKET Keep(SOCKET s)
    {
        if (s != INVALID_SOCKET)
            m_kept.push_back(s);
        return s;
    }

    // Closed at once: its number is no socket any more.
    void Close(SOCKET& s)
    {
        closesocket(s);
        std::erase(m_kept, s);
    }

    // The socket under a number above FD_SETSIZE, or INVALID_SOCKET when the
    // descriptor limit cannot be raised that far.
    SOCKET AboveFdSetSize(SOCKET s)
    {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 1200)
            return INVALID_SOCKET;
        if (limit.rlim_cur < 1200) {
            limit.rlim_cur = 1200;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return INVALID_SOCKET;
        }
        const int high = ::fcntl(int(s), F_DUPFD_CLOEXEC, 1100);
        return high < 0 ? INVALID_SOCKET : Keep(SOCKET(high));
    }

    SOCKET listener = INVALID_SOCKET;
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;

private:
    bool m_started = false;
    std::vector<SOCKET> m_kept;
};

// A bounded wait for the condition a case sets up to reach the socket.
const INT kArrives = 5000;

// The state a case makes, the socket it polls and what it asks for, and what
// WSAPoll answers.
struct PollCase {
    const char* name;
    std::function<void(Sockets&)> make;
    SOCKET Sockets::*polled;
    SHORT events;
    INT timeout;
    bool aboveFdSetSize;
    int result;
    SHORT revents;
};

class SocketPoll : public ::testing::TestWithParam<PollCase> {};

TEST_P(SocketPoll, ReportsTheAskedReadinessAndUnaskedConditions)
{
    const PollCase& c = GetParam();
    Sockets sockets;
    ASSERT_TRUE(sockets.Ok()) << WSAGetLastError();
    c.make(sockets);
    SOCKET polled = sockets.*c.polled;
    if (c.aboveFdSetSize) {
        polled = sockets.AboveFdSetSize(polled);
        if (polled == INVALID_SOCKET)
            GTEST_SKIP() << "the descriptor limit stays below 1200";
        ASSERT_GT(int(polled), FD_SETSIZE);
    }
    WSAPOLLFD entry{polled, c.events, SHORT(0x7fff)};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.result, WSAPoll(&entry, 1, c.timeout)) << WSAGetLastError();
    EXPECT_EQ(c.revents, entry.revents);
    if (c.result == 0) { // a time-out never ends early
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.timeout));
    }
}

void Nothing(Sockets&) {}

void ClientSends(Sockets& s)
{
    ASSERT_EQ(4, send(s.client, "ping", 4, 0));
}

void ClientCloses(Sockets& s)
{
    s.Close(s.client);
}

void ClientResets(Sockets& s)
{
    LINGER abortive{1, 0};
    ASSERT_EQ(0, setsockopt(s.client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive));
    s.Close(s.client);
}

void AnotherConnects(Sockets& s)
{
    sockaddr_in address{};
    int length = sizeof address;
    ASSERT_EQ(0, getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length));
    SOCKET other = s.Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_EQ(0, connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address));
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketPoll, ::testing::Values(
    PollCase{"IdleIsNotReadable", Nothing, &Sockets::server, POLLRDNORM, 0, false, 0, 0},
    PollCase{"IdleTimesOut", Nothing, &Sockets::server, POLLIN, 30, false, 0, 0},
    PollCase{"IdleIsWritable", Nothing, &Sockets::server, POLLRDNORM | POLLWRNORM, kArrives, false, 1, POLLWRNORM},
    PollCase{"DataIsReadable", ClientSends, &Sockets::server, POLLRDNORM, kArrives, false, 1, POLLRDNORM},
    PollCase{"DataUnaskedIsNotReported", ClientSends, &Sockets::server, POLLWRNORM, kArrives, false, 1, POLLWRNORM},
    PollCase{"DataAbove1024IsReadable", ClientSends, &Sockets::server, POLLRDNORM, kArrives, true, 1, POLLRDNORM},
    PollCase{"PeerCloseIsAHangUp", ClientCloses, &Sockets::server, POLLRDNORM, kArrives, false, 1,
             POLLRDNORM | POLLHUP},
    PollCase{"HangUpComesUnasked", ClientCloses, &Sockets::server, 0, kArrives, false, 1, POLLHUP},
    PollCase{"ResetIsAnErrorAndAHangUp", ClientResets, &Sockets::server, POLLRDNORM, kArrives, false, 1,
             POLLRDNORM | POLLERR | POLLHUP},
    PollCase{"PendingConnectionIsReadable", AnotherConnects, &Sockets::listener, POLLRDNORM, kArrives, false, 1,
             POLLRDNORM}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SocketPollFlags, HaveWindowsValues)
{
    EXPECT_EQ(0x0100, POLLRDNORM);
    EXPECT_EQ(0x0200, POLLRDBAND);
    EXPECT_EQ(0x0300, POLLIN);
    EXPECT_EQ(0x0400, POLLPRI);
    EXPECT_EQ(0x0010, POLLWRNORM);
    EXPECT_EQ(0x0010, POLLOUT);
    EXPECT_EQ(0x0020, POLLWRBAND);
    EXPECT_EQ(0x0001, POLLERR);
    EXPECT_EQ(0x0002, POLLHUP);
    EXPECT_EQ(0x0004, POLLNVAL);
}

// Entries that make the call fail, or that report POLLNVAL beside a valid one.
struct PollErrorCase {
    const char* name;
    bool closedEntry;   // an entry whose socket was closed
    bool validEntry;    // an entry with the open server socket
    bool ignoredEntry;  // an entry with INVALID_SOCKET
    SHORT events;
    int result;
    int error;          // when the result is SOCKET_ERROR
    SHORT closedRevents;
};

class SocketPollErrors : public ::testing::TestWithParam<PollErrorCase> {};

TEST_P(SocketPollErrors, GiveTheWindowsCode)
{
    const PollErrorCase& c = GetParam();
    Sockets sockets;
    ASSERT_TRUE(sockets.Ok()) << WSAGetLastError();
    SOCKET closed = sockets.Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockets.Close(closed);
    std::vector<WSAPOLLFD> entries;
    if (c.closedEntry)
        entries.push_back(WSAPOLLFD{closed, c.events, 0});
    if (c.validEntry)
        entries.push_back(WSAPOLLFD{sockets.server, c.events, 0});
    if (c.ignoredEntry)
        entries.push_back(WSAPOLLFD{INVALID_SOCKET, c.events, 0});
    WSASetLastError(0);
    EXPECT_EQ(c.result, WSAPoll(entries.data(), ULONG(entries.size()), 0));
    if (c.result == SOCKET_ERROR) {
        EXPECT_EQ(c.error, WSAGetLastError());
    } else if (c.closedEntry) {
        EXPECT_EQ(c.closedRevents, entries[0].revents);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketPollErrors, ::testing::Values(
    PollErrorCase{"NoEntries", false, false, false, POLLRDNORM, SOCKET_ERROR, WSAEINVAL, 0},
    PollErrorCase{"OnlyAClosedSocket", true, false, false, POLLRDNORM, SOCKET_ERROR, WSAEINVAL, 0},
    PollErrorCase{"OnlyIgnoredEntries", false, false, true, POLLRDNORM, SOCKET_ERROR, WSAEINVAL, 0},
    PollErrorCase{"PriorityIsNotSupported", false, true, false, POLLPRI, SOCKET_ERROR, WSAEINVAL, 0},
    PollErrorCase{"WriteBandIsNoRequest", false, true, false, POLLWRBAND, SOCKET_ERROR, WSAEINVAL, 0},
    PollErrorCase{"ClosedBesideValidIsInvalid", true, true, false, POLLRDNORM, 1, 0, POLLNVAL},
    PollErrorCase{"IgnoredBesideValidCountsNothing", false, true, true, POLLRDNORM, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SocketPollStartup, FailsBeforeStartup)
{
    WSAPOLLFD entry{SOCKET(0), POLLRDNORM, 0};
    EXPECT_EQ(SOCKET_ERROR, WSAPoll(&entry, 1, 0));
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
}

std::string Receive(SOCKET s, size_t length)
{
    std::string received;
    char buffer[64];
    while (received.size() < length) {
        WSAPOLLFD entry{s, POLLRDNORM, 0};
        if (WSAPoll(&entry, 1, kArrives) != 1)
            break;
        const int got = recv(s, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, size_t(got));
    }
    return received;
}

TEST(DuplicateSocket, GivesAnIndependentDescriptorOnTheSameConnection)
{
    Sockets sockets;
    ASSERT_TRUE(sockets.Ok()) << WSAGetLastError();
    WSAPROTOCOL_INFOA description{};
    ASSERT_EQ(0, WSADuplicateSocketA(sockets.server, GetCurrentProcessId(), &description)) << WSAGetLastError();
    EXPECT_EQ(AF_INET, description.iAddressFamily);
    EXPECT_EQ(SOCK_STREAM, description.iSocketType);
    EXPECT_EQ(IPPROTO_TCP, description.iProtocol);
    const SOCKET copy = sockets.Keep(
        WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &description, 0, WSA_FLAG_OVERLAPPED));
    ASSERT_NE(INVALID_SOCKET, copy) << WSAGetLastError();
    EXPECT_NE(sockets.server, copy);

    // The original closed, the copy still carries the connection both ways.
    sockets.Close(sockets.server);
    ASSERT_EQ(4, send(sockets.client, "ping", 4, 0));
    EXPECT_EQ("ping", Receive(copy, 4));
    ASSERT_EQ(4, send(copy, "pong", 4, 0));
    EXPECT_EQ("pong", Receive(sockets.client, 4));

    // A description is taken once.
    EXPECT_EQ(INVALID_SOCKET, WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &description, 0, 0));
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

// What makes WSADuplicateSocketA or WSASocketA fail.
struct DuplicateErrorCase {
    const char* name;
    bool closedSocket;
    bool otherProcess;
    bool madeUpDescription;
    int type;  // given to WSASocketA
    int error;
};

class DuplicateSocketErrors : public ::testing::TestWithParam<DuplicateErrorCase> {};

TEST_P(DuplicateSocketErrors, GiveTheWindowsCode)
{
    const DuplicateErrorCase& c = GetParam();
    Sockets sockets;
    ASSERT_TRUE(sockets.Ok()) << WSAGetLastError();
    SOCKET source = sockets.server;
    if (c.closedSocket)
        sockets.Close(source);
    WSAPROTOCOL_INFOA description{};
    const DWORD process = GetCurrentProcessId() + (c.otherProcess ? 1 : 0);
    SOCKET copy;
    if (c.madeUpDescription) {
        description.iAddressFamily = AF_INET;
        description.iSocketType = SOCK_STREAM;
        description.iProtocol = IPPROTO_TCP;
        description.dwProviderReserved = 0x7fffffff;
    } else if (WSADuplicateSocketA(source, process, &description) != 0) {
        EXPECT_EQ(c.error, WSAGetLastError());
        return;
    }
    copy = sockets.Keep(WSASocketA(FROM_PROTOCOL_INFO, c.type, FROM_PROTOCOL_INFO, &description, 0, 0));
    EXPECT_EQ(INVALID_SOCKET, copy);
    EXPECT_EQ(c.error, WSAGetLastError());
    // A refused description is still there to be taken.
    if (!c.madeUpDescription) {
        EXPECT_NE(INVALID_SOCKET, sockets.Keep(WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO,
                                                          &description, 0, 0)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateSocketErrors, ::testing::Values(
    DuplicateErrorCase{"ClosedSocket", true, false, false, FROM_PROTOCOL_INFO, WSAENOTSOCK},
    DuplicateErrorCase{"AnotherProcess", false, true, false, FROM_PROTOCOL_INFO, WSAEINVAL},
    DuplicateErrorCase{"MadeUpDescription", false, false, true, FROM_PROTOCOL_INFO, WSAEINVAL},
    DuplicateErrorCase{"TypeAgainstTheDescription", false, false, false, SOCK_DGRAM, WSAEINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

// The service database by name and by port, without a start-up, as settings
// are read before Winsock is started.
struct ServiceCase {
    const char* name;
    const char* protocol;
    int port;  // host order; 0: not found
};

class ServiceLookup : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceLookup, FindsByNameAndPort)
{
    const ServiceCase& c = GetParam();
    WSASetLastError(0);
    const servent* byName = getservbyname(c.name, c.protocol);
    if (c.port == 0) {
        EXPECT_EQ(nullptr, byName);
        EXPECT_EQ(WSANO_DATA, WSAGetLastError());
        return;
    }
    ASSERT_NE(nullptr, byName) << WSAGetLastError();
    EXPECT_EQ(c.port, ntohs(u_short(byName->s_port)));
    const servent* byPort = getservbyport(htons(u_short(c.port)), c.protocol);
    ASSERT_NE(nullptr, byPort) << WSAGetLastError();
    EXPECT_STREQ(c.name, byPort->s_name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceLookup, ::testing::Values(
    ServiceCase{"smtp", "tcp", 25},
    ServiceCase{"domain", "udp", 53},
    ServiceCase{"http", nullptr, 80},   // any protocol
    ServiceCase{"no-such-service", "tcp", 0}),
    [](const auto& info) { return std::string(info.param.name[0] == 'n' ? "Unknown" : info.param.name); });

TEST(ServiceLookupResult, IsTheCallingThreadsOwn)
{
    const servent* mine = getservbyname("smtp", "tcp");
    ASSERT_NE(nullptr, mine);
    std::thread([] { EXPECT_NE(nullptr, getservbyname("http", "tcp")); }).join();
    EXPECT_STREQ("smtp", mine->s_name);
    EXPECT_EQ(nullptr, getservbyport(htons(61799), "tcp"));
    EXPECT_EQ(WSANO_DATA, WSAGetLastError());
}

// Address texts to binary and back, without a start-up.
struct AddressTextCase {
    int family;
    const char* text;
    int result;
    int error;  // when the result is -1
};

class AddressText : public ::testing::TestWithParam<AddressTextCase> {};

TEST_P(AddressText, ParsesAndFormatsLikeWindows)
{
    const AddressTextCase& c = GetParam();
    in6_addr address{};
    WSASetLastError(0);
    EXPECT_EQ(c.result, inet_pton(c.family, c.text, &address));
    if (c.result == -1) {
        EXPECT_EQ(c.error, WSAGetLastError());
    }
    if (c.result != 1)
        return;
    char text[INET6_ADDRSTRLEN];
    ASSERT_NE(nullptr, inet_ntop(c.family, &address, text, sizeof text)) << WSAGetLastError();
    EXPECT_STREQ(c.text, text);
    EXPECT_EQ(nullptr, InetNtopA(c.family, &address, text, 3));  // too small for any address
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WSAGetLastError());
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressText, ::testing::Values(
    AddressTextCase{AF_INET, "127.0.0.1", 1, 0},
    AddressTextCase{AF_INET, "10.1.2", 0, 0},      // three parts are no dotted address
    AddressTextCase{AF_INET, "256.1.2.3", 0, 0},
    AddressTextCase{AF_INET6, "::1", 1, 0},
    AddressTextCase{AF_INET6, "127.0.0.1", 0, 0},
    AddressTextCase{AF_UNIX, "127.0.0.1", -1, WSAEAFNOSUPPORT},
    AddressTextCase{AF_INET, nullptr, -1, WSAEFAULT}));

} // namespace
