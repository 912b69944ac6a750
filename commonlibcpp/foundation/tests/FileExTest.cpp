/*
 * Checks CFileEx: opening or creating without losing content, appending, handing handles from one
 * object to another, and sizes and times taken from an open file or by name. Files are prepared
 * and inspected through host streams, so what CFileEx did is judged without its own reading code.
 * Most tests close the object, or let it go out of scope, before they look at the content. The
 * parameterized suites add their cases to the same fixture.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <string>

#include "foundation/FileEx.h"
#include "testing/MachineFolder.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

class FileExTest : public ::testing::Test
{
protected:
    static void WriteHostFile(const char* windowsPath, const std::string& content)
    {
        // The temporary stream closes at the end of the statement, so no host handle is open when
        // CFileEx takes over.
        std::ofstream(QvHostPath(windowsPath), std::ios::binary) << content;
    }
    static std::string ReadHostFile(const char* windowsPath)
    {
        // A missing file also reads as an empty string. Tests for which that difference matters
        // ask HostFileExists as well.
        std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool HostFileExists(const char* windowsPath) { return std::ifstream(QvHostPath(windowsPath)).good(); }

    MachineFolder m_machine;
};

// The first cast keeps the low 32 bits and the shift brings down the high ones: 0x100000005 gives
// low 5 and high 1.
FILETIME FileTimeOf(ULONGLONG ticks)
{
    return FILETIME{(DWORD)ticks, (DWORD)(ticks >> 32)};
}

// FILETIME is a plain structure without a comparison of its own, so both halves are compared.
bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// ---- opening --------------------------------------------------------------

struct OpenOrCreateCase { bool exists; UINT mode; std::string contentAfter; };

// The fixture derives from the plain Test class, so the parameter comes in through
// WithParamInterface and not through TestWithParam.
class FileExOpenOrCreate : public FileExTest, public ::testing::WithParamInterface<OpenOrCreateCase> {};

TEST_P(FileExOpenOrCreate, OpensAnExistingFileAsItIsAndCreatesAMissingOne)
{
    const auto& c = GetParam();
    if (c.exists)
        WriteHostFile("C:\\job.ps", "abc");
    CFileEx file;
    ASSERT_TRUE(file.OpenOrCreate("C:\\job.ps", c.mode));
    EXPECT_TRUE(file.IsOpen());
    file.Close();
    // Needed beside the comparison of content, because for an empty expected text a file that was
    // never created would pass too.
    EXPECT_TRUE(HostFileExists("C:\\job.ps"));
    EXPECT_EQ(c.contentAfter, ReadHostFile("C:\\job.ps"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileExOpenOrCreate, ::testing::Values(
    OpenOrCreateCase{false, CFile::modeWrite, ""},
    OpenOrCreateCase{false, CFile::modeRead | CFile::shareDenyNone, ""},
    // The first attempt has no create flag, so an existing file is not emptied.
    OpenOrCreateCase{true, CFile::modeWrite, "abc"},
    OpenOrCreateCase{true, CFile::modeReadWrite | CFile::shareExclusive, "abc"}));

TEST_F(FileExTest, OpenOrCreateFailureLeavesTheSecondAttemptsError)
{
    CFileEx file;
    CFileException error;
    // Clears what earlier calls left, so the error checked below must come from this open.
    SetLastError(NO_ERROR);
    EXPECT_FALSE(file.OpenOrCreate("C:\\missing\\job.ps", CFile::modeWrite, &error));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
    // The failure is reported twice: through the last error and through the exception object,
    // whose cause must fit the system code.
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, error.m_lOsError);
    EXPECT_EQ(CFileException::badPath, error.m_cause);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.OpenForAppend("C:\\missing\\job.ps", CFile::modeWrite));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

struct AppendCase { bool exists; std::string contentAfter; };

class FileExOpenForAppend : public FileExTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(FileExOpenForAppend, WritesAfterWhatIsThere)
{
    const auto& c = GetParam();
    if (c.exists)
        WriteHostFile("C:\\spool.log", "abc");
    {
        CFileEx file;
        ASSERT_TRUE(file.OpenForAppend("C:\\spool.log", CFile::modeWrite));
        // Right after opening, the position is at the end, before anything is written. For a new
        // file that holds as well, with position and length both zero.
        EXPECT_TRUE(file.IsEOF());
        file.Write("de", 2);
    }
    EXPECT_EQ(c.contentAfter, ReadHostFile("C:\\spool.log"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileExOpenForAppend, ::testing::Values(
    AppendCase{true, "abcde"},
    AppendCase{false, "de"}));

TEST_F(FileExTest, IsEOFComparesPositionAndLength)
{
    WriteHostFile("C:\\a.txt", "xy");
    CFileEx file;
    ASSERT_TRUE(file.Open("C:\\a.txt", CFile::modeReadWrite));
    EXPECT_FALSE(file.IsEOF());
    char buffer[2];
    // Reads exactly the two bytes there are. IsEOF is already true without a further read that
    // fails, unlike feof in C.
    EXPECT_EQ(2u, file.Read(buffer, 2));
    EXPECT_TRUE(file.IsEOF());
    // Writing at the end moves position and length together to 3. The seek then goes back to 2,
    // and one byte lies ahead again.
    file.Write("z", 1);
    EXPECT_TRUE(file.IsEOF());
    file.Seek(-1, CFile::current);
    EXPECT_FALSE(file.IsEOF());
    file.SetLength(0);
    EXPECT_TRUE(file.IsEOF());
}

// ---- handles --------------------------------------------------------------

TEST_F(FileExTest, DetachOnAClosedObjectFails)
{
    CFileEx file;
    EXPECT_FALSE(file.IsOpen());
    // With no handle to give up, Detach reports failure.
    EXPECT_FALSE(file.Detach());
}

TEST_F(FileExTest, AttachOnAnOpenObjectKeepsItsHandle)
{
    CFileEx first, second;
    ASSERT_TRUE(first.OpenOrCreate("C:\\first.txt", CFile::modeWrite));
    ASSERT_TRUE(second.OpenOrCreate("C:\\second.txt", CFile::modeWrite));
    const HANDLE own = first.m_hFile;
    // Taking the second handle would lose the first one unclosed and leave two objects closing the
    // same one. The writes below show that each object still reaches its own file.
    EXPECT_FALSE(first.Attach(second.m_hFile));
    EXPECT_EQ(own, first.m_hFile);
    first.Write("1", 1);
    second.Write("2", 1);
    first.Close();
    second.Close();
    EXPECT_EQ("1", ReadHostFile("C:\\first.txt"));
    EXPECT_EQ("2", ReadHostFile("C:\\second.txt"));
}

TEST_F(FileExTest, HandedOverHandleOutlivesTheDetachedObjectAndClosesWithItsNewOwner)
{
    const char* path = "C:\\job.ps";
    const UINT exclusive = CFile::modeWrite | CFile::shareExclusive;
    {
        CFileEx taker;
        {
            CFileEx giver;
            ASSERT_TRUE(giver.OpenOrCreate(path, exclusive));
            // For a moment both objects hold the same handle. The giver must detach before it is
            // destroyed, or its destructor would close the handle under the taker.
            EXPECT_TRUE(taker.Attach(giver.m_hFile));
            EXPECT_TRUE(giver.Detach());
            EXPECT_FALSE(giver.IsOpen());
            EXPECT_FALSE(giver.Detach());
        }
        // Still held: the giver's destructor left the handle alone.
        CFileEx other;
        // The refusal proves that the handle is still open, since only an open exclusive handle
        // can cause a sharing violation.
        EXPECT_FALSE(other.Open(path, exclusive));
        EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
        taker.Write("data", 4);
    }
    CFileEx after;
    // The taker went out of scope above and closed the handle. If it had stayed open, this
    // exclusive open would fail.
    EXPECT_TRUE(after.Open(path, exclusive));
    after.Close();
    EXPECT_EQ("data", ReadHostFile(path));
}

TEST_F(FileExTest, CloseLeavesAClosedObjectThatTakesAHandleAgain)
{
    CFileEx file;
    ASSERT_TRUE(file.OpenOrCreate("C:\\a.txt", CFile::modeWrite));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // Close puts the member back to the null handle. That lets the second Close pass without
    // effect and lets Attach accept a new handle afterwards.
    EXPECT_EQ(CFile::hFileNull, file.m_hFile);
    file.Close();
    EXPECT_FALSE(file.IsOpen());

    CFileEx other;
    ASSERT_TRUE(other.OpenOrCreate("C:\\b.txt", CFile::modeWrite));
    EXPECT_TRUE(file.Attach(other.m_hFile));
    // From here on only the first object owns the handle, so it is closed once when both go out of
    // scope.
    EXPECT_TRUE(other.Detach());
    EXPECT_TRUE(file.IsOpen());
}

// ---- sizes ----------------------------------------------------------------

struct SizeCase { ULONGLONG length; DWORD high; DWORD low; };

class FileExSize : public FileExTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FileExSize, SplitsTheSizeIntoHalves)
{
    const auto& c = GetParam();
    CFileEx file;
    ASSERT_TRUE(file.OpenOrCreate("C:\\big.prn", CFile::modeReadWrite | CFile::shareDenyWrite));
    // The length is set without writing data, so the case above 4 GB needs no content from the
    // test.
    file.SetLength(c.length);
    // Starting from 7 shows that both halves are really written, even where the expected value is
    // zero.
    DWORD high = 7, low = 7;
    EXPECT_TRUE(file.GetFileSize(high, low));
    EXPECT_EQ(c.high, high);
    EXPECT_EQ(c.low, low);

    // Measured by name while the writer still holds the file.
    high = low = 7;
    // The file is still open for writing and denies only other writers, so the lookup must ask for
    // no write access and must tolerate the writer.
    EXPECT_TRUE(CFileEx::GetFileSizeByName("C:\\big.prn", high, low));
    EXPECT_EQ(c.high, high);
    EXPECT_EQ(c.low, low);
}

// A size of 0xFFFFFFFF has the same low half as INVALID_FILE_SIZE but is a valid size, so the call
// must still return TRUE. 0x100000005 splits into high 1 and low 5.
INSTANTIATE_TEST_SUITE_P(Cases, FileExSize, ::testing::Values(
    SizeCase{0, 0, 0},
    SizeCase{5, 0, 5},
    SizeCase{0xFFFFFFFFull, 0, 0xFFFFFFFFu},
    SizeCase{0x100000005ull, 1, 5}));

TEST_F(FileExTest, SizeFailsWithoutAFile)
{
    DWORD high = 0, low = 0;
    CFileEx closed;
    EXPECT_FALSE(closed.GetFileSize(high, low));
    // On a closed object the high half is overwritten with the invalid mark, so callers have to
    // check the return value before they use the sizes.
    EXPECT_EQ(INVALID_FILE_SIZE, high);
    EXPECT_FALSE(CFileEx::GetFileSizeByName("C:\\missing.prn", high, low));

    // A writer that lets nobody in keeps the size from being taken by name.
    CFileEx writer;
    ASSERT_TRUE(writer.OpenOrCreate("C:\\locked.prn", CFile::modeWrite | CFile::shareExclusive));
    EXPECT_FALSE(CFileEx::GetFileSizeByName("C:\\locked.prn", high, low));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
}

// ---- times ----------------------------------------------------------------

TEST_F(FileExTest, TimesSetByNameReadBackAndNullLeavesATime)
{
    WriteHostFile("C:\\copy.ps", "x");
    const FILETIME access = FileTimeOf(133000000000000000ull);
    const FILETIME write1 = FileTimeOf(132000000000000000ull);
    // File times count units of 100 nanoseconds. The 1230000 at the end is 0.123 seconds, so this
    // time also shows that fractions of a second are kept.
    const FILETIME write2 = FileTimeOf(132500000001230000ull);

    ASSERT_TRUE(CFileEx::SetFileTime("C:\\copy.ps", NULL, &access, &write1));
    FILETIME gotAccess{}, gotWrite{};
    ASSERT_TRUE(CFileEx::GetFileTime("C:\\copy.ps", NULL, &gotAccess, &gotWrite));
    EXPECT_TRUE(SameTime(access, gotAccess));
    EXPECT_TRUE(SameTime(write1, gotWrite));

    CFileEx file;
    ASSERT_TRUE(file.Open("C:\\copy.ps", CFile::modeReadWrite));
    // Only the write time is given. The access time set by name before must come back unchanged,
    // which shows that NULL means leave alone and not set to zero.
    ASSERT_TRUE(file.SetFileTime(NULL, NULL, &write2));
    ASSERT_TRUE(file.GetFileTime(NULL, &gotAccess, &gotWrite));
    EXPECT_TRUE(SameTime(access, gotAccess));
    EXPECT_TRUE(SameTime(write2, gotWrite));
    file.Close();
    // Opening the file to set its times must not have emptied it.
    EXPECT_EQ("x", ReadHostFile("C:\\copy.ps"));
}

TEST_F(FileExTest, TimesByNameFailForAMissingFileWithoutCreatingIt)
{
    const FILETIME time = FileTimeOf(132000000000000000ull);
    FILETIME got{};
    EXPECT_FALSE(CFileEx::SetFileTime("C:\\missing.ps", NULL, NULL, &time));
    // Setting a time needs a writable handle, and opening one must not create the file as
    // OpenOrCreate does.
    EXPECT_FALSE(HostFileExists("C:\\missing.ps"));
    EXPECT_FALSE(CFileEx::GetFileTime("C:\\missing.ps", NULL, NULL, &got));

    CFileEx closed;
    EXPECT_FALSE(closed.GetFileTime(NULL, NULL, &got));
    EXPECT_FALSE(closed.SetFileTime(NULL, NULL, &time));
}

} // namespace
