// Zip archives made by Python's zipfile: listed in the archive's order and
// extracted with each member's stored time, while members that would land
// outside the target, links, and bytes past the bound are not written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/Zip.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Time.h"

using fixtures::Exists;
using fixtures::Slurp;

namespace {

// Each member: name, bytes, stored time; "link:" before the bytes makes a
// Unix symbolic link member pointing at them.
const char kArchiveScript[] = R"PY(
import sys, zipfile
members = [
    ("docs/readme.txt", b"read me", (2019, 5, 17, 10, 20, 30)),
    ("top.txt", b"top", (2021, 12, 31, 23, 59, 58)),
    ("empty/", b"", (2020, 1, 1, 0, 0, 0)),
    ("../climb.txt", b"x", (2020, 1, 1, 0, 0, 0)),
    ("a/../../climb2.txt", b"x", (2020, 1, 1, 0, 0, 0)),
    ("..\\back.txt", b"x", (2020, 1, 1, 0, 0, 0)),
    ("/absolute.txt", b"x", (2020, 1, 1, 0, 0, 0)),
    ("C:/drive.txt", b"x", (2020, 1, 1, 0, 0, 0)),
    ("dots/... /dots.txt", b"x", (2020, 1, 1, 0, 0, 0)),
    ("link:escape", b"../../outside", (2020, 1, 1, 0, 0, 0)),
]
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for name, data, when in members:
        if name.startswith("link:"):
            info = zipfile.ZipInfo(name[5:], when)
            info.create_system = 3
            info.external_attr = (0o120777 << 16)
        else:
            info = zipfile.ZipInfo(name, when)
        archive.writestr(info, data)
)PY";

// What listing must give for the script's members, in the order they were added: slashes become
// backslashes, a folder keeps its trailing one, and the link appears under its bare name. Names
// that extraction refuses are listed too.
const std::vector<std::string> kListed = {
    "docs\\readme.txt", "top.txt", "empty\\", "..\\climb.txt", "a\\..\\..\\climb2.txt", "..\\back.txt",
    "\\absolute.txt", "C:\\drive.txt", "dots\\... \\dots.txt", "escape"};

// True only if Python ran and ended with status 0. The script is written on the test's machine,
// while the command needs the host's path to it.
bool RunPython(const std::string& script, const std::string& argument)
{
    const std::string scriptPath = QvHostPath("C:\\make.py");
    fixtures::Put("C:\\make.py", script);
    // The single quotes keep the shell from splitting a path at spaces, so neither path may
    // contain a single quote.
    const std::string command = "/usr/bin/python3 '" + scriptPath + "' '" + argument + "'";
    return std::system(command.c_str()) == 0;
}

// The result of mkdir is not checked, as the folder may exist already; if it is really missing,
// the script fails to write the archive and the assertion reports it.
void MakeArchive()
{
    ::mkdir(QvHostPath("C:\\media").c_str(), 0777);
    ASSERT_TRUE(RunPython(kArchiveScript, QvHostPath("C:\\media\\setup.zip")));
}

PathObject Folder(const char* text)
{
    PathObject path;
    path.SetDirectory(text);
    return path;
}

FILETIME LastWrite(const char* path)
{
    // Zero is the year 1601, which no member of the archive carries.
    FILETIME time = {};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    GetFileTime(file, NULL, NULL, &time);
    CloseHandle(file);
    return time;
}

// The fields are read as UTC. A zip stores seconds in steps of two, so the times used are even; 59
// would come back as 58.
FILETIME Stored(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME system = {};
    system.wYear = year;
    system.wMonth = month;
    system.wDay = day;
    system.wHour = hour;
    system.wMinute = minute;
    system.wSecond = second;
    FILETIME time = {};
    SystemTimeToFileTime(&system, &time);
    return time;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The archive is made anew before each test. A fatal failure in SetUp makes GoogleTest skip the
// test's body.
class ZipArchive : public ::testing::Test
{
protected:
    void SetUp() override { MakeArchive(); }
    const PathObject m_archive{CStdStr("C:\\media\\setup.zip")};
};

TEST_F(ZipArchive, ListsEveryMemberInOrder)
{
    std::vector<CStdStr> names;
    ASSERT_TRUE(ZipListFiles(m_archive, names));
    EXPECT_EQ(kListed, std::vector<std::string>(names.begin(), names.end()));
    // Listing must not unpack beside the archive.
    EXPECT_FALSE(Exists("C:\\media\\docs"));
    // Listing without a list is no failure, and lists nothing.
    EXPECT_TRUE(ZipListContents(m_archive.GetFullPath(), ZIP_LIST, CStdStr(), nullptr));
}

TEST_F(ZipArchive, ExtractsTheSafeMembersWithTheirTimes)
{
    std::vector<CStdStr> names;
    // The target lies one folder below C:\T, so a member that climbs one level would land at
    // C:\T\climb.txt, where the test can look for it.
    ASSERT_TRUE(ZipExtractAndListFiles(m_archive, Folder("C:\\T\\inner"), names));
    // All ten names are reported, including those of members that are not written.
    EXPECT_EQ(kListed.size(), names.size());

    EXPECT_EQ("read me", Slurp("C:\\T\\inner\\docs\\readme.txt"));
    EXPECT_EQ("top", Slurp("C:\\T\\inner\\top.txt"));
    EXPECT_TRUE(Exists("C:\\T\\inner\\empty"));
    EXPECT_TRUE(SameTime(Stored(2019, 5, 17, 10, 20, 30), LastWrite("C:\\T\\inner\\docs\\readme.txt")));
    EXPECT_TRUE(SameTime(Stored(2021, 12, 31, 23, 59, 58), LastWrite("C:\\T\\inner\\top.txt")));

    // Not even the folder dots may appear, so the name has to be refused before its parent folders
    // are made.
    for (const char* unwritten : {"C:\\T\\climb.txt", "C:\\T\\climb2.txt", "C:\\T\\back.txt", "C:\\absolute.txt",
                                  "Z:\\absolute.txt", "C:\\drive.txt", "C:\\T\\inner\\dots", "C:\\T\\inner\\escape"})
        EXPECT_FALSE(Exists(unwritten)) << unwritten;
    // lstat looks at the link itself, so a link with a missing target would still be found.
    struct stat info;
    EXPECT_NE(0, ::lstat(QvHostPath("C:\\T\\inner\\escape").c_str(), &info));
}

// A link already in the target does not lead a member outside.
TEST_F(ZipArchive, WritesNothingThroughALinkInTheTarget)
{
    ::mkdir(QvHostPath("C:\\T").c_str(), 0777);
    ::mkdir(QvHostPath("C:\\elsewhere").c_str(), 0777);
    // Two kinds of link: docs leads to an existing folder, and top.txt to a file not there yet,
    // which a plain create would make in elsewhere.
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\elsewhere").c_str(), QvHostPath("C:\\T\\docs").c_str()));
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\elsewhere\\top.txt").c_str(), QvHostPath("C:\\T\\top.txt").c_str()));

    // Members skipped because of a link do not make the extraction fail.
    EXPECT_TRUE(ZipExtractFiles(m_archive, Folder("C:\\T")));

    EXPECT_FALSE(Exists("C:\\elsewhere\\readme.txt"));
    EXPECT_FALSE(Exists("C:\\elsewhere\\top.txt"));
}

TEST_F(ZipArchive, StopsAtTheBoundOfBytesWritten)
{
    fixtures::CaseLog log;
    ZipLimits limits;
    // The bound is for the total: 7 bytes after the first member, 7 + 3 = 10 with the second.
    limits.maxExtractedBytes = 9;   // "read me" fits, "top" would pass it
    SetZipLimits(limits);

    EXPECT_FALSE(ZipExtractFiles(m_archive, Folder("C:\\T")));

    EXPECT_EQ("read me", Slurp("C:\\T\\docs\\readme.txt"));
    EXPECT_FALSE(Exists("C:\\T\\top.txt"));
    // This member has no bytes to count, so its absence shows that extraction stops at the bound
    // instead of skipping one member.
    EXPECT_FALSE(Exists("C:\\T\\empty"));
    EXPECT_NE(std::string::npos, log.Text().find("would pass the bound"));
}

TEST(ZipOpen, MissingOrEmptyArchiveFails)
{
    fixtures::CaseLog log;
    std::vector<CStdStr> names;
    EXPECT_FALSE(ZipListFiles(PathObject(CStdStr("C:\\media\\none.zip")), names));
    EXPECT_FALSE(ZipListContents(CStdStr(), ZIP_LIST, CStdStr(), &names));
    // Begins with the signature of a zip entry but has no central directory, so the first bytes
    // alone must not be enough.
    fixtures::Put("C:\\media\\broken.zip", "PK\x03\x04 not really");
    EXPECT_FALSE(ZipExtractFiles(PathObject(CStdStr("C:\\media\\broken.zip")), Folder("C:\\T")));
    EXPECT_NE(std::string::npos, log.Text().find("ZipListContents: could not open zip file C:\\media\\none.zip"));
}

struct MemberNameCase {
    const char* name;
    bool safe;
};

class MemberNames : public ::testing::TestWithParam<MemberNameCase> {};

TEST_P(MemberNames, StayBelowTheTarget)
{
    EXPECT_EQ(GetParam().safe, IsSafeMemberName(GetParam().name)) << GetParam().name;
}

// Names use backslashes, as listed. Dots are fine beside other characters, as in "..c", but a part
// of only dots and spaces is refused, since Windows drops trailing dots and spaces and ".. " could
// turn into "..". Empty parts fail, and so does a colon, which can mean a drive or a stream.
INSTANTIATE_TEST_SUITE_P(Cases, MemberNames, ::testing::Values(
    MemberNameCase{"docs\\readme.txt", true},
    MemberNameCase{"a.b\\..c\\d..", true},
    MemberNameCase{"", false},
    MemberNameCase{"..", false},
    MemberNameCase{"a\\..\\b", false},
    MemberNameCase{"a\\.\\b", false},
    MemberNameCase{"a\\...\\b", false},
    MemberNameCase{"a\\.. \\b", false},
    MemberNameCase{"\\root.txt", false},
    MemberNameCase{"a\\\\b", false},
    MemberNameCase{"C:x.txt", false},
    MemberNameCase{"file.txt:stream", false}));

} // namespace
