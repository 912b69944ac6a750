#include <gmock/gmock.h>

#include <fstream>
#include <string>

#include "foundation/PathUtil.h"
#include "testing/MachineFolder.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

void WriteTestFile(const char* windowsPath, const std::string& content)
{
    std::ofstream(QvHostPath(windowsPath), std::ios::binary) << content;
}

std::string ReadTestFile(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

struct MakeFilePathCase { const char* directory; const char* name; const char* extension; const char* path; };

class MakeFilePathJoin : public ::testing::TestWithParam<MakeFilePathCase> {};

TEST_P(MakeFilePathJoin, JoinsDirectoryNameAndExtension)
{
    const auto& c = GetParam();
    EXPECT_STREQ(c.path, MakeFilePath(c.directory, c.name, c.extension));
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeFilePathJoin, ::testing::Values(
    MakeFilePathCase{"C:", "a", "txt", "C:\\a.txt"},
    MakeFilePathCase{"C:\\", "a", NULL, "C:\\a"},
    MakeFilePathCase{"dir", "", "", "dir\\"},
    MakeFilePathCase{"dir", "", NULL, "dir"},
    MakeFilePathCase{"C:x", "a", NULL, "C:xa"},
    MakeFilePathCase{"abc", "f", NULL, "abc\\f"},
    MakeFilePathCase{".", "f", NULL, ".\\f"},
    MakeFilePathCase{"", "a", "b", "a.b"},
    MakeFilePathCase{"D:\\Apps", "QuorvaneServer.cmd", NULL, "D:\\Apps\\QuorvaneServer.cmd"},
    MakeFilePathCase{"\\\\srv\\share\\", "f", "ps", "\\\\srv\\share\\f.ps"}));

struct PathPartCase { const char* path; int part; const char* result; };

class PathPart : public ::testing::TestWithParam<PathPartCase> {};

TEST_P(PathPart, TakesThePathApart)
{
    const auto& c = GetParam();
    EXPECT_STREQ(c.result, GetPathPart(c.path, c.part));
}

INSTANTIATE_TEST_SUITE_P(Cases, PathPart, ::testing::Values(
    PathPartCase{"C:\\x.txt", 0, "C:\\"},
    PathPartCase{"\\\\srv\\share\\f.txt", 0, "\\\\srv\\share"},
    PathPartCase{"\\f.txt", 0, "\\"},
    PathPartCase{"file.txt", 0, ""},
    PathPartCase{"C:\\dir\\file.tar.gz", 0, "C:\\dir"},
    PathPartCase{"C:\\dir\\file.tar.gz", 1, "file.tar.gz"},
    PathPartCase{"C:\\dir\\file.tar.gz", 2, "gz"},
    PathPartCase{"C:\\dir\\file.tar.gz", 3, "file.tar"},
    PathPartCase{"a.b.c", 2, "c"},
    PathPartCase{"C:\\a.b\\name", 2, ""},
    PathPartCase{"C:\\a.b\\name", 3, "name"},
    PathPartCase{"dir\\.profile", 3, ""},
    PathPartCase{".profile", 3, ".profile"},
    PathPartCase{"file", 1, "file"},
    PathPartCase{"C:\\x.txt", 4, ""},
    PathPartCase{"C:\\x.txt", -1, ""}));

TEST(PathPart, CutsLongPathsBeforeTakingThemApart)
{
    std::string longName(297, 'a');
    EXPECT_STREQ(std::string(256, 'a').c_str(), GetPathPart(("C:\\" + longName).c_str(), 1));
}

struct InsertCase { const char* path; const char* text; const char* result; };

class InsertBeforeExt : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertBeforeExt, PutsTheTextBeforeTheExtension)
{
    const auto& c = GetParam();
    EXPECT_STREQ(c.result, InsertBeforeExtension(c.path, c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertBeforeExt, ::testing::Values(
    InsertCase{"C:\\dir\\job.ps", "1", "C:\\dir\\job.1.ps"},
    InsertCase{"C:\\dir\\job", "1", "C:\\dir\\job.1"},
    InsertCase{"job.tar.gz", "x", "job.tar.x.gz"}));

TEST(ModuleFiles, DescribeTheRunningProgram)
{
    CString path = GetModuleFilePath();
    EXPECT_THAT((LPCTSTR)path, StartsWith("Z:\\"));
    EXPECT_THAT((LPCTSTR)path, EndsWith("\\foundation_tests"));
    EXPECT_STREQ(GetPathPart(path, 0), GetModuleDirectory());
    EXPECT_STREQ("foundation_tests", GetProgramName());
    EXPECT_THAT((LPCTSTR)GetModuleFileDateString(NULL, TRUE), MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_THAT((LPCTSTR)GetModuleFileDateString(NULL, FALSE), MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2}"));
    EXPECT_THAT((LPCTSTR)GetCurrentDirectoryString(), StartsWith("Z:\\"));
}

TEST(TempFiles, EachNameIsANewFileOfItsOwn)
{
    CString temp = GetTempPathString();
    EXPECT_THAT((LPCTSTR)temp, EndsWith("\\"));
    CString first = GetTempFileNameString("QorLog");
    CString second = GetTempFileNameString("QorLog");
    EXPECT_STRNE(first, second);
    for (const CString& name : {first, second}) {
        EXPECT_THAT((LPCTSTR)name, StartsWith((LPCTSTR)(temp + "Qor")));
        EXPECT_THAT((LPCTSTR)name, EndsWith(".tmp"));
        EXPECT_TRUE(FileExists(name));
    }
}

TEST(Directories, ExistenceOfDrivesFoldersAndClientShares)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectory("C:\\Data", NULL));
    WriteTestFile("C:\\Data\\f.txt", "x");
    EXPECT_TRUE(DirectoryExists("C:"));
    EXPECT_TRUE(DirectoryExists("C:\\"));
    EXPECT_FALSE(DirectoryExists("Q:\\"));
    EXPECT_TRUE(DirectoryExists("C:\\Data"));
    EXPECT_TRUE(DirectoryExists("c:\\DATA"));
    EXPECT_FALSE(DirectoryExists("C:\\Data\\"));
    EXPECT_FALSE(DirectoryExists("C:\\Data\\f.txt"));
    EXPECT_FALSE(DirectoryExists("C:\\Missing"));
    // A client drive share is taken as existing; a folder on it is looked for.
    EXPECT_TRUE(DirectoryExists("\\\\client\\C"));
    EXPECT_FALSE(DirectoryExists("\\\\client\\C\\Folder"));
}

TEST(Directories, CreateDirectoryPathMakesEveryMissingLevel)
{
    MachineFolder machine;
    CString error;
    EXPECT_TRUE(CreateDirectoryPath("C:\\a\\b\\", &error));
    EXPECT_TRUE(DirectoryExists("C:\\a"));
    EXPECT_TRUE(DirectoryExists("C:\\a\\b"));
    EXPECT_TRUE(CreateDirectoryPath("C:\\a\\b\\c\\d", &error));
    EXPECT_TRUE(DirectoryExists("C:\\a\\b\\c\\d"));
    EXPECT_TRUE(CreateDirectoryPath("C:\\a\\b\\c\\d", &error));
    EXPECT_TRUE(error.IsEmpty());
}

TEST(Directories, CreateDirectoryPathReportsTheLevelThatFailed)
{
    MachineFolder machine;
    WriteTestFile("C:\\file.txt", "x");
    CString error;
    EXPECT_FALSE(CreateDirectoryPath("C:\\file.txt\\sub\\leaf", &error));
    EXPECT_THAT((LPCTSTR)error, StartsWith("unable to create directory 'C:\\file.txt' ("));
    EXPECT_THAT((LPCTSTR)error, EndsWith("(183/000000B7h))"));
    EXPECT_FALSE(CreateDirectoryPath("C:\\file.txt", NULL));
}

TEST(Directories, DeleteFilesInDirectoryLeavesSubdirectories)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryPath("C:\\Work\\Sub"));
    WriteTestFile("C:\\Work\\a.ps", "a");
    WriteTestFile("C:\\Work\\b", "b");
    WriteTestFile("C:\\Work\\Sub\\c.ps", "c");
    EXPECT_TRUE(DeleteFilesInDirectory("C:\\Work"));
    EXPECT_FALSE(FileExists("C:\\Work\\a.ps"));
    EXPECT_FALSE(FileExists("C:\\Work\\b"));
    EXPECT_TRUE(FileExists("C:\\Work\\Sub\\c.ps"));

    CString error;
    EXPECT_FALSE(DeleteFilesInDirectory("C:\\Missing", &error));
    EXPECT_THAT((LPCTSTR)error, StartsWith("Unable to list directory 'C:\\Missing' ("));
}

TEST(Directories, DeleteDirectoryTreeRemovesEverything)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryPath("C:\\Tree\\a\\b"));
    ASSERT_TRUE(CreateDirectoryPath("C:\\Tree\\empty"));
    WriteTestFile("C:\\Tree\\top.txt", "1");
    WriteTestFile("C:\\Tree\\a\\b\\deep.txt", "2");
    EXPECT_TRUE(DeleteDirectoryTree("C:\\Tree"));
    EXPECT_FALSE(DirectoryExists("C:\\Tree"));

    CString error;
    EXPECT_FALSE(DeleteDirectoryTree("C:\\Tree", &error));
    EXPECT_THAT((LPCTSTR)error, StartsWith("Unable to list directory 'C:\\Tree' ("));
}

TEST(Files, ExistenceSizeAndTimeOfTheFirstMatch)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryPath("C:\\Jobs"));
    WriteTestFile("C:\\Jobs\\job1.ps", std::string(1234, 'x'));
    EXPECT_TRUE(FileExists("C:\\Jobs\\job1.ps"));
    EXPECT_TRUE(FileExists("C:\\Jobs\\*.ps"));
    EXPECT_TRUE(FileExists("C:\\Jobs\\job?.ps"));
    EXPECT_FALSE(FileExists("C:\\Jobs\\*.pdf"));
    EXPECT_FALSE(FileExists("C:\\Jobs"));

    DWORD size = 99;
    EXPECT_TRUE(FindFileSize("C:\\Jobs\\job1.ps", size));
    EXPECT_EQ(1234u, size);
    EXPECT_FALSE(FindFileSize("C:\\Jobs\\none.ps", size));
    EXPECT_EQ(0u, size);

    SYSTEMTIME time;
    EXPECT_FALSE(GetFileLastWriteTime("C:\\Jobs\\none.ps", time));
    EXPECT_EQ(0, time.wYear);
    EXPECT_TRUE(GetFileLastWriteTime("C:\\Jobs\\job1.ps", time));
    EXPECT_GE(time.wYear, 2024);
}

TEST(Files, CopyFileContentsCopiesAndTruncates)
{
    MachineFolder machine;
    std::string content;
    for (int i = 0; i < 10000; i++)
        content += (char)('a' + i % 26);
    WriteTestFile("C:\\source.bin", content);
    WriteTestFile("C:\\dest.bin", std::string(20000, 'z'));
    EXPECT_TRUE(CopyFileContents("C:\\dest.bin", "C:\\source.bin"));
    EXPECT_EQ(content, ReadTestFile("C:\\dest.bin"));
    EXPECT_FALSE(CopyFileContents("C:\\other.bin", "C:\\missing.bin"));
    EXPECT_FALSE(FileExists("C:\\other.bin"));
    EXPECT_FALSE(CopyFileContents("C:\\NoFolder\\x.bin", "C:\\source.bin"));
}

TEST(Files, TouchFileSetsTheLastWriteTime)
{
    MachineFolder machine;
    WriteTestFile("C:\\stamp.txt", "x");
    SYSTEMTIME utc = {2020, 1, 0, 2, 3, 4, 5, 0};
    CString error;
    ASSERT_TRUE(TouchFile("C:\\stamp.txt", &error, &utc));
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile("C:\\stamp.txt", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    FindClose(find);
    SYSTEMTIME written;
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &written));
    EXPECT_EQ(2020, written.wYear);
    EXPECT_EQ(2, written.wDay);
    EXPECT_EQ(3, written.wHour);
    EXPECT_EQ(5, written.wSecond);

    EXPECT_TRUE(TouchFile("C:\\stamp.txt"));
    SYSTEMTIME now;
    ASSERT_TRUE(GetFileLastWriteTime("C:\\stamp.txt", now));
    EXPECT_GT(now.wYear, 2020);

    EXPECT_FALSE(TouchFile("C:\\missing.txt", &error));
    EXPECT_THAT((LPCTSTR)error, StartsWith("Open: "));
    EXPECT_THAT((LPCTSTR)error, HasSubstr("(2/00000002h)"));
}
