// Connections through real proxies on loopback, each started by its test
// with a generated configuration: Debian's tinyproxy (HTTP CONNECT, Basic)
// and dante (SOCKS4, SOCKS5, SOCKS5 with user and password), and a Python
// fixture where no package fits (NTLMv2).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ProxyTestSupport.h"
#include "network/Sock.h"
#include "network/SockError.h"

namespace {

// These tests drive CSock through real proxy programs on loopback and check both the caller's
// error and the negotiation's log. The fixture starts a proxy on a port kept in m_port, the test
// builds a proxy string from that port, and ConnectThrough connects and exchanges a few bytes with
// a GreetingDestination. The server therefore has to be up before the string is made. A refusal is
// checked twice: the socket gives the general proxy-reply error, while the process-wide log
// recorder, cleared in SetUp, holds the proxy's own answer. The NTLM test talks to its fixture
// directly and also reads the verdict that the fixture prints.
const char kTunnel[] = "220 destination ready\r\n";

// A destination that greets first and echoes what it then receives.
class GreetingDestination
{
public:
    // The listener is bound before the script's thread starts, so Port() is valid at once.
    // Destruction joins that thread, which waits up to ten seconds for a connection; the tests
    // therefore make a destination only where the proxy is expected to reach it.
    GreetingDestination()
        : m_peer([](SOCKET s) {
              SendText(s, kTunnel);
              // Five bytes is the length of the "ping\n" that ConnectThrough sends; the two must
              // change together.
              SendText(s, RecvCount(s, 5));
              // Reading until the client closes keeps the connection open, so the script does not
              // end the tunnel while the client still reads the echo.
              RecvAll(s);
          })
    {
    }
    unsigned short Port() const { return m_peer.Port(); }

private:
    ScriptedPeer m_peer;
};

// Connects through the proxy and, when that succeeds, checks the tunnel both
// ways. An empty result means success; else what went wrong.
std::string ConnectThrough(const std::string& proxyText, unsigned short destinationPort, bool talk)
{
    CProxyParameters proxy;
    proxy.SetFromString(proxyText.c_str());
    CSock sock("ProxyServersTest");
    const CSockAddressList destination("127.0.0.1");
    // ProxyReplyFailure repeats this prefix, and the tests compare the whole string, so both must
    // stay the same.
    if (!sock.Connect(destination, CSockPort((WORD)destinationPort), &proxy))
        return std::string("connect failed: ") + sock.GetLastErrorText().GetString();
    if (!talk)
        return "";
    // The array's size counts the terminating null, which is never sent: 24 bytes with it, 23 on
    // the wire.
    char greeting[sizeof kTunnel - 1];
    int received = 0;
    if (!sock.RecvExact(greeting, (int)sizeof greeting, received, 10000))
        return std::string("no greeting: ") + sock.GetLastErrorText().GetString();
    if (std::string(greeting, sizeof greeting) != kTunnel)
        return "greeting differs: " + std::string(greeting, sizeof greeting);
    // The echo reuses the greeting's buffer, which at 23 bytes has room for these five.
    if (!sock.SendData("ping\n", 5) || !sock.RecvExact(greeting, 5, received, 10000))
        return std::string("no echo: ") + sock.GetLastErrorText().GetString();
    if (std::string(greeting, 5) != "ping\n")
        return "echo differs";
    return "";
}

// Builds what ConnectThrough returns when the socket's last error is the proxy-reply one. A
// failure with another error text, or one after the connect such as "no greeting: ", does not
// match it.
std::string ProxyReplyFailure()
{
    return std::string("connect failed: ") + GetSockErrorText(SockErrorProxyReply).GetString();
}

class ProxyServers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on
        // Winsock, the folder and m_log.
        ASSERT_TRUE(m_winsock.Ok());
        ASSERT_FALSE(m_temp.Path().empty());
        m_log = &RecordProxyLog();
    }

    // Starts the program on a free port from the configuration that the
    // function writes for it; retried when another process took the port.
    std::unique_ptr<ChildProcess> StartServer(const std::function<std::vector<std::string>(unsigned short)>& start)
    {
        // FreePort closes its listener before it returns, so the port can be lost before the
        // server binds it. A new attempt therefore takes a new port and calls start again, which
        // writes the configuration anew. The failed server is stopped and reaped at the end of its
        // pass, before the next one starts.
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_port = FreePort();
            auto server = std::make_unique<ChildProcess>(start(m_port));
            if (server->Started() && WaitForPort(m_port))
                return server;
        }
        // This records the failure without leaving the test, so callers must check the returned
        // pointer before they use m_port.
        ADD_FAILURE() << "the proxy did not start";
        return nullptr;
    }

    // Here the program chooses the port itself and reports it, so neither a free port nor a retry
    // is needed. The first line break shows that the line with the port is complete.
    std::unique_ptr<ChildProcess> StartPython(const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& environment = {})
    {
        auto server = std::make_unique<ChildProcess>(arguments, environment);
        if (!server->WaitForOutput("\n")) {
            ADD_FAILURE() << "fixture did not start: " << server->Output();
            return nullptr;
        }
        // The 5 skips "PORT " and atoi stops at the line's end: "PORT 40123\n" gives 40123.
        m_port = (unsigned short)atoi(server->Output().substr(server->Output().find("PORT ") + 5).c_str());
        return server;
    }

    // The Port line is missing on purpose for callers: the test puts it in front, as it changes
    // with each start attempt. ConnectPort limits CONNECT to the one port given.
    std::string Tinyproxy(bool basicAuth, unsigned short allowedPort)
    {
        return "Listen 127.0.0.1\nTimeout 20\nMaxClients 10\nAllow 127.0.0.1\nLogLevel Info\n"
               "ConnectPort " + std::to_string(allowedPort) + "\n" +
               (basicAuth ? "BasicAuth alice s3cretpw\n" : "");
    }

    // socksmethod "username" checks the user and password against the
    // system's password database.
    std::string Dante(unsigned short port, const char* socksMethod = "none")
    {
        std::string config = "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                             "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: " + socksMethod + "\n";
        // Dante can change between these two accounts only when it is started as root, so for
        // other users the lines are left out.
        if (geteuid() == 0)
            config += "user.privileged: root\nuser.unprivileged: nobody\n";
        // Dante wants two rules passed: the client rule admits the TCP connection to the proxy,
        // the socks rule the request made over it.
        return config + "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                        "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
    }

    std::string Log() { return m_log->Text(); }

    WinsockSession m_winsock;
    HostTempDir m_temp;
    // Borrowed from RecordProxyLog, whose recorder lives until the process ends; the fixture must
    // not delete it.
    ProxyLogRecorder* m_log = nullptr;
    // Set by StartServer or StartPython, and 0 until then.
    unsigned short m_port = 0;
};

// An empty error decides more than the expected text: it also makes the test create a real
// destination.
struct TinyproxyCase {
    const char* name;
    bool basicAuth;
    const char* credentials;   // before the '@' of the proxy string, or empty
    bool allowed;              // the destination port is one tinyproxy may connect to
    const char* error;         // the negotiation's error line, empty on success
};

class ProxyTinyproxy : public ProxyServers, public ::testing::WithParamInterface<TinyproxyCase> {};

TEST_P(ProxyTinyproxy, ConnectsOrGivesTheReply)
{
    const TinyproxyCase& c = GetParam();
    std::unique_ptr<GreetingDestination> destination;
    // In the failing cases this port stays without a listener, which does not matter, as tinyproxy
    // turns the request down before it connects onward.
    unsigned short target = FreePort();
    if (!*c.error) {
        destination = std::make_unique<GreetingDestination>();
        target = destination->Port();
    }
    auto server = StartServer([&](unsigned short port) {
        // Where the port is not allowed, ConnectPort becomes 1, which differs from the target, and
        // tinyproxy answers 403.
        const std::string config = m_temp.Write(
            "tinyproxy.conf", "Port " + std::to_string(port) + "\n" + Tinyproxy(c.basicAuth, c.allowed ? target : 1));
        // The -d option keeps tinyproxy in the foreground. As a daemon it would leave the process
        // that ChildProcess knows, and could not be stopped through it.
        return std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", config};
    });
    ASSERT_TRUE(server);
    const std::string proxy =
        "http://" + std::string(c.credentials) + (*c.credentials ? "@" : "") + "127.0.0.1:" + std::to_string(m_port);
    const std::string result = ConnectThrough(proxy, target, true);
    if (!*c.error) {
        EXPECT_EQ("", result) << Log();
    } else {
        EXPECT_EQ(ProxyReplyFailure(), result);
        // The socket's error text is the same for every refusal here, so only the log tells a 403
        // from a 401 or a 407.
        EXPECT_NE(std::string::npos, Log().find(c.error)) << Log();
    }
}

// The generator's names become part of the test names, so they must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ProxyTinyproxy, ::testing::Values(
    TinyproxyCase{"Open", false, "", true, ""},
    TinyproxyCase{"Basic", true, "alice:s3cretpw", true, ""},
    TinyproxyCase{"PortNotAllowed", false, "", false, "Proxy error : 403 Access violation"},
    TinyproxyCase{"NoCredentials", true, "", true,
                  "Proxy error : Unable to authenticate [407 Proxy Authentication Required]"},
    // tinyproxy answers wrong credentials as a web server would.
    TinyproxyCase{"WrongPassword", true, "alice:wrong", true, "Proxy error : 401 Unauthorized"}),
    [](const ::testing::TestParamInfo<TinyproxyCase>& info) { return std::string(info.param.name); });

// Here reachable, not an empty error, decides whether a destination exists.
struct DanteCase {
    const char* name;
    const char* scheme;
    bool reachable;
    const char* error;
};

class ProxyDante : public ProxyServers, public ::testing::WithParamInterface<DanteCase> {};

TEST_P(ProxyDante, ConnectsOrGivesTheReply)
{
    const DanteCase& c = GetParam();
    std::unique_ptr<GreetingDestination> destination;
    // When no destination replaces it, this port has no listener, so dante's own connect is
    // refused and the failure reply comes from a real attempt.
    unsigned short target = FreePort();
    if (c.reachable) {
        destination = std::make_unique<GreetingDestination>();
        target = destination->Port();
    }
    auto server = StartServer([&](unsigned short port) {
        const std::string config = m_temp.Write("sockd.conf", Dante(port));
        // Without -D danted stays in the foreground, so ChildProcess can stop it.
        return std::vector<std::string>{"/usr/sbin/danted", "-f", config, "-N", "1"};
    });
    ASSERT_TRUE(server);
    const std::string result = ConnectThrough(std::string(c.scheme) + "://127.0.0.1:" + std::to_string(m_port), target, true);
    if (c.reachable) {
        EXPECT_EQ("", result) << Log() << server->Output();
    } else {
        EXPECT_EQ(ProxyReplyFailure(), result);
        EXPECT_NE(std::string::npos, Log().find(c.error)) << Log();
    }
}

// The last case uses the plain "socks" scheme and expects a Socks5 reply, so it also checks that
// this scheme speaks version 5.
INSTANTIATE_TEST_SUITE_P(Cases, ProxyDante, ::testing::Values(
    DanteCase{"Socks4", "socks4", true, ""},
    DanteCase{"Socks5", "socks5", true, ""},
    DanteCase{"Socks4Refused", "socks4", false, "Socks4 reply: connection failed."},
    DanteCase{"Socks5Refused", "socks", false, "Socks5 reply: connection refused."}),
    [](const ::testing::TestParamInfo<DanteCase>& info) { return std::string(info.param.name); });

// The system account that dante's username method checks. Every test that
// needs it sets it up the same way, under a lock, as ctest runs test
// processes side by side: the account is made once per machine and its
// password set again each time, so an interrupted set-up heals.
const char kSocksUser[] = "qvsocks";
// In the proxy string the user name must therefore end at the first ':' and the credentials at the
// last '@', or the RightPassword case fails.
const char kSocksPassword[] = "pa55:w@rd";   // a ':' and an '@', as the proxy string allows

// Returns an empty string on success, else the reason. It needs root, which the caller checks
// first.
std::string MakeSocksAccount(const HostTempDir& temp)
{
    int lock = -1;
    for (const char* folder : {"/run/lock", "/tmp"}) {
        // The second folder is tried only when the first cannot be used. O_CLOEXEC matters for the
        // lock itself: flock belongs to the open file, so a copy inherited by useradd or chpasswd
        // could hold it after the close below.
        lock = open((std::string(folder) + "/quorvane-qvsocks.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (lock >= 0)
            break;
    }
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            close(lock);
        return std::string("cannot lock the account set-up: ") + strerror(errno);
    }
    std::string failure;
    // Looked up under the lock, so two test processes cannot both find the account absent and both
    // run useradd.
    if (!getpwnam(kSocksUser)) {
        ChildProcess add({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                          kSocksUser});
        if (!add.Started() || add.Wait() != 0)
            failure = "useradd failed: " + add.Output();
    }
    if (failure.empty()) {
        // On standard input, so that the password shows in no process list.
        const std::string input = temp.Write("chpasswd.txt", std::string(kSocksUser) + ":" + kSocksPassword + "\n");
        ChildProcess set({"/usr/sbin/chpasswd"}, {}, input);
        if (!set.Started() || set.Wait() != 0)
            failure = "chpasswd failed: " + set.Output();
    }
    // Closing the only descriptor releases the lock. Others may then set the password again while
    // this test logs in, which is harmless because they set the same one.
    close(lock);
    return failure;
}

struct DanteUserCase {
    const char* name;
    std::string credentials;   // before the '@' of the proxy string, or empty
    const char* error;         // the negotiation's error line, empty on success
};

class ProxyDanteUserPassword : public ProxyServers, public ::testing::WithParamInterface<DanteUserCase> {};

TEST_P(ProxyDanteUserPassword, ConnectsOrGivesTheReply)
{
    // Skips before anything is created, so a run without root leaves no account or server behind.
    if (geteuid() != 0)
        GTEST_SKIP() << "dante checks the password against a system account, which only root may make";
    const DanteUserCase& c = GetParam();
    // Comparing with an empty string prints the reason when the set-up fails.
    ASSERT_EQ("", MakeSocksAccount(m_temp));
    std::unique_ptr<GreetingDestination> destination;
    unsigned short target = FreePort();
    if (!*c.error) {
        destination = std::make_unique<GreetingDestination>();
        target = destination->Port();
    }
    auto server = StartServer([&](unsigned short port) {
        const std::string config = m_temp.Write("sockd.conf", Dante(port, "username"));
        return std::vector<std::string>{"/usr/sbin/danted", "-f", config, "-N", "1"};
    });
    ASSERT_TRUE(server);
    const std::string proxy =
        "socks://" + c.credentials + (c.credentials.empty() ? "" : "@") + "127.0.0.1:" + std::to_string(m_port);
    const std::string result = ConnectThrough(proxy, target, true);
    if (!*c.error) {
        EXPECT_EQ("", result) << Log() << server->Output();
    } else {
        EXPECT_EQ(ProxyReplyFailure(), result);
        EXPECT_NE(std::string::npos, Log().find(c.error)) << Log();
    }
}

// The two failures end at different steps: a wrong password gets as far as the login, while
// without credentials dante accepts none of the offered methods, as its configuration names only
// "username".
INSTANTIATE_TEST_SUITE_P(Cases, ProxyDanteUserPassword, ::testing::Values(
    DanteUserCase{"RightPassword", std::string(kSocksUser) + ":" + kSocksPassword, ""},
    DanteUserCase{"WrongPassword", std::string(kSocksUser) + ":" + kSocksPassword + "x",
                  "Socks5 authentication: user/pwd authentication failed"},
    DanteUserCase{"NoCredentials", "", "Socks5 reply : authentication methods not accepted"}),
    [](const ::testing::TestParamInfo<DanteUserCase>& info) { return std::string(info.param.name); });

// The verdict is the text awaited in the fixture's output, and "VERIFIED" also selects the branch
// that expects a connection.
struct NtlmProxyCase {
    const char* name;
    const char* password;
    const char* verdict;
};

class ProxyNtlmFixture : public ProxyServers, public ::testing::WithParamInterface<NtlmProxyCase> {};

TEST_P(ProxyNtlmFixture, TwoLegsWithTheResponseChecked)
{
    const NtlmProxyCase& c = GetParam();
    const std::string config = m_temp.Write("openssl.cnf", LegacyOpenSslConfig());
    // The fixture gets the account it should accept as arguments. OPENSSL_CONF points it to a
    // configuration with the legacy provider, without which OpenSSL 3 offers no MD4, the hash that
    // NTLM makes from the password.
    auto server = StartPython({"/usr/bin/python3", DataPath("ntlm-proxy.py"), "jdoe", "dom", "Secret-1"},
                              {"OPENSSL_CONF=" + config});
    ASSERT_TRUE(server);
    CProxyParameters proxy;
    proxy.SetFromString(("http://dom\\jdoe:" + std::string(c.password) + "@127.0.0.1:" + std::to_string(m_port) +
                         "#ntlm2").c_str());
    CSock sock("ProxyNtlmFixture");
    // The test starts no destination for port 443; on success the greeting is expected from the
    // fixture's side.
    const BOOL connected = sock.Connect(CSockAddressList("127.0.0.1"), CSockPort((WORD)443), &proxy);
    // Checked without leaving the test, so that a missing verdict still lets the connection's own
    // result be reported.
    EXPECT_TRUE(server->WaitForOutput(c.verdict)) << server->Output();
    if (std::string(c.verdict) == "VERIFIED") {
        ASSERT_TRUE(connected) << sock.GetLastErrorText().GetString() << Log();
        char greeting[sizeof kTunnel - 1];
        int received = 0;
        ASSERT_TRUE(sock.RecvExact(greeting, (int)sizeof greeting, received, 10000));
        EXPECT_EQ(kTunnel, std::string(greeting, sizeof greeting));
    } else {
        EXPECT_FALSE(connected);
        EXPECT_EQ(SockErrorProxyReply, sock.GetLastErrorCode());
        EXPECT_NE(std::string::npos,
                  Log().find("Proxy error : Unable to authenticate [407 Proxy Authentication Required]"))
            << Log();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyNtlmFixture, ::testing::Values(
    NtlmProxyCase{"RightPassword", "Secret-1", "VERIFIED"},
    NtlmProxyCase{"WrongPassword", "Secret-2", "REJECTED NTLMv2 response differs"}),
    [](const ::testing::TestParamInfo<NtlmProxyCase>& info) { return std::string(info.param.name); });

} // namespace
