// The ports bandwidth table: its text form read and written back, and the
// lookup of an address in it, on its own and through the machine's setting.
#include <gtest/gtest.h>

#include <string>

#include "printconfig/PortsBandwidth.h"
#include "settings/QuorvaneSettings.h"

namespace {

using CQuorvaneCommon::CPortsBandwidth;

// The first part goes into the highest byte: Ip(10, 1, 2, 3) is 0x0A010203. A /16 mask in the same
// order is 0xFFFF0000.
DWORD Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// On a miss the lookup still sets its outputs, to bandwidth 0 and description "[None]".
struct LookupCase {
    const char* name;
    const char* table;
    DWORD address;
    BOOL matches;
    DWORD bandwidth;
    const char* description;
};

class PortsBandwidthLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PortsBandwidthLookup, FindsTheFirstEntryWhoseRangeHoldsTheAddress)
{
    const LookupCase& c = GetParam();
    CPortsBandwidth table;
    ASSERT_TRUE(table.Parse(c.table));
    // Neither start value is an expected result, so a lookup that left an output untouched would
    // show up, on a miss as well.
    DWORD bandwidth = 77;
    CString description = "before";
    EXPECT_EQ(c.matches, table.Find(c.address, bandwidth, description));
    EXPECT_EQ(c.bandwidth, bandwidth);
    EXPECT_STREQ(c.description, description);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortsBandwidthLookup,
    ::testing::Values(
        LookupCase{"PrefixInRange", "office=10.1.0.0/16/512", Ip(10, 1, 2, 3), TRUE, 512, "office"},
        LookupCase{"PrefixOutOfRange", "office=10.1.0.0/16/512", Ip(10, 2, 0, 1), FALSE, 0, "[None]"},
        LookupCase{"DottedMask", "office=10.1.0.0/255.255.0.0/512", Ip(10, 1, 200, 3), TRUE, 512, "office"},
        LookupCase{"EmptyMaskIsOneHost", "host=192.168.1.5//100", Ip(192, 168, 1, 5), TRUE, 100, "host"},
        LookupCase{"EmptyMaskMissesNeighbour", "host=192.168.1.5//100", Ip(192, 168, 1, 6), FALSE, 0, "[None]"},
        LookupCase{"AllFirstHidesLater", "all=0.0.0.0/0/64;host=192.168.1.5//100", Ip(192, 168, 1, 5), TRUE, 64,
                   "all"},
        LookupCase{"BadEntriesSkipped", "broken;two=1.2.3.4=5;host=192.168.1.5//100", Ip(192, 168, 1, 5), TRUE,
                   100, "host"},
        LookupCase{"NoBandwidthPart", "lan=172.16.0.0/12", Ip(172, 20, 1, 1), TRUE, 0, "lan"},
        LookupCase{"OnlySeparator", ";", Ip(10, 0, 0, 1), FALSE, 0, "[None]"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(PortsBandwidthText, ParsesOnlyNonEmptyTextsAndWritesEntriesBack)
{
    CPortsBandwidth table;
    // An empty or null text is a failure, while ";" is a valid text that happens to hold no entry.
    EXPECT_FALSE(table.Parse(""));
    EXPECT_FALSE(table.Parse(NULL));
    EXPECT_EQ(0, table.GetSize());
    ASSERT_TRUE(table.Parse(";"));
    EXPECT_EQ(0, table.GetSize());

    // The empty piece between the two semicolons and the "x" without "=" are dropped, which leaves
    // two entries.
    ASSERT_TRUE(table.Parse("office=10.1.0.0/16/512;;host=192.168.1.5;x"));
    ASSERT_EQ(2, table.GetSize());
    EXPECT_EQ(Ip(10, 1, 0, 0), table[0].m_address);
    EXPECT_EQ(0xFFFF0000u, table[0].m_mask);
    // A missing mask keeps its empty text but counts as all ones, that is, one host.
    EXPECT_STREQ("", table[1].m_maskText);
    EXPECT_EQ(0xFFFFFFFFu, table[1].m_mask);
    CString text;
    EXPECT_TRUE(table.Format(text));
    // The text comes back in full form, not as typed: the host gains an empty mask and a bandwidth
    // of 0, hence "//0".
    EXPECT_STREQ("office=10.1.0.0/16/512;host=192.168.1.5//0", text);

    CPortsBandwidth again;
    ASSERT_TRUE(again.Parse(text));
    DWORD bandwidth = 0;
    CString description;
    // The written form must mean the same when read again: .5 is found and its neighbour .4 is
    // not.
    EXPECT_TRUE(again.Find(Ip(192, 168, 1, 5), bandwidth, description));
    EXPECT_FALSE(again.Find(Ip(192, 168, 1, 4), bandwidth, description));

    CPortsBandwidth empty;
    // An empty table formats successfully and clears what the string held from the earlier call.
    EXPECT_TRUE(empty.Format(text));
    EXPECT_STREQ("", text);
}

TEST(PortsBandwidthSetting, IsReadAtEveryLookup)
{
    DWORD bandwidth = 5;
    CString description;
    // Expects that no table is set yet when the test starts; the miss still resets both outputs.
    EXPECT_FALSE(CQuorvaneCommon::FindPortBandwidth(Ip(10, 1, 2, 3), bandwidth, &description));
    EXPECT_EQ(0u, bandwidth);
    EXPECT_STREQ("[None]", description);

    // The next lookup must see the new text without any reload call in between.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortsBandwidthTable("office=10.1.0.0/16/512"));
    EXPECT_TRUE(CQuorvaneCommon::FindPortBandwidth(Ip(10, 1, 2, 3), bandwidth, &description));
    EXPECT_EQ(512u, bandwidth);
    EXPECT_STREQ("office", description);
    EXPECT_TRUE(CQuorvaneCommon::FindPortBandwidth(Ip(10, 1, 2, 3), bandwidth)) << "the description may be omitted";
}

} // namespace
