// The HTTP client: its reply-head parser, its UTF-8 bodies and request flags,
// and whole requests against a real HTTP server, directly and through
// tinyproxy, with the Authorization header kept out of the traces.
#include "web/HTTPEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "platform/win32/Machine.h"

namespace {

using webtest::HttpPeer;
using webtest::ProxyEnvironment;
using webtest::Tinyproxy;

struct HeaderRow {
    const char* name;
    const char* value;
};

struct ParseCase {
    std::string raw;   // with its NULs
    const char* headerCode;
    int status;
    std::vector<HeaderRow> headers;
};

class HTTPHeadersParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HTTPHeadersParse, GivesTheStatusAndTheHeadersInOrder)
{
    const ParseCase& c = GetParam();
    CHTTPEx::CHTTPHeaders headers;
    headers.Parse(c.raw.data(), (DWORD)c.raw.size());
    EXPECT_STREQ(c.headerCode, headers.HeaderCode);
    EXPECT_EQ(c.status, headers.GetStatusCode());
    ASSERT_EQ((int)c.headers.size(), headers.Headers.GetSize());
    for (size_t i = 0; i < c.headers.size(); ++i) {
        EXPECT_STREQ(c.headers[i].name, headers.Headers[(int)i].Name) << i;
        EXPECT_STREQ(c.headers[i].value, headers.Headers[(int)i].Value) << i;
    }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Cases, HTTPHeadersParse, ::testing::Values(
    ParseCase{"HTTP/1.1 200 OK\0Content-Type: application/json\0\0"s, "HTTP/1.1 200 OK", 200,
              {{"Content-Type", "application/json"}}},
    ParseCase{"HTTP/1.1 204 No Content\0\0"s, "HTTP/1.1 204 No Content", 204, {}},
    ParseCase{"HTTP/1.1 401 Unauthorized\0\0"s, "HTTP/1.1 401 Unauthorized", 401, {}},
    ParseCase{"HTTP/1.1 200\0\0"s, "HTTP/1.1 200", -1, {}},
    ParseCase{"HTTP/1.1 20x0 Odd\0\0"s, "HTTP/1.1 20x0 Odd", 20, {}},
    ParseCase{"HTTP/1.1 200 OK\0X-Spaced:     value  \0  NoColon   \0 Lead: v\0A:b:c\0Empty:\0\0"s,
              "HTTP/1.1 200 OK", 200,
              {{"X-Spaced", "value  "}, {"NoColon", ""}, {" Lead", "v"}, {"A", "b:c"}, {"Empty", ""}}},
    // The length bounds the text when its end is missing.
    ParseCase{"HTTP/1.0 407 Proxy Authentication Required\0Proxy-Authenticate: Basic"s,
              "HTTP/1.0 407 Proxy Authentication Required", 407, {{"Proxy-Authenticate", "Basic"}}},
    ParseCase{""s, "[NotInitialized]", -1, {}}));

TEST(HTTPHeadersParseTwice, AppendsAfterTheHeadersAlreadyThere)
{
    CHTTPEx::CHTTPHeaders headers;
    const std::string first = "HTTP/1.1 100 Continue\0A: 1\0\0"s;
    const std::string second = "HTTP/1.1 200 OK\0B: 2\0\0"s;
    headers.Parse(first.data(), (DWORD)first.size());
    headers.Parse(second.data(), (DWORD)second.size());
    EXPECT_STREQ("HTTP/1.1 200 OK", headers.HeaderCode);
    ASSERT_EQ(2, headers.Headers.GetSize());
    EXPECT_STREQ("A", headers.Headers[0].Name);
    EXPECT_STREQ("B", headers.Headers[1].Name);
}

struct Utf8Case {
    const char* text;
    std::string bytes;
};

class HTTPAppendUTF8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(HTTPAppendUTF8, AppendsTheUtf8OfEveryCharacter)
{
    std::string bytes = "<";
    EXPECT_TRUE(CHTTPEx::AppendUTF8(GetParam().text, bytes));
    EXPECT_EQ("<" + GetParam().bytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, HTTPAppendUTF8, ::testing::Values(
    Utf8Case{"abc", "\x61\x62\x63"},
    Utf8Case{"\xC3\xA9", "\xC3\xA9"},                       // é
    Utf8Case{"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},           // € beyond any 8-bit code page
    Utf8Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},       // a character outside the BMP
    Utf8Case{"a\xE9z", "a\xEF\xBF\xBDz"},                   // a stray byte is no character
    Utf8Case{"", ""}));

TEST(HTTPRequestFlags, HttpsAddsSecureToTheDefaultOrTheObjectsFlags)
{
    CHTTPEx client;
    EXPECT_EQ(0x00400C10u, client.GetRequestFlags(INTERNET_SCHEME_HTTP));
    EXPECT_EQ(0x00C00C10u, client.GetRequestFlags(INTERNET_SCHEME_HTTPS));
    client.SetRequestFlags(INTERNET_FLAG_NEED_FILE);
    EXPECT_EQ(0x00800010u, client.GetRequestFlags(INTERNET_SCHEME_HTTPS));
    EXPECT_EQ(0x00000010u, client.GetRequestFlags(INTERNET_SCHEME_HTTP));
}

TEST(HTTPMaskAuthorization, HidesTheValuesOfAuthorizationLinesOnly)
{
    const std::string headers = "Authorization: key=S3CRET\r\nContent-Type: application/json\r\n"
                                "proxy-authorization:Basic eHh4\r\nX-Authorization-Hint: shown";
    EXPECT_STREQ("Authorization: ********\r\nContent-Type: application/json\r\n"
                 "proxy-authorization: ********\r\nX-Authorization-Hint: shown",
                 CHTTPEx::MaskAuthorization(headers.c_str(), (DWORD)headers.size()));
    EXPECT_STREQ("Authorization: ********", CHTTPEx::MaskAuthorization("Authorization: key=S3CRET", 25));
}

// Proxy lists as the platform reports them, and as messages show them.
struct ProxyMaskCase {
    const char* list;
    const char* shown;
};

class HTTPMaskProxyCredentials : public ::testing::TestWithParam<ProxyMaskCase> {};

TEST_P(HTTPMaskProxyCredentials, KeepsHostAndPortAndHidesUserAndPassword)
{
    EXPECT_STREQ(GetParam().shown, CHTTPEx::MaskProxyCredentials(GetParam().list));
}

INSTANTIATE_TEST_SUITE_P(Lists, HTTPMaskProxyCredentials, ::testing::Values(
    ProxyMaskCase{"", ""},
    ProxyMaskCase{"127.0.0.1:8080", "127.0.0.1:8080"},
    ProxyMaskCase{"http://proxy.site:3128/", "http://proxy.site:3128/"},
    ProxyMaskCase{"http://puser:secret@127.0.0.1:9", "http://********@127.0.0.1:9"},
    ProxyMaskCase{"https=http://puser:secret@127.0.0.1:9", "https=http://********@127.0.0.1:9"},
    ProxyMaskCase{"http=puser@proxy:80 https=proxy2:443", "http=********@proxy:80 https=proxy2:443"},
    ProxyMaskCase{"u:p=w@d@proxy:80;https=http://a:b@p:1", "********@proxy:80;https=http://********@p:1"}));

const std::string kPeerScript = QV_HTTP_PEER_SCRIPT;

// One POST of the client to the peer's URL.
struct PostResult {
    BOOL ok = FALSE;
    CString lastError;
    CString headerCode;
    std::vector<std::pair<std::string, std::string>> headers;
};

PostResult Post(CHTTPEx& client, const std::string& url, const std::string& headers = "",
                const std::string& body = "{}")
{
    PostResult result;
    g_HTTPLastError = "";
    if (!client.OpenInternet()) {
        result.lastError = g_HTTPLastError;
        return result;
    }
    CHTTPEx::CHTTPRequest request;
    EXPECT_STREQ("[NotInitialized]", request.Headers.HeaderCode);
    result.ok = client.SendRequest(request, url.c_str(), headers.c_str(), (DWORD)headers.size(),
                                   reinterpret_cast<const BYTE*>(body.data()), (DWORD)body.size());
    result.lastError = g_HTTPLastError;
    result.headerCode = request.Headers.HeaderCode;
    for (int i = 0; i < request.Headers.Headers.GetSize(); ++i)
        result.headers.emplace_back(request.Headers.Headers[i].Name.GetString(),
                                    request.Headers.Headers[i].Value.GetString());
    return result;
}

std::string PeerUrl(const HttpPeer& peer, const char* scheme = "http", const char* host = "127.0.0.1")
{
    return std::string(scheme) + "://" + host + ":" + std::to_string(peer.Port()) + "/fcm/send";
}

struct StatusCase {
    const char* status;
    DWORD options;
    BOOL ok;
    const char* lastError;
};

class HTTPSendRequestStatus : public ::testing::TestWithParam<StatusCase> {
protected:
    ProxyEnvironment m_direct;
};

TEST_P(HTTPSendRequestStatus, AcceptsTwoHundredsOrAnyStatusWhenAsked)
{
    const StatusCase& c = GetParam();
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    peer.SetReply(c.status, {{"X-Spaced", "    value"}}, "body");
    CHTTPEx client;
    client.SetOptions(c.options);
    const PostResult result = Post(client, PeerUrl(peer));
    EXPECT_EQ(c.ok, result.ok);
    EXPECT_STREQ(c.lastError, result.lastError);
    EXPECT_STREQ(c.status, result.headerCode);
    ASSERT_FALSE(result.headers.empty());
    EXPECT_EQ("X-Spaced", result.headers[0].first);
    EXPECT_EQ("value", result.headers[0].second);
}

INSTANTIATE_TEST_SUITE_P(Cases, HTTPSendRequestStatus, ::testing::Values(
    StatusCase{"HTTP/1.1 200 OK", 0, TRUE, ""},
    StatusCase{"HTTP/1.1 204 No Content", 0, TRUE, ""},
    StatusCase{"HTTP/1.1 401 Unauthorized", 0, FALSE, "HttpGet: Header status: HTTP/1.1 401 Unauthorized"},
    StatusCase{"HTTP/1.1 200", 0, FALSE, "HttpGet: Header status: HTTP/1.1 200"},
    StatusCase{"HTTP/1.1 200", CHTTPEx::OptionAcceptAnyStatus, TRUE, ""},
    StatusCase{"HTTP/1.1 500 Internal Server Error", CHTTPEx::OptionAcceptAnyStatus, TRUE, ""}));

class HTTPSendRequest : public ::testing::Test {
protected:
    ProxyEnvironment m_direct;
};

TEST_F(HTTPSendRequest, HeadersTooLargeToFetchFailTheRequest)
{
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    peer.SetReply("HTTP/1.1 200 OK", {{"X-Large", std::string(17000, 'x')}}, "");
    CHTTPEx client;
    const PostResult result = Post(client, PeerUrl(peer));
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ("[HttpQueryInfoError]", result.headerCode);
    EXPECT_STREQ("HttpGet: Header status: [HttpQueryInfoError]", result.lastError);
}

TEST_F(HTTPSendRequest, FailuresSayWhichStepFailedWithTheSystemsText)
{
    CHTTPEx client;
    const std::string refused = "http://127.0.0.1:" + std::to_string(webtest::FreePort()) + "/fcm/send";
    PostResult result = Post(client, refused);
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(("HTTPSendRequest error to '" + refused +
                  "' (ProxyAccess:Direct-) : The attempt to connect to the server failed. (12029/00002EFDh)")
                     .c_str(),
                 result.lastError);

    CHTTPEx other;
    result = Post(other, "not a url");
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ("Unable to explode URL 'Unable to convert URL (canonicalize).' (The URL scheme could not be "
                 "recognized, or is not supported. (12006/00002EE6h))",
                 result.lastError);
}

TEST_F(HTTPSendRequest, SendsTheCallersHeadersAndBodyAndKeepsTheKeyOutOfTheTrace)
{
    HttpPeer peer(kPeerScript);
    ASSERT_NE(0, peer.Port());
    qvtest::LogCapture& log = webtest::RecordHttpLog();
    CHTTPEx client;
    const PostResult result = Post(client, PeerUrl(peer, "http", "localhost"),
                                   "Authorization: key=S3CRETKEY\r\nContent-Type: application/json; charset=utf-8",
                                   "{\"to\":\"r\"}");
    ASSERT_TRUE(result.ok) << result.lastError;
    const std::string record = peer.Record();
    EXPECT_EQ(0u, record.find("POST /fcm/send HTTP/1.1\r\n")) << record;
    EXPECT_NE(std::string::npos, record.find("Authorization: key=S3CRETKEY\r\n")) << record;
    EXPECT_NE(std::string::npos, record.find("User-Agent: MaltroHttpAgent/1.0\r\n")) << record;
    EXPECT_EQ("{\"to\":\"r\"}", record.substr(record.size() - 10));

    const std::string dumped = webtest::DumpedBytes(log.Lines());
    EXPECT_NE(std::string::npos, dumped.find("Authorization: ********")) << log.Text();
    EXPECT_NE(std::string::npos, dumped.find("{\"to\":\"r\"}")) << log.Text();
    EXPECT_EQ(std::string::npos, log.Text().find("S3CRETKEY")) << log.Text();
    EXPECT_EQ(std::string::npos, dumped.find("S3CRETKEY"));
    EXPECT_FALSE(log.Mentions("Setting proxy authentication informations for request..."));
    EXPECT_TRUE(log.Has("Global:Proxy config: Access:Direct, Proxy:, ProxyByPass:")) << log.Text();
}

TEST(HTTPThroughProxy, ReportsTheProxyAndSendsItsCredentialsWhenGiven)
{
    ASSERT_TRUE(webtest::Certificates::Get().Ok());
    webtest::TrustTestRoot();
    Tinyproxy proxy(true);
    ASSERT_NE(0, proxy.Port());
    ProxyEnvironment environment(proxy.Url().c_str());
    HttpPeer peer(kPeerScript, "localhost");
    ASSERT_NE(0, peer.Port());
    qvtest::LogCapture& log = webtest::RecordHttpLog();

    CHTTPEx refused;
    PostResult result = Post(refused, PeerUrl(peer, "https", "localhost"));
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ("HttpGet: Header status: HTTP/1.0 407 Proxy Authentication Required", result.lastError);
    EXPECT_STREQ("Proxy", refused.GetAccessName());
    EXPECT_STREQ(proxy.Url().c_str(), refused.GetProxy());
    EXPECT_TRUE(log.Has("MyConn:Proxy config: Access:Proxy, Proxy:" + proxy.Url() + ", ProxyByPass:")) << log.Text();

    CHTTPEx allowed;
    allowed.SetProxyCredentials(Tinyproxy::kUser, Tinyproxy::kPassword);
    result = Post(allowed, PeerUrl(peer, "https", "localhost"));
    EXPECT_TRUE(result.ok) << result.lastError << proxy.Output();
    EXPECT_STREQ("HTTP/1.1 200 OK", result.headerCode);
    EXPECT_TRUE(log.Mentions("Setting proxy authentication informations for request..."));
    EXPECT_EQ(std::string::npos, log.Text().find(Tinyproxy::kPassword)) << log.Text();
}

} // namespace
