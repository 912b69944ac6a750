// The common file functions on real files of the machine folder: deletion by
// mask and by age, purging by retention on a test clock, the page count of
// PDF texts and the work directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PrintConfigTestSupport.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "platform/win32/File.h"
#include "platform/win32/TestClock.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "testing/MachineFolder.h"

namespace {

// The folder is also spelled out in the expected log lines and in one purge mask below, so a
// change here has to be made there as well.
const char kDir[] = "C:\\Purge";

std::string PathOf(const char* name)
{
    return std::string(kDir) + "\\" + name;
}

// Creates or replaces a file. A failed assertion here leaves this helper only and not the calling
// test, though the test is still marked as failed.
void WriteFile(const std::string& path, const std::string& data)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written = 0;
    // The leading :: is needed because this helper hides the Win32 function of the same name
    // inside the namespace.
    ASSERT_TRUE(::WriteFile(file, data.data(), (DWORD)data.size(), &written, NULL));
    // The file was opened without sharing, so it has to be closed before the code under test can
    // open or delete it.
    CloseHandle(file);
}

FILETIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    // Zeroing the structure fixes seconds and milliseconds at 0, which is why the expected log
    // times end in ":00".
    SYSTEMTIME parts = {};
    parts.wYear = year;
    parts.wMonth = month;
    parts.wDay = day;
    parts.wHour = hour;
    parts.wMinute = minute;
    FILETIME time = {};
    SystemTimeToFileTime(&parts, &time);
    return time;
}

// Creates a file that holds its own name as content and gives it the wanted last-write time.
void WriteFileAt(const char* name, const FILETIME& lastWrite)
{
    WriteFile(PathOf(name), name);
    SYSTEMTIME parts = {};
    FileTimeToSystemTime(&lastWrite, &parts);
    // The time is set after the writing, because writing the content would move the last-write
    // time to the present.
    ASSERT_TRUE(TouchFile(PathOf(name).c_str(), NULL, &parts));
}

// Lists the names of the files in the test folder, without directories. An empty result also
// stands for a folder that could not be listed.
std::vector<std::string> Remaining()
{
    std::vector<std::string> names;
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile((std::string(kDir) + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFile(find, &found));
    FindClose(find);
    // The search promises no order, so the names are sorted to let tests compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

class CommonFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryPath(kDir)); }
    // The test clock outlives a single test, so it is taken back here, where it also happens after
    // a failed assertion.
    void TearDown() override { QvSetTestClock(NULL); }

    // As a member it is constructed before SetUp creates the test folder and destroyed after
    // TearDown.
    MachineFolder machine;
};

// The mask ignores case, so JOB2.SPL goes with "*.spl". The directory sub.spl matches by name too,
// yet it and the file inside it must stay.
TEST_F(CommonFiles, DeleteByMaskTakesMatchingFilesOfThatFolderOnly)
{
    WriteFile(PathOf("job1.spl"), "1");
    WriteFile(PathOf("JOB2.SPL"), "2");
    WriteFile(PathOf("job3.log"), "3");
    ASSERT_TRUE(CreateDirectoryPath(PathOf("sub.spl").c_str()));
    WriteFile(PathOf("sub.spl") + "\\inner.spl", "4");
    // A file that cannot be deleted stays, and the others still go.
    WriteFile(PathOf("locked.spl"), "5");
    ASSERT_TRUE(SetFileAttributes(PathOf("locked.spl").c_str(), FILE_ATTRIBUTE_READONLY));

    CQuorvaneCommon::DeleteFilesByMask(LANG_ENGLISH, kDir, "*.spl");
    // The helper does not list directories, so sub.spl cannot appear here and its inner file is
    // checked separately below.
    EXPECT_EQ((std::vector<std::string>{"job3.log", "locked.spl"}), Remaining());
    EXPECT_TRUE(FileExists((PathOf("sub.spl") + "\\inner.spl").c_str()));
    // Nothing to match, or no such folder: nothing happens.
    CQuorvaneCommon::DeleteFilesByMask(LANG_ENGLISH, kDir, "*.none");
    CQuorvaneCommon::DeleteFilesByMask(LANG_ENGLISH, "C:\\Missing", "*");
    EXPECT_EQ((std::vector<std::string>{"job3.log", "locked.spl"}), Remaining());
}

// The return value and the deleted flag answer different questions: the first says whether
// anything went wrong, the second whether a file was removed. A file that is too young gives TRUE
// with the flag FALSE.
TEST_F(CommonFiles, DeleteIfOlderThanGoesByCreationTime)
{
    WriteFile(PathOf("old.pdf"), "x");
    WriteFile(PathOf("locked.pdf"), "x");
    ASSERT_TRUE(SetFileAttributes(PathOf("locked.pdf").c_str(), FILE_ATTRIBUTE_READONLY));
    // Starting from TRUE shows that the function resets the flag itself when it deletes nothing.
    BOOL deleted = TRUE;
    EXPECT_TRUE(CQuorvaneCommon::DeleteFileIfOlderThan(PathOf("old.pdf").c_str(), 1, deleted));
    EXPECT_FALSE(deleted);

    // Two days on, the files are more than one day old but not three.
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    // A FILETIME counts units of 100 nanoseconds, and 24 * 3600 * 10,000,000 makes 864000000000
    // for a day. The halves are joined to 64 bits first so that the addition can carry from the
    // low into the high part.
    const ULONGLONG later = (((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime) + 2 * 864000000000ull;
    const FILETIME twoDaysOn = {(DWORD)later, (DWORD)(later >> 32)};
    // Creation times stay as the files got them, so moving the clock forward is what ages the
    // files.
    QvSetTestClock(&twoDaysOn);
    EXPECT_TRUE(CQuorvaneCommon::DeleteFileIfOlderThan(PathOf("old.pdf").c_str(), 3, deleted));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(CQuorvaneCommon::DeleteFileIfOlderThan(PathOf("old.pdf").c_str(), 1, deleted));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(FileExists(PathOf("old.pdf").c_str()));

    // The file is already gone, which counts as success with nothing deleted.
    EXPECT_TRUE(CQuorvaneCommon::DeleteFileIfOlderThan(PathOf("old.pdf").c_str(), 1, deleted));
    EXPECT_FALSE(deleted);
    // The read-only file is old enough but cannot be removed, and this is the one failure in this
    // test.
    EXPECT_FALSE(CQuorvaneCommon::DeleteFileIfOlderThan(PathOf("locked.pdf").c_str(), 1, deleted));
    EXPECT_FALSE(deleted);
}

// Names without a folder are used for purged and remaining files; the test body adds the path to
// the purged ones.
struct PurgeCase {
    const char* name;
    DWORD retentionDays;
    BOOL simulate;
    std::vector<std::string> purged;
    std::vector<std::string> remaining;
    std::vector<std::string> lines;
};

class CommonPurgeFiles : public CommonFiles, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(CommonPurgeFiles, TakesFilesLastWrittenBeforeTheLimit)
{
    const PurgeCase& c = GetParam();
    // Only d.txt is outside the mask, and it is the oldest of all, so its survival shows that age
    // alone is not enough. b.log lies one minute before midnight and c.log exactly on it.
    WriteFileAt("a.log", Utc(2026, 3, 1, 12, 0));
    WriteFileAt("b.log", Utc(2026, 3, 9, 23, 59));
    WriteFileAt("c.log", Utc(2026, 3, 10, 0, 0));
    WriteFileAt("d.txt", Utc(2026, 1, 1, 0, 0));
    // The limit is the start of the current day less the retention days, so the 15:30 does not
    // count. Retention 0 gives 2026/03/10 00:00 and takes b.log but leaves c.log, which is not
    // before the limit. Retention 2 gives 2026/03/08 00:00 and takes a.log alone.
    const FILETIME now = Utc(2026, 3, 10, 15, 30);
    QvSetTestClock(&now);
    // The folder is passed through a variable, so the purge has to expand its mask before
    // searching.
    ASSERT_TRUE(SetEnvironmentValue("QV_PURGE_DIR", kDir));

    CLogger& logger = CLogFactory::Get().GetLogger("qortest.CommonPurge");
    // The level is opened fully so that no purge line is filtered out before it reaches the
    // capture.
    logger.SetPriority(LogLevelTrace);
    LineCapture& capture = CaptureOf("qortest.CommonPurge");
    capture.Clear();
    CStringArray purged;
    CQuorvaneCommon::PurgeFiles("%QV_PURGE_DIR%\\*.log", c.retentionDays, purged, c.simulate, &logger);

    std::vector<std::string> expectedPurged;
    for (const std::string& name : c.purged)
        expectedPurged.push_back(PathOf(name.c_str()));
    EXPECT_EQ(expectedPurged, Strings(purged));
    EXPECT_EQ(c.remaining, Remaining());
    EXPECT_EQ(c.lines, capture.Lines());
}

// The opening log line shows the mask as it was given and, in parentheses, after expansion.
const char kDirLine[] = "Purging files '%QV_PURGE_DIR%\\*.log(C:\\Purge\\*.log)' ";

// A simulation fills the purged list just as a real run does, although the files all remain.
// Callers must not take that list as proof of deletion when simulating.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonPurgeFiles,
    ::testing::Values(
        PurgeCase{"RetentionZeroTakesAllBeforeToday",
                  0,
                  FALSE,
                  {"a.log", "b.log"},
                  {"c.log", "d.txt"},
                  {std::string(kDirLine) + "[RetentionDays:0,Date:2026/03/10 00:00:00,Simulate:0]...",
                   " Deleting file 'C:\\Purge\\a.log' (date:2026/03/01 12:00:00)...",
                   " Deleting file 'C:\\Purge\\b.log' (date:2026/03/09 23:59:00)..."}},
        PurgeCase{"RetentionDaysMoveTheLimit",
                  2,
                  FALSE,
                  {"a.log"},
                  {"b.log", "c.log", "d.txt"},
                  {std::string(kDirLine) + "[RetentionDays:2,Date:2026/03/08 00:00:00,Simulate:0]...",
                   " Deleting file 'C:\\Purge\\a.log' (date:2026/03/01 12:00:00)..."}},
        PurgeCase{"SimulationDeletesNothing",
                  0,
                  TRUE,
                  {"a.log", "b.log"},
                  {"a.log", "b.log", "c.log", "d.txt"},
                  {std::string(kDirLine) + "[RetentionDays:0,Date:2026/03/10 00:00:00,Simulate:1]...",
                   " File 'C:\\Purge\\a.log' should be deleted (date:2026/03/01 12:00:00).",
                   " File 'C:\\Purge\\b.log' should be deleted (date:2026/03/09 23:59:00)."}}),
    [](const ::testing::TestParamInfo<PurgeCase>& info) { return std::string(info.param.name); });

// The list holds what was really deleted. A failure on a.log neither puts it there nor keeps
// b.log, of the same date, from going.
TEST_F(CommonFiles, PurgeKeepsAFileItCannotDeleteOutOfTheList)
{
    WriteFileAt("a.log", Utc(2026, 3, 1, 12, 0));
    WriteFileAt("b.log", Utc(2026, 3, 1, 12, 0));
    ASSERT_TRUE(SetFileAttributes(PathOf("a.log").c_str(), FILE_ATTRIBUTE_READONLY));
    const FILETIME now = Utc(2026, 3, 10, 15, 30);
    QvSetTestClock(&now);
    CStringArray purged;
    // The logger is optional, and this call purges without one.
    CQuorvaneCommon::PurgeFiles("C:\\Purge\\*.log", 0, purged, FALSE, nullptr);
    EXPECT_EQ(std::vector<std::string>{PathOf("b.log")}, Strings(purged));
    EXPECT_EQ(std::vector<std::string>{"a.log"}, Remaining());
}

struct PageCountCase {
    const char* name;
    std::string data;
    DWORD pages;
};

class CommonPdfPageCount : public CommonFiles, public ::testing::WithParamInterface<PageCountCase> {};

// The count comes from a search of the raw text for "/Count " followed by digits, not from the
// document's structure, so short fragments are enough as test data.
TEST_P(CommonPdfPageCount, IsTheNumberAfterTheLastCount)
{
    WriteFile(PathOf("doc.pdf"), GetParam().data);
    EXPECT_EQ(GetParam().pages, CQuorvaneCommon::GetPdfPageCount(PathOf("doc.pdf").c_str()));
}

// A PDF text with its "/Count " placed so that it begins the given number of
// bytes before the end of the first 8192-byte block.
std::string AcrossTheBlock(int before, const std::string& tail)
{
    // The opening text is 18 bytes long, so the tail starts at byte 8192 - before. With 3, the
    // first block ends in "/Co" and the next begins with "unt 42". The earlier count of 3 shows up
    // as the result if the split one is overlooked.
    return "%PDF-1.4 /Count 3 " + std::string(8192 - 18 - before, ' ') + tail + " >>";
}

// The key needs its space, so "/Count12" is passed over and 3 stands, but "/Count x" does count as
// the last one and gives 0. At nine digits the number is cut and the search stops: 1234567890123
// becomes 123456789 and the later "/Count 2" is not reached. The same cut holds across blocks,
// where 9876543210 becomes 987654321.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonPdfPageCount,
    ::testing::Values(
        PageCountCase{"LastCountWins", "%PDF-1.4\n<< /Type /Pages /Count 3 >>\n<< /Type /Pages /Count 12 >>\n", 12},
        PageCountCase{"NoCount", "%PDF-1.4\n<< /Type /Page >>\n", 0},
        PageCountCase{"CountWithoutSpace", "<< /Count 3 >> << /Count12 >>", 3},
        PageCountCase{"CountWithoutDigits", "<< /Count 3 >> << /Count x >>", 0},
        PageCountCase{"EmptyFile", "", 0},
        PageCountCase{"EightDigitsAlone", "/Count 12345678", 12345678},
        PageCountCase{"NineDigitsEndTheSearch", "/Count 1234567890123 /Count 2", 123456789},
        PageCountCase{"KeyCutByTheBlock", AcrossTheBlock(3, "/Count 42"), 42},
        PageCountCase{"DigitsCutByTheBlock", AcrossTheBlock(8, "/Count 42"), 42},
        PageCountCase{"LongNumberCutByTheBlock", AcrossTheBlock(10, "/Count 9876543210"), 987654321}),
    [](const ::testing::TestParamInfo<PageCountCase>& info) { return std::string(info.param.name); });

TEST_F(CommonFiles, PageCountOfAMissingFileIsZero)
{
    EXPECT_EQ(0u, CQuorvaneCommon::GetPdfPageCount(PathOf("missing.pdf").c_str()));
}

// A file without version data gives FALSE, and the four outputs are still written. They start at
// 1, and the combined OR is 0 only if every one was cleared.
TEST_F(CommonFiles, NoFileHasVersionNumbers)
{
    WriteFile(PathOf("module.dll"), "MZ");
    DWORD fileHigh = 1, fileLow = 1, productHigh = 1, productLow = 1;
    EXPECT_FALSE(CQuorvaneCommon::GetFileVersionNumbers(PathOf("module.dll").c_str(), fileHigh, fileLow, productHigh,
                                                        productLow));
    EXPECT_EQ(0u, fileHigh | fileLow | productHigh | productLow);
}

TEST_F(CommonFiles, WorkDirectoryIsItsNameUnderTemp)
{
    EXPECT_STREQ("QuorvaneUSRWorkDir", CQuorvaneCommon::GetUsrWorkDirName());
    // TEMP belongs to the whole process, so its value is kept here and put back at the end for
    // later tests.
    const CString temp = GetEnvironmentValue("TEMP");
    ASSERT_TRUE(SetEnvironmentValue("TEMP", "D:\\Users\\jdoe\\Temp"));
    // TEMP has no trailing backslash here, so the function supplies the separator itself.
    EXPECT_STREQ("D:\\Users\\jdoe\\Temp\\QuorvaneUSRWorkDir", CQuorvaneCommon::GetUsrWorkDir());
    SetEnvironmentValue("TEMP", temp);
}

} // namespace
