/*
 * Runs each table row through a fresh client filter: the setting is parsed, the result and error
 * text are compared with the row, and then the sample addresses are checked against what was
 * parsed.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <string>
#include <vector>

#include "daemon/DaemonSettings.h"

namespace {

struct FilterCase {
    const char* setting;
    const char* error;  // empty: the setting is taken
    std::vector<std::string> allowed;
    std::vector<std::string> refused;
};

class DaemonClientFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DaemonClientFilter, LetsInOnlyListedAddresses)
{
    const FilterCase& c = GetParam();
    CClientFilter filter;
    EXPECT_EQ(*c.error == 0, (bool)filter.Parse(c.setting));
    EXPECT_STREQ(c.error, filter.GetLastErrorText());
    // The filter takes addresses in network byte order, as inet_addr returns them.
    for (const std::string& address : c.allowed)
        EXPECT_TRUE(filter.IsAllowed(inet_addr(address.c_str()))) << address;
    for (const std::string& address : c.refused)
        EXPECT_FALSE(filter.IsAllowed(inet_addr(address.c_str()))) << address;
}

// A /12 mask on 172.16 spans second octets 16 to 31, so 172.31 gets in and 172.32 does not. A mask
// with a gap in its bits is refused, and the error quotes only the bad entry, not the whole list.
INSTANTIATE_TEST_SUITE_P(
    Settings, DaemonClientFilter,
    ::testing::Values(
        FilterCase{"", "", {"127.0.0.1", "8.8.8.8"}, {}},
        FilterCase{"10.0.0.0/8", "", {"10.200.3.4"}, {"11.0.0.1", "127.0.0.1"}},
        FilterCase{" 192.168.1.0/255.255.255.0 ;10.1.1.1,\t172.16.0.0/12", "",
                   {"192.168.1.77", "10.1.1.1", "172.31.255.1"}, {"192.168.2.1", "10.1.1.2", "172.32.0.1"}},
        FilterCase{"0.0.0.0/0", "", {"1.2.3.4"}, {}},
        FilterCase{"10.0.0.1/33", "invalid client address or mask '10.0.0.1/33'", {}, {}},
        FilterCase{"10.0.0.0/255.0.255.0", "invalid client address or mask '10.0.0.0/255.0.255.0'", {}, {}},
        FilterCase{"10.0.0.1, host.example", "invalid client address or mask 'host.example'", {}, {}},
        FilterCase{"10.0.0/8", "invalid client address or mask '10.0.0/8'", {}, {}}));

} // namespace
