// CFile, CStdioFile and CFileException: open flags against share modes, the
// exceptions callers catch, and the text mode of CStdioFile on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/mfc/File.h"
#include "testing/MachineFolder.h"

namespace {

const char kPath[] = "C:\\Spool\\Job.dat";

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\Spool", NULL)); }

    std::string HostBytes(const char* windowsPath) const
    {
        std::ifstream in(m_machine.Host(windowsPath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void PutHostBytes(const char* windowsPath, const std::string& bytes) const
    {
        std::ofstream out(m_machine.Host(windowsPath), std::ios::binary);
        out << bytes;
    }

    MachineFolder m_machine;
};

// ---- Share modes: a second open is refused where Windows refuses it -------

struct ShareCase { UINT first; UINT second; bool secondOpens; };

class FileShare : public FileTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(FileShare, SecondOpenFollowsTheFirstOnesShareMode)
{
    const auto& c = GetParam();
    PutHostBytes(kPath, "data");
    CFile first;
    ASSERT_TRUE(first.Open(kPath, c.first));
    CFile second;
    CFileException error;
    SetLastError(0);
    BOOL opened = second.Open(kPath, c.second, &error);
    EXPECT_EQ(c.secondOpens, opened != FALSE);
    if (!c.secondOpens) {
        EXPECT_EQ(CFileException::sharingViolation, error.m_cause);
        EXPECT_EQ(ERROR_SHARING_VIOLATION, error.m_lOsError);
        EXPECT_EQ(ERROR_SHARING_VIOLATION, (LONG)GetLastError());
        EXPECT_EQ(CFile::hFileNull, second.m_hFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileShare, ::testing::Values(
    ShareCase{CFile::modeRead | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyNone, true},
    ShareCase{CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
    ShareCase{CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
    ShareCase{CFile::modeRead | CFile::shareCompat, CFile::modeRead | CFile::shareDenyNone, false},
    ShareCase{CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, true},
    ShareCase{CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
    ShareCase{CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
    ShareCase{CFile::modeRead | CFile::shareDenyWrite, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, false},
    ShareCase{CFile::modeWrite | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
    ShareCase{CFile::modeWrite | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyNone, true},
    // The second one's share mode must allow the first one's access too.
    ShareCase{CFile::modeWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
    ShareCase{CFile::modeRead | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyRead, false},
    ShareCase{CFile::modeRead | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, true}));

TEST_F(FileTest, DestructorReleasesTheFileItOpened)
{
    PutHostBytes(kPath, "data");
    {
        CFile exclusive(kPath, CFile::modeRead | CFile::shareExclusive);
        CFile refused;
        EXPECT_FALSE(refused.Open(kPath, CFile::modeRead | CFile::shareDenyNone));
    }
    CFile again;
    EXPECT_TRUE(again.Open(kPath, CFile::modeRead | CFile::shareExclusive));
    again.Close();
    EXPECT_EQ(CFile::hFileNull, again.m_hFile);
    again.Close(); // closing a closed file does nothing
}

TEST_F(FileTest, AttachedHandleStaysOpenAfterTheObject)
{
    HANDLE handle = CreateFileA(kPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    {
        CFile attached(handle);
        attached.Write("ab", 2);
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(handle, "cd", 2, &written, NULL));
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ("abcd", HostBytes(kPath));
}

// ---- Failures to open ----------------------------------------------------

struct OpenFailCase { const char* path; UINT flags; int cause; LONG osError; };

class FileOpenFails : public FileTest, public ::testing::WithParamInterface<OpenFailCase> {};

TEST_P(FileOpenFails, FillsTheExceptionAndTheLastError)
{
    const auto& c = GetParam();
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(c.path, c.flags, &error));
    EXPECT_EQ(c.cause, error.m_cause);
    EXPECT_EQ(c.osError, error.m_lOsError);
    EXPECT_STREQ(c.path, (LPCTSTR)error.m_strFileName);
    EXPECT_EQ(c.osError, (LONG)GetLastError());
    EXPECT_FALSE(file.Open(c.path, c.flags)); // without a record to fill

    try {
        CFile thrown(c.path, c.flags);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(c.cause, e->m_cause);
        EXPECT_EQ(c.osError, e->m_lOsError);
        EXPECT_STREQ(c.path, (LPCTSTR)e->m_strFileName);
        e->Delete();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileOpenFails, ::testing::Values(
    OpenFailCase{"C:\\Spool\\missing.dat", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
    OpenFailCase{"C:\\Spool\\missing.dat", CFile::modeReadWrite | CFile::shareDenyNone, CFileException::fileNotFound,
                 ERROR_FILE_NOT_FOUND},
    OpenFailCase{"C:\\NoFolder\\x.dat", CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
                 ERROR_PATH_NOT_FOUND},
    OpenFailCase{"C:\\Spool", CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED}));

// ---- Creation, reading, writing and positions -----------------------------

TEST_F(FileTest, CreateTruncatesUnlessNoTruncate)
{
    PutHostBytes(kPath, "old contents");
    {
        CFile keep(kPath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(12u, keep.GetLength());
        EXPECT_EQ(ERROR_ALREADY_EXISTS, (LONG)GetLastError());
    }
    {
        CFile fresh(kPath, CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(0u, fresh.GetLength());
    }
    {
        CFile created("C:\\Spool\\new.dat", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(0u, created.GetLength());
    }
    EXPECT_EQ("", HostBytes(kPath));
}

TEST_F(FileTest, ReadWriteSeekAndLength)
{
    CFile file(kPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
    file.Write("0123456789", 10);
    EXPECT_EQ(10u, file.GetPosition());
    EXPECT_EQ(4u, file.Seek(4, CFile::begin));
    char buffer[16] = {};
    EXPECT_EQ(3u, file.Read(buffer, 3));
    EXPECT_STREQ("456", buffer);
    EXPECT_EQ(9u, file.Seek(2, CFile::current));
    EXPECT_EQ(1u, file.Read(buffer, sizeof(buffer)));
    EXPECT_EQ(0u, file.Read(buffer, sizeof(buffer))); // at the end: no bytes, no exception
    EXPECT_EQ(7u, file.Seek(-3, CFile::end));
    EXPECT_EQ(10u, file.SeekToEnd());
    file.SeekToBegin();
    EXPECT_EQ(0u, file.GetPosition());

    file.SetLength(4);
    EXPECT_EQ(4u, file.GetLength());
    EXPECT_EQ(4u, file.GetPosition());
    file.SetLength(6); // grows with zeros
    file.Flush();
    file.Close();
    EXPECT_EQ(std::string("0123\0\0", 6), HostBytes(kPath));
}

TEST_F(FileTest, FailuresThrowWithTheOsError)
{
    PutHostBytes(kPath, "data");
    CFile file(kPath, CFile::modeRead | CFile::shareDenyNone);
    try {
        file.Write("x", 1);
        ADD_FAILURE() << "write on a read-only handle";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::accessDenied, e->m_cause);
        EXPECT_EQ(ERROR_ACCESS_DENIED, e->m_lOsError);
        EXPECT_EQ(file.GetFilePath(), e->m_strFileName);
        e->Delete();
    }
    try {
        file.Seek(-1, CFile::begin);
        ADD_FAILURE() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::badSeek, e->m_cause);
        EXPECT_EQ(ERROR_NEGATIVE_SEEK, e->m_lOsError);
        e->Delete();
    }
    EXPECT_EQ(0u, file.GetPosition());
}

TEST_F(FileTest, PathNameAndTitle)
{
    PutHostBytes(kPath, "");
    CFile file;
    ASSERT_TRUE(file.Open("c:/spool/./job.dat", CFile::modeRead));
    EXPECT_STREQ("C:\\spool\\job.dat", (LPCTSTR)file.GetFilePath());
    EXPECT_STREQ("job.dat", (LPCTSTR)file.GetFileName());
    EXPECT_STREQ("job", (LPCTSTR)file.GetFileTitle());
    file.SetFilePath("D:\\Other\\archive.tar.gz");
    EXPECT_STREQ("archive.tar.gz", (LPCTSTR)file.GetFileName());
    EXPECT_STREQ("archive.tar", (LPCTSTR)file.GetFileTitle());
    file.SetFilePath("C:.profile");
    EXPECT_STREQ(".profile", (LPCTSTR)file.GetFileName());
    EXPECT_STREQ(".profile", (LPCTSTR)file.GetFileTitle());
    file.Close();
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
}

TEST_F(FileTest, RemoveAndRename)
{
    PutHostBytes(kPath, "x");
    CFile::Rename(kPath, "C:\\Spool\\Renamed.dat");
    EXPECT_EQ("x", HostBytes("C:\\Spool\\Renamed.dat"));
    CFile::Remove("c:\\spool\\renamed.DAT"); // names are found whatever their case
    for (const char* missing : {"C:\\Spool\\Renamed.dat", kPath}) {
        try {
            CFile::Remove(missing);
            ADD_FAILURE() << "removed a missing file";
        } catch (CFileException* e) {
            EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, e->m_lOsError);
            EXPECT_STREQ(missing, (LPCTSTR)e->m_strFileName);
            e->Delete();
        }
    }
    try {
        CFile::Rename(kPath, "C:\\Spool\\Other.dat");
        ADD_FAILURE() << "renamed a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        e->Delete();
    }
}

// ---- CFileException -------------------------------------------------------

struct CauseCase { LONG osError; int cause; };

class FileExceptionCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(FileExceptionCause, OsErrorToException)
{
    EXPECT_EQ(GetParam().cause, CFileException::OsErrorToException(GetParam().osError));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileExceptionCause, ::testing::Values(
    CauseCase{ERROR_SUCCESS, CFileException::none},
    CauseCase{ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
    CauseCase{ERROR_PATH_NOT_FOUND, CFileException::badPath},
    CauseCase{ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
    CauseCase{ERROR_ACCESS_DENIED, CFileException::accessDenied},
    CauseCase{ERROR_INVALID_HANDLE, CFileException::invalidFile},
    CauseCase{ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
    CauseCase{ERROR_NEGATIVE_SEEK, CFileException::badSeek},
    CauseCase{ERROR_CRC, CFileException::hardIO},
    CauseCase{ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
    CauseCase{ERROR_LOCK_VIOLATION, CFileException::lockViolation},
    CauseCase{ERROR_DISK_FULL, CFileException::diskFull},
    CauseCase{ERROR_HANDLE_EOF, CFileException::endOfFile},
    CauseCase{ERROR_INVALID_PRINTER_NAME, CFileException::genericException}));

TEST(FileExceptionValues, MatchMfc)
{
    EXPECT_EQ(0, CFileException::none);
    EXPECT_EQ(1, CFileException::genericException);
    EXPECT_EQ(2, CFileException::fileNotFound);
    EXPECT_EQ(11, CFileException::sharingViolation);
    EXPECT_EQ(13, CFileException::diskFull);
    EXPECT_EQ(14, CFileException::endOfFile);
    EXPECT_EQ(0x1000, CFile::modeCreate);
    EXPECT_EQ(0x2000, CFile::modeNoTruncate);
    EXPECT_EQ(0x40, CFile::shareDenyNone);
    EXPECT_EQ(0x8000, CFile::typeBinary);
}

TEST(FileExceptionMessage, SystemTextElseTheCause)
{
    char text[256];
    UINT help = 99;
    SetLastError(ERROR_INVALID_DATA);
    CFileException missing(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "C:\\x");
    EXPECT_TRUE(missing.GetErrorMessage(text, sizeof(text), &help));
    EXPECT_STREQ("The system cannot find the file specified.", text);
    EXPECT_EQ(0u, help);
    EXPECT_EQ((DWORD)ERROR_INVALID_DATA, GetLastError());

    EXPECT_TRUE(missing.GetErrorMessage(text, 11));
    EXPECT_STREQ("The system", text);

    CFileException full(CFileException::diskFull);
    EXPECT_TRUE(full.GetErrorMessage(text, sizeof(text)));
    EXPECT_STREQ("The disk is full.", text);

    // No system text for the code: the cause's text.
    CFileException odd(CFileException::hardIO, 0x7654321);
    EXPECT_TRUE(odd.GetErrorMessage(text, sizeof(text)));
    EXPECT_STREQ("There was a hardware error.", text);

    CException& base = missing;
    EXPECT_TRUE(base.GetErrorMessage(text, sizeof(text)));
    EXPECT_FALSE(missing.GetErrorMessage(text, 0));
}

TEST(FileExceptionDelete, FreesHeapExceptionsOnly)
{
    // Under the address sanitizer a wrong free or a leak fails the test.
    CFileException onStack(CFileException::badPath);
    onStack.Delete();
    EXPECT_EQ(CFileException::badPath, onStack.m_cause);
    CException* thrown = nullptr;
    try {
        CFileException::ThrowOsError(ERROR_LOCK_VIOLATION, "C:\\locked");
    } catch (CException* e) {
        thrown = e;
    }
    ASSERT_NE(nullptr, thrown);
    CFileException* file = dynamic_cast<CFileException*>(thrown);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(CFileException::lockViolation, file->m_cause);
    EXPECT_STREQ("C:\\locked", (LPCTSTR)file->m_strFileName);
    thrown->Delete();
}

// ---- CStdioFile -----------------------------------------------------------

TEST_F(FileTest, TextModeWritesCrLfAndReadsItBack)
{
    {
        CStdioFile out(kPath, CFile::modeCreate | CFile::modeWrite);
        out.WriteString("first\n");
        out.WriteString("\n");
        out.WriteString("cr lf\r\nlone\rcr\n");
        out.WriteString("no end");
    }
    EXPECT_EQ("first\r\n\r\ncr lf\r\r\nlone\rcr\r\nno end", HostBytes(kPath));

    CStdioFile in(kPath, CFile::modeRead);
    CString line("stale");
    std::vector<std::string> lines;
    while (in.ReadString(line))
        lines.push_back((LPCTSTR)line);
    EXPECT_EQ((std::vector<std::string>{"first", "", "cr lf\r", "lone\rcr", "no end"}), lines);
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(in.ReadString(line));
}

TEST_F(FileTest, BinaryModeKeepsTheBytes)
{
    {
        CStdioFile out(kPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        out.WriteString("a\nb\r\n");
    }
    EXPECT_EQ("a\nb\r\n", HostBytes(kPath));
    CStdioFile in(kPath, CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_STREQ("a", (LPCTSTR)line);
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_STREQ("b\r", (LPCTSTR)line);
    EXPECT_FALSE(in.ReadString(line));
}

TEST_F(FileTest, CrLfAcrossTheReadBufferBoundary)
{
    // Each CR falls on the last byte of a power-of-two block, so whatever the
    // read buffer's size, some LF comes only with the next fill.
    std::string bytes;
    std::vector<std::string> expected;
    for (size_t cr = 4095; cr < 300000; cr = cr * 2 + 1) {
        expected.push_back(std::string(cr - bytes.size(), 'x'));
        bytes += expected.back() + "\r\n";
    }
    PutHostBytes(kPath, bytes);
    CStdioFile in(kPath, CFile::modeRead);
    std::vector<std::string> lines;
    CString line;
    while (in.ReadString(line))
        lines.push_back((LPCTSTR)line);
    EXPECT_EQ(expected, lines);
}

TEST_F(FileTest, ReadStringIntoABufferKeepsTheNewLine)
{
    PutHostBytes(kPath, "abcdef\r\nxy\r\n");
    CStdioFile in(kPath, CFile::modeRead);
    char buffer[5];
    EXPECT_EQ(buffer, in.ReadString(buffer, sizeof(buffer)));
    EXPECT_STREQ("abcd", buffer);
    EXPECT_EQ(buffer, in.ReadString(buffer, sizeof(buffer)));
    EXPECT_STREQ("ef\n", buffer);
    EXPECT_EQ(buffer, in.ReadString(buffer, sizeof(buffer)));
    EXPECT_STREQ("xy\n", buffer);
    EXPECT_EQ(nullptr, in.ReadString(buffer, sizeof(buffer)));
}

TEST_F(FileTest, PositionsCountFileBytes)
{
    PutHostBytes(kPath, "one\r\ntwo\r\nthree\r\n");
    CStdioFile file(kPath, CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(5u, file.GetPosition());
    // A write after a read lands where the reading stopped, not at the end of
    // what was read ahead.
    file.WriteString("TWO\n");
    EXPECT_EQ(10u, file.GetPosition());
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ("three", (LPCTSTR)line);
    file.SeekToEnd();
    file.WriteString("four\n");
    EXPECT_EQ(23u, file.GetLength()); // counts bytes not yet written out
    EXPECT_EQ(23u, file.GetPosition());
    file.Seek(5, CFile::begin);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ("TWO", (LPCTSTR)line);
    file.Seek(-5, CFile::current);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ("TWO", (LPCTSTR)line);
    file.Close();
    EXPECT_EQ("one\r\nTWO\r\nthree\r\nfour\r\n", HostBytes(kPath));
}

TEST_F(FileTest, ReadAndWriteTranslateInTextMode)
{
    {
        CStdioFile out(kPath, CFile::modeCreate | CFile::modeWrite);
        out.Write("a\nb", 3);
        out.Flush(); // written out, visible to others
        EXPECT_EQ("a\r\nb", HostBytes(kPath));
    }
    CStdioFile in(kPath, CFile::modeRead | CFile::shareDenyWrite);
    char buffer[8] = {};
    EXPECT_EQ(3u, in.Read(buffer, sizeof(buffer)));
    EXPECT_STREQ("a\nb", buffer);

    CStdioFile raw(kPath, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite);
    char bytes[8] = {};
    EXPECT_EQ(4u, raw.Read(bytes, sizeof(bytes)));
    EXPECT_STREQ("a\r\nb", bytes);
}

TEST_F(FileTest, ManyLinesRoundTrip)
{
    const int count = 20000;
    {
        CStdioFile out(kPath, CFile::modeCreate | CFile::modeWrite);
        CString line;
        for (int i = 0; i < count; ++i) {
            line.Format("line %d of the spool log\n", i);
            out.WriteString(line);
        }
        out.Close();
    }
    CStdioFile in(kPath, CFile::modeRead);
    CString line;
    CString expected;
    int read = 0;
    while (in.ReadString(line)) {
        expected.Format("line %d of the spool log", read++);
        ASSERT_EQ(expected, line);
    }
    EXPECT_EQ(count, read);
}

} // namespace
