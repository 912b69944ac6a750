// The installer's file operations on the stand-in machine: folders made for
// drive and UNC paths, versions and times compared, copies over free and
// busy destinations, and removals that go now, go onto the zombie list or
// wait for the restart, never reaching past a protected folder or a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/FileOp.h"
#include "base/RestartWork.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

using fixtures::Exists;
using fixtures::Put;
using fixtures::PutVersion;
using fixtures::SetLastWrite;
using fixtures::Slurp;

namespace {

// Parses the text as a full path whose last part is a file name. A text that ends in a backslash
// counts as a directory instead, which the RemoveEmptyDir rows use.
PathObject Path(const char* text)
{
    return PathObject(CStdStr(text));
}

// Takes the whole text as a directory, so "C:\w" means the folder w and not a file of that name.
// Calls that insist on a directory, such as WipeOutDirectory, need a path made this way.
PathObject Folder(const char* text)
{
    PathObject path;
    path.SetDirectory(text);
    return path;
}

// True only for an existing folder; a file and a missing path both give false.
bool IsFolder(const std::string& windowsPath)
{
    const DWORD attributes = GetFileAttributesA(windowsPath.c_str());
    // The invalid value has all bits set, the directory bit among them, so without the first test
    // a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A handle of this process that holds the file as another program would.
class Holder
{
public:
    // Opens an existing file for reading; share states what others may do meanwhile.
    // FILE_SHARE_READ alone blocks writing, renaming and deleting, and adding FILE_SHARE_DELETE
    // permits the last two.
    Holder(const char* path, DWORD share)
        : m_file(CreateFileA(path, GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL))
    {
    }
    // Releases the file at the end of the case, also when an ASSERT leaves it early.
    ~Holder() { Close(); }
    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    // May be called any number of times: the handle is marked invalid after closing, so the
    // destructor does not close it again.
    void Close()
    {
        if (IsOpen())
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

private:
    // Owned by this object; INVALID_HANDLE_VALUE when the open failed or after Close.
    HANDLE m_file;
};

// --- MakePath -----------------------------------------------------------------

struct MakePathCase {
    const char* name;
    const char* path;
    const char* fileInTheWay;   // a file made first, where a folder is wanted
    // Given with the host's slashes and appended to the machine directory, because it sets up the
    // place where UNC paths are kept. Empty for none.
    const char* hostFolder;      // a folder of the machine folder made first
    bool result;
    // Empty when the row has no folder to check, which is so for the paths that must fail at their
    // first step.
    const char* made;            // the folder that exists afterwards
    const char* logged;          // the first folder the log names, or ""
};

// Lets GoogleTest print the row's name in a failure message instead of the bytes of the struct;
// the other case types below do the same.
std::ostream& operator<<(std::ostream& out, const MakePathCase& c) { return out << c.name; }

class MakePathTable : public ::testing::TestWithParam<MakePathCase> {};

// Sets up the obstacles, calls MakePath once and then checks the result, the folders on disk, the
// log and the current directory.
TEST_P(MakePathTable, MakesEachFolderOrSaysWhereItStopped)
{
    const MakePathCase& c = GetParam();
    fixtures::CaseLog log;
    // Put writes a file at this path, so a later attempt to make a folder of that name must fail.
    if (*c.fileInTheWay)
        Put(c.fileInTheWay, "x");
    if (*c.hostFolder) {
        const std::string folder = QvMachineDir() + c.hostFolder;
        // The search starts behind the slash that follows the machine directory, so only folders
        // below it are made. For "/unc/srv" the loop makes unc and the call after it makes srv;
        // for "/unc" the loop finds nothing.
        for (size_t at = folder.find('/', QvMachineDir().size() + 1); at != std::string::npos; at = folder.find('/', at + 1))
            ::mkdir(folder.substr(0, at).c_str(), 0777);
        ::mkdir(folder.c_str(), 0777);
    }
    // Kept for the comparison at the end: MakePath must leave the process in the directory it was
    // called from, on success and on failure.
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);

    EXPECT_EQ(c.result, FileOp::MakePath(Path(c.path))) << log.Text();

    if (*c.made) {
        EXPECT_TRUE(IsFolder(c.made)) << c.made;
    }
    if (*c.logged) {
        // The log has to name the folder where the walk stopped. With a file at C:\a\b that is
        // C:\a\b\, not the deeper folder that was asked for.
        EXPECT_NE(std::string::npos, log.Text().find(std::string("directory ") + c.logged)) << log.Text();
    }
    char after[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(before, after);
}

// The last part of each path is a file and is never made as a folder. In UncShareFirst the
// server's folder is missing, so making the share fails and the log names \\srv\share\. In
// UncFolders the server's folder exists, and the share is made along with the folders below it.
INSTANTIATE_TEST_SUITE_P(Cases, MakePathTable, ::testing::Values(
    MakePathCase{.name = "DriveFolders", .path = "C:\\a\\b\\c\\file.txt", .fileInTheWay = "", .hostFolder = "",
                 .result = true, .made = "C:\\a\\b\\c", .logged = ""},
    MakePathCase{.name = "ExistingFolders", .path = "C:\\Windows\\System32\\x.dll", .fileInTheWay = "",
                 .hostFolder = "", .result = true, .made = "C:\\Windows\\System32", .logged = ""},
    MakePathCase{.name = "FileInTheWay", .path = "C:\\a\\b\\c\\file.txt", .fileInTheWay = "C:\\a\\b",
                 .hostFolder = "", .result = false, .made = "C:\\a", .logged = "C:\\a\\b\\"},
    // The share is the walk's first component: the server is no folder.
    MakePathCase{.name = "UncShareFirst", .path = "\\\\srv\\share\\x\\f.txt", .fileInTheWay = "",
                 .hostFolder = "/unc", .result = false, .made = "", .logged = "\\\\srv\\share\\"},
    MakePathCase{.name = "UncFolders", .path = "\\\\srv\\share\\x\\y\\f.txt", .fileInTheWay = "",
                 .hostFolder = "/unc/srv", .result = true, .made = "\\\\srv\\share\\x\\y", .logged = ""},
    // Nothing is made for it: such a path would reach the host's own root.
    MakePathCase{.name = "SingleBackslashWithoutSecond", .path = "\\lonely\\f.txt", .fileInTheWay = "",
                 .hostFolder = "", .result = false, .made = "", .logged = ""}));

// --- versions and times -----------------------------------------------------------

struct VersionCase {
    const char* a;      // nullptr: no version block
    const char* b;
    // 1 when a is newer, -1 when b is, 0 when they rank the same.
    int order;
};

class VersionOrder : public ::testing::TestWithParam<VersionCase> {};

// Each pair is compared in both directions, so the table needs to list only one of them.
TEST_P(VersionOrder, ComparesTheFieldsAsNumbers)
{
    const VersionCase& c = GetParam();
    // The two files sit in separate folders, each with its version text beside it, so neither can
    // pick up the version of the other.
    Put("C:\\v\\a\\A.DLL", "a");
    Put("C:\\v\\b\\B.DLL", "b");
    if (c.a)
        PutVersion("C:\\v\\a\\A.DLL", c.a);
    if (c.b)
        PutVersion("C:\\v\\b\\B.DLL", c.b);
    EXPECT_EQ(c.order, FileOp::CompareFileVersions(Path("C:\\v\\a\\A.DLL"), Path("C:\\v\\b\\B.DLL")));
    // Swapping the files must turn the sign round; equal versions stay 0.
    EXPECT_EQ(-c.order, FileOp::CompareFileVersions(Path("C:\\v\\b\\B.DLL"), Path("C:\\v\\a\\A.DLL")));
}

// "1.10" beats "1.9" because 10 is greater than 9, where a text comparison would say the opposite.
// Spaces and commas make no difference, an extra field wins even when it is 0, and a file with a
// version beats one without.
INSTANTIATE_TEST_SUITE_P(Cases, VersionOrder, ::testing::Values(
    VersionCase{"1, 0, 0, 5", "1.0.0.5", 0},
    VersionCase{"1,0,0,6", "1.0.0.5", 1},
    VersionCase{"1.10", "1.9", 1},
    VersionCase{"1.2.0", "1.2", 1},
    VersionCase{nullptr, nullptr, 0},
    VersionCase{"2.0", nullptr, 1}));

TEST(FileVersion, CommasBecomeDots)
{
    Put("C:\\v\\A.DLL", "a");
    PutVersion("C:\\v\\A.DLL", "1, 0, 0, 5");
    EXPECT_EQ("1. 0. 0. 5", FileOp::GetFileVersion(Path("C:\\v\\A.DLL")));
    // A directory has no version, which is reported as an empty text.
    EXPECT_EQ("", FileOp::GetFileVersion(Folder("C:\\v")));
}

struct TimeCase {
    const char* name;
    // In FILETIME ticks of 100 nanoseconds.
    long long aTicks;     // -1: no such file
    long long bTicks;
    int order;
};

std::ostream& operator<<(std::ostream& out, const TimeCase& c) { return out << c.name; }

class NewerTime : public ::testing::TestWithParam<TimeCase> {};

// A file that can't be read gives 0, the same as equal times, so only the log tells the two apart.
TEST_P(NewerTime, ComparesLastWriteTimes)
{
    const TimeCase& c = GetParam();
    fixtures::CaseLog log;
    // A negative value leaves the file out altogether, which is how the missing rows are made.
    if (c.aTicks >= 0) {
        Put("C:\\t\\a.txt", "a");
        SetLastWrite("C:\\t\\a.txt", (ULONGLONG)c.aTicks);
    }
    if (c.bTicks >= 0) {
        Put("C:\\t\\b.txt", "b");
        SetLastWrite("C:\\t\\b.txt", (ULONGLONG)c.bTicks);
    }
    EXPECT_EQ(c.order, FileOp::IsNewerTime(Path("C:\\t\\a.txt"), Path("C:\\t\\b.txt")));
    if (c.aTicks < 0 || c.bTicks < 0) {
        // The expected text ends before the file name, so it matches whichever of the two files is
        // named.
        EXPECT_NE(std::string::npos, log.Text().find("FileOp::IsNewerTime: could not get file time for C:\\t\\"));
    }
}

// 24 * 60 * 60 seconds of 10,000,000 ticks each.
constexpr long long kDay = 864000000000LL;
// A base time for the rows. They only use it as it stands or with kDay added, so its distance from
// the other file's time is what counts, not the value itself.
constexpr long long k2020 = 132223104000000000LL;

INSTANTIATE_TEST_SUITE_P(Cases, NewerTime, ::testing::Values(
    TimeCase{.name = "Newer", .aTicks = k2020 + kDay, .bTicks = k2020, .order = 1},
    TimeCase{.name = "Older", .aTicks = k2020, .bTicks = k2020 + kDay, .order = -1},
    TimeCase{.name = "Same", .aTicks = k2020, .bTicks = k2020, .order = 0},
    TimeCase{.name = "FirstMissing", .aTicks = -1, .bTicks = k2020, .order = 0},
    TimeCase{.name = "SecondMissing", .aTicks = k2020, .bTicks = -1, .order = 0},
    TimeCase{.name = "BothMissing", .aTicks = -1, .bTicks = -1, .order = 0}));

// --- copies -----------------------------------------------------------------------

struct CopyRuleCase {
    const char* name;
    // As the rows use them, 1 copies when the versions differ, 2 when the times differ, and 0
    // copies without asking. 3 sets both.
    int flags;
    const char* sourceVersion;   // nullptr: none
    const char* destinationVersion;
    long long sourceTicks;
    long long destinationTicks;  // -1: no destination
    // Whether the bytes were replaced, not whether Copy succeeded: it returns true in the skipped
    // rows too.
    bool copied;
    // Set where the source is older than the destination yet still goes over it, by version or by
    // time.
    bool newerReplacedLogged;
};

std::ostream& operator<<(std::ostream& out, const CopyRuleCase& c) { return out << c.name; }

class CopyRules : public ::testing::TestWithParam<CopyRuleCase> {};

// Source and destination hold different bytes, so reading the destination afterwards shows which
// file is there, whatever Copy returned.
TEST_P(CopyRules, CopyWhenTheFlagsAskForIt)
{
    const CopyRuleCase& c = GetParam();
    fixtures::CaseLog log;
    Put("C:\\src\\F.DLL", "new bytes");
    // Has to follow Put, since writing the bytes sets a new time on the file.
    SetLastWrite("C:\\src\\F.DLL", (ULONGLONG)c.sourceTicks);
    if (c.sourceVersion)
        PutVersion("C:\\src\\F.DLL", c.sourceVersion);
    if (c.destinationTicks >= 0) {
        Put("C:\\dst\\F.DLL", "old bytes");
        SetLastWrite("C:\\dst\\F.DLL", (ULONGLONG)c.destinationTicks);
        if (c.destinationVersion)
            PutVersion("C:\\dst\\F.DLL", c.destinationVersion);
    } else {
        // Creates the folder C:\dst without F.DLL in it, so that the row meets a missing file and
        // not a missing folder.
        Put("C:\\dst\\other", "");
    }
    // Deciding that nothing needs copying counts as success.
    EXPECT_TRUE(FileOp::Copy(Path("C:\\src\\F.DLL"), Path("C:\\dst\\F.DLL"), c.flags));
    EXPECT_EQ(c.copied ? "new bytes" : "old bytes", Slurp("C:\\dst\\F.DLL"));
    // Compares the flag with whether the line was found, so a warning that appears where it should
    // not fails the row as well.
    EXPECT_EQ(c.newerReplacedLogged, log.Text().find("FileOp::Copy: replacing the newer C:\\dst\\F.DLL") != std::string::npos)
        << log.Text();
    // None of these destinations is held open, so no copy may end up waiting for a restart.
    EXPECT_FALSE(FileOp::IsRebootRequired());
}

// SameVersion gives the source a time one day later and still expects no copy, because flag 1
// looks at the versions and not at the times. Its "1, 0" and "1.0" also have to count as equal.
INSTANTIATE_TEST_SUITE_P(Cases, CopyRules, ::testing::Values(
    CopyRuleCase{.name = "NoFlagsAlways", .flags = 0, .sourceVersion = "1.0", .destinationVersion = "1.0",
                 .sourceTicks = k2020, .destinationTicks = k2020, .copied = true, .newerReplacedLogged = false},
    CopyRuleCase{.name = "NoDestination", .flags = 3, .sourceVersion = "1.0", .destinationVersion = nullptr,
                 .sourceTicks = k2020, .destinationTicks = -1, .copied = true, .newerReplacedLogged = false},
    CopyRuleCase{.name = "SameVersion", .flags = 1, .sourceVersion = "1, 0", .destinationVersion = "1.0",
                 .sourceTicks = k2020 + kDay, .destinationTicks = k2020, .copied = false, .newerReplacedLogged = false},
    CopyRuleCase{.name = "NewerSource", .flags = 1, .sourceVersion = "1.1", .destinationVersion = "1.0",
                 .sourceTicks = k2020, .destinationTicks = k2020, .copied = true, .newerReplacedLogged = false},
    // Flag 1 asks only whether the versions differ: an older file goes over.
    CopyRuleCase{.name = "OlderSourceStillCopied", .flags = 1, .sourceVersion = "1.0", .destinationVersion = "2.0",
                 .sourceTicks = k2020, .destinationTicks = k2020, .copied = true, .newerReplacedLogged = true},
    CopyRuleCase{.name = "SameTime", .flags = 2, .sourceVersion = nullptr, .destinationVersion = nullptr,
                 .sourceTicks = k2020, .destinationTicks = k2020, .copied = false, .newerReplacedLogged = false},
    CopyRuleCase{.name = "OlderTimeStillCopied", .flags = 2, .sourceVersion = nullptr, .destinationVersion = nullptr,
                 .sourceTicks = k2020, .destinationTicks = k2020 + kDay, .copied = true, .newerReplacedLogged = true}));

// Lists the files that match tmp*.tmp in the folder, the names a destination moved aside would
// carry. An empty result after a copy means nothing was left behind.
std::vector<std::string> TemporaryNamesIn(const char* folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((std::string(folder) + "\\tmp*.tmp").c_str(), &data);
    // No match comes back as the invalid handle, which must not go on to FindNextFile or
    // FindClose.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFile has already filled in the first match, so the name is stored before the next
    // one is asked for.
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// A destination open for reading by another holder that lets it be renamed
// but not written is moved aside, the copy made, and the old file removed.
TEST(CopyOverBusyFile, MovesTheHeldDestinationAside)
{
    fixtures::CaseLog log;
    Put("C:\\src\\F.DLL", "new bytes");
    Put("C:\\dst\\F.DLL", "old bytes");
    // Sharing delete but not write is what makes this case work: CopyFile can't write over the
    // file, yet it can still be renamed out of the way.
    Holder holder("C:\\dst\\F.DLL", FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(holder.IsOpen());

    // The flag makes Copy treat a sharing violation as a file in use and take the way round it,
    // instead of giving up.
    EXPECT_TRUE(FileOp::Copy(Path("C:\\src\\F.DLL"), Path("C:\\dst\\F.DLL"), FileOp::COPY_SHARING_IS_IN_USE));

    EXPECT_EQ("new bytes", Slurp("C:\\dst\\F.DLL"));
    // The old file has to be gone under its temporary name too, not just replaced under its own.
    EXPECT_TRUE(TemporaryNamesIn("C:\\dst").empty());
    // The old file could be removed at once, so nothing is left over for a restart.
    EXPECT_FALSE(FileOp::IsRebootRequired());
    EXPECT_NE(std::string::npos, log.Text().find("FileOp::Copy: destination file C:\\dst\\F.DLL is in use."));
}

// Without flag 4 a sharing violation is a failure like any other.
TEST(CopyOverBusyFile, SharingViolationFailsWithoutTheFlag)
{
    fixtures::CaseLog log;
    Put("C:\\src\\F.DLL", "new bytes");
    Put("C:\\dst\\F.DLL", "old bytes");
    Holder holder("C:\\dst\\F.DLL", FILE_SHARE_READ | FILE_SHARE_DELETE);

    // The same setup as the case before, without the flag: no move aside is tried and the old
    // bytes stay in place.
    EXPECT_FALSE(FileOp::Copy(Path("C:\\src\\F.DLL"), Path("C:\\dst\\F.DLL"), 0));

    EXPECT_EQ("old bytes", Slurp("C:\\dst\\F.DLL"));
    // 32 is ERROR_SHARING_VIOLATION, the code CopyFile gives while the holder denies writing.
    EXPECT_NE(std::string::npos, log.Text().find("FileOp::Copy: CopyFile failed with code 32"));
}

// Flag 8: a busy destination that is already the same file is left alone.
TEST(CopyOverBusyFile, RecheckFindsNothingToDo)
{
    Put("C:\\src\\F.DLL", "new bytes");
    Put("C:\\dst\\F.DLL", "old bytes");
    // With neither file carrying a version, equal times are what make the two count as the same
    // file. The bytes differ on purpose, to show that no copy took place.
    SetLastWrite("C:\\src\\F.DLL", k2020);
    SetLastWrite("C:\\dst\\F.DLL", k2020);
    Holder holder("C:\\dst\\F.DLL", FILE_SHARE_READ | FILE_SHARE_DELETE);

    // The recheck happens only once the destination is found busy, and finding the files the same
    // turns the failed copy into a success.
    EXPECT_TRUE(FileOp::Copy(Path("C:\\src\\F.DLL"), Path("C:\\dst\\F.DLL"),
                             FileOp::COPY_SHARING_IS_IN_USE | FileOp::COPY_RECHECK_IN_USE));
    EXPECT_EQ("old bytes", Slurp("C:\\dst\\F.DLL"));
}

// --- removals -----------------------------------------------------------------------

TEST(Remove, MissingFileAndEmptyPathScheduleNothing)
{
    // Both calls fail without side effects: nothing may be put on the zombie list or the restart
    // list, and no restart may be asked for.
    fixtures::CaseLog log;
    EXPECT_FALSE(FileOp::Remove(Path("C:\\nowhere\\gone.txt"), 0));
    EXPECT_FALSE(FileOp::Remove(PathObject(), 0));
    EXPECT_TRUE(FileOp::GetZombieList().empty());
    EXPECT_TRUE(GetWinInitList().empty());
    EXPECT_FALSE(FileOp::IsRebootRequired());
    // This is the line Remove logs when it has nothing to remove.
    EXPECT_NE(std::string::npos, log.Text().find("FileOp::Remove: nothin' from nothin' leaves nothin'!"));
}

// DeleteFile refuses a read-only file, so removing it takes more than a plain delete call.
TEST(Remove, ReadOnlyFileGoes)
{
    Put("C:\\d\\ro.txt", "x");
    ASSERT_TRUE(SetFileAttributesA("C:\\d\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(FileOp::Remove(Path("C:\\d\\ro.txt"), 0));
    EXPECT_FALSE(Exists("C:\\d\\ro.txt"));
}

// The rows combine the flags with a free or a held file and state the three outcomes apart: what
// Remove returns, whether the file is listed, and whether it is still on disk.
struct ZombieCase {
    const char* name;
    int flags;
    bool held;        // held without delete sharing
    // True also when the removal was only put off, so it does not prove that the file is gone.
    bool result;
    bool onZombieList;
    bool stillThere;
};

std::ostream& operator<<(std::ostream& out, const ZombieCase& c) { return out << c.name; }

class ZombieMode : public ::testing::TestWithParam<ZombieCase> {};

TEST_P(ZombieMode, DefersWhatCannotGoNow)
{
    const ZombieCase& c = GetParam();
    Put("C:\\d\\f.dll", "x");
    // Switched on before Remove, since the mode decides what happens to a file that can't be
    // deleted now.
    FileOp::SetZombieMode(true);
    // Opened in each row and closed again for the free ones, so the handle stays open through the
    // checks of the held rows.
    Holder holder("C:\\d\\f.dll", FILE_SHARE_READ);
    if (!c.held)
        holder.Close();
    EXPECT_EQ(c.result, FileOp::Remove(Path("C:\\d\\f.dll"), c.flags));
    EXPECT_EQ(c.onZombieList, FileOp::IsScheduledForRemoval(Path("C:\\d\\f.dll")));
    EXPECT_EQ(c.stillThere, Exists("C:\\d\\f.dll"));
    // In this mode a held file waits on the zombie list, so no restart is requested for it.
    EXPECT_FALSE(FileOp::IsRebootRequired());
}

// HeldNowOnlyFails shows that REMOVE_NOW_ONLY rules out the list even in zombie mode.
// DeferredUntried shows that REMOVE_DEFER lists a file that could have been deleted at once.
INSTANTIATE_TEST_SUITE_P(Cases, ZombieMode, ::testing::Values(
    ZombieCase{.name = "FreeGoesNow", .flags = 0, .held = false, .result = true, .onZombieList = false,
               .stillThere = false},
    ZombieCase{.name = "HeldGoesOnTheList", .flags = 0, .held = true, .result = true, .onZombieList = true,
               .stillThere = true},
    ZombieCase{.name = "HeldNowOnlyFails", .flags = FileOp::REMOVE_NOW_ONLY, .held = true, .result = false,
               .onZombieList = false, .stillThere = true},
    ZombieCase{.name = "DeferredUntried", .flags = FileOp::REMOVE_DEFER, .held = false, .result = true,
               .onZombieList = true, .stillThere = true}));

// Two files reach the list by different ways: a because it is held, b because the flag asks for
// it. They are then worked off in two passes, one while a is held and one after.
TEST(ZombieFiles, KeptDeferredOrRemovedOnceFree)
{
    Put("C:\\d\\a.dll", "a");
    Put("C:\\d\\b.dll", "b");
    FileOp::SetZombieMode(true);
    Holder holder("C:\\d\\a.dll", FILE_SHARE_READ);
    FileOp::Remove(Path("C:\\d\\a.dll"), 0);
    FileOp::Remove(Path("C:\\d\\b.dll"), FileOp::REMOVE_DEFER);
    ASSERT_EQ(2u, FileOp::GetZombieList().size());

    // Still deferring: what is held stays on the list, the rest goes.
    EXPECT_FALSE(FileOp::RemoveZombieFiles(true));
    // The pass returned false because of this file alone, which stays listed for the next one; b
    // was free and is gone.
    EXPECT_TRUE(FileOp::IsScheduledForRemoval(Path("C:\\d\\a.dll")));
    EXPECT_FALSE(Exists("C:\\d\\b.dll"));
    EXPECT_TRUE(FileOp::IsZombieMode());

    // The holder has to let go first, or the second pass would meet the same obstacle.
    holder.Close();
    EXPECT_TRUE(FileOp::RemoveZombieFiles(false));
    EXPECT_FALSE(Exists("C:\\d\\a.dll"));
    // The argument counts for the one call; passing false does not switch the mode off.
    EXPECT_TRUE(FileOp::IsZombieMode());
}

// Result, list entry and folder on disk are stated separately, because success can mean that the
// folder is gone or that it only waits on the list.
struct DeleteDirCase {
    const char* name;
    bool zombieEntry;     // a file put on the zombie list
    bool otherEntry;      // a file that is not
    bool result;
    bool dirOnList;
    bool dirThere;
    const char* logged;
};

std::ostream& operator<<(std::ostream& out, const DeleteDirCase& c) { return out << c.name; }

class DeleteDirInZombieMode : public ::testing::TestWithParam<DeleteDirCase> {};

TEST_P(DeleteDirInZombieMode, GivesTheRealOutcome)
{
    const DeleteDirCase& c = GetParam();
    fixtures::CaseLog log;
    ::mkdir(QvHostPath("C:\\d").c_str(), 0777);
    ::mkdir(QvHostPath("C:\\d\\sub").c_str(), 0777);
    // Must come before the Remove below, so that the deferred file lands on the zombie list.
    FileOp::SetZombieMode(true);
    if (c.zombieEntry) {
        Put("C:\\d\\sub\\z.dll", "z");
        FileOp::Remove(Path("C:\\d\\sub\\z.dll"), FileOp::REMOVE_DEFER);
    }
    // Written after the list was filled and never removed, so the folder holds something that no
    // one has scheduled.
    if (c.otherEntry)
        Put("C:\\d\\sub\\o.txt", "o");
    EXPECT_EQ(c.result, deleteDir(Folder("C:\\d\\sub")));
    EXPECT_EQ(c.dirOnList, FileOp::IsScheduledForRemoval(Folder("C:\\d\\sub")));
    EXPECT_EQ(c.dirThere, IsFolder("C:\\d\\sub"));
    if (*c.logged) {
        EXPECT_NE(std::string::npos, log.Text().find(c.logged)) << log.Text();
    }
}

// A folder with nothing but listed files will be empty once they go, so it joins them on the list
// and deleteDir returns true with the folder still there. One unlisted file is enough to turn that
// into a failure.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteDirInZombieMode, ::testing::Values(
    DeleteDirCase{.name = "Empty", .zombieEntry = false, .otherEntry = false, .result = true, .dirOnList = false,
                  .dirThere = false, .logged = ""},
    DeleteDirCase{.name = "OnlyZombies", .zombieEntry = true, .otherEntry = false, .result = true,
                  .dirOnList = true, .dirThere = true, .logged = "deleteDir: adding C:\\d\\sub to zombie list."},
    DeleteDirCase{.name = "AnotherEntry", .zombieEntry = true, .otherEntry = true, .result = false,
                  .dirOnList = false, .dirThere = true, .logged = "deleteDir: C:\\d\\sub was not empty"}));

// Both flags shape C:\e\sub: recursive decides whether the call may go into it, fileInside whether
// it can be removed.
struct EmptyDirCase {
    const char* name;
    const char* directory;
    bool recursive;
    bool fileInside;
    bool result;
    bool dirThere;
};

std::ostream& operator<<(std::ostream& out, const EmptyDirCase& c) { return out << c.name; }

class RemoveEmptyDirTable : public ::testing::TestWithParam<EmptyDirCase> {};

// C:\e holds a zombie file and the empty folder C:\e\sub.
TEST_P(RemoveEmptyDirTable, RemovesOnlyWhatQualifies)
{
    const EmptyDirCase& c = GetParam();
    ::mkdir(QvHostPath("C:\\e").c_str(), 0777);
    ::mkdir(QvHostPath("C:\\e\\sub").c_str(), 0777);
    // The listed file stays on disk during the call, so the rows that succeed show that such a
    // file does not make C:\e count as occupied.
    Put("C:\\e\\z.dll", "z");
    FileOp::SetZombieMode(true);
    FileOp::Remove(Path("C:\\e\\z.dll"), FileOp::REMOVE_DEFER);
    if (c.fileInside)
        Put("C:\\e\\sub\\keep.txt", "k");
    // Path is used so that a row can pass either kind: "C:\e\" is a directory by its trailing
    // backslash, "C:\e\z.dll" is a file.
    EXPECT_EQ(c.result, RemoveEmptyDir(Path(c.directory), c.recursive));
    EXPECT_EQ(c.dirThere, IsFolder("C:\\e\\sub"));
}

// Recursive removes sub first, which leaves only the listed file in C:\e, so the call succeeds.
// Without recursion, sub itself is an entry in the way. In FileBelow, keep.txt holds sub, and sub
// in turn holds C:\e.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveEmptyDirTable, ::testing::Values(
    EmptyDirCase{.name = "NotADirectory", .directory = "C:\\e\\z.dll", .recursive = true, .fileInside = false,
                 .result = false, .dirThere = true},
    EmptyDirCase{.name = "Recursive", .directory = "C:\\e\\", .recursive = true, .fileInside = false,
                 .result = true, .dirThere = false},
    EmptyDirCase{.name = "NotRecursive", .directory = "C:\\e\\", .recursive = false, .fileInside = false,
                 .result = false, .dirThere = true},
    EmptyDirCase{.name = "FileBelow", .directory = "C:\\e\\", .recursive = true, .fileInside = true,
                 .result = false, .dirThere = true}));

// Links inside the tree have to be removed as entries; following them would empty a folder that
// lies outside.
TEST(WipeOutDirectory, RemovesTheTreeButNotWhatALinkReaches)
{
    Put("C:\\w\\a.txt", "a");
    Put("C:\\w\\sub\\deeper\\b.txt", "b");
    Put("C:\\outside\\precious.txt", "p");
    // One link leads to a folder and sits deep in the tree, the other leads to a file at the top,
    // so both kinds are met.
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\outside").c_str(), QvHostPath("C:\\w\\sub\\link").c_str()));
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\outside\\precious.txt").c_str(), QvHostPath("C:\\w\\file-link").c_str()));

    EXPECT_TRUE(WipeOutDirectory(Folder("C:\\w")));

    EXPECT_FALSE(Exists("C:\\w"));
    // The contents are read back, since a file emptied through the link would still exist.
    EXPECT_EQ("p", Slurp("C:\\outside\\precious.txt"));
}

// Here the directory handed in is itself the link, so the check can't be left to the walk through
// its entries.
TEST(WipeOutDirectory, ALinkGivenAsTheDirectoryGoesAlone)
{
    Put("C:\\outside\\precious.txt", "p");
    ASSERT_EQ(0, ::symlink(QvHostPath("C:\\outside").c_str(), QvHostPath("C:\\w").c_str()));
    EXPECT_TRUE(WipeOutDirectory(Folder("C:\\w")));
    EXPECT_EQ("p", Slurp("C:\\outside\\precious.txt"));
    struct stat info;
    // lstat looks at the link itself; a call that follows links would report on C:\outside, which
    // is still there.
    EXPECT_NE(0, ::lstat(QvHostPath("C:\\w").c_str(), &info));
}

// Covers a refusal and a success: a path that names a file is rejected with a log line, then a
// tree with a broken link in it has to go completely.
TEST(WipeOutDirectory, ReportsWhatItCouldNotRemove)
{
    fixtures::CaseLog log;
    Put("C:\\w\\f.dll", "x");
    EXPECT_FALSE(WipeOutDirectory(Path("C:\\w\\f.dll")));
    EXPECT_NE(std::string::npos, log.Text().find("WipeOutDirectory: the parameter must be a directory!  Passed: C:\\w\\f.dll"));
    // A link that leads nowhere is an entry like any other.
    FileOp::SetZombieMode(true);
    Put("C:\\w\\sub\\g.txt", "g");
    // A check that follows the link would say nothing is there, yet the entry still keeps its
    // folder from being empty.
    ASSERT_EQ(0, ::symlink("/nonexistent/quorvane", QvHostPath("C:\\w\\dangling").c_str()));
    EXPECT_TRUE(WipeOutDirectory(Folder("C:\\w"))) << log.Text();
    // Zombie mode is on, but nothing here is held, so the tree is gone at once and not merely
    // listed.
    EXPECT_FALSE(Exists("C:\\w"));
}

// The system's own folders and the roots are never removed, whatever a
// script or an uninstall log names.
class ProtectedRoots : public ::testing::TestWithParam<const char*> {};

// Tries the three ways to remove a folder on each root and then looks for damage, both on disk and
// in what is planned for the restart.
TEST_P(ProtectedRoots, StayWhateverAsks)
{
    const char* folder = GetParam();
    ::mkdir(QvHostPath("C:\\Program Files").c_str(), 0777);
    // Gives the folder some content, so that a removal that starts with the entries and fails on
    // the folder is noticed too.
    Put(std::string(folder) + "\\keep.txt", "k");
    EXPECT_TRUE(FileOp::IsProtectedRoot(Folder(folder)));
    EXPECT_FALSE(WipeOutDirectory(Folder(folder)));
    EXPECT_FALSE(FileOp::Remove(Folder(folder), 0));
    EXPECT_FALSE(deleteDir(Folder(folder)));
    EXPECT_EQ("k", Slurp(std::string(folder) + "\\keep.txt"));
    // A refusal must not turn into a removal put off until the restart.
    EXPECT_TRUE(GetWinInitList().empty());
}

// The mixed case and the drive with and without its backslash stand for the same roots, so the
// check has to hold for each way of writing them.
INSTANTIATE_TEST_SUITE_P(Folders, ProtectedRoots, ::testing::Values(
    "C:", "C:\\", "C:\\Windows", "c:\\windows\\system32", "C:\\Windows\\Fonts", "C:\\Windows\\Inf",
    "C:\\Program Files"));

TEST(ProtectedRoots, ProfilesAndShares)
{
    char profile[MAX_PATH] = {};
    // A result of 0 means the variable is not set, and the checks below would then run on an empty
    // path.
    ASSERT_GT(GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH), 0u);
    EXPECT_TRUE(FileOp::IsProtectedRoot(Folder(profile)));
    // The folder that holds the profiles is protected as well as the profile itself.
    EXPECT_TRUE(FileOp::IsProtectedRoot(Folder(profile).GetParent()));
    EXPECT_TRUE(FileOp::IsProtectedRoot(Folder("\\\\srv\\share")));
    // Protection ends at the share; a folder below it may be removed, just as a product's own
    // folder below Program Files may.
    EXPECT_FALSE(FileOp::IsProtectedRoot(Folder("\\\\srv\\share\\product")));
    EXPECT_FALSE(FileOp::IsProtectedRoot(Folder("C:\\Program Files\\Hallvik")));
}

// --- the library's state between cases ----------------------------------------

// The cases run in this order: the first leaves state behind, the second
// finds none of it.
TEST(FileOpStatePerCase, FirstLeavesState)
{
    // Sets each kind of state the next case looks at: the mode, the restart request, the zombie
    // list and the restart list.
    FileOp::SetZombieMode(true);
    FileOp::SetRebootRequired(true);
    Put("C:\\d\\z.dll", "z");
    FileOp::Remove(Path("C:\\d\\z.dll"), FileOp::REMOVE_DEFER);
    // An entry of the form NUL=path asks for the file to be deleted at the restart.
    addToWinInitList("NUL=C:\\d\\z.dll");
    // Makes sure there is something to reset, so that the next case does not pass merely because
    // this one left nothing.
    EXPECT_FALSE(FileOp::GetZombieList().empty());
}

// Tests the reset only when it runs after the case above in the same process; run alone, it finds
// the starting state.
TEST(FileOpStatePerCase, SecondFindsNone)
{
    EXPECT_FALSE(FileOp::IsZombieMode());
    EXPECT_FALSE(FileOp::IsRebootRequired());
    EXPECT_TRUE(FileOp::GetZombieList().empty());
    EXPECT_TRUE(GetWinInitList().empty());
}

} // namespace
