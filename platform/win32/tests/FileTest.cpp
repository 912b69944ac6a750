/*
 * Exercises the Win32 file calls against the host's file system, by changing a file through one
 * side and checking it through the other. Spit and Slurp work on host files directly, with Host
 * turning a Windows path into a host path, while the Windows calls act on the same file. Single
 * behaviours are tested on FileFixture, which adds a fresh C:\t; tables of cases feed the
 * parameterised suites, which make a MachineFolder of their own. The machine has to exist before
 * the first C: path is used. Last errors are read straight after the call they belong to, because
 * a later call may replace them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <latch>
#include <thread>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/MachineFolder.h"
#include "platform/shell/Windows.h"

namespace {

// Gives nullopt when the file cannot be opened and an empty string when it is there but empty, so
// a test can tell a missing file from a truncated one.
std::optional<std::string> Slurp(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    // An empty file inserts no characters and sets the stream's fail bit, but str() still returns
    // "", so no check belongs here.
    text << in.rdbuf();
    return text.str();
}

void Spit(const std::string& hostPath, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the host file closed before the caller's next line. An existing file is truncated first.
    std::ofstream(hostPath, std::ios::binary) << text;
}

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SD = FILE_SHARE_DELETE;

// Passes no security attributes and no template. With the default disposition a missing file is an
// error, so tests that want one created must say so; flags carries attributes and FILE_FLAG_ bits
// alike.
HANDLE Open(const char* name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING, DWORD flags = 0)
{
    return CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
}

// A machine folder with an empty folder C:\t to work in.
class FileFixture : public ::testing::Test
{
protected:
    // m_machine is a member and so already constructed here. A fatal failure in SetUp keeps the
    // test body from running without its folder.
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr)); }
    std::string Host(const char* windowsPath) const { return m_machine.Host(windowsPath); }

    MachineFolder m_machine;
};

} // namespace

// --- handles -------------------------------------------------------------------

TEST_F(FileFixture, ClosingAHandleTwiceOrAnUnknownOneFailsWithInvalidHandle)
{
    HANDLE file = Open("C:\\t\\a", RW, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(CloseHandle(file));
    // Cleared first, so that the error checked below must come from this call and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    // Null, the value a failed open returns, and a number that no call in this test handed out
    // must be refused in the same way as a stale handle.
    for (HANDLE bogus : {(HANDLE) nullptr, INVALID_HANDLE_VALUE, (HANDLE)0x12345}) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bogus));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    }
    // A closed handle is no file for any call.
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(file, "x", 1, &n, nullptr));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

// --- share modes ---------------------------------------------------------------

struct ShareCase { DWORD access1, share1, access2, share2; bool ok; };

// The bool beside the case says where the first handle lives: false in this process, true in a
// forked child. Sharing has to be enforced the same way in both.
class ShareModes : public ::testing::TestWithParam<std::tuple<ShareCase, bool>>
{
protected:
    MachineFolder m_machine;
};

namespace {

// A child process that holds a handle open until told to let go.
class HolderProcess
{
public:
    // Two pipes keep parent and child in step. The child sends one byte on ready after its open,
    // and the parent waits for it, so the first handle is settled before the constructor returns.
    // Nothing is ever written on release; closing it is the signal to let go.
    HolderProcess(const char* name, DWORD access, DWORD share)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        // The child leaves only through _exit, so the exit handlers and buffered output it
        // inherited from the test program are not run a second time.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            HANDLE file = Open(name, access, share);
            char ok = file != INVALID_HANDLE_VALUE ? 1 : 0;
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            char ignored;
            // read returns 0 once the last write end of the pipe is closed. That is why the child
            // closed its own copy of release[1] above: holding it, the child would wait for itself
            // forever. The loop also ends if the test process dies.
            while (::read(release[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char ok = 0;
        // The parent has closed its copy of ready[1], so if the child dies before writing, read
        // returns 0 and the holder counts as not opened, where it would otherwise block.
        m_opened = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }

    // The pipe must be closed before the wait, or parent and child would wait for each other. Once
    // waitpid returns, the child is gone and its open files with it, so a caller may rely on the
    // file being free after the destructor.
    ~HolderProcess()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0) {
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }

    bool Opened() const { return m_opened; }

private:
    // The values of -1 mark what was never obtained: if a pipe or the fork fails, the destructor
    // skips the steps that have nothing to act on.
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_opened = false;
};

} // namespace

// Opens the file twice with the rights and share modes of the case and checks the second open,
// then releases the first handle and opens again. The last step shows that a refusal came from the
// first handle and not from the file or the arguments.
TEST_P(ShareModes, SecondOpenIsRefusedWhenEitherShareModeForbidsTheOtherAccess)
{
    const auto& [c, acrossProcesses] = GetParam();
    const char* name = "C:\\shared.dat";
    // Written from the host side, so no Windows handle to the file exists before the first open.
    Spit(m_machine.Host(name), "data");

    std::optional<HolderProcess> holder;
    HANDLE first = INVALID_HANDLE_VALUE;
    if (acrossProcesses) {
        // emplace builds the holder in place. It owns a descriptor and a child process, and a copy
        // would close and reap them a second time.
        holder.emplace(name, c.access1, c.share1);
        ASSERT_TRUE(holder->Opened());
    } else {
        first = Open(name, c.access1, c.share1);
        ASSERT_NE(INVALID_HANDLE_VALUE, first);
    }
    SetLastError(0);
    HANDLE second = Open(name, c.access2, c.share2);
    EXPECT_EQ(c.ok, second != INVALID_HANDLE_VALUE);
    if (second != INVALID_HANDLE_VALUE) {
        CloseHandle(second);
    } else {
        EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    }

    // Once the first handle is gone, nothing holds the second back.
    if (acrossProcesses)
        holder.reset();
    else
        CloseHandle(first);
    // reset() returns only after the child has ended, so this open does not race with its exit in
    // the cross-process run either.
    second = Open(name, c.access2, c.share2);
    EXPECT_NE(INVALID_HANDLE_VALUE, second);
    CloseHandle(second);
}

// An open succeeds when each side's access is contained in the other side's share mode. In {W, SR,
// R, SW} the second reads, which the first shares, and the first writes, which the second shares,
// so it passes; in {R, SR | SW, W, SW} the second does not share the first's reading, so it fails.
// GENERIC_ALL includes the right to delete, which is why it needs SD from the first handle.
// Combined with Bool(), the 12 rows make 24 tests.
INSTANTIATE_TEST_SUITE_P(Cases, ShareModes, ::testing::Combine(::testing::Values(
    ShareCase{R, SR, R, SR, true},
    ShareCase{R, SR, W, SR | SW, false},          // the first does not share writing
    ShareCase{R, SR | SW, W, SR | SW, true},
    ShareCase{R, SR | SW, W, SW, false},          // the second does not share the first's reading
    ShareCase{W, 0, R, SR | SW | SD, false},
    ShareCase{W, SR, R, SW, true},
    ShareCase{RW, SR | SW, RW, SR | SW, true},
    ShareCase{RW, 0, RW, SR | SW, false},
    ShareCase{0, 0, RW, 0, true},                 // a handle without data access takes no part
    ShareCase{RW, 0, 0, 0, true},
    ShareCase{R, SR | SW, GENERIC_ALL, SR | SW | SD, false},  // deleting is not shared
    ShareCase{R, SR | SW | SD, GENERIC_ALL, SR | SW | SD, true}), ::testing::Bool()));

TEST_F(FileFixture, OfThreadsOpeningAtOnceWithoutSharingExactlyOneSucceeds)
{
    Spit(Host("C:\\t\\race"), "x");
    constexpr int kThreads = 8;
    // Holds the threads back until all eight have arrived, so that their opens overlap as closely
    // as possible.
    std::latch start(kThreads);
    // Sized before the threads start, so the storage never moves and each thread writes only its
    // own element. No lock is needed, as the elements are read after the joins.
    std::vector<HANDLE> handles(kThreads, INVALID_HANDLE_VALUE);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // The handle stays open until the threads have been joined. Closing it here would let
            // a late thread open the file too, and the count could rise above one.
            handles[i] = Open("C:\\t\\race", RW, 0);
        });
    }
    for (auto& thread : threads)
        thread.join();
    int opened = 0;
    for (HANDLE handle : handles) {
        if (handle != INVALID_HANDLE_VALUE) {
            ++opened;
            CloseHandle(handle);
        }
    }
    EXPECT_EQ(1, opened);
}

TEST_F(FileFixture, DeletingAFileIsRefusedWhileAHandleDoesNotShareDeletion)
{
    Spit(Host("C:\\t\\a"), "x");
    // Shares reading and writing but not deletion, the one thing that deleting or renaming the
    // file needs.
    HANDLE held = Open("C:\\t\\a", R, SR | SW);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(DeleteFileA("C:\\t\\a"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    // A rename takes the old name away, so it is held to the same share rule as a deletion.
    EXPECT_FALSE(MoveFileA("C:\\t\\a", "C:\\t\\b"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    // Nor may a file that is held that way be replaced.
    Spit(Host("C:\\t\\b"), "y");
    // Here the held file is the target and not the source, and the error differs: access denied in
    // place of a sharing violation.
    EXPECT_FALSE(MoveFileExA("C:\\t\\b", "C:\\t\\a", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(held);

    // The refused calls left the file in place, so it can be opened again, now sharing deletion.
    // DeleteFileA then succeeds although this handle is still open.
    held = Open("C:\\t\\a", R, SR | SD);
    EXPECT_TRUE(DeleteFileA("C:\\t\\a"));
    CloseHandle(held);
}

TEST_F(FileFixture, DeleteOnCloseRemovesTheFileAndAsksOthersToShareDeletion)
{
    HANDLE file = Open("C:\\t\\tmp", RW, SR | SD, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // This open shares the reading and writing of the first handle but not deletion. A handle with
    // FILE_FLAG_DELETE_ON_CLOSE counts as one that deletes, so the open is refused, even though
    // the first handle itself shares SD.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("C:\\t\\tmp", R, SR | SW));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_TRUE(CloseHandle(file));
    // Nobody called DeleteFileA; closing the only handle has to remove the name.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\t\\tmp"));
}

// --- dispositions --------------------------------------------------------------

struct DispositionCase { DWORD disposition; bool exists; bool ok; DWORD lastError; std::optional<std::string> after; };

class Dispositions : public ::testing::TestWithParam<DispositionCase> {};

// The file is written as file.txt but opened as FILE.TXT, so each row also checks that names match
// whatever their case. Where the open creates the file, the lookup at the end has to find it under
// the other spelling.
TEST_P(Dispositions, OpenOrCreateWithTheirLastErrors)
{
    MachineFolder machine;
    const auto& c = GetParam();
    if (c.exists)
        Spit(machine.Host("C:\\file.txt"), "old");
    // A value that no row expects. A row with error 0 passes only if the successful open itself
    // reset the last error.
    SetLastError(12345);
    HANDLE file = Open("C:\\FILE.TXT", RW, 0, c.disposition);
    EXPECT_EQ(c.ok, file != INVALID_HANDLE_VALUE);
    EXPECT_EQ(c.lastError, GetLastError());
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // nullopt stands for no file at all and "" for an empty one, which separates a refused open
    // from one that created or truncated.
    EXPECT_EQ(c.after, Slurp(machine.Host("C:\\file.txt")));
}

// The last error means something on success too: CREATE_ALWAYS and OPEN_ALWAYS succeed on an
// existing file and still report ERROR_ALREADY_EXISTS, which is how a caller learns that the file
// was there. The content then tells the two apart, "" after CREATE_ALWAYS and "old" after
// OPEN_ALWAYS.
INSTANTIATE_TEST_SUITE_P(Cases, Dispositions, ::testing::Values(
    DispositionCase{CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
    DispositionCase{CREATE_NEW, false, true, 0, ""},
    DispositionCase{CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
    DispositionCase{CREATE_ALWAYS, false, true, 0, ""},
    DispositionCase{OPEN_EXISTING, true, true, 0, "old"},
    DispositionCase{OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, std::nullopt},
    DispositionCase{OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
    DispositionCase{OPEN_ALWAYS, false, true, 0, ""},
    DispositionCase{TRUNCATE_EXISTING, true, true, 0, ""},
    DispositionCase{TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, std::nullopt}));

TEST_F(FileFixture, OpenFailsWithThePathErrorsOfWindows)
{
    // A missing folder is a path error, distinct from a missing file in an existing folder.
    // CREATE_ALWAYS below gets the same answer, since it creates files and not folders.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("C:\\missing\\a.txt", RW, 0, OPEN_EXISTING));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("C:\\missing\\a.txt", RW, 0, CREATE_ALWAYS));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    // A folder cannot be opened like a file, even for reading, when no flag asks for it.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("C:\\t", R, SR, OPEN_EXISTING));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    // The host lets its owner write a file without write bits; Windows does not.
    Spit(Host("C:\\t\\ro"), "keep");
    ASSERT_TRUE(SetFileAttributesA("C:\\t\\ro", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("C:\\t\\ro", W, 0, OPEN_EXISTING));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    // Asks only to read, but CREATE_ALWAYS would empty the file, so the read-only attribute has to
    // stop it. The check for "keep" at the end proves that nothing was truncated on the way.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open("C:\\t\\ro", R, SR, CREATE_ALWAYS));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    HANDLE reader = Open("C:\\t\\ro", R, SR);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    CloseHandle(reader);
    EXPECT_EQ("keep", Slurp(Host("C:\\t\\ro")));
}

// What a handle stands on: a FIFO opens at once, with or without its other
// end, and says it is a pipe.
TEST_F(FileFixture, FileTypeTellsFilesDevicesAndPipesAndAFifoOpensAtOnce)
{
    Spit(Host("C:\\t\\plain"), "x");
    // An ordinary blocking open of a FIFO for reading waits for a writer. There is none here, so
    // the open below would hang the test if it waited.
    ASSERT_EQ(0, ::mkfifo(Host("C:\\t\\fifo").c_str(), 0600));
    const struct {
        const char* path;
        DWORD type;
    } cases[] = {{"C:\\t\\plain", FILE_TYPE_DISK}, {"Z:\\dev\\null", FILE_TYPE_CHAR}, {"C:\\t\\fifo", FILE_TYPE_PIPE}};
    // Z: stands for the root of the host, so Z:\dev\null reaches the host's null device.
    for (const auto& c : cases) {
        HANDLE file = Open(c.path, R, SR, OPEN_EXISTING);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << c.path;
        EXPECT_EQ(c.type, GetFileType(file)) << c.path;
        CloseHandle(file);
    }
    EXPECT_EQ((DWORD)FILE_TYPE_UNKNOWN, GetFileType(INVALID_HANDLE_VALUE));
}

// --- reading, writing and positions ----------------------------------------

TEST_F(FileFixture, ReadAndWriteNeedTheAccessTheHandleWasOpenedWith)
{
    // Shares reading, without which the reader opened below would be refused while this handle is
    // open.
    HANDLE writer = Open("C:\\t\\a", W, SR, CREATE_NEW);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(writer, "hello", 5, &n, nullptr));
    EXPECT_EQ(5u, n);
    char buffer[16] = {};
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof(buffer), &n, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());

    // SW is needed because the writer still holds write access; with SR alone this open would be a
    // sharing violation.
    HANDLE reader = Open("C:\\t\\a", R, SR | SW);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    // Asks for 16 bytes where 5 are left. A short read is a success, and n alone tells how much of
    // the buffer is valid.
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof(buffer), &n, nullptr));
    EXPECT_EQ("hello", std::string(buffer, n));
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof(buffer), &n, nullptr));
    EXPECT_EQ(0u, n);
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(FileFixture, AppendAccessAloneWritesAtTheEndWhateverThePointer)
{
    Spit(Host("C:\\t\\log"), "one\n");
    // FILE_APPEND_DATA without the right to write data is what ties the writes to the end of the
    // file; the writer below has GENERIC_WRITE and writes at its own pointer.
    HANDLE appender = Open("C:\\t\\log", FILE_APPEND_DATA, SR | SW, OPEN_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, appender);
    HANDLE writer = Open("C:\\t\\log", W, SR | SW);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    DWORD n = 0;
    // The writer starts at 0 and turns "one\n" into "ONE\n". The appender's pointer is then set to
    // 0 as well, yet its 4 bytes land at offset 4, giving "ONE\ntwo\n". Had the pointer counted,
    // "ONE" would be lost.
    ASSERT_TRUE(WriteFile(writer, "ONE", 3, &n, nullptr));
    ASSERT_EQ(0u, SetFilePointer(appender, 0, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(appender, "two\n", 4, &n, nullptr));
    EXPECT_EQ(4u, n);
    char buffer[4];
    // The right to append brings no right to read.
    EXPECT_FALSE(ReadFile(appender, buffer, sizeof(buffer), &n, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(writer);
    CloseHandle(appender);
    EXPECT_EQ("ONE\ntwo\n", Slurp(Host("C:\\t\\log")));
}

TEST_F(FileFixture, FilePointerMovesWithHighPartsAndRefusesNegativePositions)
{
    HANDLE file = Open("C:\\t\\a", RW, 0, CREATE_NEW);
    DWORD n;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &n, nullptr));

    // The high part goes in and comes back through the same variable: 1 in the high half and 0 in
    // the low half is position 2^32, so the call returns 0 and leaves 1 here.
    LONG high = 1;
    // A low half of 0xFFFFFFFF can be a valid position and looks like the failure value, so
    // callers tell them apart by the last error. A successful move must therefore reset it, which
    // the 1 set here makes visible.
    SetLastError(1);
    EXPECT_EQ(0u, SetFilePointer(file, 0, &high, FILE_BEGIN));
    EXPECT_EQ(1, high);
    EXPECT_EQ((DWORD)NO_ERROR, GetLastError());

    // The file has 10 bytes, so 20 back from its end would be position -10.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, -20, nullptr, FILE_END));
    EXPECT_EQ(ERROR_NEGATIVE_SEEK, GetLastError());
    // The failed move left the pointer where it was.
    LARGE_INTEGER zero{}, at{};
    ASSERT_TRUE(SetFilePointerEx(file, zero, &at, FILE_CURRENT));
    EXPECT_EQ(1LL << 32, at.QuadPart);

    // 10 - 6 = 4, which also shows that moving the pointer to 2^32 did not make the file longer.
    // The next move gives 4 + 2 = 6, and SetEndOfFile cuts the file there, leaving "012345".
    EXPECT_EQ(4u, SetFilePointer(file, -6, nullptr, FILE_END));
    EXPECT_EQ(6u, SetFilePointer(file, 2, nullptr, FILE_CURRENT));
    ASSERT_TRUE(SetEndOfFile(file));
    // Starts at 7 so that the check for 0 proves that the call wrote the high half.
    DWORD sizeHigh = 7;
    EXPECT_EQ(6u, GetFileSize(file, &sizeHigh));
    EXPECT_EQ(0u, sizeHigh);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(6, size.QuadPart);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    EXPECT_EQ("012345", Slurp(Host("C:\\t\\a")));
}

TEST_F(FileFixture, FileTimesAndInformationComeFromTheHostFile)
{
    HANDLE file = Open("C:\\t\\a", RW, 0, CREATE_NEW);
    DWORD n;
    WriteFile(file, "abc", 3, &n, nullptr);
    // The fields are year, month, day of the week, day, hour, minute, second and milliseconds: 17
    // May 2020, 10:30:15.250. SystemTimeToFileTime ignores the day of the week, so 0 will do.
    SYSTEMTIME when{2020, 5, 0, 17, 10, 30, 15, 250};
    FILETIME written;
    ASSERT_TRUE(SystemTimeToFileTime(&when, &written));
    // The null pointers leave the creation and access times as they are.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    FILETIME creation, access, lastWrite;
    ASSERT_TRUE(GetFileTime(file, &creation, &access, &lastWrite));
    // An exact comparison, so the quarter of a second must survive the way to the host file and
    // back.
    EXPECT_EQ(0, CompareFileTime(&written, &lastWrite));
    EXPECT_NE(0u, creation.dwHighDateTime);

    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ(3u, info.nFileSizeLow);
    EXPECT_EQ(1u, info.nNumberOfLinks);
    EXPECT_EQ(0u, info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(0, CompareFileTime(&written, &info.ftLastWriteTime));
    CloseHandle(file);

    HANDLE reader = Open("C:\\t\\a", R, SR);
    // Changing times needs more than read access, even though no data is touched.
    EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &written));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(reader);
}

// --- finding files -------------------------------------------------------------

struct FindCase { const char* pattern; std::vector<std::string> names; DWORD error; };

// The error of a case is looked at only when the search finds nothing; rows that list names leave
// it 0.
class FindFiles : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindFiles, ListsTheNamesThePatternMatches)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\f", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\f\\Sub", nullptr));
    // The names are joined on the host side, so the files get exactly this mix of cases for the
    // patterns to match.
    for (const char* name : {"a.txt", "B.TXT", "abc", "aXc.doc", "noext"})
        Spit(machine.Host("C:\\f") + "/" + name, "12345");

    const auto& c = GetParam();
    WIN32_FIND_DATAA data;
    std::vector<std::string> names;
    HANDLE find = FindFirstFileA(c.pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        EXPECT_EQ(c.error, GetLastError());
    } else {
        // FindFirstFileA has already filled data with the first match, so the name is stored
        // before the next one is asked for.
        do
            names.push_back(data.cFileName);
        while (FindNextFileA(find, &data));
        // The loop ends on a failure of any kind; this makes sure that it was the end of the list.
        EXPECT_EQ((DWORD)ERROR_NO_MORE_FILES, GetLastError());
        EXPECT_TRUE(FindClose(find));
    }
    // Compares the order as well as the set of names, and for a failed search checks that the case
    // expected none.
    EXPECT_EQ(c.names, names);
}

// Names come back sorted without regard to case, with "abc" before "aXc.doc" because b comes
// before x, and with "." and ".." first. "*.*" also matches names without a dot, and "noext.*"
// matches "noext". "a?c" must cover the whole name, so it finds "abc" but not "aXc.doc". A pattern
// without wildcards returns the name as stored, "Sub" for SUB.
INSTANTIATE_TEST_SUITE_P(Cases, FindFiles, ::testing::Values(
    FindCase{"C:\\f\\*.*", {".", "..", "a.txt", "abc", "aXc.doc", "B.TXT", "noext", "Sub"}, 0},
    FindCase{"C:\\f\\*", {".", "..", "a.txt", "abc", "aXc.doc", "B.TXT", "noext", "Sub"}, 0},
    FindCase{"C:\\f\\*.txt", {"a.txt", "B.TXT"}, 0},
    FindCase{"c:/F/*.TXT", {"a.txt", "B.TXT"}, 0},
    FindCase{"C:\\f\\a?c", {"abc"}, 0},
    FindCase{"C:\\f\\A?C*", {"abc", "aXc.doc"}, 0},
    FindCase{"C:\\f\\noext.*", {"noext"}, 0},
    FindCase{"C:\\f\\SUB", {"Sub"}, 0},
    FindCase{"C:\\f\\*.zip", {}, ERROR_FILE_NOT_FOUND},
    FindCase{"C:\\missing\\*", {}, ERROR_PATH_NOT_FOUND},
    // A drive's root lists no "." and "..".
    FindCase{"C:\\*", {"f", "Users", "Windows"}, 0}));

TEST_F(FileFixture, FindDataCarriesAttributesSizesAndTimes)
{
    Spit(Host("C:\\t\\ro.txt"), "12345");
    ASSERT_TRUE(SetFileAttributesA("C:\\t\\ro.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryA("C:\\t\\.hidden", nullptr));
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\t\\ro.txt", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    // Masked to two bits, so other attributes the file may carry do not matter here.
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_READONLY, data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(5u, data.nFileSizeLow);
    EXPECT_NE(0u, data.ftLastWriteTime.dwHighDateTime);
    FindClose(find);
    // A search handle that was closed is refused like a closed file handle.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());

    find = FindFirstFileA("C:\\t\\.hidden", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    // Compares the whole value: a leading dot, which hides a name on the host, adds no attribute.
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, data.dwFileAttributes);
    FindClose(find);
}

// --- attributes, copying, moving, deleting and folders ----------------------

TEST_F(FileFixture, ReadOnlyAttributeIsTheHostWriteBits)
{
    Spit(Host("C:\\t\\a"), "x");
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\t\\a"));
    ASSERT_TRUE(SetFileAttributesA("C:\\t\\a", FILE_ATTRIBUTE_READONLY));
    struct stat st;
    ASSERT_EQ(0, ::stat(Host("C:\\t\\a").c_str(), &st));
    // 0222 covers the write bits of owner, group and others, and none of them may remain.
    EXPECT_EQ(0u, st.st_mode & 0222);
    EXPECT_TRUE(GetFileAttributesA("C:\\t\\a") & FILE_ATTRIBUTE_READONLY);
    // On the host, removing a name depends on the rights of its folder and not on the file's own
    // bits, so this refusal has to come from the Windows layer.
    EXPECT_FALSE(DeleteFileA("C:\\t\\a"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    // FILE_ATTRIBUTE_NORMAL takes the read-only state away again, after which the same deletion
    // succeeds.
    ASSERT_TRUE(SetFileAttributesA("C:\\t\\a", FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributesA("C:\\t\\a") & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFileA("C:\\t\\a"));

    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("c:\\T"));
    // A missing last part is a missing file; in the second call the folder itself is missing,
    // which is a path error.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\t\\missing"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\missing\\x"));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

enum class TargetOp { CopyFailIfExists, CopyOverwrite, Move, MoveExPlain, MoveExReplace };
// The error counts only when ok is false. target is what the destination holds afterwards, and
// sourceRemains separates a copy, or a refused move, from a move that went through.
struct TargetCase { TargetOp op; bool targetExists; bool ok; DWORD error; std::string target; bool sourceRemains; };

class ExistingTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ExistingTarget, CopyAndMoveFollowTheRulesForAnExistingTarget)
{
    MachineFolder machine;
    const auto& c = GetParam();
    Spit(machine.Host("C:\\src.txt"), "new");
    if (c.targetExists)
        Spit(machine.Host("C:\\dst.txt"), "old");
    BOOL ok = FALSE;
    SetLastError(0);
    switch (c.op) {
    case TargetOp::CopyFailIfExists: ok = CopyFileA("C:\\src.txt", "C:\\dst.txt", TRUE); break;
    case TargetOp::CopyOverwrite: ok = CopyFileA("C:\\src.txt", "C:\\dst.txt", FALSE); break;
    case TargetOp::Move: ok = MoveFileA("C:\\src.txt", "C:\\dst.txt"); break;
    case TargetOp::MoveExPlain: ok = MoveFileExA("C:\\src.txt", "C:\\dst.txt", 0); break;
    case TargetOp::MoveExReplace: ok = MoveFileExA("C:\\src.txt", "C:\\dst.txt", MOVEFILE_REPLACE_EXISTING); break;
    }
    EXPECT_EQ(c.ok, ok != FALSE);
    if (!c.ok) {
        EXPECT_EQ(c.error, GetLastError());
    }
    // An absent target reads as nullopt, which equals no string, so this also checks that the file
    // exists.
    EXPECT_EQ(c.target, Slurp(machine.Host("C:\\dst.txt")));
    EXPECT_EQ(c.sourceRemains, Slurp(machine.Host("C:\\src.txt")).has_value());
}

// The two families report an existing target differently: a copy fails with ERROR_FILE_EXISTS, a
// move with ERROR_ALREADY_EXISTS. In the failing rows both files keep their content, so a refusal
// must come before anything is changed.
INSTANTIATE_TEST_SUITE_P(Cases, ExistingTarget, ::testing::Values(
    TargetCase{TargetOp::CopyFailIfExists, true, false, ERROR_FILE_EXISTS, "old", true},
    TargetCase{TargetOp::CopyFailIfExists, false, true, 0, "new", true},
    TargetCase{TargetOp::CopyOverwrite, true, true, 0, "new", true},
    TargetCase{TargetOp::Move, true, false, ERROR_ALREADY_EXISTS, "old", true},
    TargetCase{TargetOp::Move, false, true, 0, "new", false},
    TargetCase{TargetOp::MoveExPlain, true, false, ERROR_ALREADY_EXISTS, "old", true},
    TargetCase{TargetOp::MoveExReplace, true, true, 0, "new", false}));

TEST_F(FileFixture, CopyKeepsTheLastWriteTimeAndFailsOnAMissingSource)
{
    HANDLE file = Open("C:\\t\\a", RW, 0, CREATE_NEW);
    // 2 January 2019, 03:04:05. A time well in the past cannot be confused with the moment of the
    // copy.
    SYSTEMTIME when{2019, 1, 0, 2, 3, 4, 5, 0};
    FILETIME written;
    SystemTimeToFileTime(&when, &written);
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    ASSERT_TRUE(CopyFileA("C:\\t\\a", "C:\\t\\b", TRUE));
    file = Open("C:\\t\\b", R, SR);
    FILETIME copied;
    GetFileTime(file, nullptr, nullptr, &copied);
    CloseHandle(file);
    EXPECT_EQ(0, CompareFileTime(&written, &copied));

    // A source held open for writing is copied when the writer shares reading;
    // copying a file onto itself is refused before anything is lost.
    HANDLE writer = Open("C:\\t\\a", W, SR | SW);
    EXPECT_TRUE(CopyFileA("C:\\t\\a", "C:\\t\\c", FALSE));
    CloseHandle(writer);
    Spit(Host("C:\\t\\a"), "keep");
    // The two names differ in case but mean the same file, so comparing the strings is not enough
    // to notice it. Opening the target with truncation first would empty the source, hence the
    // check for "keep" below.
    EXPECT_FALSE(CopyFileA("C:\\t\\a", "C:\\T\\A", FALSE));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_EQ("keep", Slurp(Host("C:\\t\\a")));

    EXPECT_FALSE(CopyFileA("C:\\t\\missing", "C:\\t\\c", FALSE));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(CopyFileA("C:\\t\\a", "C:\\nowhere\\c", FALSE));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}

TEST_F(FileFixture, MoveChangesOnlyTheCaseOfAName)
{
    Spit(Host("C:\\t\\name.txt"), "x");
    // Names match whatever their case, so the target seems to exist already: it is the source
    // itself. The move must recognise that and not fail with ERROR_ALREADY_EXISTS.
    ASSERT_TRUE(MoveFileA("C:\\t\\name.txt", "C:\\t\\NAME.TXT"));
    WIN32_FIND_DATAA data;
    // Listing the folder shows the name as it is stored; a lookup by name would succeed with
    // either spelling and prove nothing.
    HANDLE find = FindFirstFileA("C:\\t\\*", &data);
    std::vector<std::string> names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    EXPECT_EQ((std::vector<std::string>{".", "..", "NAME.TXT"}), names);
}

// A link shows as a reparse point over what it points to, so a caller can
// refuse to work through one.
TEST_F(FileFixture, LinksAreReparsePoints)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\t\\d", nullptr));
    Spit(Host("C:\\t\\f"), "x");
    ASSERT_EQ(0, ::symlink(Host("C:\\t\\d").c_str(), Host("C:\\t\\dl").c_str()));
    ASSERT_EQ(0, ::symlink(Host("C:\\t\\f").c_str(), Host("C:\\t\\fl").c_str()));
    // Nothing named gone is ever created, so this link dangles. It must still report attributes,
    // as a file and a reparse point, and not count as missing.
    ASSERT_EQ(0, ::symlink(Host("C:\\t\\gone").c_str(), Host("C:\\t\\gl").c_str()));
    struct Case { const char* name; DWORD attributes; };
    for (const Case& c : {Case{"C:\\t\\d", FILE_ATTRIBUTE_DIRECTORY},
                          Case{"C:\\t\\f", FILE_ATTRIBUTE_ARCHIVE},
                          Case{"C:\\t\\dl", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
                          Case{"C:\\t\\fl", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
                          Case{"C:\\t\\gl", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT}})
        EXPECT_EQ(c.attributes, GetFileAttributesA(c.name)) << c.name;
}

// Asked not to follow a link, the open refuses every link, dangling or not,
// and leaves what it points to alone; a plain file opens as without the flag.
TEST_F(FileFixture, OpenReparsePointRefusesLinksOnly)
{
    Spit(Host("C:\\t\\target"), "keep");
    ASSERT_EQ(0, ::symlink(Host("C:\\t\\target").c_str(), Host("C:\\t\\link").c_str()));
    ASSERT_EQ(0, ::symlink(Host("C:\\t\\gone").c_str(), Host("C:\\t\\dangling").c_str()));
    Spit(Host("C:\\t\\plain"), "old");
    struct Case { const char* name; DWORD disposition; bool ok; DWORD lastError; };
    // CREATE_NEW on the link reports ERROR_FILE_EXISTS because the name is taken, while the other
    // dispositions are denied for its being a link. The last row expects 0, so a successful open
    // has to clear whatever error earlier calls left.
    for (const Case& c : {Case{"C:\\t\\link", CREATE_ALWAYS, false, ERROR_ACCESS_DENIED},
                          Case{"C:\\t\\link", OPEN_ALWAYS, false, ERROR_ACCESS_DENIED},
                          Case{"C:\\t\\link", OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
                          Case{"C:\\t\\link", CREATE_NEW, false, ERROR_FILE_EXISTS},
                          Case{"C:\\t\\dangling", CREATE_ALWAYS, false, ERROR_ACCESS_DENIED},
                          Case{"C:\\t\\plain", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
                          Case{"C:\\t\\new", CREATE_ALWAYS, true, 0}}) {
        HANDLE file = Open(c.name, W, 0, c.disposition, FILE_FLAG_OPEN_REPARSE_POINT);
        EXPECT_EQ(c.ok, file != INVALID_HANDLE_VALUE) << c.name << " " << c.disposition;
        EXPECT_EQ(c.lastError, GetLastError()) << c.name << " " << c.disposition;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    // CREATE_ALWAYS through the link would have emptied the target, and through the dangling one
    // it would have created gone. The plain file, opened with the same disposition, is emptied as
    // usual.
    EXPECT_EQ("keep", Slurp(Host("C:\\t\\target")));
    EXPECT_FALSE(Slurp(Host("C:\\t\\gone")));
    EXPECT_EQ("", Slurp(Host("C:\\t\\plain")));
}

TEST_F(FileFixture, MoveAcrossDevicesCopiesOnlyWhenAllowed)
{
    struct stat machineStat, shmStat;
    // On a single device a plain rename would succeed and the first expectation below could not
    // hold, so the test is skipped.
    if (::stat(Host("C:\\t").c_str(), &machineStat) != 0 || ::stat("/dev/shm", &shmStat) != 0
        || machineStat.st_dev == shmStat.st_dev)
        GTEST_SKIP() << "no second device at /dev/shm";
    // The process id keeps runs at the same time from using the same name, since /dev/shm is
    // shared by the whole host.
    std::string target = "Z:\\dev\\shm\\qvmove-" + std::to_string(::getpid());
    Spit(Host("C:\\t\\a"), "payload");
    EXPECT_FALSE(MoveFileExA("C:\\t\\a", target.c_str(), 0));
    EXPECT_EQ(ERROR_NOT_SAME_DEVICE, GetLastError());
    // A rename cannot cross devices, so the allowed move is a copy followed by removing the
    // source; the two checks below cover both halves. The target lies outside the machine's folder
    // and is unlinked by hand.
    ASSERT_TRUE(MoveFileExA("C:\\t\\a", target.c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ("payload", Slurp(QvHostPath(target.c_str())));
    EXPECT_FALSE(Slurp(Host("C:\\t\\a")).has_value());
    ::unlink(QvHostPath(target.c_str()).c_str());
}

TEST_F(FileFixture, FoldersAreCreatedAndRemovedWithTheErrorsOfWindows)
{
    EXPECT_FALSE(CreateDirectoryA("C:\\t", nullptr));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_FALSE(CreateDirectoryA("C:\\no\\such", nullptr));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    ASSERT_TRUE(CreateDirectoryA("C:\\t\\d", nullptr));
    Spit(Host("C:\\t\\d\\f"), "x");
    EXPECT_FALSE(RemoveDirectoryA("C:\\t\\d"));
    EXPECT_EQ(ERROR_DIR_NOT_EMPTY, GetLastError());
    // DeleteFileA is for files only and refuses a folder, whether or not it has content.
    EXPECT_FALSE(DeleteFileA("C:\\t\\d"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    // Deletes f under the other case; the second call, with the original spelling, then finds
    // nothing. This also empties the folder, so that RemoveDirectoryA can succeed.
    EXPECT_TRUE(DeleteFileA("C:\\t\\d\\F"));
    EXPECT_FALSE(DeleteFileA("C:\\t\\d\\f"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_TRUE(RemoveDirectoryA("C:\\T\\D"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\t\\d"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

struct DriveCase { const char* root; bool makeFolder; UINT type; };

class DriveTypes : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveTypes, DrivesOfTheMachineAreFixed)
{
    MachineFolder machine;
    const auto& c = GetParam();
    // Drive E: exists exactly when the machine's folder has a drive_e. It is made after the
    // machine, so the drive has to be looked up at the time of the call.
    if (c.makeFolder)
        ::mkdir((machine.Dir() + "/drive_e").c_str(), 0777);
    EXPECT_EQ(c.type, GetDriveTypeA(c.root));
}

// Only a drive's root has a type, with or without the backslash, so C:\Windows gives
// DRIVE_NO_ROOT_DIR although the folder exists. A null root means the drive of the current
// directory.
INSTANTIATE_TEST_SUITE_P(Cases, DriveTypes, ::testing::Values(
    DriveCase{"C:\\", false, DRIVE_FIXED},
    DriveCase{"c:", false, DRIVE_FIXED},
    DriveCase{"Z:\\", false, DRIVE_FIXED},
    DriveCase{"E:\\", false, DRIVE_NO_ROOT_DIR},
    DriveCase{"E:\\", true, DRIVE_FIXED},
    DriveCase{"C:\\Windows", false, DRIVE_NO_ROOT_DIR},
    DriveCase{nullptr, false, DRIVE_FIXED}));

// --- temporary files and paths ---------------------------------------------

struct TempPathCase { const char* tmp; const char* temp; const char* profile; const char* expected; };

class TempPath : public ::testing::TestWithParam<TempPathCase> {};

TEST_P(TempPath, ComesFromTmpTempOrTheProfileWithATrailingSeparator)
{
    MachineFolder machine;
    const auto& c = GetParam();
    // A null value removes the variable. The environment belongs to the whole process, so each
    // case sets or removes all three and inherits nothing from the one before.
    auto set = [](const char* name, const char* value) { SetEnvironmentVariableA(name, value); };
    set("TMP", c.tmp);
    set("TEMP", c.temp);
    set("USERPROFILE", c.profile);
    char buffer[MAX_PATH];
    // On success the length does not count the NUL, so n characters of the buffer are the path.
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    EXPECT_EQ(c.expected, std::string(buffer, n));
    // Too small a buffer gives the size needed, counting the NUL.
    EXPECT_EQ(n + 1, GetTempPathA(n, buffer));
    // n + 1 is the smallest size that works, one more than the size refused just before.
    EXPECT_EQ(n, GetTempPathA(n + 1, buffer));
}

// TMP wins over TEMP, and TEMP over the profile; with none of them set, the Windows folder is
// used. A separator is added only where it is missing, so "C:\T2\" stays as it is.
INSTANTIATE_TEST_SUITE_P(Cases, TempPath, ::testing::Values(
    TempPathCase{"C:\\T1", "C:\\T2", "C:\\Users\\u", "C:\\T1\\"},
    TempPathCase{nullptr, "C:\\T2\\", "C:\\Users\\u", "C:\\T2\\"},
    TempPathCase{nullptr, nullptr, "C:\\Users\\u", "C:\\Users\\u\\"},
    TempPathCase{nullptr, nullptr, nullptr, "C:\\Windows\\"}));

struct TempNameCase { const char* path; const char* prefix; UINT unique; const char* expected; };

class TempFileName : public ::testing::TestWithParam<TempNameCase> {};

TEST_P(TempFileName, WithAUniqueNumberOnlyFormsTheName)
{
    MachineFolder machine;
    const auto& c = GetParam();
    char name[MAX_PATH];
    // A number given by the caller comes back unchanged, and only the text of the name is built.
    // No test step creates C:\T, and the last check shows that no file is made either.
    EXPECT_EQ(c.unique, GetTempFileNameA(c.path, c.prefix, c.unique, name));
    EXPECT_STREQ(c.expected, name);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name));
}

// The prefix is cut to three characters, "abcdef" to "abc". The number appears in upper-case hex
// without padding and only with its low 16 bits: 0x12345 gives "2345", although the call still
// returns 0x12345.
INSTANTIATE_TEST_SUITE_P(Cases, TempFileName, ::testing::Values(
    TempNameCase{"C:\\T", "pre", 0x1F, "C:\\T\\pre1F.tmp"},
    TempNameCase{"C:\\T\\", "abcdef", 0xABCD, "C:\\T\\abcABCD.tmp"},
    TempNameCase{"C:\\T", "", 1, "C:\\T\\1.tmp"},
    TempNameCase{"C:\\T", "x", 0x12345, "C:\\T\\x2345.tmp"},
    TempNameCase{".", "~DF", 0xBEEF, ".\\~DFBEEF.tmp"}));

TEST_F(FileFixture, TempFileNameWithoutAUniqueNumberCreatesAFreshFile)
{
    char first[MAX_PATH], second[MAX_PATH];
    UINT a = GetTempFileNameA("C:\\t", "qvt", 0, first);
    // The first call has left its file behind, so the second has to pass over that name and take
    // another number.
    UINT b = GetTempFileNameA("C:\\t", "qvt", 0, second);
    ASSERT_NE(0u, a);
    ASSERT_NE(0u, b);
    EXPECT_NE(a, b);
    char expected[MAX_PATH];
    // The returned number is the one in the name, written in hex, so a caller can rebuild the name
    // from it.
    std::snprintf(expected, sizeof(expected), "C:\\t\\qvt%X.tmp", a);
    EXPECT_STREQ(expected, first);
    EXPECT_EQ(std::optional<std::string>(""), Slurp(Host(first)));
    EXPECT_EQ(std::optional<std::string>(""), Slurp(Host(second)));
    EXPECT_EQ(0u, GetTempFileNameA("C:\\missing", "qvt", 0, first));
}

// The rights a new file gets on the host: the creator's own unless the
// caller's DACL lets others in. Existing files keep theirs.
enum class Dacl { None, Null, Empty, Creator, CreatorAndEveryoneRead, EveryoneWrite };

// others holds the permission bits that group and others should get, in octal and before the umask
// is applied. The owner's bits are added in the tests.
struct NewFileRightsCase { Dacl dacl; DWORD attributes; mode_t others; };

// A descriptor whose DACL is the case's; the ACL lives in the caller's buffer.
void BuildDescriptor(Dacl dacl, BYTE (&acl)[512], SECURITY_DESCRIPTOR& descriptor)
{
    // AddAccessAllowedAce copies the SID into the ACL, so these buffers may end with the function.
    // The descriptor only points at the ACL, which must outlive it in the caller.
    BYTE creator[SECURITY_MAX_SID_SIZE], everyone[SECURITY_MAX_SID_SIZE];
    DWORD creatorLength = sizeof(creator), everyoneLength = sizeof(everyone);
    char domain[256], user[256];
    DWORD domainLength = sizeof(domain), userLength = sizeof(user);
    SID_NAME_USE use;
    ASSERT_TRUE(GetUserNameA(user, &userLength));
    ASSERT_TRUE(LookupAccountNameA(nullptr, user, creator, &creatorLength, domain, &domainLength, &use));
    // The length is both input and output: the first lookup has overwritten it with the length of
    // the domain it found, so it must be set back to the buffer's size.
    domainLength = sizeof(domain);
    ASSERT_TRUE(LookupAccountNameA(nullptr, "Everyone", everyone, &everyoneLength, domain, &domainLength, &use));
    ASSERT_TRUE(InitializeAcl((PACL)acl, sizeof(acl), ACL_REVISION));
    // None of the three conditions holds for Dacl::Empty, which leaves an ACL without entries.
    // That grants nobody anything, the opposite of having no ACL.
    if (dacl == Dacl::Creator || dacl == Dacl::CreatorAndEveryoneRead) {
        ASSERT_TRUE(AddAccessAllowedAce((PACL)acl, ACL_REVISION, GENERIC_ALL, creator));
    }
    if (dacl == Dacl::CreatorAndEveryoneRead) {
        ASSERT_TRUE(AddAccessAllowedAce((PACL)acl, ACL_REVISION, GENERIC_READ, everyone));
    }
    if (dacl == Dacl::EveryoneWrite) {
        ASSERT_TRUE(AddAccessAllowedAce((PACL)acl, ACL_REVISION, GENERIC_WRITE, everyone));
    }
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    // Dacl::None says that no DACL is present, so the pointer does not count; Dacl::Null says that
    // one is present but null, which grants everyone access. Both differ from an empty list.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, dacl != Dacl::None, dacl == Dacl::Null ? nullptr : (PACL)acl,
                                          FALSE));
}

class NewFileRights : public ::testing::TestWithParam<NewFileRightsCase> {};

TEST_P(NewFileRights, FollowTheDaclOfTheCaller)
{
    const auto& c = GetParam();
    MachineFolder machine;
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The bytes are used as an ACL through a cast, so they need an alignment that a plain byte
    // array does not promise.
    alignas(DWORD) BYTE acl[512];
    SECURITY_DESCRIPTOR descriptor;
    // A fatal assertion leaves only the function it is in. Without this wrapper the test would go
    // on with a half-built descriptor.
    ASSERT_NO_FATAL_FAILURE(BuildDescriptor(c.dacl, acl, descriptor));
    SECURITY_ATTRIBUTES security = {sizeof(security), &descriptor, FALSE};
    HANDLE file = CreateFileA("C:\\new.dat", GENERIC_WRITE, 0, &security, CREATE_NEW, c.attributes, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    struct stat info;
    ASSERT_EQ(0, ::stat(machine.Host("C:\\new.dat").c_str(), &info));
    const mode_t readOnly = (c.attributes & FILE_ATTRIBUTE_READONLY) ? 0222 : 0;
    // With a umask of 022, CreatorAndEveryoneRead gives (0600 | 0044) & ~022 = 0644, and
    // EveryoneWrite gives 0622 & ~022 = 0600. For Creator with the read-only attribute, 0600 loses
    // its write bit and becomes 0400.
    EXPECT_EQ((0600 | c.others) & ~readOnly & ~mask, info.st_mode & 0777);

    // Opening the existing file with other rights leaves its own.
    file = CreateFileA("C:\\new.dat", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    struct stat again;
    ASSERT_EQ(0, ::stat(machine.Host("C:\\new.dat").c_str(), &again));
    EXPECT_EQ(info.st_mode, again.st_mode);
}

// A new folder: the same rule, a right to read letting others list and
// enter it; a private folder is the creator's alone.
TEST_P(NewFileRights, FollowTheDaclOfTheCallerForFolders)
{
    const auto& c = GetParam();
    MachineFolder machine;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    alignas(DWORD) BYTE acl[512];
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_NO_FATAL_FAILURE(BuildDescriptor(c.dacl, acl, descriptor));
    SECURITY_ATTRIBUTES security = {sizeof(security), &descriptor, FALSE};
    ASSERT_TRUE(CreateDirectoryA("C:\\new", &security));
    struct stat info;
    ASSERT_EQ(0, ::stat(machine.Host("C:\\new").c_str(), &info));
    // Shifting the read bits right by two yields the execute bits, which on a folder allow
    // entering it: 0044 becomes 0055. A right to write alone, 0022, adds none. With a umask of 022
    // the first case expects 0755 and the second 0700.
    const mode_t others = c.others | ((c.others & 0044) >> 2);
    EXPECT_EQ((0700 | others) & ~mask, info.st_mode & 0777);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewFileRights, ::testing::Values(
    NewFileRightsCase{Dacl::None, FILE_ATTRIBUTE_NORMAL, 0066},
    NewFileRightsCase{Dacl::Null, FILE_ATTRIBUTE_NORMAL, 0066},
    NewFileRightsCase{Dacl::Empty, FILE_ATTRIBUTE_NORMAL, 0},
    NewFileRightsCase{Dacl::Creator, FILE_ATTRIBUTE_NORMAL, 0},
    NewFileRightsCase{Dacl::Creator, FILE_ATTRIBUTE_READONLY, 0},
    NewFileRightsCase{Dacl::CreatorAndEveryoneRead, FILE_ATTRIBUTE_NORMAL, 0044},
    NewFileRightsCase{Dacl::EveryoneWrite, FILE_ATTRIBUTE_NORMAL, 0022}));

TEST_F(FileFixture, TempFileIsReadableByItsOwnerOnly)
{
    char name[MAX_PATH];
    ASSERT_NE(0u, GetTempFileNameA("C:\\t", "qvt", 0, name));
    struct stat info;
    ASSERT_EQ(0, ::stat(Host(name).c_str(), &info));
    // Neither group nor others may have any right, whatever the umask of the process is.
    EXPECT_EQ(0u, info.st_mode & 0077);
}

struct FullPathCase { const char* input; const char* expected; const char* filePart; };

class FullPathName : public ::testing::TestWithParam<FullPathCase> {};

TEST_P(FullPathName, ResolvesAgainstTheCurrentDirectory)
{
    MachineFolder machine;
    const auto& c = GetParam();
    // The current directory belongs to the whole process, so it is saved here and restored at the
    // end; otherwise later tests would start in this machine's folder.
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof(previous)));
    ASSERT_TRUE(CreateDirectoryA("C:\\work", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\work\\sub", nullptr));
    // Entered in a different case from the one it was created with; the expected paths still show
    // the stored "C:\work\sub".
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\WORK\\sub"));
    char buffer[MAX_PATH];
    LPSTR filePart = nullptr;
    DWORD n = GetFullPathNameA(c.input, sizeof(buffer), buffer, &filePart);
    EXPECT_EQ(c.expected, std::string(buffer, n));
    // filePart points at the last component inside buffer, and is null when the path ends in a
    // separator and so has no such part.
    if (c.filePart) {
        EXPECT_STREQ(c.filePart, filePart);
    } else {
        EXPECT_EQ(nullptr, filePart);
    }
    // A buffer of n has no room for the NUL, so the call returns the size needed, n + 1.
    EXPECT_EQ(n + 1, GetFullPathNameA(c.input, n, buffer, nullptr));
    ASSERT_EQ(0, ::chdir(previous));
}

// The work is done on the text, so the files need not exist. ".\x\..\y\" drops ".", lets ".."
// cancel "x" and keeps the final separator, giving "C:\work\sub\y\". ".." cannot climb above a
// drive's root or a network share. A path that starts with a single backslash goes to Z:, although
// the current directory is on C:.
INSTANTIATE_TEST_SUITE_P(Cases, FullPathName, ::testing::Values(
    FullPathCase{"a.txt", "C:\\work\\sub\\a.txt", "a.txt"},
    FullPathCase{"..\\b", "C:\\work\\b", "b"},
    FullPathCase{".\\x\\..\\y\\", "C:\\work\\sub\\y\\", nullptr},
    FullPathCase{".", "C:\\work\\sub", "sub"},
    FullPathCase{"C:\\a\\.\\b\\..\\c", "C:\\a\\c", "c"},
    FullPathCase{"c:/a//b", "C:\\a\\b", "b"},
    FullPathCase{"C:\\..", "C:\\", nullptr},
    FullPathCase{"\\\\srv\\share\\..\\x", "\\\\srv\\share\\x", "x"},
    FullPathCase{"\\tmp\\x", "Z:\\tmp\\x", "x"}));

TEST_F(FileFixture, CurrentDirectoryIsAWindowsPathOfTheHostOne)
{
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof(previous)));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\T"));
    char buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof(buffer), buffer);
    // The directory was set as C:\T but is reported with the spelling it has on disk.
    EXPECT_EQ("C:\\t", std::string(buffer, n));
    // Two characters are too few, so the result is the size needed with the NUL, one more than the
    // length returned above.
    EXPECT_EQ(n + 1, GetCurrentDirectoryA(2, buffer));
    // Relative names now land in that folder.
    HANDLE file = Open("rel.txt", RW, 0, CREATE_NEW);
    CloseHandle(file);
    EXPECT_TRUE(Slurp(Host("C:\\t\\rel.txt")).has_value());
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\t\\missing"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    // Puts the process back where it was, so that later tests do not run inside this machine's
    // folder.
    ASSERT_EQ(0, ::chdir(previous));
}
