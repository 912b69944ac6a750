// The parameters of the console, slow resource, debugger, null, edit window
// and event log appenders: names in any letter case, the answers of GetParam
// and the one-line parameter texts, byte for byte.
#include "testing/AppenderParamsCase.h"

#include "logging/ConsoleAppender.h"
#include "logging/EditWindowAppender.h"
#include "logging/EventLogAppender.h"
#include "logging/NullAppender.h"
#include "logging/SlowResAppender.h"
#include "logging/Win32DebugAppender.h"

namespace {

class OtherAppenderParams : public ::testing::TestWithParam<AppenderParamCase> {};

} // namespace

TEST_P(OtherAppenderParams, SetAnswerAndDescribe)
{
    ExpectAppenderParams(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Classes, OtherAppenderParams, ::testing::Values(
    AppenderParamCase{"Console", MakeAppender<CConsoleAppender>(), "ConsoleAppender", 1, {}, "", {{"TimeOut", ""}}},
    AppenderParamCase{"SlowDefault", MakeAppender<CSlowResAppender>(), "SlowResourceAppender", 1, {}, "TimeOut:100",
                      {{"TimeOut", "100"}}},
    AppenderParamCase{"SlowNegative", MakeAppender<CSlowResAppender>(), "SlowResourceAppender", 1, {{"timeout", "-1"}},
                      "TimeOut:4294967295", {{"TIMEOUT", "-1"}}},
    AppenderParamCase{"Debugger", MakeAppender<CWin32DebugAppender>(), "Win32DebugAppender", 6, {}, "", {}},
    AppenderParamCase{"Null", MakeAppender<CNullAppender>(), "NullAppender", 8, {}, "", {}},
    AppenderParamCase{"EditDefault", MakeAppender<CEditWindowAppender>(), "EditWindowAppender", 5, {},
                      "MaxLines:4294967295, AutoScroll:true", {{"MaxLines", "4294967295"}, {"AutoScroll", "true"}}},
    AppenderParamCase{"EditSet", MakeAppender<CEditWindowAppender>(), "EditWindowAppender", 5,
                      {{"hwnd", "65552"}, {"maxlines", "2000"}, {"autoscroll", "FALSE"}},
                      "MaxLines:2000, AutoScroll:false", {{"HWND", ""}, {"MAXLINES", "2000"}, {"AutoScroll", "false"}}},
    AppenderParamCase{"EventLog", MakeAppender<CEventLogAppender>(), "EventLogAppender", 4, {}, "", {}}),
    AppenderParamCaseName);
