// The WinINet calls the HTTP client makes: URL cracking and canonical forms,
// handles and options, and real exchanges with an HTTP(S) server, through
// tinyproxy and against certificates that must not be trusted.
#include "platform/wininet/WinInet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "WebPeers.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"

namespace {

using webtest::Certificates;
using webtest::HttpPeer;
using webtest::ScopedEnvironment;
using webtest::Tinyproxy;

// Tests the WinINet calls from the outside, first the URL functions with tables of cases, then
// handles and options, then real exchanges with peers on loopback. Post runs the whole chain from
// opening the agent to reading the body, and the tests compare its Exchange with what the server
// recorded or the proxy logged. Proxy variables belong to the process, so a ProxyEnvironment has
// to be in place before the handles are opened and outlive them. The test certificates are made
// once per process, and the trusted root is a file in the machine directory that outlasts the test
// writing it.
const std::string kPeerScript = QV_WININET_TEST_DATA "/http_peer.py";

// No proxy from the test's own environment, unless a test sets one.
class ProxyEnvironment
{
public:
    // A null argument unsets its variable, so a default-constructed object means a direct
    // connection. The first four names are cleared in every case, since a value left in one of
    // them could compete with those under test.
    ProxyEnvironment(const char* http = nullptr, const char* https = nullptr, const char* bypass = nullptr)
    {
        for (const char* name : {"all_proxy", "ALL_PROXY", "HTTPS_PROXY", "NO_PROXY"})
            m_scopes.push_back(std::make_unique<ScopedEnvironment>(name, nullptr));
        m_scopes.push_back(std::make_unique<ScopedEnvironment>("http_proxy", http));
        m_scopes.push_back(std::make_unique<ScopedEnvironment>("https_proxy", https));
        m_scopes.push_back(std::make_unique<ScopedEnvironment>("no_proxy", bypass));
    }

private:
    // Held by pointer because a growing vector would copy the objects themselves, and destroying
    // the old copies would restore the variables too early.
    std::vector<std::unique_ptr<ScopedEnvironment>> m_scopes;
};

struct Handles {
    HINTERNET internet = nullptr;
    HINTERNET connect = nullptr;
    HINTERNET request = nullptr;
    ~Handles()
    {
        // Closes children before their parents and skips what was never opened, so a test may stop
        // at any step.
        for (HINTERNET h : {request, connect, internet}) {
            if (h)
                InternetCloseHandle(h);
        }
    }
};

// The error is set just when the request could not be made or sent. The header block stays empty
// when the query for it fails, which StatusLine turns into an empty line.
struct Exchange {
    BOOL sent = FALSE;
    DWORD error = 0;
    std::string rawHeaders;   // with its NULs, as HttpQueryInfoA gives it
    std::string body;
};

struct ProxyCredentials {
    std::string user;
    std::string password;
};

// Sends one POST and collects the reply, with the handles closed on each way out. The result is
// sent = TRUE for whatever HTTP status comes back; callers check StatusLine for that.
Exchange Post(const std::string& host, INTERNET_PORT port, bool secure, const std::string& headers,
              const std::string& body, const ProxyCredentials* credentials = nullptr)
{
    Handles h;
    Exchange result;
    h.internet = InternetOpenA("WebTestAgent/2.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    h.connect = InternetConnectA(h.internet, host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    h.request = HttpOpenRequestA(h.connect, "POST", "/fcm/send", nullptr, nullptr, nullptr,
                                 0x00400C10 | (secure ? INTERNET_FLAG_SECURE : 0), 0);
    if (!h.request) {
        // Read before the return, because closing the handles on the way out could change the last
        // error.
        result.error = GetLastError();
        return result;
    }
    if (credentials) {
        // The length counts the NUL: the 12 characters of "webproxyuser" are passed as 13.
        InternetSetOptionA(h.request, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)credentials->user.c_str(),
                           (DWORD)credentials->user.size() + 1);
        InternetSetOptionA(h.request, INTERNET_OPTION_PROXY_PASSWORD, (LPVOID)credentials->password.c_str(),
                           (DWORD)credentials->password.size() + 1);
    }
    // Headers and body go with explicit lengths, so neither depends on a terminating NUL.
    result.sent = HttpSendRequestA(h.request, headers.c_str(), (DWORD)headers.size(), (LPVOID)body.data(),
                                   (DWORD)body.size());
    if (!result.sent) {
        result.error = GetLastError();
        return result;
    }
    char raw[16384];
    DWORD length = sizeof raw;
    // On success the length leaves out the block's final NUL, so one more byte is taken to let the
    // tests see both NULs at the end. A head that does not fit in the buffer leaves rawHeaders
    // empty.
    if (HttpQueryInfoA(h.request, HTTP_QUERY_RAW_HEADERS, raw, &length, nullptr))
        result.rawHeaders.assign(raw, length + 1);
    // Deliberately small, so that a body arrives over many reads and the position between them is
    // tested: 28 bytes need at least ten. A successful read of zero bytes marks the end.
    char piece[3];
    DWORD read = 0;
    while (InternetReadFile(h.request, piece, sizeof piece, &read) && read > 0)
        result.body.append(piece, read);
    return result;
}

std::string StatusLine(const Exchange& exchange)
{
    // Without a NUL, find gives npos and substr takes the whole text, so an empty block gives an
    // empty line.
    return exchange.rawHeaders.substr(0, exchange.rawHeaders.find('\0'));
}

// The test's root in the machine's Root store.
void TrustTestRoot()
{
    // Opening the stream truncates the file, so calling this again leaves a single copy of the
    // root. The temporary stream is closed at the end of the statement, before a request can read
    // the file. A case that expects an unknown root needs a machine directory where this has not
    // run.
    std::ofstream(QvMachineDir() + "/trusted-roots.pem") << webtest::ReadText(Certificates::Get().File("ca.pem"));
}

// InternetCrackUrlA with every component copied into a buffer but the extra
// information, which the path then keeps.
struct CrackCase {
    const char* url;
    DWORD flags;
    // When FALSE, the error is the one other field compared; when TRUE, the error is ignored.
    BOOL ok;
    DWORD error;
    int scheme;
    const char* host;
    INTERNET_PORT port;
    const char* path;
    const char* user;
    const char* password;
};

class WinInetCrackUrl : public ::testing::TestWithParam<CrackCase> {};

TEST_P(WinInetCrackUrl, GivesTheComponentsOrTheError)
{
    const CrackCase& c = GetParam();
    char scheme[32], host[64], path[128], user[32], password[32];
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    // Each length goes in as the room of its buffer and comes back as the length of the text
    // without its NUL, as the host check below relies on.
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof scheme;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    parts.lpszUserName = user;
    parts.dwUserNameLength = sizeof user;
    parts.lpszPassword = password;
    parts.dwPasswordLength = sizeof password;
    // Clears the code of an earlier call, so that it cannot pass for the error expected here.
    SetLastError(0);
    ASSERT_EQ(c.ok, InternetCrackUrlA(c.url, 0, c.flags, &parts));
    if (!c.ok) {
        EXPECT_EQ(c.error, GetLastError());
        return;
    }
    EXPECT_EQ(c.scheme, parts.nScheme);
    EXPECT_STREQ(c.host, host);
    EXPECT_EQ(strlen(c.host), parts.dwHostNameLength);
    EXPECT_EQ(c.port, parts.nPort);
    EXPECT_STREQ(c.path, path);
    EXPECT_STREQ(c.user, user);
    EXPECT_STREQ(c.password, password);
}

// Without a port the scheme decides: 443 for https, 80 for http, 21 for ftp. An unknown scheme
// still cracks when it has an authority, as gopher with port 70 shows. ICU_DECODE turns "%20" into
// a blank, and without the flag it stays. The last five fail: one has no scheme, and the others
// have a port above 65535, a port with a letter, an empty host and an unclosed bracket.
INSTANTIATE_TEST_SUITE_P(Cases, WinInetCrackUrl, ::testing::Values(
    CrackCase{"https://fcm.example.com/fcm/send", ICU_DECODE, TRUE, 0, INTERNET_SCHEME_HTTPS, "fcm.example.com", 443,
              "/fcm/send", "", ""},
    CrackCase{"http://h:8080/a?b=c#d", ICU_DECODE, TRUE, 0, INTERNET_SCHEME_HTTP, "h", 8080, "/a?b=c#d", "", ""},
    CrackCase{"HTTP://alice:s3cret@h/x", 0, TRUE, 0, INTERNET_SCHEME_HTTP, "h", 80, "/x", "alice", "s3cret"},
    CrackCase{"http://[::1]:81/p", 0, TRUE, 0, INTERNET_SCHEME_HTTP, "::1", 81, "/p", "", ""},
    CrackCase{"http://h", 0, TRUE, 0, INTERNET_SCHEME_HTTP, "h", 80, "", "", ""},
    CrackCase{"http://h/a%20b", ICU_DECODE, TRUE, 0, INTERNET_SCHEME_HTTP, "h", 80, "/a b", "", ""},
    CrackCase{"http://h/a%20b", 0, TRUE, 0, INTERNET_SCHEME_HTTP, "h", 80, "/a%20b", "", ""},
    CrackCase{"ftp://h/f", 0, TRUE, 0, INTERNET_SCHEME_FTP, "h", 21, "/f", "", ""},
    CrackCase{"gopher://h:70/", 0, TRUE, 0, INTERNET_SCHEME_UNKNOWN, "h", 70, "/", "", ""},
    CrackCase{"fcm.example.com/fcm/send", 0, FALSE, ERROR_INTERNET_UNRECOGNIZED_SCHEME, 0, "", 0, "", "", ""},
    CrackCase{"http://h:99999/", 0, FALSE, ERROR_INTERNET_INVALID_URL, 0, "", 0, "", "", ""},
    CrackCase{"http://h:8x/", 0, FALSE, ERROR_INTERNET_INVALID_URL, 0, "", 0, "", "", ""},
    CrackCase{"http://:80/", 0, FALSE, ERROR_INTERNET_INVALID_URL, 0, "", 0, "", "", ""},
    CrackCase{"http://[::1/", 0, FALSE, ERROR_INTERNET_INVALID_URL, 0, "", 0, "", "", ""}));

TEST(WinInetCrackUrlBuffers, PointsCopiesOrAsksForRoom)
{
    const char* url = "https://user@push.example.com:8443/fcm/send?x=1";
    // Pointed at: no buffer, a non-zero length.
    URL_COMPONENTSA pointed{};
    pointed.dwStructSize = sizeof pointed;
    // With a null pointer the value 1 is no size, merely the request for a pointer into the URL.
    // Such a component has no NUL of its own, so the checks below build strings from pointer and
    // length.
    pointed.dwHostNameLength = 1;
    pointed.dwUrlPathLength = 1;
    pointed.dwExtraInfoLength = 1;
    ASSERT_TRUE(InternetCrackUrlA(url, 0, 0, &pointed));
    EXPECT_EQ("push.example.com", std::string(pointed.lpszHostName, pointed.dwHostNameLength));
    EXPECT_EQ("/fcm/send", std::string(pointed.lpszUrlPath, pointed.dwUrlPathLength));
    EXPECT_EQ("?x=1", std::string(pointed.lpszExtraInfo, pointed.dwExtraInfoLength));
    EXPECT_EQ(8443, pointed.nPort);

    // A host buffer one character short of the NUL.
    char host[16];
    URL_COMPONENTSA copied{};
    copied.dwStructSize = sizeof copied;
    copied.lpszHostName = host;
    copied.dwHostNameLength = sizeof host;
    EXPECT_FALSE(InternetCrackUrlA(url, 0, 0, &copied));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // "push.example.com" has 16 characters, so the room reported is 17 with the NUL, one more than
    // the buffer has.
    EXPECT_EQ(17u, copied.dwHostNameLength);

    // The length of the text, not its NUL, bounds the URL.
    URL_COMPONENTSA bounded{};
    bounded.dwStructSize = sizeof bounded;
    bounded.dwUrlPathLength = 1;
    ASSERT_TRUE(InternetCrackUrlA(url, 38, 0, &bounded));
    EXPECT_EQ("/fcm", std::string(bounded.lpszUrlPath, bounded.dwUrlPathLength));

    URL_COMPONENTSA wrongSize{};
    // A structure size that does not match is refused before the URL matters; the same URL cracks
    // above.
    wrongSize.dwStructSize = sizeof wrongSize - 4;
    EXPECT_FALSE(InternetCrackUrlA(url, 0, 0, &wrongSize));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

struct CanonicalCase {
    const char* url;
    BOOL ok;
    // Not compared when the call is expected to fail.
    const char* canonical;
};

class WinInetCanonicalize : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(WinInetCanonicalize, EscapesAndDropsMetaSequencesBeforeTheQuery)
{
    const CanonicalCase& c = GetParam();
    char buffer[256];
    DWORD length = sizeof buffer;
    SetLastError(0);
    // The length goes in as the buffer's room and comes back as the text's length without its NUL,
    // which the last check compares.
    ASSERT_EQ(c.ok, InternetCanonicalizeUrlA(c.url, buffer, &length, 0));
    if (!c.ok) {
        EXPECT_EQ((DWORD)ERROR_INTERNET_INVALID_URL, GetLastError());
        return;
    }
    EXPECT_STREQ(c.canonical, buffer);
    EXPECT_EQ(strlen(c.canonical), length);
}

// "." disappears and ".." takes the segment before it along, so "/a/./b/../c" becomes "/a/c". This
// stops at the query, where blanks and dots stay as given. An escape already present, such as
// "%41", is neither decoded nor escaped again, blanks at the end are cut instead of escaped, and a
// bare host gains "/".
INSTANTIATE_TEST_SUITE_P(Cases, WinInetCanonicalize, ::testing::Values(
    CanonicalCase{"https://fcm.example.com/fcm/send", TRUE, "https://fcm.example.com/fcm/send"},
    CanonicalCase{"http://h/a b<c>", TRUE, "http://h/a%20b%3Cc%3E"},
    CanonicalCase{"http://h/a/./b/../c", TRUE, "http://h/a/c"},
    CanonicalCase{"http://h/a/..", TRUE, "http://h/"},
    CanonicalCase{"http://h", TRUE, "http://h/"},
    CanonicalCase{"http://h/%41", TRUE, "http://h/%41"},
    CanonicalCase{"http://h/x  ", TRUE, "http://h/x"},
    CanonicalCase{"https://h/p?q=a b/../c", TRUE, "https://h/p?q=a b/../c"},
    CanonicalCase{"no url at all", FALSE, ""}));

TEST(WinInetCanonicalizeBuffer, ReportsTheRoomNeededWithTheNul)
{
    const char* url = "http://h/a b";   // 14 characters once escaped
    char buffer[32];
    // Room for the 14 characters but not for the NUL, the closest size that must still fail.
    DWORD length = 14;
    EXPECT_FALSE(InternetCanonicalizeUrlA(url, buffer, &length, 0));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(15u, length);
    // The 15 just reported serves as the room of this call, which then replaces it with 14, the
    // length without the NUL.
    EXPECT_TRUE(InternetCanonicalizeUrlA(url, buffer, &length, 0));
    EXPECT_EQ(14u, length);
    EXPECT_STREQ("http://h/a%20b", buffer);
}

TEST(WinInetHandles, RefuseTheWrongKindAClosedHandleAndAnEarlyQuery)
{
    ProxyEnvironment direct;
    HINTERNET internet = InternetOpenA("a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, internet);
    // Loaded as an imported module is, so that its codes have their texts.
    EXPECT_NE(nullptr, GetModuleHandleA("wininet.dll"));
    // A request needs a connection as its parent, and below a connection needs the agent; either
    // mix-up gives the same error.
    EXPECT_EQ(nullptr, HttpOpenRequestA(internet, "POST", "/", nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ((DWORD)ERROR_INTERNET_INCORRECT_HANDLE_TYPE, GetLastError());
    HINTERNET connect = InternetConnectA(internet, "localhost", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(nullptr, connect);
    EXPECT_EQ(nullptr, InternetConnectA(connect, "localhost", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    EXPECT_EQ((DWORD)ERROR_INTERNET_INCORRECT_HANDLE_TYPE, GetLastError());
    // A service other than HTTP is refused, even on a valid agent handle.
    EXPECT_EQ(nullptr, InternetConnectA(internet, "localhost", 21, nullptr, nullptr, 1, 0, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    HINTERNET request = HttpOpenRequestA(connect, "POST", "/", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(nullptr, request);

    char buffer[64];
    DWORD length = sizeof buffer;
    // Nothing has been sent, so there is no reply to query and the handle is in the wrong state.
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS, buffer, &length, nullptr));
    EXPECT_EQ((DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE, GetLastError());
    // The same unsent request, but an unsupported query gives its own error: the query is judged
    // before the state.
    EXPECT_FALSE(HttpQueryInfoA(request, 22, buffer, &length, nullptr));
    EXPECT_EQ((DWORD)ERROR_HTTP_INVALID_QUERY_REQUEST, GetLastError());
    DWORD read = 0;
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ((DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE, GetLastError());

    // Closing the parents first leaves the request usable, then unknown.
    EXPECT_TRUE(InternetCloseHandle(internet));
    EXPECT_TRUE(InternetCloseHandle(connect));
    // A second close finds the handle unknown, as does the read further down after the request is
    // closed.
    EXPECT_FALSE(InternetCloseHandle(connect));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

    // A proxy named by the caller is refused; the other tests open the agent as preconfigured or
    // direct.
    EXPECT_EQ(nullptr, InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "proxy:8080", nullptr, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

DWORD QueryDword(HINTERNET handle, DWORD option)
{
    DWORD value = 0;
    DWORD length = sizeof value;
    // The marker equals no value the tests expect, so a failed query shows up as a failed
    // comparison.
    return InternetQueryOptionA(handle, option, &value, &length) ? value : 0xDEADBEEF;
}

TEST(WinInetOptions, TimeOutsDefaultAndPassToChildrenMadeAfter)
{
    ProxyEnvironment direct;
    Handles h;
    h.internet = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    EXPECT_EQ(60000u, QueryDword(h.internet, INTERNET_OPTION_CONNECT_TIMEOUT));
    EXPECT_EQ(30000u, QueryDword(h.internet, INTERNET_OPTION_SEND_TIMEOUT));
    EXPECT_EQ(30000u, QueryDword(h.internet, INTERNET_OPTION_RECEIVE_TIMEOUT));
    DWORD value = 5000;
    ASSERT_TRUE(InternetSetOptionA(h.internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
    h.connect = InternetConnectA(h.internet, "localhost", 0, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // Null verb and path and the port 0 above are accepted, since this test needs the handles but
    // sends nothing.
    h.request = HttpOpenRequestA(h.connect, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    // The 5000 set on the agent came down through the connection to the request.
    EXPECT_EQ(5000u, QueryDword(h.request, INTERNET_OPTION_RECEIVE_TIMEOUT));
    value = 7000;
    ASSERT_TRUE(InternetSetOptionA(h.internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
    // Children copy the value when they are made: the agent now has 7000, while the existing
    // request keeps 5000.
    EXPECT_EQ(5000u, QueryDword(h.request, INTERNET_OPTION_RECEIVE_TIMEOUT));

    // Two bytes where a DWORD is needed, so the length is refused. The next call passes a correct
    // length, which leaves the unknown option as the sole cause of its error.
    WORD shortValue = 1;
    EXPECT_FALSE(InternetSetOptionA(h.internet, INTERNET_OPTION_SEND_TIMEOUT, &shortValue, sizeof shortValue));
    EXPECT_EQ((DWORD)ERROR_INTERNET_BAD_OPTION_LENGTH, GetLastError());
    EXPECT_FALSE(InternetSetOptionA(h.internet, 99, &value, sizeof value));
    EXPECT_EQ((DWORD)ERROR_INTERNET_INVALID_OPTION, GetLastError());
}

// INTERNET_OPTION_PROXY as the HTTP client asks for it: first the size.
struct ProxyReport {
    // Keeps this value when either query fails, and no case expects it.
    DWORD accessType = 0xFFFF;
    std::string proxy;
    std::string bypass;
};

ProxyReport QueryProxy(HINTERNET handle)
{
    ProxyReport report;
    DWORD length = 0;
    // The call without a buffer must fail for lack of room and leave the size in length. Success
    // or another error here is already a wrong answer, so the untouched report goes back.
    if (InternetQueryOptionA(handle, INTERNET_OPTION_PROXY, nullptr, &length) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return report;
    std::vector<char> buffer(length);
    if (!InternetQueryOptionA(handle, INTERNET_OPTION_PROXY, buffer.data(), &length))
        return report;
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
    report.accessType = info->dwAccessType;
    // The structure holds just pointers, so the texts are copied before the buffer is released.
    report.proxy = info->lpszProxy;
    report.bypass = info->lpszProxyBypass;
    return report;
}

struct ProxyCase {
    // The three variables before the handle is opened; null leaves one unset.
    const char* http;
    const char* https;
    const char* bypass;
    DWORD openType;
    DWORD accessType;
    const char* proxy;
    const char* bypassReported;
};

class WinInetProxyOption : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(WinInetProxyOption, ReportsTheEnvironmentsProxyForAPreconfiguredHandle)
{
    const ProxyCase& c = GetParam();
    ProxyEnvironment environment(c.http, c.https, c.bypass);
    Handles h;
    h.internet = InternetOpenA("a", c.openType, nullptr, nullptr, 0);
    const ProxyReport report = QueryProxy(h.internet);
    EXPECT_EQ(c.accessType, report.accessType);
    // The report holds std::string, so this compares the texts and not the pointers.
    EXPECT_EQ(c.proxy, report.proxy);
    EXPECT_EQ(c.bypassReported, report.bypass);
    // A null handle asks for the process-wide setting, which a preconfigured handle shares. A
    // direct handle disregards the environment, so the two need not agree and are not compared.
    if (c.openType == INTERNET_OPEN_TYPE_PRECONFIG) {
        const ProxyReport global = QueryProxy(nullptr);
        EXPECT_EQ(report.accessType, global.accessType);
        EXPECT_EQ(report.proxy, global.proxy);
    }
}

// One URL for both schemes is reported plainly, while different ones, or one for https alone, are
// listed as "scheme=URL" separated by blanks. The commas of no_proxy become semicolons. The last
// case sets both proxies and still expects none, because the handle is opened as direct.
INSTANTIATE_TEST_SUITE_P(Cases, WinInetProxyOption, ::testing::Values(
    ProxyCase{nullptr, nullptr, nullptr, INTERNET_OPEN_TYPE_PRECONFIG, INTERNET_OPEN_TYPE_DIRECT, "", ""},
    ProxyCase{"http://p:3128", "http://p:3128", "localhost,127.0.0.1", INTERNET_OPEN_TYPE_PRECONFIG,
              INTERNET_OPEN_TYPE_PROXY, "http://p:3128", "localhost;127.0.0.1"},
    ProxyCase{"http://p:3128", "http://s:3129", nullptr, INTERNET_OPEN_TYPE_PRECONFIG, INTERNET_OPEN_TYPE_PROXY,
              "http=http://p:3128 https=http://s:3129", ""},
    ProxyCase{nullptr, "http://s:3129", nullptr, INTERNET_OPEN_TYPE_PRECONFIG, INTERNET_OPEN_TYPE_PROXY,
              "https=http://s:3129", ""},
    ProxyCase{"http://p:3128", "http://p:3128", nullptr, INTERNET_OPEN_TYPE_DIRECT, INTERNET_OPEN_TYPE_DIRECT, "",
              ""}));

class WinInetExchange : public ::testing::Test {
protected:
    // As a member it is set up before the test body runs and restored after the body's handles are
    // closed.
    ProxyEnvironment m_direct;
};

TEST_F(WinInetExchange, SendsOnlyTheCallersHeadersAndGivesTheRawReply)
{
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    peer.SetReply("HTTP/1.1 201 Created", {{"X-Spaced", "   value"}, {"X-Empty", ""}}, "reply body of 29 bytes here.");
    const Exchange exchange = Post("127.0.0.1", peer.Port(), false,
                                   "Authorization: key=abc\r\nContent-Type: application/json", "{\"a\":1}");
    ASSERT_TRUE(exchange.sent) << exchange.error;
    EXPECT_EQ("HTTP/1.1 201 Created", StatusLine(exchange));
    // The explicit length 19 covers the text with its leading and trailing NUL; a plain literal
    // would end at the first. The NULs show that the line stands alone and that the three blanks
    // after the colon were kept.
    EXPECT_NE(std::string::npos, exchange.rawHeaders.find(std::string("\0X-Spaced:   value\0", 19)));
    EXPECT_NE(std::string::npos, exchange.rawHeaders.find(std::string("\0X-Empty:\0", 10)));
    // One NUL ends the last line and the other ends the block.
    EXPECT_EQ(std::string("\0\0", 2), exchange.rawHeaders.substr(exchange.rawHeaders.size() - 2));
    EXPECT_EQ("reply body of 29 bytes here.", exchange.body);

    const std::string record = peer.Record();
    // Position 0 means that the record begins with the request line, not merely that it holds it
    // somewhere.
    EXPECT_EQ(0u, record.find("POST /fcm/send HTTP/1.1\r\n")) << record;
    for (const char* line : {"Authorization: key=abc\r\n", "Content-Type: application/json\r\n",
                             "User-Agent: WebTestAgent/2.0\r\n", "Content-Length: 7\r\n"})
        EXPECT_NE(std::string::npos, record.find(line)) << line << record;
    // libcurl would add an Accept header by itself, so its absence shows that HeaderList
    // suppressed it.
    for (const char* name : {"Accept:", "Expect:", "Via:"})
        EXPECT_EQ(std::string::npos, record.find(name)) << name << record;
    EXPECT_EQ("{\"a\":1}", record.substr(record.size() - 7));
}

// The whole request as it reaches the server, in order: Host and the agent,
// the caller's lines as given, the body's length, the body.
TEST_F(WinInetExchange, RequestIsByteForByteTheCallersLinesAndBody)
{
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    peer.SetReply("HTTP/1.1 200 OK", {}, "");
    const Exchange exchange = Post("127.0.0.1", peer.Port(), false,
                                   "Authorization: key=abc\r\nContent-Type: application/json", "{\"a\":1}");
    ASSERT_TRUE(exchange.sent) << exchange.error;
    // Comparing the whole record catches an added header, a changed order or altered blanks, which
    // the searches of the test above would miss.
    EXPECT_EQ("POST /fcm/send HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) +
                  "\r\nUser-Agent: WebTestAgent/2.0\r\nAuthorization: key=abc\r\nContent-Type: application/json\r\n"
                  "Content-Length: 7\r\n\r\n{\"a\":1}",
              peer.Record());
}

TEST_F(WinInetExchange, AddsNoContentTypeOfItsOwnAndSucceedsWhateverTheStatus)
{
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    peer.SetReply("HTTP/1.1 401 Unauthorized", {}, "");
    // Without caller's lines libcurl would label "x=1" as a form, which the record must not show.
    // The 401 is an ordinary reply, so the send still succeeds.
    const Exchange exchange = Post("localhost", peer.Port(), false, "", "x=1");
    ASSERT_TRUE(exchange.sent) << exchange.error;
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", StatusLine(exchange));
    EXPECT_EQ(std::string::npos, peer.Record().find("Content-Type")) << peer.Record();
    EXPECT_EQ("", exchange.body);
}

TEST_F(WinInetExchange, RawHeadersAskForRoomAndCountTheirBytes)
{
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    Handles h;
    h.internet = InternetOpenA("a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    h.connect = InternetConnectA(h.internet, "127.0.0.1", peer.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    h.request = HttpOpenRequestA(h.connect, "POST", "/", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(HttpSendRequestA(h.request, nullptr, 0, nullptr, 0));
    char tiny[8];
    DWORD length = sizeof tiny;
    // Eight bytes cannot hold even the status line, so the call fails and puts the needed size
    // into length.
    EXPECT_FALSE(HttpQueryInfoA(h.request, HTTP_QUERY_RAW_HEADERS, tiny, &length, nullptr));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    std::vector<char> buffer(length);
    // Kept apart because the next call overwrites length with the bytes written, one less than the
    // room since the final NUL is not counted.
    const DWORD needed = length;
    ASSERT_TRUE(HttpQueryInfoA(h.request, HTTP_QUERY_RAW_HEADERS, buffer.data(), &length, nullptr));
    EXPECT_EQ(needed - 1, length);
    EXPECT_EQ('\0', buffer[length - 1]);
    EXPECT_EQ('\0', buffer[length]);
}

TEST_F(WinInetExchange, NoServerGivesCannotConnect)
{
    // FreePort has closed its socket again, so nothing listens there and loopback refuses at once.
    const Exchange exchange = Post("127.0.0.1", webtest::FreePort(), false, "", "");
    EXPECT_FALSE(exchange.sent);
    EXPECT_EQ((DWORD)ERROR_INTERNET_CANNOT_CONNECT, exchange.error);
}

TEST_F(WinInetExchange, AHostNameWithUrlDelimitersNamesNoServer)
{
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    // What a decoded "%2F" or "%40" in a URL's host would hand over.
    for (const char* host : {"127.0.0.1/x", "attacker@127.0.0.1", "127.0.0.1 x"}) {
        const Exchange exchange = Post(host, peer.Port(), false, "", "");
        EXPECT_FALSE(exchange.sent) << host;
        EXPECT_EQ((DWORD)ERROR_INTERNET_NAME_NOT_RESOLVED, exchange.error) << host;
    }
    EXPECT_EQ("", peer.Record());
}

TEST_F(WinInetExchange, AServerThatNeverAnswersRunsIntoTheReceiveTimeOut)
{
    // A listener that never accepts: the connection stands in its backlog
    // and no byte ever comes back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, ::bind(listener, (sockaddr*)&address, sizeof address));
    ASSERT_EQ(0, ::listen(listener, 4));
    // The port was left at 0 for the kernel to choose, so it is read back here for the connection
    // below.
    ASSERT_EQ(0, ::getsockname(listener, (sockaddr*)&address, &length));

    Handles h;
    h.internet = InternetOpenA("a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // In milliseconds. The kernel completes the connection from the backlog, so the connect
    // time-out plays no part, and the shorter limits keep the test from waiting for the default 30
    // seconds.
    DWORD oneSecond = 1000;
    ASSERT_TRUE(InternetSetOptionA(h.internet, INTERNET_OPTION_SEND_TIMEOUT, &oneSecond, sizeof oneSecond));
    ASSERT_TRUE(InternetSetOptionA(h.internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &oneSecond, sizeof oneSecond));
    h.connect = InternetConnectA(h.internet, "127.0.0.1", ntohs(address.sin_port), nullptr, nullptr,
                                 INTERNET_SERVICE_HTTP, 0, 0);
    h.request = HttpOpenRequestA(h.connect, "POST", "/", nullptr, nullptr, nullptr, 0, 0);
    EXPECT_FALSE(HttpSendRequestA(h.request, nullptr, 0, (LPVOID)"x", 1));
    EXPECT_EQ((DWORD)ERROR_INTERNET_TIMEOUT, GetLastError());
    ::close(listener);
}

struct TlsCase {
    const char* name;
    // The base name of a certificate made by Certificates, which HttpPeer completes with ".pem"
    // and ".key".
    const char* certificate;
    bool trusted;
    const char* host;
    BOOL sent;
    DWORD error;
};

class WinInetTls : public ::testing::TestWithParam<TlsCase> {
protected:
    // Keeps the handshake between client and peer, with no proxy in between.
    ProxyEnvironment m_direct;
};

TEST_P(WinInetTls, VerifiesTheChainAgainstTheMachinesRootsAndTheHostName)
{
    const TlsCase& c = GetParam();
    ASSERT_TRUE(Certificates::Get().Ok());
    if (c.trusted)
        TrustTestRoot();
    HttpPeer peer(kPeerScript, c.certificate);
    ASSERT_NE(0, peer.Port());
    peer.SetReply("HTTP/1.1 200 OK", {}, "{\"success\":1}");
    const Exchange exchange = Post(c.host, peer.Port(), true, "Content-Type: application/json", "{}");
    EXPECT_EQ(c.sent, exchange.sent);
    EXPECT_EQ(c.error, exchange.error);
    if (c.sent)
        EXPECT_EQ("{\"success\":1}", exchange.body);
    else
        EXPECT_EQ("", peer.Record());
}

INSTANTIATE_TEST_SUITE_P(Cases, WinInetTls, ::testing::Values(
    TlsCase{"Trusted", "localhost", true, "localhost", TRUE, 0},
    TlsCase{"TrustedByAddress", "localhost", true, "127.0.0.1", TRUE, 0},
    TlsCase{"UnknownRoot", "localhost", false, "localhost", FALSE, ERROR_INTERNET_INVALID_CA},
    TlsCase{"OtherName", "other", true, "localhost", FALSE, ERROR_INTERNET_SEC_CERT_CN_INVALID}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

struct ThroughProxyCase {
    const char* name;
    bool secure;
    bool bypass;
};

class WinInetThroughProxy : public ::testing::TestWithParam<ThroughProxyCase> {};

TEST_P(WinInetThroughProxy, GoesThroughTheEnvironmentsProxyUnlessBypassed)
{
    const ThroughProxyCase& c = GetParam();
    ASSERT_TRUE(Certificates::Get().Ok());
    TrustTestRoot();
    Tinyproxy proxy;
    ASSERT_NE(0, proxy.Port());
    const std::string url = proxy.Url();
    // Both schemes get the same proxy. A bypass for "localhost" matches the host Post connects to,
    // so that exchange must go directly.
    ProxyEnvironment environment(url.c_str(), url.c_str(), c.bypass ? "localhost" : nullptr);
    HttpPeer peer(kPeerScript, c.secure ? "localhost" : "");
    ASSERT_NE(0, peer.Port());
    peer.SetReply("HTTP/1.1 200 OK", {}, "through");
    const Exchange exchange = Post("localhost", peer.Port(), c.secure, "Content-Type: text/plain", "hello");
    ASSERT_TRUE(exchange.sent) << exchange.error << proxy.Output();
    EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(exchange));
    EXPECT_EQ("through", exchange.body);
    // What the proxy logs depends on the scheme: for https it sees just the CONNECT with host and
    // port, for http the whole URL in the request line. The bypassed case looks for the same text
    // and expects it to be absent.
    const std::string seen = c.secure ? "CONNECT localhost:" + std::to_string(peer.Port())
                                      : "POST http://localhost:" + std::to_string(peer.Port()) + "/fcm/send";
    EXPECT_EQ(!c.bypass, proxy.Output().find(seen) != std::string::npos) << proxy.Output();
}

// The bypassed case is an https one, so it is the CONNECT line that has to be missing from the
// log.
INSTANTIATE_TEST_SUITE_P(Cases, WinInetThroughProxy, ::testing::Values(
    ThroughProxyCase{"Http", false, false},
    ThroughProxyCase{"Https", true, false},
    ThroughProxyCase{"Bypassed", true, true}),
    [](const ::testing::TestParamInfo<ThroughProxyCase>& info) { return std::string(info.param.name); });

TEST(WinInetProxyAuthentication, TheProxysRefusalIsTheReplyAndCredentialsPass)
{
    ASSERT_TRUE(Certificates::Get().Ok());
    TrustTestRoot();
    Tinyproxy proxy(true);
    ASSERT_NE(0, proxy.Port());
    const std::string url = proxy.Url();
    ProxyEnvironment environment(url.c_str(), url.c_str());
    HttpPeer peer(kPeerScript, "localhost");
    ASSERT_NE(0, peer.Port());

    const Exchange refused = Post("localhost", peer.Port(), true, "", "x");
    // The proxy answers the CONNECT with 407 and no tunnel is opened. That counts as a completed
    // exchange, with the proxy's head as the reply, so the caller can tell that credentials are
    // needed.
    ASSERT_TRUE(refused.sent) << refused.error;
    EXPECT_EQ("HTTP/1.0 407 Proxy Authentication Required", StatusLine(refused));

    const ProxyCredentials credentials{Tinyproxy::kUser, Tinyproxy::kPassword};
    // The same request with credentials gets through the tunnel. The status must now be the
    // server's, its default 200 from HttpPeer, because each later head replaces the proxy's
    // answers.
    const Exchange passed = Post("localhost", peer.Port(), true, "", "x", &credentials);
    ASSERT_TRUE(passed.sent) << passed.error;
    EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(passed));
}

} // namespace
