// Proxy strings, their printed forms and the HTTP reply heads of a proxy.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/EnvironmentUtil.h"
#include "network/HTTPHeaders.h"
#include "network/ProxyParameters.h"

namespace {

struct ProxyStringCase {
    const char* text;
    int type;
    int auth;
    const char* host;
    const char* port;
    const char* user;
    const char* password;
    const char* domain;
    bool set;
    const char* masked;   // ToString(TRUE)
    const char* plain;    // ToString(FALSE)
};

class ProxyStringParse : public ::testing::TestWithParam<ProxyStringCase> {};

TEST_P(ProxyStringParse, GivesFieldsAndPrintsBack)
{
    const ProxyStringCase& c = GetParam();
    CProxyParameters proxy;
    // Fields of an earlier string must not survive.
    proxy.SetFromString("socks4://OLD\\olduser:oldpw@198.51.100.1:1#ntlm2");
    proxy.SetFromString(c.text);
    EXPECT_EQ(c.type, proxy.ProxyType);
    EXPECT_EQ(c.auth, proxy.HttpAuth);
    EXPECT_STREQ(c.host, proxy.ProxyHost);
    EXPECT_STREQ(c.port, proxy.Port);
    EXPECT_STREQ(c.user, proxy.ProxyUser);
    EXPECT_STREQ(c.password, proxy.ProxyPassword);
    EXPECT_STREQ(c.domain, proxy.UserDomain);
    EXPECT_EQ(AF_INET, proxy.AddressFamily);
    EXPECT_EQ(c.set, (bool)proxy.IsSet());
    EXPECT_STREQ(c.masked, proxy.ToString(TRUE));
    EXPECT_STREQ(c.plain, proxy.ToString(FALSE));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyStringParse, ::testing::Values(
    ProxyStringCase{"192.0.2.10", ProxyTypeHttp, HttpAuthBasic, "192.0.2.10", "8080", "", "", "", true,
                    "http://192.0.2.10:8080", "http://192.0.2.10:8080"},
    ProxyStringCase{"socks5://192.0.2.10:1080", ProxyTypeSocks5, HttpAuthBasic, "192.0.2.10", "1080", "", "", "",
                    true, "socks://192.0.2.10:1080", "socks://192.0.2.10:1080"},
    ProxyStringCase{"SOCKS://192.0.2.10:1080", ProxyTypeSocks5, HttpAuthBasic, "192.0.2.10", "1080", "", "", "",
                    true, "socks://192.0.2.10:1080", "socks://192.0.2.10:1080"},
    ProxyStringCase{"socks4://192.0.2.10:1080", ProxyTypeSocks4, HttpAuthBasic, "192.0.2.10", "1080", "", "", "",
                    true, "socks4://192.0.2.10:1080", "socks4://192.0.2.10:1080"},
    ProxyStringCase{"ftp://192.0.2.10", ProxyTypeHttp, HttpAuthBasic, "192.0.2.10", "8080", "", "", "", true,
                    "http://192.0.2.10:8080", "http://192.0.2.10:8080"},
    ProxyStringCase{"http://DOM\\jdoe@192.0.2.10:3128#NTLM2", ProxyTypeHttp, HttpAuthNtlm2, "192.0.2.10", "3128",
                    "jdoe", "", "DOM", true, "http://DOM\\jdoe@192.0.2.10:3128#ntlm2",
                    "http://DOM\\jdoe@192.0.2.10:3128#ntlm2"},
    ProxyStringCase{"http://DOM\\jdoe:secret@192.0.2.10:3128#ntlm2", ProxyTypeHttp, HttpAuthNtlm2, "192.0.2.10",
                    "3128", "jdoe", "secret", "DOM", true, "http://DOM\\jdoe:*******@192.0.2.10:3128#ntlm2",
                    "http://DOM\\jdoe:secret@192.0.2.10:3128#ntlm2"},
    ProxyStringCase{"http://192.0.2.10:3128#digest", ProxyTypeHttp, HttpAuthUnknown, "192.0.2.10", "3128", "", "",
                    "", true, "http://192.0.2.10:3128", "http://192.0.2.10:3128"},
    // A password may hold ':' and '@': users end at the first ':', credentials at the last '@'.
    ProxyStringCase{"jdoe:pa:ss@w@proxy.example:3128", ProxyTypeHttp, HttpAuthBasic, "proxy.example", "3128",
                    "jdoe", "pa:ss@w", "", true, "http://jdoe:*******@proxy.example:3128",
                    "http://jdoe:pa:ss@w@proxy.example:3128"},
    // A password without a user is kept but not printed.
    ProxyStringCase{":secret@192.0.2.10", ProxyTypeHttp, HttpAuthBasic, "192.0.2.10", "8080", "", "secret", "",
                    true, "http://192.0.2.10:8080", "http://192.0.2.10:8080"},
    ProxyStringCase{"", ProxyTypeNone, HttpAuthBasic, "", "", "", "", "", false, "", ""},
    ProxyStringCase{"http://", ProxyTypeHttp, HttpAuthBasic, "", "8080", "", "", "", false, "", ""}));

TEST(ProxyParametersText, DescriptionAlwaysMasksThePassword)
{
    CProxyParameters proxy;
    proxy.SetFromString("http://DOM\\jdoe:Top$ecret@192.0.2.10:3128#ntlm2");
    EXPECT_STREQ("ProxyHost:Port:'192.0.2.10:3128', ProxyType:'http#ntlm2', HttpAuth:'ntlm2', ProxyUser:'jdoe', "
                 "ProxyPassword:'********', UserDomain:'DOM'",
                 proxy.GetDescription());
    CProxyParameters none;
    EXPECT_NE(nullptr, strstr(none.GetDescription(), "ProxyPassword:'********'"));
    EXPECT_STREQ("http#ntlm2", proxy.GetTypeText(TRUE));
    EXPECT_STREQ("http", proxy.GetTypeText(FALSE));
}

TEST(ProxyParametersText, NamesOfTypesAndAuthentications)
{
    const std::vector<std::pair<int, const char*>> typeNames{
        {0, "none"}, {1, "http"}, {2, "undefined"}, {4, "socks4"}, {5, "socks"}, {6, "undefined"}};
    for (const auto& [type, name] : typeNames)
        EXPECT_STREQ(name, GetProxyTypeName(type)) << type;
    const std::vector<std::pair<int, const char*>> authNames{
        {0, "basic"}, {12, "ntlm2"}, {999, "Unknown"}, {1, "[Unknown HTTP connect type:1]"}};
    for (const auto& [auth, name] : authNames)
        EXPECT_STREQ(name, GetHttpAuthName(auth)) << auth;
    EXPECT_STREQ("http#Unknown", GetProxyTypeText(ProxyTypeHttp, HttpAuthUnknown));
    EXPECT_STREQ("socks", GetProxyTypeText(ProxyTypeSocks5, HttpAuthNtlm2));

    const std::vector<std::pair<const char*, int>> types{
        {"HTTP", 1}, {"socks4", 4}, {"Socks", 5}, {"SOCKS5", 5}, {"https", 0}, {"", 0}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(type, GetProxyTypeFromName(name)) << name;
    const std::vector<std::pair<const char*, int>> auths{{"Basic", 0}, {"NTLM2", 12}, {"ntlm", 999}, {"", 999}};
    for (const auto& [name, auth] : auths)
        EXPECT_EQ(auth, GetHttpAuthFromName(name)) << name;
    EXPECT_STREQ("8080", GetDefaultProxyPort());
}

TEST(ProxyParametersText, WorkstationDefaultsToTheComputerName)
{
    const CString computer = GetEnvironmentValue("COMPUTERNAME");
    ASSERT_FALSE(computer.IsEmpty());
    CProxyParameters proxy;
    EXPECT_STREQ(computer, proxy.Workstation);
    EXPECT_FALSE(proxy.IsSet());
    proxy.Set(ProxyTypeSocks5, HttpAuthBasic, "192.0.2.10", "1080", NULL, NULL, NULL, "", AF_INET6);
    EXPECT_STREQ(computer, proxy.Workstation);
    EXPECT_STREQ("", proxy.ProxyUser);
    EXPECT_EQ(AF_INET6, proxy.AddressFamily);
    EXPECT_TRUE(proxy.IsSet());
    proxy.Set(ProxyTypeNone, HttpAuthBasic, "192.0.2.10", "1080", "u", "p", "d", "PC7", AF_INET);
    EXPECT_STREQ("PC7", proxy.Workstation);
    EXPECT_FALSE(proxy.IsSet());
}

struct HttpHeadCase {
    const char* text;
    const char* version;
    int code;
    const char* message;
    std::vector<std::pair<std::string, std::string>> headers;
};

class ProxyHttpHead : public ::testing::TestWithParam<HttpHeadCase> {};

TEST_P(ProxyHttpHead, GivesStatusAndHeadersInOrder)
{
    const HttpHeadCase& c = GetParam();
    CHTTPHeaders head;
    EXPECT_EQ((int)c.headers.size(), head.Parse(c.text));
    EXPECT_STREQ(c.version, head.httpver);
    EXPECT_EQ(c.code, head.HTTPCode);
    EXPECT_STREQ(c.message, head.message);
    std::vector<std::pair<std::string, std::string>> headers;
    for (INT_PTR i = 0; i < head.GetSize(); ++i)
        headers.emplace_back(head[i].Name.GetString(), head[i].Value.GetString());
    EXPECT_EQ(c.headers, headers);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyHttpHead, ::testing::Values(
    HttpHeadCase{"HTTP/1.1 200 Connection established\r\n\r\n", "HTTP/1.1", 200, "Connection established", {}},
    HttpHeadCase{"HTTP/1.1 200\r\n\r\n", "", 0, "", {}},
    HttpHeadCase{"HTTP/1.1 \r\n\r\n", "", 0, "", {}},
    HttpHeadCase{"HTTP/1.0 204 \r\n\r\n", "HTTP/1.0", 204, "", {}},
    HttpHeadCase{"HTTP/1.1 2x7 Odd\r\n\r\n", "HTTP/1.1", 2, "Odd", {}},
    HttpHeadCase{"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate:   NTLM abc\r\n"
                 "Name  :value\r\nNoColonLine\r\n\r\n",
                 "HTTP/1.1", 407, "Proxy Authentication Required",
                 {{"Proxy-Authenticate", "NTLM abc"}, {"Name", "value"}, {"NoColonLine", ""}}},
    HttpHeadCase{"HTTP/1.0 407 X\r\nA: 1\r\nA: 2\r\n\r\nB: 3\r\n", "HTTP/1.0", 407, "X", {{"A", "1"}, {"A", "2"}}},
    HttpHeadCase{"HTTP/1.0 200 OK\r\nVia: x", "HTTP/1.0", 200, "OK", {{"Via", "x"}}}));

TEST(ProxyHttpHeadFind, FirstOfTheNameInAnyCaseAndParsesAppend)
{
    CHTTPHeaders head;
    head.Parse("HTTP/1.1 407 No\r\nproxy-authenticate: Negotiate\r\nProxy-Authenticate: NTLM\r\n\r\n");
    ASSERT_NE(nullptr, head.Find("Proxy-Authenticate"));
    EXPECT_STREQ("Negotiate", head.Find("PROXY-AUTHENTICATE")->Value);
    EXPECT_EQ(nullptr, head.Find("Proxy-Authorization"));
    EXPECT_EQ(3, head.Parse("HTTP/1.1 200 OK\r\nVia: y\r\n\r\n"));
    EXPECT_EQ(200, head.HTTPCode);
}

} // namespace
