// The Xcv object names that the port user interface opens.
#include <gtest/gtest.h>

#include <string>

#include "monitor/MonitorUI.h"

namespace {

// A null server stands for the local machine, whose object name starts directly with the comma.
struct XcvNameCase {
    const char* server;
    const char* kind;
    std::string name;
    BOOL made;
    std::string expected;
};

class XcvName : public ::testing::TestWithParam<XcvNameCase> {};

TEST_P(XcvName, IsMadeWhenItFitsIn64Characters)
{
    const XcvNameCase& c = GetParam();
    // A refused name must leave the caller's string as it was, which this text reveals.
    CString made("untouched");
    EXPECT_EQ(c.made, MakeXcvName(c.server, c.kind, c.name.c_str(), made));
    EXPECT_EQ(c.expected, (LPCTSTR)made);
}

// The limit is on the three parts together, 58 characters: 7 + 51 without a server, 5 + 7 + 46
// with one. One more character in either case fails, although the finished names are 60 and 61
// characters long.
INSTANTIATE_TEST_SUITE_P(Cases, XcvName, ::testing::Values(
    XcvNameCase{nullptr, "XcvMonitor", "Quorvane Monitor", TRUE, ",XcvMonitor Quorvane Monitor"},
    XcvNameCase{"\\\\SRV", "XcvMonitor", "Quorvane Monitor", TRUE, "\\\\SRV\\,XcvMonitor Quorvane Monitor"},
    XcvNameCase{nullptr, "XcvPort", std::string(51, 'p'), TRUE, ",XcvPort " + std::string(51, 'p')},
    XcvNameCase{nullptr, "XcvPort", std::string(52, 'p'), FALSE, "untouched"},
    XcvNameCase{"\\\\SRV", "XcvPort", std::string(46, 'p'), TRUE, "\\\\SRV\\,XcvPort " + std::string(46, 'p')},
    XcvNameCase{"\\\\SRV", "XcvPort", std::string(47, 'p'), FALSE, "untouched"}));

} // namespace
