// Print daemons attached to the product's ports by identifier, and dropped
// again when they stay idle.
#include "printconfig/DynamicHosts.h"

#include <gtest/gtest.h>

#include "PortConfigTestSupport.h"
#include "PrintConfigTestSupport.h"
#include "foundation/DateTime.h"
#include "platform/win32/TestClock.h"

namespace {

// The clock stands still at a known moment, so that the timestamp of an
// attachment is known.
void StopClock()
{
    const ULONGLONG unixSeconds = 1700000000;
    const ULONGLONG ticks = (unixSeconds + 11644473600ULL) * 10000000ULL;
    FILETIME now = {DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
    QvSetTestClock(&now);
}

CString Now()
{
    CString text;
    text.Format("%u", CDateTime().GetTotalSeconds());
    return text;
}

// D1 and D2 are dynamic daemon ports (types 4 and 5) of the identifier in
// other letter case; NODYN, THIN and ELSE are not to be attached.
class DynamicPorts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StopClock();
        SetPortValues("D1:", {{"PortType", DWORD(4)}, {"DynamicHosting", DWORD(1)}, {"DynamicIdentifier", "Site"},
                              {"DynamicHostsList", "a,b,c"}, {"DynamicHostsTimestamps", "10,20,30"}});
        SetPortValues("D2:", {{"PortType", DWORD(5)}, {"DynamicHosting", DWORD(1)}, {"DynamicIdentifier", "SITE"},
                              {"DynamicHostsList", "a,,b,c"}, {"DynamicHostsTimestamps", "10"}});
        SetPortValues("ELSE:", {{"PortType", DWORD(4)}, {"DynamicHosting", DWORD(1)}, {"DynamicIdentifier", "Other"},
                                {"DynamicHostsList", "x"}, {"DynamicHostsTimestamps", "0"}});
        SetPortValues("NODYN:", {{"PortType", DWORD(4)}, {"DynamicIdentifier", "Site"},
                                 {"DynamicHostsList", "x"}, {"DynamicHostsTimestamps", "0"}});
        SetPortValues("THIN:", {{"PortType", DWORD(1)}, {"DynamicHosting", DWORD(1)}, {"DynamicIdentifier", "Site"},
                                {"DynamicHostsList", "x"}, {"DynamicHostsTimestamps", "0"}});
    }

    void ExpectUntouched(std::initializer_list<const char*> ports)
    {
        for (const char* port : ports) {
            EXPECT_EQ("x", PortText(port, "DynamicHostsList")) << port;
            EXPECT_EQ("0", PortText(port, "DynamicHostsTimestamps")) << port;
        }
    }
};

TEST_F(DynamicPorts, AKnownHostMovesToTheFrontWithANewTimestampTheOthersKeepTheirs)
{
    CString ports, error;
    ASSERT_TRUE(AddDynamicHost("site", "B", ports, error));
    EXPECT_STREQ("D1:,D2:", ports);
    EXPECT_EQ("B,a,c", PortText("D1:", "DynamicHostsList"));
    EXPECT_EQ(std::string(Now()) + ",10,30", PortText("D1:", "DynamicHostsTimestamps"));
    // Empty entries go; hosts past the end of the timestamps get none.
    EXPECT_EQ("B,a,c", PortText("D2:", "DynamicHostsList"));
    EXPECT_EQ(std::string(Now()) + ",10", PortText("D2:", "DynamicHostsTimestamps"));
    ExpectUntouched({"ELSE:", "NODYN:", "THIN:"});
}

TEST_F(DynamicPorts, ANewHostIsPutInFrontOfTheList)
{
    CString ports, error;
    ASSERT_TRUE(AddDynamicHost("Site", "new:4558", ports, error));
    EXPECT_EQ("new:4558,a,b,c", PortText("D1:", "DynamicHostsList"));
    EXPECT_EQ(std::string(Now()) + ",10,20,30", PortText("D1:", "DynamicHostsTimestamps"));
}

TEST_F(DynamicPorts, ListsLongerThanAConfigurationReadsAreKept)
{
    const std::string hosts = std::string(3000, 'h') + ",b";
    SetPortValues("D1:", {{"DynamicHostsList", hosts}, {"DynamicHostsTimestamps", "10,20"}});
    CString ports, error;
    ASSERT_TRUE(AddDynamicHost("Site", "new", ports, error));
    EXPECT_EQ("new," + hosts, PortText("D1:", "DynamicHostsList"));
    EXPECT_EQ(std::string(Now()) + ",10,20", PortText("D1:", "DynamicHostsTimestamps"));
}

TEST_F(DynamicPorts, AnIdentifierOfNoPortFailsWithItsReason)
{
    CString ports = "left over", error;
    EXPECT_FALSE(AddDynamicHost("Nowhere", "h", ports, error));
    EXPECT_STREQ("", ports);
    EXPECT_STREQ("Unable to find a port attached to identifier 'Nowhere'", error);
}

// Hosts and timestamps of D1 before and after a sweep at now with the idle
// time.
struct IdleCase {
    const char* hosts;
    const char* timestamps;
    DWORD now, idle;
    const char* hostsAfter;
    const char* timestampsAfter;
};

class DynamicIdle : public DynamicPorts, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(DynamicIdle, HostsWhoseTimestampPlusIdleIsNotLaterThanNowGo)
{
    const IdleCase& c = GetParam();
    SetPortValues("D1:", {{"DynamicHostsList", c.hosts}, {"DynamicHostsTimestamps", c.timestamps}});
    RemoveIdleDynamicHosts(c.now, c.idle);
    EXPECT_EQ(c.hostsAfter, PortText("D1:", "DynamicHostsList"));
    EXPECT_EQ(c.timestampsAfter, PortText("D1:", "DynamicHostsTimestamps"));
    ExpectUntouched({"NODYN:", "THIN:"});
}

INSTANTIATE_TEST_SUITE_P(Cases, DynamicIdle, ::testing::Values(
    // Idle 0: every host not later than now goes, one without a timestamp too.
    IdleCase{"a,b,c,d", "100,,200,300", 200, 0, "d", "300"},
    IdleCase{"a,b,c", "100,250", 300, 60, "b", "250"},
    IdleCase{"a,b", "150,50", 200, 100, "a", "150"},
    // Nothing to remove: the lists stay as stored.
    IdleCase{"a,b", "500", 100, 1000, "a,b", "500"},
    IdleCase{"a,b", "500,600", 100, 0, "a,b", "500,600"}));

TEST_F(DynamicPorts, IdleHostsGoFromEveryDynamicDaemonPort)
{
    RemoveIdleDynamicHosts(15, 0);
    EXPECT_EQ("b,c", PortText("D1:", "DynamicHostsList"));
    EXPECT_EQ("20,30", PortText("D1:", "DynamicHostsTimestamps"));
    // Of type 5 and of any identifier as well; hosts past the end of the
    // timestamps count as attached at 0.
    EXPECT_EQ("", PortText("D2:", "DynamicHostsList"));
    EXPECT_EQ("", PortText("D2:", "DynamicHostsTimestamps"));
    EXPECT_EQ("", PortText("ELSE:", "DynamicHostsList"));
    ExpectUntouched({"NODYN:", "THIN:"});
}

TEST_F(DynamicPorts, ClearingEmptiesTheListAndKeepsTheTimestamps)
{
    ASSERT_TRUE(ClearDynamicHosts("D1:"));
    EXPECT_EQ("", PortText("D1:", "DynamicHostsList"));
    EXPECT_EQ("10,20,30", PortText("D1:", "DynamicHostsTimestamps"));
    // A port without key stays without: a key would be a new port.
    EXPECT_FALSE(ClearDynamicHosts("NOKEY:"));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ("<missing>", PortText("NOKEY:", "DynamicHostsList"));
}

} // namespace
