#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/BasicLayout.h"
#include "logging/CSVLayout.h"
#include "logging/RollingFileAppender.h"
#include "testing/MachineFolder.h"
#include "platform/win32/File.h"

namespace {

using ::testing::ElementsAre;

// A line of exactly 60 bytes with the basic layout's CR LF.
std::string Line(int number)
{
    std::string text = "event " + std::to_string(number) + " ";
    return text + std::string(58 - text.size(), '-');
}

class RollingFileAppenderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\logs", NULL)); }

    void Start(LPCTSTR maxSize, LPCTSTR maxIndex, CLayoutSkeleton* layout = NULL)
    {
        ASSERT_TRUE(m_appender.SetParam("File", "C:\\logs\\agent.log"));
        ASSERT_TRUE(m_appender.SetParam("MaxFileSize", maxSize));
        ASSERT_TRUE(m_appender.SetParam("MaxBackupIndex", maxIndex));
        m_appender.SetLayout(layout ? layout : &m_layout);
        CString error;
        ASSERT_TRUE(m_appender.Start(error)) << (LPCTSTR)error;
    }
    void Log(int first, int last)
    {
        for (int i = first; i <= last; ++i)
            ASSERT_TRUE(m_appender.DoAppend(MakeEvent(Line(i).c_str())));
    }
    static std::vector<std::string> Lines(const char* file) { return SplitLines(ReadFileText(file)); }

    MachineFolder m_machine;
    CBasicLayout m_layout;
    CCSVLayout m_csv;
    CRollingFileAppender m_appender{"main", LogLevelNotSet};
};

// The rollover follows the write that reaches the limit, so each file holds two
// events of 60 bytes under a limit of 100.
TEST_F(RollingFileAppenderTest, RollsAfterWriteThatReachesLimit)
{
    Start("100", "7");
    Log(1, 5);
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre(Line(5)));
    EXPECT_THAT(Lines("C:\\logs\\agent.1.log"), ElementsAre(Line(3), Line(4)));
    EXPECT_THAT(Lines("C:\\logs\\agent.2.log"), ElementsAre(Line(1), Line(2)));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.3.log"));
}

TEST_F(RollingFileAppenderTest, KeepsMaxBackupIndexBackups)
{
    Start("100", "3");
    Log(1, 10);
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre());
    EXPECT_THAT(Lines("C:\\logs\\agent.1.log"), ElementsAre(Line(9), Line(10)));
    EXPECT_THAT(Lines("C:\\logs\\agent.2.log"), ElementsAre(Line(7), Line(8)));
    EXPECT_THAT(Lines("C:\\logs\\agent.3.log"), ElementsAre(Line(5), Line(6)));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.4.log"));
}

TEST_F(RollingFileAppenderTest, IndexZeroEmptiesFileWithoutBackup)
{
    Start("100", "0");
    Log(1, 3);
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre(Line(3)));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.1.log"));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.0.log"));
}

TEST_F(RollingFileAppenderTest, NegativeIndexKeepsOneBackupNamedByIt)
{
    Start("100", "-1");
    Log(1, 5);
    EXPECT_THAT(Lines("C:\\logs\\agent.-1.log"), ElementsAre(Line(3), Line(4)));
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre(Line(5)));
    EXPECT_FALSE(HostFileExists("C:\\logs\\agent.1.log"));
}

TEST_F(RollingFileAppenderTest, NewFileGetsHeaderAfterRollover)
{
    WriteFileText("C:\\logs\\agent.log", "earlier\r\n");
    CCSVLayout& layout = m_csv;
    layout.SetParam("Header", "message");
    layout.SetParam("ConversionPattern", "%m%n");
    m_appender.SetParam("HeaderOnlyOnCreation", "true");
    Start("100", "2", &layout);
    Log(1, 2);
    EXPECT_THAT(Lines("C:\\logs\\agent.1.log"), ElementsAre("earlier", Line(1), Line(2)));
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre("message"));
}

TEST_F(RollingFileAppenderTest, NegativeSizeNeverRolls)
{
    Start("-1", "7");
    Log(1, 20);
    EXPECT_EQ(20u, Lines("C:\\logs\\agent.log").size());
    EXPECT_STREQ("18446744073709551615", m_appender.GetParam("MaxFileSize"));
}

// A backup name taken by a folder makes the move fail: the full file keeps its
// lines and goes on growing, and rolls once the way is free again.
TEST_F(RollingFileAppenderTest, FailedRenameKeepsFinishedFile)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\logs\\agent.1.log", NULL));
    WriteFileText("C:\\logs\\agent.1.log\\keep", "x");
    Start("100", "1");
    Log(1, 5);
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre(Line(1), Line(2), Line(3), Line(4), Line(5)));
    ASSERT_TRUE(DeleteFileA("C:\\logs\\agent.1.log\\keep"));
    ASSERT_TRUE(RemoveDirectoryA("C:\\logs\\agent.1.log"));
    Log(6, 7);
    EXPECT_THAT(Lines("C:\\logs\\agent.1.log"), ElementsAre(Line(1), Line(2), Line(3), Line(4), Line(5), Line(6)));
    EXPECT_THAT(Lines("C:\\logs\\agent.log"), ElementsAre(Line(7)));
}

TEST_F(RollingFileAppenderTest, ParametersAndTheirTexts)
{
    EXPECT_STREQ("RollingFileAppender", m_appender.GetClassName());
    EXPECT_STREQ("MaxFileSize:10240000, MaxBackupIndex:7", m_appender.GetParamsText());
    EXPECT_STREQ("10240000", m_appender.GetParam("maxfilesize"));
    EXPECT_TRUE(m_appender.SetParam("MaxBackupIndex", "-1"));
    EXPECT_STREQ("-1", m_appender.GetParam("MaxBackupIndex"));
    EXPECT_STREQ("MaxFileSize:10240000, MaxBackupIndex:4294967295", m_appender.GetParamsText());
    EXPECT_TRUE(m_appender.SetParam("Append", "false"));
    EXPECT_STREQ("false", m_appender.GetParam("Append"));
    EXPECT_FALSE(m_appender.SetParam("DatePattern", "'.'HH"));
}

} // namespace
