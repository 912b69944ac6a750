#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/BasicLayout.h"
#include "logging/DailyFileAppender.h"
#include "testing/MachineFolder.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"

namespace {

using ::testing::ElementsAre;

class DailyFileAppenderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\logs", NULL)); }

    void Start(LPCTSTR pattern)
    {
        ASSERT_TRUE(m_appender.SetParam("File", "C:\\logs\\agent.log"));
        if (pattern) {
            ASSERT_TRUE(m_appender.SetParam("DatePattern", pattern));
        }
        m_appender.SetLayout(&m_layout);
        CString error;
        ASSERT_TRUE(m_appender.Start(error)) << (LPCTSTR)error;
    }
    static std::vector<std::string> Lines(const char* file) { return SplitLines(ReadFileText(file)); }

    MachineFolder m_machine;
    ScopedLocalClock m_clock{2020, 8, 11, 9, 5, 3, 42};
    CBasicLayout m_layout;
    CDailyFileAppender m_appender{"main", LogLevelNotSet};
};

TEST_F(DailyFileAppenderTest, NamesFileByDate)
{
    EXPECT_STREQ("", m_appender.GetCurrentFileName());
    Start(NULL);
    EXPECT_STREQ("C:\\logs\\agent.2020-08-11.log", m_appender.GetCurrentFileName());
    EXPECT_STREQ("C:\\logs\\agent.2020-08-11.log", m_appender.GetParam("FileCurrent"));
    EXPECT_STREQ("C:\\logs\\agent.log", m_appender.GetParam("File"));
    m_appender.DoAppend(MakeEvent("one"));
    m_clock.Set(2020, 8, 12, 0, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("two"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-11.log"), ElementsAre("one"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-12.log"), ElementsAre("two"));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.log"));
}

// At each new hour a file of that hour is started; one left from the same hour
// of the day before is emptied and used again.
TEST_F(DailyFileAppenderTest, HourlyPatternReusesFileOfSameHour)
{
    WriteFileText("C:\\logs\\agent.10.log", "yesterday\r\n");
    m_clock.Set(2020, 8, 11, 9, 59, 59, 999);
    Start("'.'HH");
    m_appender.DoAppend(MakeEvent("nine"));
    m_clock.Set(2020, 8, 11, 10, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("ten"));
    m_appender.DoAppend(MakeEvent("ten again"));
    EXPECT_THAT(Lines("C:\\logs\\agent.09.log"), ElementsAre("nine"));
    EXPECT_THAT(Lines("C:\\logs\\agent.10.log"), ElementsAre("ten", "ten again"));
}

TEST_F(DailyFileAppenderTest, KeepsNameOfOpeningDayWhenAsked)
{
    ASSERT_TRUE(m_appender.SetParam("DontChangeFileNameInSession", "true"));
    Start(NULL);
    m_clock.Set(2020, 8, 12, 0, 0, 1, 0);
    m_appender.DoAppend(MakeEvent("after midnight"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-11.log"), ElementsAre("after midnight"));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.2020-08-12.log"));
    EXPECT_STREQ("true", m_appender.GetParam("DontChangeFileNameInSession"));
}

// A dated file that cannot be opened is tried again at an event a second
// later, not given up for the rest of the day; only the first failure is
// reported.
TEST_F(DailyFileAppenderTest, RetriesFailedOpeningAfterShortInterval)
{
    ASSERT_TRUE(m_appender.SetParam("EvengLogMessageActivated", "true"));
    Start(NULL);
    ASSERT_TRUE(CreateDirectoryA("C:\\logs\\agent.2020-08-12.log", NULL));
    m_clock.Set(2020, 8, 12, 0, 0, 0, 0);
    EXPECT_TRUE(m_appender.DoAppend(MakeEvent("lost")));
    m_clock.Set(2020, 8, 12, 0, 0, 1, 0);
    m_appender.DoAppend(MakeEvent("lost again"));
    EXPECT_EQ(1u, QvReadEventLog().size());
    ASSERT_TRUE(RemoveDirectoryA("C:\\logs\\agent.2020-08-12.log"));
    m_clock.Set(2020, 8, 12, 0, 0, 1, 500);
    m_appender.DoAppend(MakeEvent("too soon"));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.2020-08-12.log"));
    m_clock.Set(2020, 8, 12, 0, 0, 2, 0);
    m_appender.DoAppend(MakeEvent("retried"));
    m_appender.DoAppend(MakeEvent("and on"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-12.log"), ElementsAre("retried", "and on"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-11.log"), ElementsAre());
}

TEST_F(DailyFileAppenderTest, ParametersAndTheirTexts)
{
    EXPECT_STREQ("DailyFileAppender", m_appender.GetClassName());
    EXPECT_EQ(AppenderKindFile, m_appender.GetKind());
    EXPECT_STREQ("DatePattern:'.'yyyy-MM-dd", m_appender.GetParamsText());
    EXPECT_STREQ("'.'yyyy-MM-dd", m_appender.GetParam("datepattern"));
    EXPECT_STREQ("false", m_appender.GetParam("DontChangeFileNameInSession"));
    EXPECT_FALSE(m_appender.SetParam("MaxFileSize", "1"));
}

} // namespace
