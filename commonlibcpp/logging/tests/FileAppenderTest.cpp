#include <gmock/gmock.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/BasicLayout.h"
#include "logging/CSVLayout.h"
#include "logging/FileAppender.h"
#include "logging/HTMLLayout.h"
#include "logging/LoggerUtility.h"
#include "logging/PatternLayout.h"
#include "testing/MachineFolder.h"
#include "platform/win32/Environment.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class FileAppenderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\logs", NULL)); }

    // An appender on C:\logs\agent.log with the given layout, started.
    void Start(CFileAppender& appender, CLayoutSkeleton* layout = NULL)
    {
        ASSERT_TRUE(appender.SetParam("File", "C:\\logs\\agent.log"));
        appender.SetLayout(layout);
        CString error;
        ASSERT_TRUE(appender.Start(error)) << (LPCTSTR)error;
    }

    MachineFolder m_machine;
};

TEST_F(FileAppenderTest, WritesEachEventAtOnce)
{
    CBasicLayout layout;
    CFileAppender appender("main", LogLevelNotSet);
    EXPECT_FALSE(appender.DoAppend(MakeEvent("before open")));
    Start(appender, &layout);
    EXPECT_TRUE(appender.DoAppend(MakeEvent("first")));
    // Nothing is buffered: the line is in the file when DoAppend returns.
    EXPECT_EQ("first\r\n", ReadFileText("C:\\logs\\agent.log"));
    EXPECT_TRUE(appender.DoAppend(MakeEvent("raw", LogLevelUnformatted)));
    appender.SetLayout(NULL);
    EXPECT_TRUE(appender.DoAppend(MakeEvent("bare")));
    CString error;
    EXPECT_TRUE(appender.Stop(error));
    EXPECT_EQ("first\r\nrawbare\n", ReadFileText("C:\\logs\\agent.log"));
}

TEST_F(FileAppenderTest, CutsLongTextTo4999Characters)
{
    CFileAppender appender("main", LogLevelNotSet);
    Start(appender);
    EXPECT_TRUE(appender.DoAppend(MakeEvent(std::string(6000, 'x').c_str())));
    EXPECT_EQ(std::string(4999, 'x'), ReadFileText("C:\\logs\\agent.log"));
}

TEST_F(FileAppenderTest, AppendsOrEmptiesExistingFile)
{
    WriteFileText("C:\\logs\\agent.log", "old\r\n");
    {
        CBasicLayout layout;
        CFileAppender appender("main", LogLevelNotSet);
        Start(appender, &layout);
        appender.DoAppend(MakeEvent("new"));
    }
    EXPECT_EQ("old\r\nnew\r\n", ReadFileText("C:\\logs\\agent.log"));
    CBasicLayout layout;
    CFileAppender appender("main", LogLevelNotSet);
    ASSERT_TRUE(appender.SetParam("Append", "false"));
    Start(appender, &layout);
    EXPECT_EQ("", ReadFileText("C:\\logs\\agent.log"));
}

TEST_F(FileAppenderTest, HeaderOnlyOnCreationSkipsHeaderOfFileWithContent)
{
    CCSVLayout layout;
    layout.SetParam("Header", "level;message");
    layout.SetParam("ConversionPattern", "%p;%m%n");
    {
        CFileAppender appender("main", LogLevelNotSet);
        appender.SetParam("HeaderOnlyOnCreation", "true");
        Start(appender, &layout);
        appender.DoAppend(MakeEvent("one"));
    }
    {
        CFileAppender appender("main", LogLevelNotSet);
        appender.SetParam("HeaderOnlyOnCreation", "true");
        Start(appender, &layout);
        appender.DoAppend(MakeEvent("two"));
    }
    CFileAppender appender("main", LogLevelNotSet);
    Start(appender, &layout);
    EXPECT_EQ("level;message\r\nINFO;one\r\nINFO;two\r\nlevel;message\r\n", ReadFileText("C:\\logs\\agent.log"));
}

TEST_F(FileAppenderTest, DestructorWritesFooter)
{
    {
        CHTMLLayout layout;
        CFileAppender appender("main", LogLevelNotSet);
        Start(appender, &layout);
        appender.DoAppend(MakeEvent("row"));
    }
    const std::string page = ReadFileText("C:\\logs\\agent.log");
    EXPECT_THAT(page, StartsWith("<html><head><title>HTML layout FileAppender:main log messages report</title>"));
    EXPECT_THAT(page, HasSubstr("<td>row</td>\n</table><br>Appender FileAppender:main - Log session end time "));
}

TEST_F(FileAppenderTest, ExpandsFileNameAndCreatesItsDirectories)
{
    CFileAppender appender("main", LogLevelNotSet);
    ASSERT_TRUE(appender.SetParam("file", "%TEMP%\\a\\b\\x.log"));
    const std::string expected = std::string(CLoggerUtility::GetEnvironmentText("TEMP")) + "\\a\\b\\x.log";
    EXPECT_EQ(expected, std::string(appender.GetParam("FILE")));
    EXPECT_STREQ("", appender.GetParam("FileCurrent"));
    CString error;
    ASSERT_TRUE(appender.Start(error)) << (LPCTSTR)error;
    EXPECT_EQ(expected, std::string(appender.GetParam("FileNameCurrent")));
    EXPECT_TRUE(HostFileExists(expected.c_str()));
}

TEST_F(FileAppenderTest, ParametersAndTheirTexts)
{
    CFileAppender appender("main", 600);
    EXPECT_EQ(AppenderKindFile, appender.GetKind());
    EXPECT_STREQ("FileAppender", appender.GetClassName());
    EXPECT_STREQ("File:, Append:true, HeaderOnlyOnCreation:false", appender.GetParamsText());
    EXPECT_TRUE(appender.SetParam("File", "C:\\logs\\a.log"));
    EXPECT_TRUE(appender.SetParam("APPEND", "0"));
    EXPECT_TRUE(appender.SetParam("HeaderOnlyOnCreation", "TRUE"));
    EXPECT_TRUE(appender.SetParam("EvengLogMessageActivated", "1"));
    EXPECT_TRUE(appender.SetParam("Threshold", "Error"));
    EXPECT_FALSE(appender.SetParam("FileCurrent", "C:\\other.log"));
    EXPECT_FALSE(appender.SetParam("MaxFileSize", "100"));
    EXPECT_STREQ("File:C:\\logs\\a.log, Append:false, HeaderOnlyOnCreation:true", appender.GetParamsText());
    EXPECT_STREQ("false", appender.GetParam("Append"));
    EXPECT_STREQ("true", appender.GetParam("evenglogmessageactivated"));
    EXPECT_STREQ("", appender.GetParam("Threshold"));
    EXPECT_EQ(300, appender.GetThreshold());
}

// Each failure of opening, its text, and its report to the event log.
struct OpenFailureCase {
    const char* file;   // NULL: no File parameter
    bool openTwice;
    const char* error;  // the start of the error text
};

class FileAppenderOpenFailure : public FileAppenderTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(FileAppenderOpenFailure, GivesTextAndReportsIt)
{
    const OpenFailureCase& c = GetParam();
    ASSERT_TRUE(CreateDirectoryA("C:\\logs\\folder.log", NULL));
    WriteFileText("C:\\logs\\plain", "x");
    CFileAppender appender("main", LogLevelNotSet);
    appender.SetParam("EvengLogMessageActivated", "true");
    if (c.file)
        appender.SetParam("File", c.file);
    CString error;
    if (c.openTwice) {
        ASSERT_TRUE(appender.Open(error));
    }
    EXPECT_FALSE(appender.Open(error));
    EXPECT_THAT(std::string(error), StartsWith(c.error));
    std::vector<QvEventRecord> records = QvReadEventLog();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("main", records[0].source);
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, records[0].type);
    EXPECT_THAT(records[0].strings, ElementsAre("\n" + std::string(error)));
    EXPECT_FALSE(appender.DoAppend(MakeEvent("lost")));
}

INSTANTIATE_TEST_SUITE_P(Failures, FileAppenderOpenFailure, ::testing::Values(
    OpenFailureCase{"C:\\logs\\agent.log", true, "unable to open file, a file already opened (Appender:main)"},
    OpenFailureCase{NULL, false, "unable to open file, no filename specified (Appender:main)"},
    OpenFailureCase{"C:\\logs\\folder.log", false, "unable to open file 'C:\\logs\\folder.log':"},
    OpenFailureCase{"C:\\logs\\plain\\sub\\agent.log", false,
                    "!Error: Unable to create directory 'C:\\logs\\plain\\sub' ("}));

TEST_F(FileAppenderTest, CloseWithoutFileFails)
{
    CFileAppender appender("main", LogLevelNotSet);
    CString error;
    EXPECT_FALSE(appender.Close(error));
    EXPECT_STREQ("", error);
    EXPECT_FALSE(appender.Stop(error));
    EXPECT_TRUE(appender.IsStarted());
}

// Other processes may read the log while it is written, but not write to it.
TEST_F(FileAppenderTest, SharesFileForReadingOnly)
{
    CFileAppender appender("main", LogLevelNotSet);
    Start(appender);
    HANDLE reader = CreateFileA("C:\\logs\\agent.log", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    CloseHandle(reader);
    HANDLE writer = CreateFileA("C:\\logs\\agent.log", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
}

// Lines of concurrent threads come out whole, one after the other.
TEST_F(FileAppenderTest, ThreadsWriteWholeLines)
{
    CPatternLayout layout;
    CFileAppender appender("main", LogLevelNotSet);
    layout.SetParam("ConversionPattern", "%m%n");
    Start(appender, &layout);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const std::string padding(300, '.');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                std::string message = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " + padding;
                appender.DoAppend(MakeEvent(message.c_str()));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> lines = SplitLines(ReadFileText("C:\\logs\\agent.log"));
    ASSERT_EQ((size_t)kThreads * kLines, lines.size());
    std::set<std::string> distinct;
    for (const std::string& line : lines) {
        ASSERT_THAT(line, StartsWith("thread "));
        ASSERT_EQ(padding, line.substr(line.size() - padding.size()));
        distinct.insert(line);
    }
    EXPECT_EQ(lines.size(), distinct.size());
}

} // namespace
