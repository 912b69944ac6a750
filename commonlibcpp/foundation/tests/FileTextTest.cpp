/*
 * Checks CFileText against real files on disk: lines read back by Gets, text written with either
 * line end, time-stamped writes and hex dumps. Reading tests put bytes on the host side, open them
 * under a Windows path and compare the pieces with fixed tables or with a separate model of the
 * splitting rules. Writing tests go through the fixture: Create opens its file, the test writes,
 * and Written closes the file and gives back its raw bytes. Time-stamped tests must fix the clock
 * before they write, and the fixture lets go of that clock after the test.
 */
#include <gmock/gmock.h>

#include <glob.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FileText.h"
#include "logging/LogFactory.h"
#include "logging/Logger.h"
#include "testing/LogCapture.h"
#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"

namespace {

std::string ReadHostBytes(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileTextTest : public ::testing::Test
{
protected:
    // The test clock is global state, so it is reset here even when a test that fixed it has
    // failed.
    void TearDown() override { QvSetTestClock(NULL); }

    static void WriteHostFile(const char* windowsPath, const std::string& content)
    {
        // The stream is a temporary that closes at the end of the statement, so the content is
        // complete before a test opens the file.
        std::ofstream(QvHostPath(windowsPath), std::ios::binary) << content;
    }
    static std::string ReadHostFile(const char* windowsPath) { return ReadHostBytes(QvHostPath(windowsPath)); }

    // An empty file to write, CR LF or LF line ends.
    void Create(bool lfMode)
    {
        // A failed ASSERT here leaves Create alone; the calling test still runs on.
        ASSERT_TRUE(m_file.Open(kPath, CFile::modeCreate | CFile::modeReadWrite));
        if (lfMode)
            m_file.SetLFMode();
    }
    // Closes the file before reading it, so the bytes on disk are complete. Nothing more can be
    // written to m_file after this call.
    std::string Written()
    {
        m_file.Close();
        return ReadHostFile(kPath);
    }

    // Fixes the clock; gives the prefix the time-stamped writes must carry.
    std::string FixClockAndExpectPrefix()
    {
        // 2023-12-31 23:59:59.750 UTC: a year end, so any zone offset changes
        // the date too; the milliseconds must not show.
        const time_t unixTime = 1704067199;
        // FILETIME counts 100 ns ticks from 1601, Unix time counts seconds from 1970, and
        // 11644473600 seconds lie between the two. The 750 ms add 7500000 ticks.
        const ULONGLONG ticks = ((ULONGLONG)unixTime + 11644473600ull) * 10000000ull + 750ull * 10000ull;
        const FILETIME utc = {(DWORD)ticks, (DWORD)(ticks >> 32)};
        QvSetTestClock(&utc);
        struct tm local;
        // The prefix is built in the zone of the machine that runs the test, so the test holds in
        // any zone. A write that rounded the 750 ms up would show the next second, here even
        // another year in UTC.
        localtime_r(&unixTime, &local);
        char text[64];
        std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S ", &local);
        return text;
    }

    static constexpr const char* kPath = "C:\\out.txt";
    MachineFolder m_machine;
    CFileText m_file;
};

// What Gets must give for the bytes with a buffer of the size, worked out
// apart from it: cut at each LF, then a line that does not fit comes in pieces
// of size - 1 bytes; the piece that holds the LF loses it, and a CR just before
// it in the same piece.
std::vector<std::string> ExpectedPieces(const std::string& bytes, size_t size)
{
    std::vector<std::string> pieces;
    // The last byte of the buffer is for the closing NUL. The size must be 2 or more: with no room
    // the loop below would never move forward.
    const size_t room = size - 1;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        // A line that fills the room exactly, LF included, stays whole: with size 10, eight
        // characters and an LF are 9 bytes and make one piece. Nine characters and an LF are 10
        // bytes, so they give a piece of nine and then an empty one for the LF.
        while (end - start > room) {
            pieces.push_back(bytes.substr(start, room));
            start += room;
        }
        std::string last = bytes.substr(start, end - start);
        // A piece without an LF keeps a CR at its end, because the CR is dropped together with an
        // LF and not alone.
        if (!last.empty() && last.back() == '\n') {
            last.pop_back();
            if (!last.empty() && last.back() == '\r')
                last.pop_back();
        }
        pieces.push_back(last);
        start = end;
    }
    return pieces;
}

std::vector<std::string> GetsAll(CFileText& file, UINT size)
{
    std::vector<std::string> pieces;
    std::vector<char> buffer(size);
    // A value no call should leave behind: the check after the loop proves that the failing last
    // call sets the length to 0.
    UINT length = 12345;
    while (file.Gets(buffer.data(), size, &length)) {
        // Holds just for content without NUL bytes, since strlen stops at the first one while the
        // length counts on.
        EXPECT_EQ(std::strlen(buffer.data()), length);
        pieces.emplace_back(buffer.data(), length);
    }
    EXPECT_EQ(0u, length);
    return pieces;
}

// Ghostscript's own PostScript: its start-up files, and the examples where
// the package ships them.
std::vector<std::string> PostScriptFiles()
{
    const char* const patterns[] = {"/usr/share/ghostscript/*/Resource/Init/*.ps",
                                    "/usr/share/ghostscript/*/examples/*.ps",
                                    "/usr/share/doc/ghostscript*/examples/*.ps"};
    std::vector<std::string> files;
    for (const char* pattern : patterns) {
        // Zeroed first, so that globfree has a valid structure to work on even when glob finds
        // nothing.
        glob_t found{};
        // A pattern without a match gives a non-zero result and adds no files; the callers check
        // for an empty list.
        if (glob(pattern, 0, NULL, &found) == 0)
            files.insert(files.end(), found.gl_pathv, found.gl_pathv + found.gl_pathc);
        globfree(&found);
    }
    return files;
}

std::string ToCRLF(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        // Puts a CR before each LF, even where one already stands: CR LF becomes CR CR LF. The
        // expected pieces are worked out from the converted bytes, so one CR then stays in the
        // text.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// ---- Gets -----------------------------------------------------------------

struct GetsCase {
    std::string content;
    UINT size;
    std::vector<std::pair<std::string, UINT>> lines; // text and length out of each call
};

class FileTextGets : public FileTextTest, public ::testing::WithParamInterface<GetsCase> {};

TEST_P(FileTextGets, GivesLinesAndPiecesThenTheEnd)
{
    const auto& c = GetParam();
    WriteHostFile("C:\\in.ps", c.content);
    CFileText file;
    ASSERT_TRUE(file.Open("C:\\in.ps", CFile::modeRead));
    std::vector<char> buffer(c.size);
    for (const auto& [text, length] : c.lines) {
        UINT got = 12345;
        ASSERT_TRUE(file.Gets(buffer.data(), c.size, &got));
        // The comparison reads the buffer up to its first NUL. That is why the case with binary
        // bytes expects the text "ab" but a length of 8.
        EXPECT_EQ(text, buffer.data());
        EXPECT_EQ(length, got);
    }
    UINT got = 12345;
    EXPECT_FALSE(file.Gets(buffer.data(), c.size, &got));
    EXPECT_EQ(0u, got);
    // The length argument may be left out, and a further call at the end of the file still gives
    // FALSE.
    EXPECT_FALSE(file.Gets(buffer.data(), c.size));
}

const std::string k25(25, 'x');

// The 25 x's with a buffer of 10 come as 9, 9 and 7 characters; the last read piece is 8 bytes
// with its LF. With a buffer of 2 each piece holds one byte, so the LF of "ab\ncd" is a piece of
// its own and comes out as an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, FileTextGets, ::testing::Values(
    GetsCase{"ab\r\ncd", 10, {{"ab", 2}, {"cd", 2}}},
    GetsCase{k25 + "\n", 10, {{k25.substr(0, 9), 9}, {k25.substr(0, 9), 9}, {k25.substr(0, 7), 7}}},
    GetsCase{"\n", 10, {{"", 0}}},
    GetsCase{"\r\n", 10, {{"", 0}}},
    GetsCase{"", 10, {}},
    // Nine bytes fill the buffer: the line comes whole, with its LF found.
    GetsCase{"12345678\n9", 10, {{"12345678", 8}, {"9", 1}}},
    // The CR ends one piece and the LF starts the next: the CR stays.
    GetsCase{"abcdefgh\r\nx", 10, {{"abcdefgh\r", 9}, {"", 0}, {"x", 1}}},
    // A CR without an LF is text.
    GetsCase{"a\rb\r", 10, {{"a\rb\r", 4}}},
    GetsCase{"%!PS-Adobe-3.0\r\n%%Creator: x\n\n%%EOF", 1000,
             {{"%!PS-Adobe-3.0", 14}, {"%%Creator: x", 12}, {"", 0}, {"%%EOF", 5}}},
    GetsCase{"ab\ncd", 2, {{"a", 1}, {"b", 1}, {"", 0}, {"c", 1}, {"d", 1}}},
    // A buffer of one byte has no room for text: it reads nothing.
    GetsCase{"ab\n", 1, {}},
    // Binary bytes: the text ends at a NUL, the LF behind it goes unseen and
    // the length counts every byte read.
    GetsCase{std::string("ab\0cd\nef", 8), 100, {{"ab", 8}}}));

// Keeps the texts of the events that reach it.
TEST_F(FileTextTest, GetsTellsTheDebugLogWhatItReadAndWhereItSeeks)
{
    CLogger& log = CLogFactory::Get().GetLogger("qorlog.common.FileText");
    // The logger keeps its appenders to the end of the process.
    static qvtest::LogCapture* recorder = [&log] {
        // The static initialiser runs once per process, so a repeated run of this test does not
        // add a second appender and record each event twice.
        auto* appender = new qvtest::LogCapture("FileTextRecorder");
        log.AddAppender(appender);
        return appender;
    }();
    // The recorder outlives the test, so lines from an earlier run have to go first.
    recorder->Clear();
    // The logger is shared by the whole process; its priority is put back after the loop so that
    // other tests do not log at debug level.
    const int priority = log.GetPriority();
    log.SetPriority(LogLevelDebug);

    WriteHostFile("C:\\in.ps", "ab\r\ncd");
    CFileText file;
    ASSERT_TRUE(file.Open("C:\\in.ps", CFile::modeRead));
    char line[10];
    while (file.Gets(line, sizeof(line))) {
    }
    log.SetPriority(priority);

    // The first read takes all 6 bytes, finds the LF and counts a line of 4 with its CR LF, so the
    // file goes back by 6 - 4 = 2 bytes. The second read gets "cd" without an LF and needs no
    // seek; the third reads 0 bytes and ends the loop.
    EXPECT_THAT(recorder->Lines(), ::testing::ElementsAre(
        "CFileText::Gets: Read=6 BufSize:10", "CFileText::Gets: Searching for LF...", "CFileText::Gets: LenLine=4",
        "CFileText::Gets: Seeking for 2 bytes",
        "CFileText::Gets: Read=2 BufSize:10", "CFileText::Gets: Searching for LF...",
        "CFileText::Gets: Read=0 BufSize:10"));
}

struct PostScriptCase { UINT size; bool crlf; };

class FileTextGetsPostScript : public FileTextTest, public ::testing::WithParamInterface<PostScriptCase> {};

TEST_P(FileTextGetsPostScript, ReadsGhostscriptFilesLineByLine)
{
    const auto& c = GetParam();
    const std::vector<std::string> files = PostScriptFiles();
    ASSERT_FALSE(files.empty()) << "Ghostscript's PostScript files are not installed";
    size_t checked = 0;
    for (const std::string& host : files) {
        std::string bytes = ReadHostBytes(host);
        // Gets ends its text at a NUL, which ExpectedPieces does not model, so files holding one
        // are left out.
        if (bytes.find('\0') != std::string::npos)
            continue;
        std::string windowsPath = QvWindowsPath(host);
        if (c.crlf) {
            bytes = ToCRLF(bytes);
            WriteHostFile("C:\\job.ps", bytes);
            windowsPath = "C:\\job.ps";
        }
        CFileText file;
        ASSERT_TRUE(file.Open(windowsPath.c_str(), CFile::modeRead | CFile::shareDenyWrite)) << windowsPath;
        EXPECT_EQ(ExpectedPieces(bytes, c.size), GetsAll(file, c.size)) << host;
        EXPECT_TRUE(file.IsEOF());
        ++checked;
    }
    // Without this the test would pass when every file found had been skipped.
    EXPECT_GT(checked, 0u);
}

// The sizes 16 and 100 force long lines into pieces. The CR LF runs shift the cuts by the added
// CRs, so that a cut can fall between CR and LF.
INSTANTIATE_TEST_SUITE_P(Cases, FileTextGetsPostScript, ::testing::Values(
    PostScriptCase{1000, false}, PostScriptCase{2048, false}, PostScriptCase{100, false}, PostScriptCase{16, false},
    PostScriptCase{1000, true}, PostScriptCase{2048, true}, PostScriptCase{100, true}, PostScriptCase{16, true}));

// ---- writing --------------------------------------------------------------

struct WriteCase { bool lfMode; std::string expected; };

class FileTextWrite : public FileTextTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(FileTextWrite, WritesTextsAndLineEnds)
{
    const auto& c = GetParam();
    Create(c.lfMode);
    // PutLine and Printf end their line, WriteText and Print do not. So the empty PutLine just
    // ends the line begun by "de", and "Copies=3" follows directly on the "z" from Print.
    m_file.PutLine("abc");
    m_file.WriteText("de");
    m_file.WriteText("");
    m_file.PutLine("");
    m_file.Print("%d|%5.2f|%-3s|%c", 42, 3.14159, "a", 'z');
    m_file.Printf("%s=%u", "Copies", 3u);
    // Moves the position to the start, so AppendLine has to go to the end by itself; otherwise
    // "end" would overwrite "abc".
    m_file.SeekToBegin();
    m_file.AppendLine("end");
    EXPECT_EQ(c.expected, Written());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTextWrite, ::testing::Values(
    WriteCase{false, "abc\r\nde\r\n42| 3.14|a  |zCopies=3\r\nend\r\n"},
    WriteCase{true, "abc\nde\n42| 3.14|a  |zCopies=3\nend\n"}));

// The mode counts at the moment of each write: lines already in the file keep the end they were
// given.
TEST_F(FileTextTest, SwitchesLineEndsBetweenLines)
{
    Create(false);
    m_file.PutLine("abc");
    m_file.SetLFMode();
    m_file.PutLine("abc");
    m_file.SetCRLFMode();
    m_file.PutLine("abc");
    EXPECT_EQ("abc\r\nabc\nabc\r\n", Written());
}

TEST_F(FileTextTest, PutLineRewritesRealPostScriptByteForByte)
{
    const std::vector<std::string> files = PostScriptFiles();
    ASSERT_FALSE(files.empty());
    const std::string bytes = ReadHostBytes(files.front());
    std::vector<std::string> lines;
    std::string expected;
    for (size_t start = 0; start < bytes.size();) {
        size_t lf = bytes.find('\n', start);
        // The text goes up to the LF but not over it, so a CR in the source stays part of the
        // line. A last line without an LF still gets a CR LF in the expected text, as PutLine adds
        // one each time.
        size_t end = lf == std::string::npos ? bytes.size() : lf;
        lines.push_back(bytes.substr(start, end - start));
        expected += lines.back() + "\r\n";
        start = end + 1;
    }
    Create(false);
    for (const std::string& line : lines)
        m_file.PutLine(line.c_str());
    EXPECT_EQ(expected, Written());
}

struct LongTextCase { bool printf; std::string expected; };

class FileTextLongText : public FileTextTest, public ::testing::WithParamInterface<LongTextCase> {};

// The limit is on the formatted text, and Printf adds its line end after the cut: 9000 characters
// become 7999 and then CR LF, 8001 bytes in all.
TEST_P(FileTextLongText, CutsAt7999Characters)
{
    const auto& c = GetParam();
    const std::string text(9000, 'x');
    Create(false);
    if (c.printf)
        m_file.Printf("%s", text.c_str());
    else
        m_file.Print("%s", text.c_str());
    EXPECT_EQ(c.expected, Written());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTextLongText, ::testing::Values(
    LongTextCase{true, std::string(7999, 'x') + "\r\n"},
    LongTextCase{false, std::string(7999, 'x')}));

TEST_F(FileTextTest, TimeStampedWritesStartWithTheLocalTimeNow)
{
    const std::string prefix = FixClockAndExpectPrefix();
    Create(false);
    m_file.PutLineWithTime("started");
    m_file.PrintWithTime("%d job%s", 2, "s");
    // PrintWithTime leaves its line open; the empty PutLine closes it without adding a second time
    // stamp.
    m_file.PutLine("");
    m_file.PrintfWithTime("%s", "done");
    // The 7999 characters are counted without the time stamp, so this line is longer than the
    // limit by the whole prefix.
    m_file.PrintfWithTime("%s", std::string(9000, 'y').c_str());
    EXPECT_EQ(prefix + "started\r\n" + prefix + "2 jobs\r\n" + prefix + "done\r\n" + prefix + std::string(7999, 'y') +
                  "\r\n",
              Written());
}

// ---- HexDump --------------------------------------------------------------

const std::string kEquals(75, '=');
// The frame is as wide as a full dump line: 4 offset digits, two hex groups of 23, three gaps of 2
// and 19 for the quoted characters make 75.
const std::string kDashes(75, '-');

// 20 bytes are one full line and one of 4. The short line is filled with blanks in both the hex
// and the character part, so its closing quote stands in the same column.
TEST_F(FileTextTest, HexDumpOfTwentyBytes)
{
    const unsigned char data[20] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                                    0x00, 0x1F, 0x7F, 0xFF};
    Create(false);
    m_file.HexDump(FALSE, "Job header", data, sizeof(data));
    EXPECT_EQ(kEquals + "\r\n" +
                  "Job header - dumping 20 (0014h) bytes\r\n" +
                  kDashes + "\r\n" +
                  "0000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  'ABCDEFGH IJKLMNOP'\r\n"
                  "0010  00 1F 7F FF                                       '....             '\r\n" +
                  kEquals + "\r\n",
              Written());
}

TEST_F(FileTextTest, HexDumpShowsPrintableBytesAndBlanksPastTheEnd)
{
    // 0x20 and 0x7E are the first and last bytes shown as themselves. The quote is not escaped,
    // and CR and LF show as dots, so data cannot break a dump line.
    const unsigned char data[9] = {0x20, 0x7E, 0x19, 0x80, '\'', '\n', '\r', 'a', 'z'};
    Create(true);
    m_file.HexDump(FALSE, "", data, sizeof(data));
    EXPECT_EQ(kEquals + "\n - dumping 9 (0009h) bytes\n" + kDashes + "\n" +
                  "0000  20 7E 19 80 27 0A 0D 61  7A                       ' ~..'..a z       '\n" + kEquals + "\n",
              Written());
}

// With a length of 0 a NULL data pointer is accepted, and no offset line is written.
TEST_F(FileTextTest, HexDumpOfNothingIsTheFrameAlone)
{
    Create(false);
    m_file.HexDump(FALSE, "empty", NULL, 0);
    EXPECT_EQ(kEquals + "\r\nempty - dumping 0 (0000h) bytes\r\n" + kDashes + "\r\n" + kEquals + "\r\n", Written());
}

TEST_F(FileTextTest, HexDumpWithTimeStampsEveryLine)
{
    const std::string prefix = FixClockAndExpectPrefix();
    const unsigned char data[3] = {1, 2, 3};
    Create(true);
    m_file.HexDump(TRUE, "t", data, sizeof(data));
    EXPECT_EQ(prefix + kEquals + "\n" + prefix + "t - dumping 3 (0003h) bytes\n" + prefix + kDashes + "\n" + prefix +
                  "0000  01 02 03                                          '...              '\n" + prefix + kEquals +
                  "\n",
              Written());
}

TEST_F(FileTextTest, HexDumpOffsetsGrowPastFourDigits)
{
    // 0x10011 is 65553 bytes, 17 past the last four-digit offset line: one full line at 10000 and
    // a single byte at 10010. The offset has at least four digits and widens, rather than wrapping
    // to 0000.
    std::vector<unsigned char> data(0x10011, 'q');
    Create(true);
    m_file.HexDump(FALSE, "big", data.data(), (DWORD)data.size());
    const std::string text = Written();
    EXPECT_THAT(text, ::testing::HasSubstr("big - dumping 65553 (10011h) bytes\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("\nFFF0  71 71 71 71 71 71 71 71  71 71 71 71 71 71 71 71  'qqqqqqqq qqqqqqqq'\n"
                                           "10000  71 71 71 71 71 71 71 71  71 71 71 71 71 71 71 71  'qqqqqqqq qqqqqqqq'\n"
                                           "10010  71                                                'q                '\n" +
                                           kEquals + "\n"));
    // Frame, title and one line per 16 bytes.
    EXPECT_EQ(4 + 0x1002, std::count(text.begin(), text.end(), '\n'));
}

} // namespace
