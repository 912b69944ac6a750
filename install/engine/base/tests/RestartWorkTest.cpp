// The work left for the restart: replacements scheduled through MoveFileEx,
// the [Rename] section of WinInit.INI rewritten with this run's lines first,
// and the batch file that removes directories and then itself, run once by
// the RunOnce key; none of them written through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/FileOp.h"
#include "base/Registry.h"
#include "base/RestartWork.h"
#include "platform/registry/PendingRenames.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

using fixtures::Exists;
using fixtures::Put;
using fixtures::Slurp;

namespace {

const char kWinInit[] = "C:\\Windows\\WinInit.INI";
const char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

std::string TempFolder()
{
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    std::string folder = buffer;
    folder.pop_back();
    return folder;
}

struct CommitCase {
    const char* name;
    std::optional<std::string> before;   // none: no file
    std::vector<std::string> added;
    std::optional<std::string> after;    // none: still no file
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const CommitCase& c) { return out << c.name; }

class CommitWinInit : public ::testing::TestWithParam<CommitCase> {};

TEST_P(CommitWinInit, PutsTheRenameSectionLastWithThisRunFirst)
{
    const CommitCase& c = GetParam();
    // Without a text no file is made at all, which is a different start from an empty file.
    if (c.before)
        Put(kWinInit, *c.before);
    // The lines collect in a list shared by the process, and CommitWinInitFile reads that list.
    for (const std::string& line : c.added)
        addToWinInitList(line);

    CommitWinInitFile();

    if (c.after) {
        EXPECT_EQ(*c.after, Slurp(kWinInit));
    } else {
        EXPECT_FALSE(Exists(kWinInit));
    }
    // The commit must empty the list, or a second commit would write the same lines again.
    EXPECT_TRUE(GetWinInitList().empty());
}

// The line has 8 + 300 = 308 characters, more than a MAX_PATH buffer of 260 could hold in one
// read.
const std::string kLongLine = "LongKey=" + std::string(300, 'v');

// In the first case the section moves from the middle to the end and loses the blank line before
// it. Its old lines are trimmed and follow the new ones. "nul=c:\\c.tmp" is dropped because it
// repeats "NUL=C:\\C.TMP" but for case, while NUL=C:\\OLD1.TXT stays, so whole lines are compared
// and not keys. The last case shows bare line feeds becoming CR LF.
INSTANTIATE_TEST_SUITE_P(Cases, CommitWinInit, ::testing::Values(
    CommitCase{.name = "SectionInTheMiddle",
               .before = "[boot]\r\nshell=x\r\n\r\n[rename]\r\nNUL=C:\\OLD1.TXT\r\n  C:\\A.DLL=C:\\A.TMP  \r\n"
                         "[other]\r\nkey=v\r\n",
               .added = {"C:\\B.DLL=C:\\B.TMP", "NUL=C:\\C.TMP", "nul=c:\\c.tmp"},
               .after = "[boot]\r\nshell=x\r\n[other]\r\nkey=v\r\n[Rename]\r\nC:\\B.DLL=C:\\B.TMP\r\nNUL=C:\\C.TMP\r\n"
                        "NUL=C:\\OLD1.TXT\r\nC:\\A.DLL=C:\\A.TMP\r\n"},
    CommitCase{.name = "NoFileYet", .before = std::nullopt, .added = {"NUL=C:\\C.TMP"},
               .after = "[Rename]\r\nNUL=C:\\C.TMP\r\n"},
    CommitCase{.name = "NothingToDo", .before = std::nullopt, .added = {}, .after = std::nullopt},
    CommitCase{.name = "LongLinesLoseNothing",
               .before = ("[boot]\n" + kLongLine + "\n[Rename]\n" + kLongLine + "=C:\\X\nlast=1\n"),
               .added = {"NUL=C:\\C.TMP"},
               .after = ("[boot]\r\n" + kLongLine + "\r\n[Rename]\r\nNUL=C:\\C.TMP\r\n" + kLongLine
                         + "=C:\\X\r\nlast=1\r\n")}));

TEST(CommitWinInit, ReplacesALinkInsteadOfWritingThroughIt)
{
    Put("C:\\elsewhere\\boot.ini", "[boot]\r\n");
    ::mkdir(QvHostPath("C:\\Windows").c_str(), 0777);
    // The link is in place before the commit, so the commit finds a name that leads to another
    // file.
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\elsewhere\\boot.ini").c_str(), QvHostPath(kWinInit).c_str()));
    addToWinInitList("NUL=C:\\C.TMP");

    CommitWinInitFile();

    EXPECT_EQ("[boot]\r\n", Slurp("C:\\elsewhere\\boot.ini"));
    // The [boot] section of the link's target is absent here, so the old text is not taken through
    // the link either.
    EXPECT_EQ("[Rename]\r\nNUL=C:\\C.TMP\r\n", Slurp(kWinInit));
    // A missing file would fail here too, because INVALID_FILE_ATTRIBUTES has every bit set.
    EXPECT_FALSE(GetFileAttributesA(kWinInit) & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string BatchPath()
{
    return TempFolder() + "\\unsttmp0.bat";
}

std::string RunOnceValue()
{
    // The tests count on an empty text when the value is missing, and compare with "" to show that
    // nothing was registered.
    Registry registry;
    return registry.ReadStringValue("HKLM", kRunOnceKey, "HlvTmpDelBat");
}

TEST(RebootBatch, RemovesEachDirectoryThenItself)
{
    addToRebootBatFile("C:\\Program Files\\Hallvik\\one");
    addToRebootBatFile("C:\\Program Files\\Hallvik\\two");

    // The second call puts its rmdir before the del line, so there is one del and it stays last.
    // The batch must not delete itself while lines are still to run.
    EXPECT_EQ("rmdir \"C:\\Program Files\\Hallvik\\one\"\r\nrmdir \"C:\\Program Files\\Hallvik\\two\"\r\ndel \""
                  + BatchPath() + "\"\r\n",
              Slurp(BatchPath()));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(std::string(windows) + "\\command.com /C \"" + BatchPath() + "\"", RunOnceValue());
}

// A quote would end the quoted argument and let & start a second command, %windir% would be
// expanded when the batch runs, and CR LF would begin a new line.
class RebootBatchRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(RebootBatchRefuses, NamesABatchCannotCarry)
{
    addToRebootBatFile(GetParam());
    // A refused name leaves neither the batch nor the RunOnce value behind.
    EXPECT_FALSE(Exists(BatchPath()));
    EXPECT_EQ("", RunOnceValue());
}

INSTANTIATE_TEST_SUITE_P(Names, RebootBatchRefuses, ::testing::Values(
    "C:\\Program Files\\a\" & del \"C:\\Windows", "C:\\%windir%\\x", "C:\\two\r\nrmdir C:\\Windows"));

TEST(RebootBatch, ReplacesALinkInsteadOfWritingThroughIt)
{
    Put("C:\\elsewhere\\keep.bat", "keep\r\n");
    // The link takes the batch's own name before the first directory is added.
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\elsewhere\\keep.bat").c_str(), QvHostPath(BatchPath().c_str()).c_str()));

    addToRebootBatFile("C:\\P\\one");

    EXPECT_EQ("keep\r\n", Slurp("C:\\elsewhere\\keep.bat"));
    EXPECT_EQ("rmdir \"C:\\P\\one\"\r\ndel \"" + BatchPath() + "\"\r\n", Slurp(BatchPath()));
}

// Another account cannot put a batch of its own where this one's is read.
TEST(RebootBatch, TheTemporaryFolderIsTheAccountsAlone)
{
    struct stat info;
    ASSERT_EQ(0, ::stat(QvHostPath(TempFolder().c_str()).c_str(), &info));
    // The mask 077 keeps the permission bits of group and others: 0700 gives 0 and passes, 0755
    // gives 055 and fails.
    EXPECT_EQ(0u, info.st_mode & 077);
}

TEST(ReplaceOnReboot, SchedulesThroughMoveFileEx)
{
    Put("C:\\d\\new.tmp", "n");
    Put("C:\\d\\old.dll", "o");
    // With no file named the call fails and must not ask for a restart. This is checked before the
    // successful calls below set the flag.
    EXPECT_FALSE(FileOp::replaceOnReboot(CStdStr(), nullptr));
    EXPECT_FALSE(FileOp::IsRebootRequired());

    EXPECT_TRUE(FileOp::replaceOnReboot("C:\\d\\new.tmp", "C:\\d\\old.dll"));
    // A null destination schedules a deletion, recorded with an empty new name. The file need not
    // exist when it is scheduled.
    EXPECT_TRUE(FileOp::replaceOnReboot("C:\\d\\gone.tmp", nullptr));

    EXPECT_TRUE(FileOp::IsRebootRequired());
    std::vector<TPendingFileRename> pending;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, QvPendingFileRenames(pending));
    ASSERT_EQ(2u, pending.size());
    EXPECT_EQ("C:\\d\\new.tmp", pending[0].existing);
    // MoveFileEx marks a replacing rename with a leading '!' in the pending list, so the marks are
    // skipped before the names are compared.
    EXPECT_EQ("C:\\d\\old.dll", pending[0].newName.substr(pending[0].newName.find_first_not_of('!')));
    EXPECT_EQ("C:\\d\\gone.tmp", pending[1].existing);
    EXPECT_EQ("", pending[1].newName);
    // Work scheduled through MoveFileEx must not be queued for WinInit.INI as well.
    EXPECT_TRUE(GetWinInitList().empty());
}

} // namespace
