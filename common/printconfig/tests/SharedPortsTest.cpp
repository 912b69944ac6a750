// Leasing and releasing the shared ports of the product's monitor.
#include "printconfig/SharedPorts.h"

#include <gtest/gtest.h>

#include "PortConfigTestSupport.h"
#include "PrintConfigTestSupport.h"
#include "foundation/ErrorText.h"

namespace {

// Pool ports 001 and 003 have no key; 002 is leased, 004 has its lease
// value at 0 and 005 none at all.
class SharedPortPool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPortValues("QuorvanePortShare002", {{"Leased", DWORD(1)}, {"Description", "taken"}});
        SetPortValues("QuorvanePortShare004", {{"Leased", DWORD(0)}});
        SetPortValues("QuorvanePortShare005", {{"Description", "Shared Port Available"}});
    }
};

TEST_F(SharedPortPool, LeasesTheFirstFreePortSkippingNumbersWithoutKey)
{
    // Made before the capture is taken and not used again; the test needs only what constructing
    // it does.
    CPortConfig bindsTheLogger;
    LineCapture& log = CaptureOf("qorlog.Quorvane.PortConfig");
    // Drops whatever the capture already holds, so that the check below can be met only by a line
    // which this lease wrote.
    log.Clear();
    CString name;
    // The search passes 001 and 003, which have no key, and 002, whose Leased is 1. 004 is the
    // first number left, and its Leased of 0 counts as free.
    ASSERT_TRUE(LeaseSharedPort(name, PortTypeQuorvaneD, "for anna", 1, "daemon:4558", "lp0"));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    EXPECT_STREQ("QuorvanePortShare004", name);
    EXPECT_TRUE(log.Has("Port 'QuorvanePortShare004' has been leased"));
    CPortConfig config;
    ASSERT_TRUE(config.Read(name));
    // Reading the port back through a new CPortConfig shows that the lease stored its arguments
    // with the port and did more than return a name.
    EXPECT_EQ(1, config.GetLeased());
    EXPECT_EQ(PortTypeQuorvaneD, config.GetPortType());
    EXPECT_STREQ("for anna", config.GetDescription());
    EXPECT_EQ(1, config.GetNoCompression());
    EXPECT_STREQ("daemon:4558", config.GetRemoteHost());
    EXPECT_STREQ("lp0", config.GetRemotePrinter());

    // 004 is taken by now, so the next lease gets 005: a key without any Leased value counts as
    // free too. Null texts are accepted, and the null description replaces the old "Shared Port
    // Available" with an empty text.
    ASSERT_TRUE(LeaseSharedPort(name, PortTypeQuorvaneThin, nullptr, 0, nullptr, nullptr));
    EXPECT_STREQ("QuorvanePortShare005", name);
    EXPECT_EQ("", PortText("QuorvanePortShare005", "Description"));

    // No key was made for the missing numbers.
    name = "unchanged";
    // 002, 004 and 005 are all leased now and 001 and 003 still have no key, so nothing is left. A
    // failed lease must leave the caller's name as it was.
    EXPECT_FALSE(LeaseSharedPort(name, PortTypeQuorvaneThin, "", 0, "", ""));
    EXPECT_EQ(DWORD(ERROR_NO_MORE_ITEMS), GetLastError());
    EXPECT_STREQ("unchanged", name);
    EXPECT_EQ(-1, PortNumber("QuorvanePortShare001", "Leased"));
}

TEST_F(SharedPortPool, AReleasedPortIsFreeAgainAndMarkedAvailable)
{
    CPortConfig bindsTheLogger;
    LineCapture& log = CaptureOf("qorlog.Quorvane.PortConfig");
    log.Clear();
    ASSERT_TRUE(ReleaseSharedPort("QuorvanePortShare002"));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    EXPECT_TRUE(log.Has("Port 'QuorvanePortShare002' has been released"));
    // A release sets the lease value to 0 and keeps the key. Without a key the number would be
    // skipped by later leases, as 001 and 003 are.
    EXPECT_EQ(0, PortNumber("QuorvanePortShare002", "Leased"));
    EXPECT_EQ("Shared Port Available", PortText("QuorvanePortShare002", "Description"));
    EXPECT_EQ("[None]", PortText("QuorvanePortShare002", "RemoteHost"));
    EXPECT_EQ("[None]", PortText("QuorvanePortShare002", "RemotePrinter"));
    CString name;
    // 004 and 005 are free as well, so getting 002 shows both that the release worked and that the
    // lowest free number wins.
    ASSERT_TRUE(LeaseSharedPort(name, PortTypeQuorvaneThin, "", 0, "", ""));
    EXPECT_STREQ("QuorvanePortShare002", name);
}

TEST_F(SharedPortPool, ReleasingAPortWithoutKeyFailsAndMakesNone)
{
    EXPECT_FALSE(ReleaseSharedPort("QuorvanePortShare001"));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    // Still no lease value after the failed call, so the release did not create the port it was
    // asked to free.
    EXPECT_EQ(-1, PortNumber("QuorvanePortShare001", "Leased"));
    EXPECT_FALSE(ReleaseSharedPort(""));
}

TEST(SharedPortPoolFull, WithAllHundredTakenTheLeaseFailsWithNoMoreItems)
{
    for (int n = 1; n <= 100; ++n) {
        CString name;
        name.Format("QuorvanePortShare%03d", n);
        // A fatal assertion inside a helper ends only that helper; the macro makes it end this
        // test too, before a half-filled pool can mislead the checks.
        ASSERT_NO_FATAL_FAILURE(SetPortValues(name, {{"Leased", DWORD(1)}}));
    }
    // Not one of the pool, though its name is alike.
    SetPortValues("QuorvanePortShare101", {});
    CPortConfig bindsTheLogger;
    LineCapture& log = CaptureOf("qorlog.Quorvane.PortConfig");
    log.Clear();
    CString name;
    // 101 has no lease value, just like 005 in the fixture, which could be leased. The failure
    // therefore shows that the search stops at 100.
    EXPECT_FALSE(LeaseSharedPort(name, PortTypeQuorvaneThin, "", 0, "", ""));
    EXPECT_EQ(DWORD(ERROR_NO_MORE_ITEMS), GetLastError());
    EXPECT_TRUE(name.IsEmpty());
    // The expected line takes its error text from the same system lookup, so the check does not
    // depend on the wording of the message.
    EXPECT_TRUE(log.Has(std::string("Unable to get lease for a port (") + GetSystemErrorText(ERROR_NO_MORE_ITEMS)
                        + ")"));
}

} // namespace
