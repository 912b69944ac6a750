#include <gtest/gtest.h>

#include "testing/AppenderTestLayout.h"
#include "testing/LoggingCoreTestSupport.h"
#include "logging/NullAppender.h"
#include "platform/win32/DebugOutput.h"

TEST(NullAppender, TakesEventsOnceStartedAndWritesNothing)
{
    CNullAppender appender("null", LogLevelAll);
    AppenderTestLayout layout;
    appender.SetLayout(&layout);
    QvTakeDebugOutput();
    ::testing::internal::CaptureStdout();

    EXPECT_FALSE(appender.DoAppend(MakeEvent("early")));
    CString error;
    ASSERT_TRUE(appender.Start(error));
    EXPECT_TRUE(appender.DoAppend(MakeEvent("kept nowhere")));
    EXPECT_TRUE(appender.DoAppend(MakeEvent("skip")));   // the layout is never asked
    EXPECT_TRUE(appender.Stop(error));
    EXPECT_FALSE(appender.DoAppend(MakeEvent("late")));

    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("", QvTakeDebugOutput());
}
