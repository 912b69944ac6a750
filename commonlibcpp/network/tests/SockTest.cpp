/*
 * Checks CSock against real loopback sockets: error texts, who holds a descriptor, connecting and
 * accepting, timed receives, complete sends, line reading with echo, datagrams and event waits.
 * The socket fixtures derive from SockTestBase, which clears the shared recorded log and starts
 * Winsock before a test and cleans Winsock up afterwards. Stream tests mostly let ConnectPair join
 * a client and a server wrapper, act on one end, and judge the outcome by the other end, the last
 * error code or the recorded log. Behaviour that differs only in its data is kept in case tables
 * for the parameterised tests.
 */
#include "network/Sock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ErrorText.h"
#include "HighDescriptors.h"
#include "SockTestSupport.h"
#include "platform/win32/Event.h"

namespace {

// The empty fixtures add nothing to SockTestBase; they split the tests into groups that can be
// picked by name.
class SockBasics : public SockTestBase {};
class SockTransfer : public SockTestBase {};
class SockDatagram : public SockTestBase {};

struct SockErrorTextCase {
    int code;
    std::string text;
};

// Not a SockTestBase: these lookups run without Winsock started and without the recorded log.
class SockErrorTexts : public ::testing::TestWithParam<SockErrorTextCase> {};

// A line typed at a terminal: the bytes sent, the line read, the echo.
struct SockLineCase {
    // Sent in full before the read starts, so the reader does not depend on how fast the keys
    // come.
    std::string input;
    // When TRUE the echo shows a star for each kept character, while the line still gets the real
    // text.
    BOOL mask;
    // Picks ReadLineCR instead of ReadLine; a line feed then neither ends the line nor becomes
    // part of it.
    BOOL carriageReturnOnly;
    // Holds the text after erasing, without the character that ended the line.
    std::string line;
    // Everything the client gets back until the stream ends, erase sequences included, so one echo
    // byte too many or too few fails the case.
    std::string echo;
};

class SockReadLine : public SockTestBase, public ::testing::WithParamInterface<SockLineCase> {};

// Receives exactly count bytes. A failure comes back as a bracketed text rather than an assertion,
// so the caller's comparison fails and the reason is at hand, also when this runs on a reader
// thread.
std::string ReceiveAll(CSock& sock, size_t count)
{
    std::string text(count, '\0');
    int received = 0;
    if (!sock.RecvExact(text.data(), (int)count, received, 10000))
        return "[failed: " + std::string(sock.GetLastErrorText()) + "]";
    return text;
}

} // namespace

TEST_P(SockErrorTexts, TableTextAndCode)
{
    EXPECT_EQ(GetParam().text, std::string(GetSockErrorText(GetParam().code)));
}

// The number in parentheses belongs to the text. The table mixes success, Winsock codes such as
// 10061 and 11001, and the wrapper's own codes such as 9889 for a failed TLS connect.
INSTANTIATE_TEST_SUITE_P(Cases, SockErrorTexts, ::testing::Values(
    SockErrorTextCase{0, "Successful request. (0)"},
    SockErrorTextCase{10061, "The attempt to connect was forcefully rejected. (10061)"},
    SockErrorTextCase{9889, "Unable to establish SSL connection. (9889)"},
    SockErrorTextCase{9898, "Unable to read proxy connection reply. (9898)"},
    SockErrorTextCase{9899, "Unable to send proxy connection request. (9899)"},
    SockErrorTextCase{9947, "Socket already in use (9947)"},
    SockErrorTextCase{9948, "Connection closed by remote host. (9948)"},
    SockErrorTextCase{9949, "Wait for reading datas timed out. (9949)"},
    SockErrorTextCase{9996, "Asynchrone thread: Unable to lock read buffer. (9996)"},
    SockErrorTextCase{9999, "Asynchrone thread: already started. (9999)"},
    SockErrorTextCase{11001, "Authoritative Answer Host not found. (11001)"}));

TEST(SockErrorTextOther, UnknownCodeGivesTheThreadsLastErrorText)
{
    SetLastError(5);
    const std::string expected = GetSystemErrorText(5);
    // Set again because building the expected text may have changed the thread's last error, which
    // the lookup below reads.
    SetLastError(5);
    // 12345 has no text in the table, so the result describes the thread's last error, 5, and not
    // the number passed in.
    EXPECT_EQ(expected, std::string(GetSockErrorText(12345)));
}

TEST_F(SockBasics, NameIsCutTo149Characters)
{
    // 149 characters is the longest name that survives whole, here through the constructor; of the
    // 200 given to SetName the first 149 remain.
    const std::string exact(149, 'n');
    const std::string tooLong(200, 'm');
    CSock named(exact.c_str());
    EXPECT_EQ(exact, named.GetName());
    named.SetName(tooLong.c_str());
    EXPECT_EQ(tooLong.substr(0, 149), named.GetName());

    // Close on a wrapper that never held a socket still succeeds.
    CSock unnamed;
    EXPECT_TRUE(unnamed.Close());
    const std::vector<std::string> lines = Log().Lines();
    ASSERT_GE(lines.size(), 2u);
    // An empty name shows up as empty quotes and as a leading space before the action. Only the
    // last two lines count, since the named wrapper has logged into the same recording.
    EXPECT_EQ(std::vector<std::string>({"Creating new CSock ''", " Close"}),
              std::vector<std::string>(lines.end() - 2, lines.end()));
}

TEST_F(SockBasics, AttachDetachAndCreateNeverLoseAHeldSocket)
{
    CSock sock("held");
    SOCKET handle = INVALID_SOCKET;
    // With nothing held, Detach fails with WSAENOTSOCK instead of handing out an invalid handle as
    // a success.
    EXPECT_FALSE(sock.Detach(handle));
    EXPECT_EQ(WSAENOTSOCK, sock.GetLastErrorCode());

    ASSERT_TRUE(sock.Create());
    const SOCKET first = sock.GetSocket();
    // A second Create or Attach refuses instead of dropping the held socket.
    EXPECT_FALSE(sock.Create());
    EXPECT_EQ(SockErrorInUse, sock.GetLastErrorCode());
    // The made-up handle only has to differ from the held one; Attach must turn it down because a
    // socket is already there.
    EXPECT_FALSE(sock.Attach(first + 1000));
    EXPECT_EQ(SockErrorInUse, sock.GetLastErrorCode());
    EXPECT_EQ(first, sock.GetSocket());

    ASSERT_TRUE(sock.Detach(handle));
    EXPECT_EQ(first, handle);
    EXPECT_FALSE(sock.HasSocket());
    // Detach blanks the name as well as giving up the handle. From here until the Attach below,
    // the test itself holds the socket.
    EXPECT_STREQ("", sock.GetName());

    ASSERT_TRUE(sock.Attach(handle, FALSE, "again"));
    // This socket was never connected to anything, so after Attach a TRUE from IsConnected says
    // nothing about a peer.
    EXPECT_TRUE(sock.IsConnected());
    EXPECT_FALSE(sock.IsListening());
    EXPECT_STREQ("again", sock.GetName());
}

TEST_F(SockBasics, CopyGivesEachObjectItsOwnDescriptor)
{
    CSock client("client");
    CSock server;
    ConnectPair(client, server);

    CSock copy("copy");
    // The target gets a socket of its own first, so that the assignment has one to close.
    ASSERT_TRUE(copy.Create());
    copy = client;
    ASSERT_TRUE(copy.HasSocket());
    // Different numbers for one connection show that the assignment duplicated the descriptor;
    // sharing the number would let one Close break both objects.
    EXPECT_NE(client.GetSocket(), copy.GetSocket());
    EXPECT_STREQ("client", copy.GetName());
    EXPECT_TRUE(Log().Mentions("copy Close ok"));  // its own socket was closed, not leaked

    // Closing the original leaves the copy working.
    EXPECT_TRUE(client.Close());
    EXPECT_TRUE(copy.SendData("ping", 4));
    EXPECT_EQ("ping", ReceiveAll(server, 4));
}

TEST_F(SockBasics, ListenAcceptAndPeerNames)
{
    CSock listener("listener");
    const WORD port = Listen(listener);
    ASSERT_NE(0, port);
    EXPECT_TRUE(listener.IsListening());

    // A listening socket refuses to connect without touching the last error.
    listener.SetLastErrorCode(777);
    EXPECT_FALSE(listener.ConnectDirect(CSockAddressList("127.0.0.1").GetAt(0), port));
    // 777 is an arbitrary marker: finding it again shows that the refused connect left the code
    // alone.
    EXPECT_EQ(777, listener.GetLastErrorCode());
    EXPECT_TRUE(Log().Mentions("error socket is listening"));

    CSock client("client");
    ASSERT_TRUE(client.Connect(CSockAddressList("127.0.0.1"), port));
    EXPECT_TRUE(client.IsConnected());

    CSock* accepted = nullptr;
    ASSERT_TRUE(listener.Accept(accepted, "accepted"));
    // The accepted wrapper belongs to the caller; holding it here frees it even when a later
    // assertion leaves the test early.
    std::unique_ptr<CSock> owned(accepted);
    EXPECT_STREQ("accepted", owned->GetName());

    CSockAddressList peer;
    WORD peerPort = 0;
    ASSERT_TRUE(owned->GetPeerName(peer, peerPort));
    CSockAddressList local;
    WORD localPort = 0;
    ASSERT_TRUE(client.GetSockName(local, localPort));
    // What the server calls the peer's port is the client's local port. The static form below asks
    // from the client's end and so gives the listener's port.
    EXPECT_EQ(localPort, peerPort);
    EXPECT_EQ("127.0.0.1", std::string(peer.GetHostText()));
    EXPECT_TRUE(CSock::GetPeerName(client.GetSocket(), peer, peerPort));
    EXPECT_EQ(port, peerPort);

    // An accept that fails writes INVALID_SOCKET.
    CSock plain("plain");
    ASSERT_TRUE(plain.Create());
    // The socket exists but does not listen, so accept must fail. The preset value makes it
    // visible that the output was really overwritten.
    SOCKET none = 12345;
    EXPECT_FALSE(plain.Accept(none));
    EXPECT_EQ(INVALID_SOCKET, none);
}

TEST_F(SockBasics, FailedConnectsLeaveNoSocketAndKeepTheError)
{
    CSock sock("client");
    // An empty address list gives Connect nothing to try, which counts as a failure and creates no
    // lasting socket.
    EXPECT_FALSE(sock.Connect(CSockAddressList(), CSockPort((WORD)80)));
    EXPECT_FALSE(sock.HasSocket());

    // A port that nobody listens on: bound and closed again at once.
    CSock probe("probe");
    const WORD port = Listen(probe);
    ASSERT_NE(0, port);
    probe.Close();
    EXPECT_FALSE(sock.Connect(CSockAddressList("127.0.0.1"), port));
    EXPECT_FALSE(sock.HasSocket());
    // The socket of the failed attempt is already gone, yet the code of the connect must survive
    // that clean-up.
    EXPECT_EQ(WSAECONNREFUSED, sock.GetLastErrorCode());
    EXPECT_EQ("The attempt to connect was forcefully rejected. (10061)", std::string(sock.GetLastErrorText()));
    EXPECT_TRUE(Log().Mentions("client Connect to 127.0.0.1:" + std::to_string(port)));
}

TEST_F(SockBasics, StartupWithAnUnsupportedVersionFails)
{
    CString error;
    // SetUp has already started Winsock. A failed start needs no clean-up of its own, so the
    // single one in TearDown still balances.
    EXPECT_FALSE(CSock::StartupWinsock(nullptr, 0, 0, &error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording must equal the wrapper's text letter for letter.
    EXPECT_EQ(0, std::string(error).rfind("WSAStartup unable to iniitialize Winsock (", 0));
}

TEST_F(SockTransfer, TimedReceivesGiveTheirCodes)
{
    CSock client("client");
    CSock server;
    ConnectPair(client, server);
    char buffer[16] = {};
    int received = -1;

    // Nothing has been sent yet, so the call has to end by its 20 ms limit.
    EXPECT_FALSE(server.RecvWait(buffer, sizeof buffer, received, 20));
    EXPECT_EQ(SockErrorTimeout, server.GetLastErrorCode());

    // A 32-bit deadline of now + 0xFFFFFFFF ms wraps to just before now.
    ASSERT_TRUE(client.SendData("abc", 3));
    // With the clock at 1000, adding 0xFFFFFFFF gives 999 in 32 bits. The waiting bytes must be
    // delivered all the same and not be reported as a time-out.
    ASSERT_TRUE(server.RecvWait(buffer, sizeof buffer, received, 0xFFFFFFFF));
    EXPECT_EQ("abc", std::string(buffer, (size_t)received));

    // RecvExact keeps what came and times out waiting for the rest.
    ASSERT_TRUE(client.SendData("de", 2));
    // Two of the four bytes arrive, so the call fails after it has already taken them from the
    // stream.
    EXPECT_FALSE(server.RecvExact(buffer, 4, received, 50));
    EXPECT_EQ(SockErrorTimeout, server.GetLastErrorCode());

    ASSERT_TRUE(client.SendData("fghi", 4));
    ASSERT_TRUE(server.RecvExact(buffer, 4, received, 10000));
    EXPECT_EQ(4, received);
    // The read starts at f, which shows that "de" was consumed by the failed call and not left for
    // this one.
    EXPECT_EQ("fghi", std::string(buffer, 4));

    EXPECT_FALSE(server.IsPeerClosed());
    client.Close();
    // The end of a stream makes a socket readable. Waiting for it here keeps the next check from
    // running before the close has arrived.
    EXPECT_TRUE(server.IsReadable(10, 0));
    EXPECT_TRUE(server.IsPeerClosed());
    ASSERT_TRUE(server.Recv(buffer, sizeof buffer, received));
    // A plain Recv reports the end as success with zero bytes, while RecvWait and RecvExact below
    // turn the same end into a failure with SockErrorClosed.
    EXPECT_EQ(0, received);
    EXPECT_FALSE(server.RecvWait(buffer, sizeof buffer, received, 10000));
    EXPECT_EQ(SockErrorClosed, server.GetLastErrorCode());
    EXPECT_FALSE(server.RecvExact(buffer, 4, received, 10000));
    EXPECT_EQ(SockErrorClosed, server.GetLastErrorCode());
}

TEST_F(SockTransfer, SendDataNeverReportsAShortSend)
{
    CSock client("client");
    CSock server;
    ConnectPair(client, server);
    // Small buffers on both ends take in far less than the 8 MiB sent below, so the send is bound
    // to stall.
    const int small = 16384;
    ASSERT_TRUE(client.SetSockOpt(SO_SNDBUF, &small, sizeof small));
    ASSERT_TRUE(server.SetSockOpt(SO_RCVBUF, &small, sizeof small));
    // Sends give up after a while, which makes the host return short counts.
    const DWORD sendLimit = 200;
    ASSERT_TRUE(client.SetSockOpt(SO_SNDTIMEO, &sendLimit, sizeof sendLimit));

    std::string data(8 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 7 + i / 4099);
    // Nobody reads: the buffers fill, so the whole can never be sent.
    EXPECT_FALSE(client.SendData(data.data(), (int)data.size()));
    // Some bytes have left by now, but a part is not a success: the caller gets FALSE and the code
    // of the expired send limit.
    EXPECT_EQ(WSAETIMEDOUT, client.GetLastErrorCode());
}

TEST_F(SockTransfer, SendDataSendsEveryByteToAReader)
{
    CSock client("client");
    CSock server;
    ConnectPair(client, server);
    const int small = 16384;
    ASSERT_TRUE(client.SetSockOpt(SO_SNDBUF, &small, sizeof small));
    std::string data(4 << 20, '\0');
    // i * 13 alone repeats every 256 bytes; i / 65521 adds one more step after each 65521 bytes,
    // so data from distant places differs and a misplaced block can show.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 13 + i / 65521);
    std::string received;
    // The reader has to run beside the sender: 4 MiB do not fit into the buffers, and SendData
    // would wait for room that nobody makes.
    std::thread reader([&] { received = ReceiveAll(server, data.size()); });
    EXPECT_TRUE(client.SendData(data.data(), (int)data.size()));
    reader.join();
    // Compared as a plain truth value, since EXPECT_EQ would print megabytes of binary text on a
    // failure.
    EXPECT_TRUE(received == data);
}

TEST_F(SockTransfer, DescriptorsAbove1024AreWaitedOnSafely)
{
    // Must come before the sockets are opened, because a descriptor gets its number at that
    // moment.
    HighDescriptors high;
    if (!high.Ok())
        GTEST_SKIP() << "the descriptor limit stays below 1200";

    CSock client("client");
    CSock server;
    ConnectPair(client, server);
    // A select on the host has room for descriptors 0 to 1023 in its set. A wait built on it would
    // write outside the set for these sockets, while poll takes any number.
    EXPECT_GT((int)server.GetSocket(), 1024);
    char buffer[8] = {};
    int received = 0;
    EXPECT_FALSE(server.RecvWait(buffer, sizeof buffer, received, 20));
    EXPECT_EQ(SockErrorTimeout, server.GetLastErrorCode());
    ASSERT_TRUE(client.SendData("high", 4));
    ASSERT_TRUE(server.RecvWait(buffer, sizeof buffer, received, 10000));
    EXPECT_EQ("high", std::string(buffer, (size_t)received));

}

TEST_P(SockReadLine, CollectsEchoesAndEnds)
{
    const auto& c = GetParam();
    CSock client("client");
    CSock server;
    ConnectPair(client, server);
    ASSERT_TRUE(client.SendData(c.input.data(), (int)c.input.size()));

    CString line;
    ASSERT_TRUE(c.carriageReturnOnly ? server.ReadLineCR(line, c.mask) : server.ReadLine(line, c.mask));
    EXPECT_EQ(c.line, std::string(line));
    // Ends the server's sending side, so the client sees the end of the stream after the last echo
    // instead of waiting out its time-out.
    server.Shutdown(SD_SEND);
    std::string echo;
    char buffer[4096];
    // RecvWait fails once the stream has ended, and that stops the loop; the starting value 1 only
    // lets the first pass happen.
    for (int received = 1; received > 0 && client.RecvWait(buffer, sizeof buffer, received, 10000);)
        echo.append(buffer, (size_t)received);
    EXPECT_EQ(c.echo, echo);
}

// In the second case the backspace removes b from the line and echoes backspace, space, backspace
// to blank it on the terminal, so the line is "ac". In the last case 1100 letters come, but only
// the first 1023 are kept and echoed.
INSTANTIATE_TEST_SUITE_P(Cases, SockReadLine, ::testing::Values(
    SockLineCase{"user\r\n", FALSE, FALSE, "user", "user"},
    SockLineCase{"ab\bc\n", FALSE, FALSE, "ac", "ab\b \bc"},
    SockLineCase{"\b\bx\r", FALSE, FALSE, "x", "x"},               // nothing to erase: no echo
    SockLineCase{"pw\x01\x1b!\r", TRUE, FALSE, "pw!", "***"},      // control bytes ignored, masked echo
    SockLineCase{"a\nb\r", FALSE, TRUE, "ab", "ab"},               // only CR ends the line
    SockLineCase{std::string(1100, 'z') + "\r", FALSE, FALSE, std::string(1023, 'z'), std::string(1023, 'z')}));

TEST_F(SockDatagram, SendToAndRecvFromOnLoopback)
{
    CSock receiver("receiver");
    ASSERT_TRUE(receiver.OpenDatagram(CSockAddressList("127.0.0.1"), CSockPort((WORD)0)));
    CSockAddressList bound;
    WORD port = 0;
    ASSERT_TRUE(receiver.GetSockName(bound, port));
    ASSERT_NE(0, port);

    // 0.0.0.0 with port 0 is not bound until the first send.
    CSock sender("sender");
    ASSERT_TRUE(sender.OpenDatagram(CSockAddressList(ParseIPv4Address("0.0.0.0")), CSockPort((WORD)0)));
    // An unbound socket may fail the query or answer with port 0; both count as not bound.
    EXPECT_FALSE(sender.GetSockName(bound, port) && port != 0);
    EXPECT_FALSE(Log().Mentions("sender Bind"));

    CSockAddressList destination("127.0.0.1");
    // Asked again because the query on the sender may have overwritten the receiver's port.
    ASSERT_TRUE(receiver.GetSockName(bound, port));
    int sent = 0;
    ASSERT_TRUE(sender.SendTo("datagram", 8, sent, destination, port));
    EXPECT_EQ(8, sent);

    char buffer[64] = {};
    int received = 0;
    CSockAddressList from("placeholder-host");
    WORD fromPort = 0;
    // RecvFrom takes no time-out, so this wait keeps a missing datagram from blocking the test.
    ASSERT_TRUE(receiver.IsReadable(10, 0));
    ASSERT_TRUE(receiver.RecvFrom(buffer, sizeof buffer, received, from, fromPort));
    EXPECT_EQ("datagram", std::string(buffer, (size_t)received));
    EXPECT_EQ("127.0.0.1", std::string(from.GetHostText()));
    ASSERT_TRUE(sender.GetSockName(bound, port));
    // The first send bound the sender to a port of the system's choice, and the receiver must have
    // been told that same port.
    EXPECT_EQ(port, fromPort);
}

namespace {

// The two ends of a connection and the event tied to one of them.
struct SockEventPeers {
    CSock& client;
    CSock& server;
    // Handed to the steps so that a case can set or close the event itself.
    WSAEVENT event;
};

// What happens on a socket against the code WaitEvent gives for it.
struct SockWaitEventCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    std::string name;
    bool watchListener;  // the listening socket instead of the accepted one
    long events;
    // Neither this step nor the one after it runs when the listener is watched; there the incoming
    // connection is itself the happening.
    std::function<void(SockEventPeers&)> before;  // before the events are tied to the event
    std::function<void(SockEventPeers&)> after;
    DWORD timeoutMs;
    // In the table 0 means the time-out passed, 1 read, 2 close, 3 accept and 4 write; -1 stands
    // for a failed wait and for a set event with no network event behind it.
    int code;
};

class SockWaitEvent : public SockTestBase, public ::testing::WithParamInterface<SockWaitEventCase> {};

// Fills a step that a case does not need; calling an empty std::function would throw.
void Nothing(SockEventPeers&) {}

// Until the peer's end of the stream has reached the server.
void SendAndCloseBeforehand(SockEventPeers& peers)
{
    ASSERT_TRUE(peers.client.SendData("x", 1));
    ASSERT_TRUE(peers.client.Close());
    // POLLRDHUP tells that the peer has ended its side even while the byte is still unread; plain
    // readability could not tell the two apart.
    pollfd ended{(int)peers.server.GetSocket(), POLLRDHUP, 0};
    ASSERT_EQ(1, ::poll(&ended, 1, 5000));
}

} // namespace

TEST_P(SockWaitEvent, GivesTheCodeOfTheEvent)
{
    const auto& c = GetParam();
    CSock listener("listener");
    const WORD port = Listen(listener);
    ASSERT_NE(0, port);
    CSock client("client");
    CSock server;
    WSAEVENT event = WSACreateEvent();
    ASSERT_NE(WSA_INVALID_EVENT, event);
    SockEventPeers peers{client, server, event};
    CSock* watched = &listener;
    if (c.watchListener) {
        ASSERT_EQ(0, WSAEventSelect(listener.GetSocket(), event, c.events));
        ASSERT_TRUE(client.Connect(CSockAddressList("127.0.0.1"), port));
    } else {
        ASSERT_TRUE(client.Connect(CSockAddressList("127.0.0.1"), port));
        ASSERT_TRUE(listener.Accept(server, "server"));
        c.before(peers);
        ASSERT_EQ(0, WSAEventSelect(server.GetSocket(), event, c.events));
        c.after(peers);
        watched = &server;
    }
    // Only a marker: WaitEvent answers through its return value and must leave the last error as
    // it was, whatever the outcome.
    watched->SetLastErrorCode(WSAEDISCON);
    EXPECT_EQ(c.code, watched->WaitEvent(event, c.timeoutMs));
    EXPECT_EQ(WSAEDISCON, watched->GetLastErrorCode());
    // The result is not checked, because the FailedWait case has closed the event already.
    WSACloseEvent(event);
}

// With an unread byte and the close both pending, the close wins: 2, not 1. The Write case needs
// no step, since a freshly connected socket has room to send and nothing to read.
INSTANTIATE_TEST_SUITE_P(Cases, SockWaitEvent, ::testing::Values(
    SockWaitEventCase{"TimeOut", false, FD_READ | FD_CLOSE, Nothing, Nothing, 50, 0},
    SockWaitEventCase{"Read", false, FD_READ | FD_CLOSE, Nothing,
                      [](SockEventPeers& p) { ASSERT_TRUE(p.client.SendData("x", 1)); }, 10000, 1},
    SockWaitEventCase{"Close", false, FD_READ | FD_CLOSE, Nothing,
                      [](SockEventPeers& p) { ASSERT_TRUE(p.client.Close()); }, 10000, 2},
    SockWaitEventCase{"CloseBeforeUnreadBytes", false, FD_READ | FD_CLOSE, SendAndCloseBeforehand, Nothing, 10000, 2},
    SockWaitEventCase{"Accept", true, FD_ACCEPT, Nothing, Nothing, 10000, 3},
    SockWaitEventCase{"Write", false, FD_READ | FD_WRITE, Nothing, Nothing, 10000, 4},
    SockWaitEventCase{"SetWithNothingRecorded", false, FD_READ, Nothing,
                      [](SockEventPeers& p) { ASSERT_TRUE(SetEvent(p.event)); }, 10000, -1},
    SockWaitEventCase{"FailedWait", false, FD_READ, Nothing,
                      [](SockEventPeers& p) { ASSERT_TRUE(WSACloseEvent(p.event)); }, 10000, -1}),
    [](const auto& info) { return info.param.name; });
