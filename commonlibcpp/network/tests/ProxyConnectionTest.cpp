// The proxy negotiation against a scripted proxy on loopback: what is sent,
// how each reply is judged, and that the tunnelled stream starts intact
// right after the reply that accepted it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NtlmTestSupport.h"
#include "ProxyTestSupport.h"
#include "network/ProxyConnection.h"

namespace {

// Parts of one reply between these marks are sent with separate sends.
const std::string kSegment = "<segment>";
// The tunnelled bytes a destination sends first.
const char kTunnel[] = "220 destination ready\r\n";

struct ScriptCase {
    const char* name;
    const char* proxy;
    // One reply per request the proxy reads; an empty reply closes instead.
    std::vector<std::string> replies;
    bool ok;
    const char* error;
    // Requests as they must arrive; fewer entries check only the first ones.
    std::vector<std::string> requests = {};
};

std::string B(std::initializer_list<int> bytes)
{
    std::string text;
    for (int byte : bytes)
        text += (char)byte;
    return text;
}

std::string NtlmChallengeReply(const std::string& value)
{
    return "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: " + value +
           "\r\nContent-Length: 5\r\n\r\nabcde";
}

const std::string kConnect = "CONNECT 10.1.2.3:443 HTTP/1.1\r\nHost: 10.1.2.3:443\r\nProxy-Connection: keep-alive\r\n";
const std::string kSocks5Connect = B({5, 1, 0, 1, 10, 1, 2, 3, 1, 187});
const std::string kSocks5Bound = B({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90});

class ProxyScripted : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ProxyScripted, JudgesRepliesAndKeepsTheTunnel)
{
    const ScriptCase& c = GetParam();
    WinsockSession winsock;
    ASSERT_TRUE(winsock.Ok());
    const bool http = strncmp(c.proxy, "http", 4) == 0;
    std::vector<std::string> received;
    ScriptedPeer peer([&](SOCKET s) {
        for (const std::string& reply : c.replies) {
            if (http) {
                received.push_back(RecvHead(s));
            } else {
                char buffer[1024];
                const int got = recv(s, buffer, sizeof buffer, 0);
                received.push_back(got > 0 ? std::string(buffer, (size_t)got) : std::string());
            }
            if (reply.empty())
                return;
            size_t start = 0;
            for (size_t end; (end = reply.find(kSegment, start)) != std::string::npos; start = end + kSegment.size())
                SendText(s, reply.substr(start, end - start));
            SendText(s, reply.substr(start));
        }
        shutdown(s, SD_SEND);
        RecvAll(s);
    });
    SOCKET s = ConnectLoopback(peer.Port());
    ASSERT_NE(INVALID_SOCKET, s);

    CProxyParameters parameters;
    parameters.SetFromString(c.proxy);
    CProxyConnection proxy;
    CString error;
    const bool ok = Negotiate(proxy, s, "10.1.2.3", "443", parameters, error);
    const std::string rest = ok ? RecvAll(s) : std::string();
    closesocket(s);
    peer.Join();

    EXPECT_EQ(c.ok, ok);
    EXPECT_STREQ(c.error, ok ? "" : error.GetString());
    EXPECT_EQ(c.ok, proxy.State == ProxyStatusConnected);
    if (ok) {
        EXPECT_EQ(kTunnel, rest);
    }
    ASSERT_GE(received.size(), c.requests.size());
    for (size_t i = 0; i < c.requests.size(); ++i)
        EXPECT_EQ(c.requests[i], received[i]) << "request " << i;
}

INSTANTIATE_TEST_SUITE_P(Http, ProxyScripted, ::testing::Values(
    ScriptCase{"Http10Accepted", "http://proxy:3128", {"HTTP/1.0 200 Connection established\r\n\r\n" + std::string(kTunnel)},
               true, "", {kConnect + "Content-Length: 0\r\n\r\n"}},
    ScriptCase{"AnyTwoHundred", "proxy", {"HTTP/1.1 204 No Content\r\n\r\n" + std::string(kTunnel)}, true, ""},
    ScriptCase{"HeadInSegments", "proxy",
               {"HTTP/1.1 200 Connection established\r\nVia: a" + kSegment + "b\r\n" + kSegment + "\r\n" + kTunnel}, true, ""},
    ScriptCase{"BasicCredentials", "http://alice:pw@proxy:3128",
               {"HTTP/1.1 200 OK\r\n\r\n" + std::string(kTunnel)}, true, "",
               {kConnect + "Proxy-Authorization: Basic YWxpY2U6cHc=\r\nContent-Length: 0\r\n\r\n"}},
    ScriptCase{"Forbidden", "proxy", {"HTTP/1.1 403 Forbidden\r\n\r\n"}, false, "Proxy error : 403 Forbidden"},
    ScriptCase{"BasicRefused", "http://alice:pw@proxy:3128",
               {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=x\r\n\r\n"}, false,
               "Proxy error : Unable to authenticate [407 Proxy Authentication Required]"},
    ScriptCase{"NoReasonPhrase", "proxy", {"HTTP/1.1 200\r\n\r\n"}, false, "Proxy HTTP reply : not a HTTP header"},
    ScriptCase{"Closed", "proxy", {""}, false, "Connection closed by remote host"},
    ScriptCase{"ClosedInHead", "proxy", {"HTTP/1.1 200 Connection established\r\n"}, false,
               "Connection closed by remote host"},
    ScriptCase{"EndlessHead", "proxy", {"HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'x')}, false,
               "Proxy HTTP reply : head longer than 16384 bytes"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Ntlm, ProxyScripted, ::testing::Values(
    ScriptCase{"Accepted", "http://DOM\\jdoe:Secret@proxy:3128#ntlm2",
               {NtlmChallengeReply("NTLM " + std::string(ChallengeText())),
                "HTTP/1.1 200 Connection established\r\n\r\n" + std::string(kTunnel)},
               true, ""},
    ScriptCase{"SecondRefusal", "http://DOM\\jdoe:Secret@proxy:3128#ntlm2",
               {NtlmChallengeReply("NTLM " + std::string(ChallengeText())),
                "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"},
               false, "Proxy error : Unable to authenticate [407 Proxy Authentication Required]"},
    ScriptCase{"NegotiateFirst", "http://jdoe:Secret@proxy:3128#ntlm2",
               {"HTTP/1.1 407 Auth\r\nProxy-Authenticate: Negotiate\r\nProxy-Authenticate: NTLM " +
                std::string(ChallengeText()) + "\r\n\r\n"},
               false, "Proxy error : Unable to read NTLM challenge"},
    ScriptCase{"LowerCaseScheme", "http://jdoe:Secret@proxy:3128#ntlm2",
               {NtlmChallengeReply("ntlm " + std::string(ChallengeText()))}, false,
               "Proxy error : Unable to read NTLM challenge"},
    ScriptCase{"NoChallengeHeader", "http://jdoe:Secret@proxy:3128#ntlm2", {"HTTP/1.1 407 Auth\r\n\r\n"}, false,
               "Proxy error : Unable to find Proxy-Authenticate HTTP header"},
    ScriptCase{"NotAChallenge", "http://jdoe:Secret@proxy:3128#ntlm2", {NtlmChallengeReply("NTLM QUJDREVGR0hJSktM")},
               false, "Proxy error : NTLM header not recognized (NTLMSSP was expected)"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Socks4, ProxyScripted, ::testing::Values(
    ScriptCase{"Granted", "socks4://u1@proxy:1080", {B({0, 90, 0, 0, 0, 0, 0, 0}) + kTunnel}, true, "",
               {B({4, 1, 1, 187, 10, 1, 2, 3}) + "u1" + B({0})}},
    ScriptCase{"InTwoSegments", "socks4://proxy:1080", {B({0, 90, 0, 0}) + kSegment + B({0, 0, 0, 0}) + kTunnel},
               true, "", {B({4, 1, 1, 187, 10, 1, 2, 3, 0})}},
    ScriptCase{"Failed", "socks4://proxy:1080", {B({0, 91, 0, 0, 0, 0, 0, 0})}, false, "Socks4 reply: connection failed."},
    ScriptCase{"Identification", "socks4://proxy:1080", {B({0, 92, 0, 0, 0, 0, 0, 0})}, false,
               "Socks4 reply: identification error."},
    ScriptCase{"BadUser", "socks4://proxy:1080", {B({0, 93, 0, 0, 0, 0, 0, 0})}, false, "Socks4 reply: bad user id."},
    ScriptCase{"UnknownCode", "socks4://proxy:1080", {B({0, 32, 0, 0, 0, 0, 0, 0})}, false,
               "Socks4 reply : Unknown command 32"},
    ScriptCase{"Short", "socks4://proxy:1080", {B({0, 90, 0, 0})}, false, "Socks4 reply : bad reply length (4 != 8)"},
    ScriptCase{"Closed", "socks4://proxy:1080", {""}, false, "Connection closed by remote host"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Socks5, ProxyScripted, ::testing::Values(
    ScriptCase{"NoAuthentication", "socks://proxy:1080", {B({5, 0}), kSocks5Bound + kTunnel}, true, "",
               {B({5, 1, 0}), kSocks5Connect}},
    ScriptCase{"UserPassword", "socks://alice:secret@proxy:1080", {B({5, 2}), B({1, 0}), kSocks5Bound + kTunnel},
               true, "", {B({5, 2, 0, 2}), B({1, 5}) + "alice" + B({6}) + "secret", kSocks5Connect}},
    ScriptCase{"ServerPicksNone", "socks://alice:secret@proxy:1080", {B({5, 0}), kSocks5Bound + kTunnel}, true, "",
               {B({5, 2, 0, 2}), kSocks5Connect}},
    ScriptCase{"BoundName", "socks://proxy:1080",
               {B({5, 0}), B({5, 0, 0, 3, 9}) + "localhost" + B({0, 80}) + kTunnel}, true, ""},
    ScriptCase{"BoundIPv6InSegments", "socks://proxy:1080",
               {B({5, 0}), B({5, 0, 0, 4}) + kSegment + std::string(15, '\0') + B({1, 0, 80}) + kTunnel}, true, ""},
    ScriptCase{"NoMethod", "socks://proxy:1080", {B({5, 255})}, false,
               "Socks5 reply : authentication methods not accepted"},
    ScriptCase{"Gssapi", "socks://proxy:1080", {B({5, 1})}, false,
               "Socks5 : authentication method 'GSSAPI' not supported"},
    ScriptCase{"OtherVersion", "socks://proxy:1080", {B({4, 0})}, false, "Socks5 reply : protocol error"},
    ScriptCase{"UserRefused", "socks://alice:secret@proxy:1080", {B({5, 2}), B({1, 1})}, false,
               "Socks5 authentication: user/pwd authentication failed"},
    ScriptCase{"UserReplyVersion", "socks://alice:secret@proxy:1080", {B({5, 2}), B({5, 0})}, false,
               "Socks5 authentication: version number does not match for user/pwd authentication"},
    ScriptCase{"AccessDenied", "socks://proxy:1080", {B({5, 0}), B({5, 2, 0, 1, 0, 0, 0, 0, 0, 0})}, false,
               "Socks5 reply: access denied."},
    ScriptCase{"CommandCode3", "socks://proxy:1080", {B({5, 0}), B({5, 3, 0, 1, 0, 0, 0, 0, 0, 0})}, false,
               "Socks5 reply : Unknown command 3"},
    ScriptCase{"Unreachable", "socks://proxy:1080", {B({5, 0}), B({5, 4, 0, 1, 0, 0, 0, 0, 0, 0})}, false,
               "Socks5 reply: network unreachable."},
    ScriptCase{"UnknownAddressType", "socks://proxy:1080", {B({5, 0}), B({5, 0, 0, 9, 0, 0, 0, 0, 0, 0})}, false,
               "Socks5 reply : data error 2"},
    ScriptCase{"ClosedAfterMethod", "socks://proxy:1080", {B({5, 0}), ""}, false, "Connection closed by remote host"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// The first request cannot be made: Start fails and the proxy gets nothing.
struct RefusedStartCase {
    const char* name;
    std::string proxy;
    const char* host;
    const char* port;
};

class ProxyRefusedStart : public ::testing::TestWithParam<RefusedStartCase> {};

TEST_P(ProxyRefusedStart, SendsNothing)
{
    const RefusedStartCase& c = GetParam();
    WinsockSession winsock;
    ASSERT_TRUE(winsock.Ok());
    std::string received = "[not connected]";
    ScriptedPeer peer([&](SOCKET s) { received = RecvAll(s); });
    SOCKET s = ConnectLoopback(peer.Port());
    ASSERT_NE(INVALID_SOCKET, s);
    CProxyParameters parameters;
    parameters.SetFromString(c.proxy.c_str());
    CProxyConnection proxy;
    EXPECT_FALSE(proxy.Start(s, c.host, c.port, parameters));
    closesocket(s);
    peer.Join();
    EXPECT_EQ("", received);
    EXPECT_NE(ProxyStatusRequestSent, proxy.State);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyRefusedStart, ::testing::Values(
    RefusedStartCase{"UnknownHttpAuth", "http://jdoe:pw@proxy:3128#digest", "10.1.2.3", "443"},
    RefusedStartCase{"Socks5LongUser", "socks://" + std::string(256, 'u') + ":pw@proxy:1080", "10.1.2.3", "443"},
    RefusedStartCase{"Socks5LongPassword", "socks://u:" + std::string(256, 'p') + "@proxy:1080", "10.1.2.3", "443"},
    RefusedStartCase{"Socks4UnknownHost", "socks4://proxy:1080", "no-such-host.invalid", "443"},
    RefusedStartCase{"Socks5UnknownHost", "socks://proxy:1080", "no-such-host.invalid", "443"},
    RefusedStartCase{"Socks5UnknownService", "socks://proxy:1080", "10.1.2.3", "no-such-service"}),
    [](const ::testing::TestParamInfo<RefusedStartCase>& info) { return std::string(info.param.name); });

TEST(ProxySocks5Limits, CredentialsOf255BytesFitAndASecondNegotiationStartsAfresh)
{
    WinsockSession winsock;
    ASSERT_TRUE(winsock.Ok());
    const std::string user(255, 'u');
    const std::string password(255, 'p');
    CProxyParameters parameters;
    parameters.SetFromString(("socks://" + user + ":" + password + "@proxy:1080").c_str());
    CProxyConnection proxy;
    for (int round = 0; round < 2; ++round) {
        std::string login;
        ScriptedPeer peer([&](SOCKET s) {
            RecvCount(s, 4);
            SendText(s, B({5, 2}));
            login = RecvCount(s, 3 + 255 + 255);
            SendText(s, B({1, 0}));
            RecvCount(s, 10);
            SendText(s, kSocks5Bound);
            RecvAll(s);
        });
        SOCKET s = ConnectLoopback(peer.Port());
        ASSERT_NE(INVALID_SOCKET, s);
        CString error;
        EXPECT_TRUE(Negotiate(proxy, s, "10.1.2.3", "443", parameters, error)) << round << ": " << error;
        closesocket(s);
        peer.Join();
        EXPECT_EQ(B({1, 255}) + user + B({255}) + password, login) << round;
    }
}

// A large target information makes a type 3 message whose line is far
// longer than a fixed request buffer would hold: it must go out whole.
TEST(ProxyNtlmLongType3, IsSentWhole)
{
    WinsockSession winsock;
    ASSERT_TRUE(winsock.Ok());
    const Bytes info(1600, 0x41);
    std::string second;
    ScriptedPeer peer([&](SOCKET s) {
        RecvHead(s);
        SendText(s, NtlmChallengeReply("NTLM " + std::string(Encode(Challenge(info)))));
        second = RecvHead(s);
        SendText(s, "HTTP/1.1 200 Connection established\r\n\r\n");
        RecvAll(s);
    });
    SOCKET s = ConnectLoopback(peer.Port());
    ASSERT_NE(INVALID_SOCKET, s);
    CProxyParameters parameters;
    parameters.SetFromString("http://DOM\\jdoe:Secret@proxy:3128#ntlm2");
    parameters.Workstation = "PC1";
    CProxyConnection proxy;
    CString error;
    EXPECT_TRUE(Negotiate(proxy, s, "10.1.2.3", "443", parameters, error)) << error;
    closesocket(s);
    peer.Join();

    const std::string prefix = "Proxy-Authorization: NTLM ";
    const size_t start = second.find(prefix);
    ASSERT_NE(std::string::npos, start) << second;
    const size_t end = second.find("\r\n", start);
    const std::string line = second.substr(start, end - start);
    EXPECT_GT(line.size(), 2048u);
    const Bytes message = Decode(line.substr(prefix.size()).c_str());
    ASSERT_EQ(64u + 6 + 8 + 6 + 24 + 1648, message.size());
    EXPECT_EQ(Hex(info), Hex(Bytes(message.end() - 4 - info.size(), message.end() - 4)));
    EXPECT_EQ(kConnect + line + "\r\nContent-Length: 0\r\n\r\n", second);
}

TEST(ProxyLogSecrets, BasicAndSocks5CredentialsAreMasked)
{
    WinsockSession winsock;
    ASSERT_TRUE(winsock.Ok());
    ProxyLogRecorder& log = RecordProxyLog();
    const struct {
        const char* proxy;
        std::vector<std::string> replies;
    } runs[] = {
        {"http://alice:Pa55-Secret@proxy:3128", {"HTTP/1.1 200 OK\r\n\r\n"}},
        {"socks://alice:Pa55-Secret@proxy:1080", {B({5, 2}), B({1, 0}), kSocks5Bound}},
    };
    for (const auto& run : runs) {
        ScriptedPeer peer([&](SOCKET s) {
            char buffer[1024];
            for (const std::string& reply : run.replies) {
                if (run.replies.size() == 1)
                    RecvHead(s);
                else
                    recv(s, buffer, sizeof buffer, 0);
                SendText(s, reply);
            }
            RecvAll(s);
        });
        SOCKET s = ConnectLoopback(peer.Port());
        ASSERT_NE(INVALID_SOCKET, s);
        CProxyParameters parameters;
        parameters.SetFromString(run.proxy);
        CProxyConnection proxy;
        CString error;
        EXPECT_TRUE(Negotiate(proxy, s, "10.1.2.3", "443", parameters, error)) << error;
        closesocket(s);
        peer.Join();
    }
    const std::string text = log.Text();
    const std::string dumped = DumpedBytes(text);
    EXPECT_NE(std::string::npos, dumped.find("Proxy-Authorization: Basic ********\r\n")) << text;
    EXPECT_NE(std::string::npos, dumped.find("\x05" "alice\x0B***********"));
    for (const std::string& log : {text, dumped}) {
        EXPECT_EQ(std::string::npos, log.find("Pa55-Secret"));
        EXPECT_EQ(std::string::npos, log.find("YWxpY2U6UGE1NS1TZWNyZXQ"));   // Base64 of the Basic credentials
    }
}

// Numeric addresses are written in hexadecimal digits, dots and colons only.
struct HostNameTextCase { const char* text; BOOL hostName; };

class ProxyHostNameText : public ::testing::TestWithParam<HostNameTextCase> {};

TEST_P(ProxyHostNameText, TellsNamesFromNumericAddresses)
{
    EXPECT_EQ(GetParam().hostName, IsHostNameText(GetParam().text)) << (GetParam().text ? GetParam().text : "(null)");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyHostNameText, ::testing::Values(
    HostNameTextCase{"192.0.2.10", FALSE},
    HostNameTextCase{"2001:DB8::1", FALSE},
    HostNameTextCase{"::ffff:192.0.2.10", FALSE},
    HostNameTextCase{"proxy.example.com", TRUE},
    HostNameTextCase{"localhost", TRUE},
    HostNameTextCase{"192.0.2.10 ", TRUE},
    HostNameTextCase{"fe80::1%eth0", TRUE},
    HostNameTextCase{"cafe.be", FALSE},
    HostNameTextCase{"", FALSE},
    HostNameTextCase{nullptr, FALSE}));

} // namespace
