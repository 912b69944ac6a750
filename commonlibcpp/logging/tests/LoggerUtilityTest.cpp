#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/LoggingCoreTestSupport.h"
#include "logging/LogLevel.h"
#include "logging/LoggerUtility.h"
#include "testing/MachineFolder.h"
#include "platform/win32/Environment.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

struct Clock {
    WORD year, month, day, hour, minute, second, ms;
};

struct DateCase {
    Clock clock;
    const char* pattern;
    const char* text;
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << (c.pattern ? c.pattern : "(null)");
}

class DatePattern : public ::testing::TestWithParam<DateCase> {};

TEST_P(DatePattern, FormatsLocalTimeNow)
{
    const Clock& t = GetParam().clock;
    ScopedLocalClock clock(t.year, t.month, t.day, t.hour, t.minute, t.second, t.ms);
    EXPECT_STREQ(GetParam().text, CLoggerUtility::FormatCurrentTime(GetParam().pattern));
}

constexpr Clock kAugust{2020, 8, 11, 9, 5, 3, 42};
constexpr Clock kMay{2005, 5, 2, 0, 30, 0, 7};
constexpr Clock kAfternoon{2020, 12, 31, 13, 5, 59, 999};
constexpr Clock kNoon{2020, 1, 1, 12, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(Patterns, DatePattern, ::testing::Values(
    DateCase{kAugust, "'.'yyyy-MM-dd", ".2020-08-11"},
    DateCase{kAugust, "yyyyMMdd'_'HHmm", "20200811_0905"},
    DateCase{kAugust, "MMM", "Aug."},
    DateCase{kAugust, "MMMM", "Aughust"},
    DateCase{kAugust, "MMMMMMMMMM", "000Aughust"},
    DateCase{kAugust, "d/M/yy", "11/8/20"},
    DateCase{kAugust, "S|SS|SSS|SSSS", "42|42|042|0042"},
    DateCase{kAugust, "'.'HH", ".09"},
    DateCase{kAugust, "HH--mm", "09-05"},
    DateCase{kAugust, "HH''mm", "0905"},
    DateCase{kAugust, "'it''s' HH", "it's 09"},
    DateCase{kAugust, "'open", "open"},
    DateCase{kAugust, "xxz:ss", "xz:03"},
    DateCase{kAugust, "", "2020-08-11 09:05:03,042"},
    DateCase{kAugust, nullptr, "2020-08-11 09:05:03,042"},
    DateCase{kAugust, "iso8601", "2020-08-11 09:05:03,042"},
    DateCase{kAugust, "absolute", "09:05:03,042"},
    DateCase{kAugust, "yy_mm_DD_hh_MM_SS", "20-08-11 09:05:03"},
    DateCase{kMay, "MMMM|MMM", "0May|May."},
    DateCase{kMay, "y|yy|yyy|yyyyy", "5|05|2005|02005"},
    DateCase{kMay, "hh a", "12 AM"},
    DateCase{kMay, "aa", "AM"},
    DateCase{kAfternoon, "hh a", "01 PM"},
    DateCase{kAfternoon, "yyyy-MM-dd HH:mm:ss,SSS", "2020-12-31 13:05:59,999"},
    DateCase{kNoon, "h a", "12 PM"}));

TEST(DateField, NamesUnknownMonth)
{
    SYSTEMTIME time{};
    time.wMonth = 13;
    CString text = "x";
    CLoggerUtility::FormatDateField(text, time, 'M', 3);
    CLoggerUtility::FormatDateField(text, time, 'M', 2);
    EXPECT_STREQ("x[UnknownMonth]13", text);
}

struct ExpandCase {
    const char* configured;
    const char* expanded;   // {EXE} stands for the program's directory
};

class ExpandFileName : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandFileName, ReplacesReferences)
{
    SetEnvironmentVariableA("QVLOGDIR", "C:\\logs");
    SetEnvironmentVariableA("UNSET", NULL);
    std::string expected = GetParam().expanded;
    const std::string program = (LPCTSTR)CLoggerUtility::GetProgramDirectory();
    for (size_t at = expected.find("{EXE}"); at != std::string::npos; at = expected.find("{EXE}"))
        expected.replace(at, 5, program);
    EXPECT_EQ(expected, std::string(CLoggerUtility::ExpandFileName(GetParam().configured)));
    SetEnvironmentVariableA("QVLOGDIR", NULL);
}

INSTANTIATE_TEST_SUITE_P(References, ExpandFileName, ::testing::Values(
    ExpandCase{"%QVLOGDIR%\\agent.log", "C:\\logs\\agent.log"},
    ExpandCase{"$EXEPATH\\logs\\agent.log", "{EXE}\\logs\\agent.log"},
    ExpandCase{"${EXEPATH}\\logs\\agent.log", "{EXE}\\logs\\agent.log"},
    ExpandCase{"100%%.log", "100%.log"},
    ExpandCase{"$EXEPATH$x", "{EXE}$x"},
    ExpandCase{"%UNSET%a", "a"},
    ExpandCase{"${EXEPATH}", "{EXE}"},
    ExpandCase{"$QVLOGDIR\\a", "C:\\logs\\a"},
    ExpandCase{"$QVLOGDIR%x%", "C:\\logs%x"},
    ExpandCase{"${QVLOGDIR}.d", "C:\\logs.d"},
    ExpandCase{"${QVLOGDIR", "C:\\logs"},
    ExpandCase{"%QVLOGDIR", "C:\\logs"},
    ExpandCase{"a\\%EXEPATH", "a\\{EXE}"},
    ExpandCase{"%EXEPATH%|$exepath|", "||"},
    ExpandCase{"plain.log", "plain.log"}));

TEST(ProgramFile, NamesRunningProgram)
{
    EXPECT_STREQ("logging_tests", CLoggerUtility::GetProgramFileName());
    const std::string directory = (LPCTSTR)CLoggerUtility::GetProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_NE('\\', directory.back());
    EXPECT_TRUE(HostDirectoryExists(directory.c_str()));
}

struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
};

class SplitPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, GivesPartsThatJoinBack)
{
    const SplitCase& c = GetParam();
    CString drive = "x", directory = "x", baseName = "x", extension = "x";
    CLoggerUtility::SplitPath(c.path, drive, directory, baseName, extension);
    EXPECT_STREQ(c.drive, drive);
    EXPECT_STREQ(c.directory, directory);
    EXPECT_STREQ(c.baseName, baseName);
    EXPECT_STREQ(c.extension, extension);
    EXPECT_STREQ(c.path, CLoggerUtility::MakePath(drive, directory, baseName, extension));
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitPath, ::testing::Values(
    SplitCase{"C:\\logs\\app.log", "C:", "\\logs\\", "app", "log"},
    SplitCase{"app", "", "", "app", ""},
    SplitCase{"\\\\server\\share\\a.log", "\\\\server", "\\share\\", "a", "log"},
    SplitCase{"\\\\server", "\\\\server", "", "", ""},
    SplitCase{"C:name.txt", "C:", "", "name", "txt"},
    SplitCase{"logs\\a.b.log", "", "logs\\", "a.b", "log"},
    SplitCase{"C:\\logs.d\\file", "C:", "\\logs.d\\", "file", ""},
    SplitCase{"C:/logs/app.log", "C:", "/logs/", "app", "log"},
    SplitCase{"C:\\logs\\", "C:", "\\logs\\", "", ""},
    SplitCase{".log", "", "", "", "log"}));

TEST(SplitPath, KeepsPartsWithinTheirBuffers)
{
    const std::string longName(300, 'x');
    CString drive, directory, baseName, extension;
    CLoggerUtility::SplitPath(("C:\\" + longName + ".log").c_str(), drive, directory, baseName, extension);
    EXPECT_EQ(255, baseName.GetLength());
    EXPECT_STREQ("", extension);
}

struct DirectoryCase {
    const char* path;
    BOOL exists;
};

class DirectoryExists : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryExists, AnswersForFoldersOnlyAndTakesClientSharesAsGiven)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\logs", NULL));
    WriteFileText("C:\\logs\\agent.log", "a file, not a folder");
    EXPECT_EQ(GetParam().exists, CLoggerUtility::DirectoryExists(GetParam().path)) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryExists, ::testing::Values(
    DirectoryCase{"C:\\logs", TRUE},
    DirectoryCase{"C:\\LOGS", TRUE},
    DirectoryCase{"C:\\", TRUE},
    DirectoryCase{"C:\\logs\\agent.log", FALSE},
    DirectoryCase{"C:\\missing", FALSE},
    DirectoryCase{"", FALSE},
    DirectoryCase{"\\\\client\\C", TRUE},
    DirectoryCase{"\\\\client\\C\\Folder", FALSE},
    DirectoryCase{"\\\\server\\C", FALSE}));

TEST(CreateDirectoryPath, CreatesMissingParents)
{
    MachineFolder machine;
    CString error = "untouched";
    ASSERT_TRUE(CLoggerUtility::CreateDirectoryPath("D:\\a\\b\\c", &error));
    EXPECT_TRUE(HostDirectoryExists("D:\\a"));
    EXPECT_TRUE(HostDirectoryExists("D:\\a\\b"));
    EXPECT_TRUE(HostDirectoryExists("D:\\a\\b\\c"));
    EXPECT_TRUE(CLoggerUtility::CreateDirectoryPath("D:\\a\\b\\c", &error));
    ASSERT_TRUE(CLoggerUtility::CreateDirectoryPath("D:\\t1\\t2\\", NULL));
    EXPECT_TRUE(HostDirectoryExists("D:\\t1\\t2"));
    EXPECT_STREQ("untouched", error);
}

TEST(CreateDirectoryPath, NamesFirstPathThatFailed)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\logs", NULL));
    WriteFileText("C:\\logs\\blocker", "a file, not a folder");
    CString error;
    EXPECT_FALSE(CLoggerUtility::CreateDirectoryPath("C:\\logs\\blocker\\sub\\deeper", &error));
    EXPECT_THAT(std::string(error), StartsWith("!Error: Unable to create directory 'C:\\logs\\blocker\\sub' ("));
    EXPECT_FALSE(CLoggerUtility::CreateDirectoryPath("C:\\logs\\blocker\\sub", NULL));
}

TEST(ErrorCodeText, GivesSystemSentenceAndCode)
{
    EXPECT_STREQ("Access is denied. [5]", CLoggerUtility::GetErrorCodeText(5));
    EXPECT_STREQ("[Unknown error code:305419896]", CLoggerUtility::GetErrorCodeText(0x12345678));
    SetLastError(5);
    EXPECT_STREQ("Access is denied. [5]", CLoggerUtility::GetLastErrorCodeText());
}

TEST(EnvironmentText, ReadsWholeValue)
{
    const std::string value(5000, 'v');
    SetEnvironmentVariableA("QVLONG", value.c_str());
    EXPECT_EQ(value, std::string(CLoggerUtility::GetEnvironmentText("QVLONG")));
    SetEnvironmentVariableA("QVLONG", NULL);
    EXPECT_STREQ("", CLoggerUtility::GetEnvironmentText("QVLONG"));
}

struct BoolCase {
    const char* text;
    BOOL flag;
};

class TextToBool : public ::testing::TestWithParam<BoolCase> {};

TEST_P(TextToBool, AcceptsTrueAndOne)
{
    EXPECT_EQ(GetParam().flag, CLoggerUtility::TextToBool(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToBool, ::testing::Values(
    BoolCase{"TRUE", TRUE}, BoolCase{"true", TRUE}, BoolCase{"1", TRUE}, BoolCase{"yes", FALSE},
    BoolCase{"", FALSE}, BoolCase{"0", FALSE}, BoolCase{" true", FALSE}, BoolCase{"01", FALSE},
    BoolCase{nullptr, FALSE}));

TEST(BoolToText, NamesFlag)
{
    EXPECT_STREQ("true", CLoggerUtility::BoolToText(7));
    EXPECT_STREQ("false", CLoggerUtility::BoolToText(FALSE));
    EXPECT_STREQ("4294967295", UIntToString(4294967295u));
}

TEST(SplitAtAny, AddsEveryFieldEmptyOnesIncluded)
{
    CStringArray fields;
    fields.Add("before");
    EXPECT_EQ(3, CLoggerUtility::SplitAtAny("a, b", ",; ", fields));
    ASSERT_EQ(4, fields.GetSize());
    EXPECT_STREQ("a", fields[1]);
    EXPECT_STREQ("", fields[2]);
    EXPECT_STREQ("b", fields[3]);
    fields.RemoveAll();
    EXPECT_EQ(1, CLoggerUtility::SplitAtAny("", ",", fields));
    EXPECT_EQ(3, CLoggerUtility::SplitAtAny(",;", ",;", fields));
    EXPECT_EQ(4, fields.GetSize());
}

std::vector<std::string> Sources(const std::vector<QvEventRecord>& records)
{
    std::vector<std::string> sources;
    for (const QvEventRecord& record : records)
        sources.push_back(record.source);
    return sources;
}

TEST(ReportToEventLog, ReportsUnderAppenderNameBehindPrefix)
{
    MachineFolder machine;
    CLoggerUtility::ReportToEventLog("main", "unable to open file", TRUE);
    SetEventLogSourcePrefix("QuorvanMon");
    CLoggerUtility::ReportToEventLog("main", "rolled over", FALSE);
    SetEventLogSourcePrefix("");

    std::vector<QvEventRecord> records = QvReadEventLog();
    EXPECT_THAT(Sources(records), ElementsAre("main", "QuorvanMon/main"));
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, records[0].type);
    EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, records[1].type);
    EXPECT_EQ(0, records[0].category);
    EXPECT_EQ(0u, records[0].eventId);
    EXPECT_THAT(records[0].strings, ElementsAre("\nunable to open file"));
    EXPECT_THAT(records[1].strings, ElementsAre("\nrolled over"));
}

} // namespace
