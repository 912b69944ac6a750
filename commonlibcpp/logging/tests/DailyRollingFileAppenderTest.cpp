#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/BasicLayout.h"
#include "logging/CSVLayout.h"
#include "logging/DailyRollingFileAppender.h"
#include "testing/MachineFolder.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class DailyRollingFileAppenderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\logs", NULL)); }

    void Start(LPCTSTR pattern, CLayoutSkeleton* layout = NULL)
    {
        ASSERT_TRUE(m_appender.SetParam("File", "C:\\logs\\agent.log"));
        if (pattern) {
            ASSERT_TRUE(m_appender.SetParam("DatePattern", pattern));
        }
        m_appender.SetLayout(layout ? layout : &m_layout);
        CString error;
        ASSERT_TRUE(m_appender.Start(error)) << (LPCTSTR)error;
    }
    static std::vector<std::string> Lines(const char* file) { return SplitLines(ReadFileText(file)); }

    MachineFolder m_machine;
    ScopedLocalClock m_clock{2020, 8, 12, 8, 0, 0, 0};
    CBasicLayout m_layout;
    CCSVLayout m_csv;
    CDailyRollingFileAppender m_appender{"main", LogLevelNotSet};
};

// Started on the 12th over a file left from the 11th, it appends; at the change
// to the 13th the file is moved under the 12th's name with both days' lines.
TEST_F(DailyRollingFileAppenderTest, MovesFileAtMidnight)
{
    WriteFileText("C:\\logs\\agent.log", "eleventh\r\n");
    CCSVLayout& layout = m_csv;
    layout.SetParam("Header", "message");
    layout.SetParam("ConversionPattern", "%m%n");
    m_appender.SetParam("HeaderOnlyOnCreation", "true");
    Start(NULL, &layout);
    m_appender.DoAppend(MakeEvent("twelfth"));
    m_clock.Set(2020, 8, 12, 23, 59, 59, 999);
    m_appender.DoAppend(MakeEvent("late"));
    m_clock.Set(2020, 8, 13, 0, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("thirteenth"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-12.log"), ElementsAre("eleventh", "twelfth", "late"));
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre("message", "thirteenth"));
}

TEST_F(DailyRollingFileAppenderTest, MonthlyPatternRollsAtMonthEnd)
{
    m_clock.Set(2020, 1, 31, 23, 59, 59, 0);
    Start("'.'yyyy-MM");
    m_appender.DoAppend(MakeEvent("january"));
    m_clock.Set(2020, 2, 1, 0, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("february"));
    m_clock.Set(2020, 2, 29, 12, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("leap day"));
    m_clock.Set(2020, 3, 1, 0, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("march"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-01.log"), ElementsAre("january"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-02.log"), ElementsAre("february", "leap day"));
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre("march"));
}

TEST_F(DailyRollingFileAppenderTest, ReportsMovesToEventLogWhenAsked)
{
    m_appender.SetParam("EvengLogMessageActivated", "true");
    Start(NULL);
    m_appender.DoAppend(MakeEvent("twelfth"));
    m_clock.Set(2020, 8, 13, 0, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("thirteenth"));
    std::vector<QvEventRecord> records = QvReadEventLog();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, records[0].type);
    EXPECT_THAT(records[0].strings,
                ElementsAre("\nInfo: CDailyRollingFileAppender::RollOverFile MoveFile "
                            "'C:\\logs\\agent.log'-->'C:\\logs\\agent.2020-08-12.log'"));
}

// A finished period whose name is taken already: the move fails, is reported,
// and the file goes on with its lines kept; the file of that name is untouched.
TEST_F(DailyRollingFileAppenderTest, FailedMoveKeepsLines)
{
    WriteFileText("C:\\logs\\agent.2020-08-12.log", "earlier run\r\n");
    m_appender.SetParam("EvengLogMessageActivated", "true");
    Start(NULL);
    m_appender.DoAppend(MakeEvent("twelfth"));
    m_clock.Set(2020, 8, 13, 0, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("thirteenth"));
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre("twelfth", "thirteenth"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-12.log"), ElementsAre("earlier run"));
    std::vector<QvEventRecord> records = QvReadEventLog();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, records[1].type);
    ASSERT_EQ(1u, records[1].strings.size());
    EXPECT_THAT(records[1].strings[0],
                StartsWith("\nError: CDailyRollingFileAppender::RollOverFile MoveFile "
                           "'C:\\logs\\agent.log'-->'C:\\logs\\agent.2020-08-12.log' ("));
    // The next period moves the file with all its lines.
    m_clock.Set(2020, 8, 14, 0, 0, 0, 0);
    m_appender.DoAppend(MakeEvent("fourteenth"));
    EXPECT_THAT(Lines("C:\\logs\\agent.2020-08-13.log"), ElementsAre("twelfth", "thirteenth"));
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre("fourteenth"));
}

TEST_F(DailyRollingFileAppenderTest, ParametersAndTheirTexts)
{
    EXPECT_STREQ("DailyRollingFileAppender", m_appender.GetClassName());
    m_appender.SetParam("File", "C:\\logs\\agent.log");
    EXPECT_STREQ("File:C:\\logs\\agent.log, Append:true, HeaderOnlyOnCreation:false, DatePattern:'.'yyyy-MM-dd",
                 m_appender.GetParamsText());
    EXPECT_TRUE(m_appender.SetParam("DatePattern", "'.'yyyy-MM-dd-HH"));
    EXPECT_STREQ("'.'yyyy-MM-dd-HH", m_appender.GetParam("DATEPATTERN"));
    EXPECT_STREQ("C:\\logs\\agent.log", m_appender.GetCurrentFileName());
    EXPECT_FALSE(m_appender.SetParam("DontChangeFileNameInSession", "true"));
}

} // namespace
