#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <algorithm>
#include <string>
#include <vector>

#include "daemon/PrinterTargets.h"
#include "platform/winsock/WinSock.h"

namespace {

// The daemon listens on 0.0.0.0:4558 unless a case says otherwise.
struct TargetCase {
    const char* setting;
    const char* host;     // as the client wrote it
    WORD port;
    bool allowed;
    const char* listenAddress = "0.0.0.0";
    const char* address = nullptr;  // what the host resolved to when the daemon opens it; else the host's address
};

// Host names are resolved through Winsock, which the daemon starts first.
class WinsockStarted
{
public:
    WinsockStarted()
    {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    ~WinsockStarted()
    {
        if (m_started)
            WSACleanup();
    }

private:
    bool m_started = false;
};

class DaemonPrinterTargets : public ::testing::TestWithParam<TargetCase> {
protected:
    WinsockStarted m_winsock;
};

TEST_P(DaemonPrinterTargets, OpensOnlyAllowedTargets)
{
    const TargetCase& c = GetParam();
    CPrinterTargetFilter targets;
    ASSERT_TRUE(targets.Parse(c.setting)) << (LPCTSTR)targets.GetLastErrorText();
    targets.SetListener(inet_addr(c.listenAddress), 4558);
    const DWORD address = inet_addr(c.address ? c.address : c.host);  // INADDR_NONE for a name
    CString reason;
    EXPECT_EQ(c.allowed, (bool)targets.IsAllowed(c.host, address, c.port, reason)) << (LPCTSTR)reason;
    EXPECT_EQ(c.allowed, reason.IsEmpty()) << (LPCTSTR)reason;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DaemonPrinterTargets,
    ::testing::Values(
        // Without a setting: anywhere but this host and link-local.
        TargetCase{"", "10.1.2.3", 9100, true}, TargetCase{"", "192.168.7.7", 4558, true},
        TargetCase{"", "127.0.0.1", 9100, false}, TargetCase{"", "127.9.9.9", 4558, false},
        TargetCase{"", "0.0.0.0", 9100, false}, TargetCase{"", "169.254.10.1", 9100, false},
        TargetCase{"", "10.0.0.5", 631, false, "10.0.0.5"},
        // Listed targets only; the daemon's own port on this host never.
        TargetCase{"127.0.0.1", "127.0.0.1", 9100, true}, TargetCase{"127.0.0.1", "127.0.0.1", 4558, false},
        TargetCase{"0.0.0.0/0", "127.0.0.1", 4558, false}, TargetCase{"0.0.0.0/0", "10.0.0.5", 4558, false, "10.0.0.5"},
        TargetCase{"10.0.0.0/8:9100", "10.4.4.4", 9100, true}, TargetCase{"10.0.0.0/8:9100", "10.4.4.4", 9101, false},
        TargetCase{"10.0.0.0/255.0.0.0", "11.0.0.1", 9100, false},
        // A name stands for the addresses it resolved to at start, and the
        // address the daemon would connect to is what is judged, whatever
        // the client wrote.
        TargetCase{"localhost;10.9.9.9:515", "localhost", 9100, true, "0.0.0.0", "127.0.0.1"},
        TargetCase{"LOCALHOST;10.9.9.9:515", "127.0.0.1", 9100, true},
        TargetCase{"localhost;10.9.9.9:515", "10.9.9.9", 515, true},
        TargetCase{"localhost;10.9.9.9:515", "printer8.site", 9100, false, "0.0.0.0", "10.8.8.8"},
        TargetCase{"localhost;10.9.9.9:515", "localhost", 9100, false, "0.0.0.0", "10.8.8.8"},
        TargetCase{"localhost:9100", "127.0.0.1", 9101, false},
        // A name that does not resolve allows nothing, not even itself.
        TargetCase{"nohost.invalid", "nohost.invalid", 9100, false},
        TargetCase{"nohost.invalid", "nohost.invalid", 9100, false, "0.0.0.0", "10.1.2.3"}));

TEST(DaemonPrinterTargetNames, SayWhatEachNameStandsFor)
{
    WinsockStarted winsock;
    CPrinterTargetFilter targets;
    ASSERT_TRUE(targets.Parse("10.0.0.1, localhost:9100 nohost.invalid"));
    const std::vector<CPrinterTargetFilter::TNamedTarget> named = targets.GetNamedTargets();
    ASSERT_EQ(2u, named.size());
    EXPECT_STREQ("localhost", named[0].name);
    EXPECT_NE(named[0].addresses.end(),
              std::find(named[0].addresses.begin(), named[0].addresses.end(), inet_addr("127.0.0.1")));
    EXPECT_STREQ("nohost.invalid", named[1].name);
    EXPECT_TRUE(named[1].addresses.empty());
    EXPECT_FALSE(targets.IsEmpty()) << "an entry that allows nothing still closes the default";
}

// After connecting: a target whose connection comes from its own address is
// this host.
struct ConnectionCase {
    const char* setting;
    const char* local;
    const char* remote;
    WORD port;
    bool allowed;
};

class DaemonPrinterConnection : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(DaemonPrinterConnection, RefusesThisHostWhereTheSettingDoes)
{
    const ConnectionCase& c = GetParam();
    CPrinterTargetFilter targets;
    ASSERT_TRUE(targets.Parse(c.setting));
    targets.SetListener(INADDR_ANY, 4558);
    CString reason;
    EXPECT_EQ(c.allowed, (bool)targets.IsAllowedConnection(inet_addr(c.local), inet_addr(c.remote), c.port, reason))
        << (LPCTSTR)reason;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DaemonPrinterConnection,
    ::testing::Values(ConnectionCase{"", "10.0.0.5", "10.0.0.9", 4558, true},
                      ConnectionCase{"", "10.0.0.5", "10.0.0.5", 9100, false},
                      ConnectionCase{"10.0.0.5", "10.0.0.5", "10.0.0.5", 9100, true},
                      ConnectionCase{"10.0.0.5", "10.0.0.5", "10.0.0.5", 4558, false}));

struct ParseCase {
    const char* setting;
    const char* error;
};

class DaemonPrinterTargetsSetting : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DaemonPrinterTargetsSetting, NamesTheBadEntry)
{
    CPrinterTargetFilter targets;
    EXPECT_FALSE(targets.Parse(GetParam().setting));
    EXPECT_STREQ(GetParam().error, targets.GetLastErrorText());
    EXPECT_TRUE(targets.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Settings, DaemonPrinterTargetsSetting,
                         ::testing::Values(ParseCase{"10.0.0.1:0", "invalid printer target '10.0.0.1:0'"},
                                           ParseCase{"10.0.0.1:65536", "invalid printer target '10.0.0.1:65536'"},
                                           ParseCase{"10.0.0.1:lpd", "invalid printer target '10.0.0.1:lpd'"},
                                           ParseCase{"10.0.0/8", "invalid printer target '10.0.0/8'"},
                                           ParseCase{"10.0.0.1, :9100", "invalid printer target ':9100'"},
                                           ParseCase{"printer*", "invalid printer target 'printer*'"}));

} // namespace
