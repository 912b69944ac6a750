// The console and debugger appenders: what reaches the standard output and
// the debugger, from the header at opening to the footer at closing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "testing/AppenderTestLayout.h"
#include "testing/LoggingCoreTestSupport.h"
#include "logging/ConsoleAppender.h"
#include "logging/Win32DebugAppender.h"
#include "platform/win32/DebugOutput.h"

namespace {

struct Destination {
    std::string label;
    std::function<std::unique_ptr<CAppenderSkeleton>()> make;
    std::function<void()> beginCapture;
    std::function<std::string()> endCapture;
    // What a CR LF of the text becomes there.
    std::string lineEnd;
};

const Destination kConsole{
    "Console",
    [] { return std::make_unique<CConsoleAppender>("console", LogLevelAll); },
    [] { ::testing::internal::CaptureStdout(); },
    [] { return ::testing::internal::GetCapturedStdout(); },
    "\n"};

const Destination kDebugger{
    "Debugger",
    [] { return std::make_unique<CWin32DebugAppender>("debugger", LogLevelAll); },
    [] { QvTakeDebugOutput(); },
    [] { return QvTakeDebugOutput(); },
    "\r\n"};

class OutputAppender : public ::testing::TestWithParam<Destination> {};

} // namespace

TEST_P(OutputAppender, WritesHeaderEventsAndFooterThroughTheLayout)
{
    const auto& d = GetParam();
    std::unique_ptr<CAppenderSkeleton> appender = d.make();
    AppenderTestLayout layout;
    appender->SetLayout(&layout);
    const std::string name = appender->GetName().GetString();
    const std::string className = appender->GetClassName();

    d.beginCapture();
    EXPECT_FALSE(appender->DoAppend(MakeEvent("before opening")));
    CString error;
    ASSERT_TRUE(appender->Start(error));
    EXPECT_TRUE(appender->DoAppend(MakeEvent("hello", LogLevelWarn)));
    EXPECT_FALSE(appender->DoAppend(MakeEvent("skip")));
    EXPECT_TRUE(appender->DoAppend(MakeEvent("bare", LogLevelUnformatted)));
    EXPECT_TRUE(appender->Stop(error));
    EXPECT_FALSE(appender->DoAppend(MakeEvent("after closing")));
    EXPECT_EQ("header " + className + " " + name + "\nWARN hello\nbarefooter " + className + " " + name + "\n",
              d.endCapture());
}

TEST_P(OutputAppender, WithoutLayoutWritesMessageAndLineFeed)
{
    const auto& d = GetParam();
    std::unique_ptr<CAppenderSkeleton> appender = d.make();
    CString error;
    d.beginCapture();
    ASSERT_TRUE(appender->Start(error));
    EXPECT_TRUE(appender->DoAppend(MakeEvent("first", LogLevelError)));
    EXPECT_TRUE(appender->DoAppend(MakeEvent("second\r\nline")));
    appender->Stop(error);
    EXPECT_EQ("first\nsecond" + d.lineEnd + "line\n", d.endCapture());
}

INSTANTIATE_TEST_SUITE_P(Destinations, OutputAppender, ::testing::Values(kConsole, kDebugger),
                         [](const ::testing::TestParamInfo<Destination>& info) { return info.param.label; });
