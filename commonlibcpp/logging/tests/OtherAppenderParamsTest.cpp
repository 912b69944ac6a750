// The parameters of the console, slow resource, debugger, null, edit window,
// event log and UDP console appenders: names in any letter case, the answers
// of GetParam and the one-line parameter texts, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "logging/ConsoleAppender.h"
#include "logging/EditWindowAppender.h"
#include "logging/EventLogAppender.h"
#include "logging/NullAppender.h"
#include "logging/SlowResAppender.h"
#include "logging/UDPConsoleAppender.h"
#include "logging/UDPConsoleColorAppender.h"
#include "logging/Win32DebugAppender.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

struct ParamCase {
    std::string label;
    std::function<std::unique_ptr<CAppenderSkeleton>()> make;
    std::string className;
    int kind;
    Params set;              // each must be accepted
    std::string paramsText;  // after the settings
    Params answers;          // GetParam after the settings
};

template <class T>
std::function<std::unique_ptr<CAppenderSkeleton>()> Make()
{
    return [] { return std::make_unique<T>("app", LogLevelInfo); };
}

class OtherAppenderParams : public ::testing::TestWithParam<ParamCase> {};

} // namespace

TEST_P(OtherAppenderParams, SetAnswerAndDescribe)
{
    const auto& c = GetParam();
    std::unique_ptr<CAppenderSkeleton> appender = c.make();
    EXPECT_STREQ(c.className.c_str(), appender->GetClassName());
    EXPECT_EQ(c.kind, appender->GetKind());
    EXPECT_FALSE(appender->RequiresLayout());
    for (const auto& [name, value] : c.set)
        EXPECT_TRUE(appender->SetParam(name.c_str(), value.c_str())) << name;
    EXPECT_STREQ(c.paramsText.c_str(), appender->GetParamsText());
    for (const auto& [name, value] : c.answers)
        EXPECT_STREQ(value.c_str(), appender->GetParam(name.c_str())) << name;

    // The base's parameters reach every class, and are never answered.
    EXPECT_TRUE(appender->SetParam("threshold", "error"));
    EXPECT_EQ(LogLevelError, appender->GetThreshold());
    EXPECT_FALSE(appender->SetParam("Threshold", "loud"));
    EXPECT_EQ(LogLevelError, appender->GetThreshold());
    EXPECT_TRUE(appender->SetParam("ACTIVE", "0"));
    EXPECT_FALSE(appender->IsActive());
    EXPECT_STREQ("", appender->GetParam("Active"));
    EXPECT_FALSE(appender->SetParam("NoSuchParam", "1"));
    EXPECT_STREQ("", appender->GetParam("NoSuchParam"));
}

INSTANTIATE_TEST_SUITE_P(Classes, OtherAppenderParams, ::testing::Values(
    ParamCase{"Console", Make<CConsoleAppender>(), "ConsoleAppender", 1, {}, "", {{"TimeOut", ""}}},
    ParamCase{"SlowDefault", Make<CSlowResAppender>(), "SlowResourceAppender", 1, {}, "TimeOut:100",
              {{"TimeOut", "100"}}},
    ParamCase{"SlowNegative", Make<CSlowResAppender>(), "SlowResourceAppender", 1, {{"timeout", "-1"}},
              "TimeOut:4294967295", {{"TIMEOUT", "-1"}}},
    ParamCase{"Debugger", Make<CWin32DebugAppender>(), "Win32DebugAppender", 6, {}, "", {}},
    ParamCase{"Null", Make<CNullAppender>(), "NullAppender", 8, {}, "", {}},
    ParamCase{"EditDefault", Make<CEditWindowAppender>(), "EditWindowAppender", 5, {},
              "MaxLines:4294967295, AutoScroll:true", {{"MaxLines", "4294967295"}, {"AutoScroll", "true"}}},
    ParamCase{"EditSet", Make<CEditWindowAppender>(), "EditWindowAppender", 5,
              {{"hwnd", "65552"}, {"maxlines", "2000"}, {"autoscroll", "FALSE"}},
              "MaxLines:2000, AutoScroll:false", {{"HWND", ""}, {"MAXLINES", "2000"}, {"AutoScroll", "false"}}},
    ParamCase{"EventLog", Make<CEventLogAppender>(), "EventLogAppender", 4, {}, "", {}},
    ParamCase{"UdpDefault", Make<CUDPConsoleAppender>(), "UDPConsoleAppender", 3, {}, "Hosts:, Port:",
              {{"hosts", ""}, {"port", ""}}},
    ParamCase{"UdpSet", Make<CUDPConsoleAppender>(), "UDPConsoleAppender", 3,
              {{"Host", "localhost;127.0.0.1"}, {"PORT", "04999"}, {"BlockSizeForTempo", "4096"},
               {"WaitTimeForTempo", "50"}},
              "Hosts:localhost;127.0.0.1, Port:04999",
              {{"HOSTS", "localhost;127.0.0.1"}, {"host", ""}, {"Port", "04999"}, {"BlockSizeForTempo", ""},
               {"WaitTimeForTempo", ""}}},
    ParamCase{"ColourDefault", Make<CUDPConsoleColorAppender>(), "UDPConsoleColorAppender", 3, {},
              "Hosts:, Port:, ClearScreen:false, ", {{"ClearScreen", "false"}}},
    ParamCase{"ColourSet", Make<CUDPConsoleColorAppender>(), "UDPConsoleColorAppender", 3,
              {{"hosts", "127.0.0.1"}, {"port", "4885"}, {"clearscreen", "1"}},
              "Hosts:127.0.0.1, Port:4885, ClearScreen:true, ",
              {{"Hosts", "127.0.0.1"}, {"Port", "4885"}, {"CLEARSCREEN", "true"}}}),
    [](const ::testing::TestParamInfo<ParamCase>& info) { return info.param.label; });
