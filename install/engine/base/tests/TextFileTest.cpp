// Text files as the installer reads and writes them: both encodings byte for
// byte, broken UTF-16, lines past the bound, and the one-pass INI lookup.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/DebugLog.h"
#include "base/TextFile.h"
#include "base/TextLimits.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

std::string Slurp(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller opens it.
void Spit(const char* windowsPath, const std::string& bytes)
{
    std::ofstream(QvHostPath(windowsPath), std::ios::binary) << bytes;
}

// A work folder and a debug log of its own, whose lines a case can check.
class TextFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryA("C:\\t", nullptr));
        GetDebugLog().SetFileName("C:\\t\\debug.log");
    }
    std::string LogLines() const { return Slurp("C:\\t\\debug.log"); }

    // Opens without naming an encoding, so the file's first bytes decide, and reports which one
    // was found. The encoding is left untouched if the open fails.
    std::vector<CStdStr> ReadAll(const std::string& bytes, int& encoding)
    {
        Spit("C:\\t\\in.txt", bytes);
        TextFile file;
        std::vector<CStdStr> lines;
        // A marker line keeps a failed open apart from an empty file, which gives no lines at all.
        if (!file.Open("C:\\t\\in.txt", TextFile::MODE_READ, TextFile::ENCODING_NONE))
            return {"<not opened>"};
        encoding = file.GetEncoding();
        CStdStr line;
        while (file.ReadString(line))
            lines.push_back(line);
        // Reading again past the end must stay false and not repeat the last line.
        EXPECT_FALSE(file.ReadString(line));
        return lines;
    }
};

// Builds little-endian UTF-16 with its mark in front: 0xD83D becomes the bytes 3D D8. Units are
// written as given, so a case can pass half a surrogate pair.
std::string Utf16(std::initializer_list<int> units)
{
    std::string bytes("\xFF\xFE");
    for (int unit : units) {
        bytes.push_back((char)(unit & 0xFF));
        bytes.push_back((char)(unit >> 8));
    }
    return bytes;
}

struct ReadCase { const char* name; std::string bytes; int encoding; std::vector<CStdStr> lines; };

class TextFileRead : public TextFileFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextFileRead, GivesEveryLineThenFalse)
{
    int encoding = -1;
    EXPECT_EQ(GetParam().lines, ReadAll(GetParam().bytes, encoding));
    EXPECT_EQ(GetParam().encoding, encoding);
}

// Only one carriage return before the line feed belongs to the line end, so "b\r\r\n" reads as
// "b\r". A last line without a line feed still counts, but a final line feed opens no further
// empty line. A single byte FF is too short to be a mark and reads as ANSI. Half a surrogate pair
// or an odd last byte becomes U+FFFD, the bytes EF BF BD. The unit 0x0A41 contains the byte 0A,
// which ends a line only if a reader looks at bytes instead of whole units.
INSTANTIATE_TEST_SUITE_P(Cases, TextFileRead, ::testing::Values(
    ReadCase{.name = "AnsiLastLineOpen", .bytes = "a\nb\nc", .encoding = 1, .lines = {"a", "b", "c"}},
    ReadCase{.name = "AnsiCarriageReturns", .bytes = "a\r\nb\r\r\n", .encoding = 1, .lines = {"a", "b\r"}},
    ReadCase{.name = "AnsiEmptyLinesBeforeData", .bytes = "\n\nx\n\n", .encoding = 1, .lines = {"", "", "x"}},
    ReadCase{.name = "AnsiEmpty", .bytes = "", .encoding = 1, .lines = {}},
    ReadCase{.name = "AnsiOneByte", .bytes = "\xFF", .encoding = 1, .lines = {"\xFF"}},
    ReadCase{.name = "Utf16LastLineOpen", .bytes = Utf16({'a', '\n', 'b', '\r', '\n', 'c'}), .encoding = 2,
             .lines = {"a", "b", "c"}},
    ReadCase{.name = "Utf16MarkOnly", .bytes = "\xFF\xFE", .encoding = 2, .lines = {}},
    ReadCase{.name = "Utf16PairOutsideTheBmp", .bytes = Utf16({0xD83D, 0xDDA8, 0xE9, '\n'}), .encoding = 2,
             .lines = {"\xF0\x9F\x96\xA8\xC3\xA9"}},
    ReadCase{.name = "Utf16LoneSurrogate", .bytes = Utf16({0xD83D, 'x', '\n', 'y'}), .encoding = 2,
             .lines = {"\xEF\xBF\xBDx", "y"}},
    ReadCase{.name = "Utf16OddTrailingByte", .bytes = Utf16({'a', '\n'}) + "b", .encoding = 2,
             .lines = {"a", "\xEF\xBF\xBD"}},
    ReadCase{.name = "Utf16NarrowLineFeedIsNoEnd", .bytes = Utf16({0x0A41, 'z'}), .encoding = 2,
             .lines = {"\xE0\xA9\x81z"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase { const char* name; int encoding; CStdStr text; bool ok; std::string bytes; };

class TextFileWrite : public TextFileFixture, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TextFileWrite, WritesLineFeedsAsPairs)
{
    const auto& c = GetParam();
    TextFile file;
    ASSERT_TRUE(file.Open("C:\\t\\out.txt", TextFile::MODE_WRITE, c.encoding));
    // WriteString returns false for empty text although nothing went wrong with the file, so false
    // alone does not mean a failed write.
    EXPECT_EQ(c.ok, file.WriteString(c.text));
    // The file is read back through another stream, so it has to be closed first.
    file.Close();
    EXPECT_EQ(c.bytes, Slurp("C:\\t\\out.txt"));
}

// Each line feed gets a carriage return without a look at what precedes it: "a\r\n" comes out as
// "a\r\r\n", so callers should pass bare line feeds. The UTF-16 mark is written by Open, which is
// why it is there even when the text is empty.
INSTANTIATE_TEST_SUITE_P(Cases, TextFileWrite, ::testing::Values(
    WriteCase{.name = "Ansi", .encoding = 1, .text = "x\ny", .ok = true, .bytes = "x\r\ny"},
    WriteCase{.name = "AnsiPairGetsASecondReturn", .encoding = 1, .text = "a\r\n", .ok = true,
              .bytes = "a\r\r\n"},
    WriteCase{.name = "AnsiEmpty", .encoding = 1, .text = "", .ok = false, .bytes = ""},
    WriteCase{.name = "Utf16", .encoding = 2, .text = "\xC3\xA9\n", .ok = true,
              .bytes = Utf16({0xE9, '\r', '\n'})},
    WriteCase{.name = "Utf16OutsideTheBmp", .encoding = 2, .text = "\xF0\x9F\x96\xA8", .ok = true,
              .bytes = Utf16({0xD83D, 0xDDA8})},
    WriteCase{.name = "Utf16Empty", .encoding = 2, .text = "", .ok = false, .bytes = "\xFF\xFE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileFixture, OpensByModeAndEncodingWithTheirLogLines)
{
    TextFile file;
    EXPECT_EQ(TextFile::ENCODING_NONE, TextFile::DetectEncoding("C:\\t\\missing.txt"));
    EXPECT_FALSE(file.Open("", TextFile::MODE_READ, TextFile::ENCODING_ANSI));
    // Writing a new file needs a stated encoding, since there is nothing to detect it from. The
    // refusal comes before the file is created, as the next check shows.
    EXPECT_FALSE(file.Open("C:\\t\\new.txt", TextFile::MODE_WRITE, TextFile::ENCODING_NONE));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\t\\new.txt"));

    ASSERT_TRUE(file.Open("C:\\t\\new.txt", TextFile::MODE_WRITE, TextFile::ENCODING_UTF16LE));
    file.Close();
    EXPECT_EQ("\xFF\xFE", Slurp("C:\\t\\new.txt"));

    // Appending creates a missing file as writing does, and adds no second mark.
    ASSERT_TRUE(file.Open("C:\\t\\more.txt", TextFile::MODE_APPEND, TextFile::ENCODING_UTF16LE));
    file.WriteString("a");
    file.Close();
    // Without a stated encoding the existing mark decides, so the "b" goes in as UTF-16 and the
    // file stays in one encoding.
    ASSERT_TRUE(file.Open("C:\\t\\more.txt", TextFile::MODE_APPEND, TextFile::ENCODING_NONE));
    EXPECT_EQ(TextFile::ENCODING_UTF16LE, file.GetEncoding());
    file.WriteString("b");
    file.Close();
    EXPECT_EQ(Utf16({'a', 'b'}), Slurp("C:\\t\\more.txt"));

    EXPECT_FALSE(file.Open("C:\\t\\more.txt", 7, TextFile::ENCODING_ANSI));
    EXPECT_FALSE(file.Open("C:\\t\\missing.txt", TextFile::MODE_READ, TextFile::ENCODING_ANSI));
    // Just the unknown mode and the failed open are logged; the empty name and the missing
    // encoding are refused silently.
    EXPECT_EQ("TextFile::Open: file C:\\t\\more.txt: attempted to open with an unknown mode: 7\r\n"
              "TextFile::Open: open of C:\\t\\missing.txt failed.\r\n",
              LogLines());
}

TEST_F(TextFileFixture, ALineOverTheBoundComesCutAndMarked)
{
    // The bound counts characters, not bytes: in the UTF-16 text 10 letters take 20 bytes, and 8
    // letters still come back.
    SetTextLimits({.maxLineLength = 8});
    const std::string ansi = "short\n" + std::string(20, 'L') + "\nnext\n";
    const std::string utf16 = Utf16({'s', '\n', 'L', 'L', 'L', 'L', 'L', 'L', 'L', 'L', 'L', 'L', '\n', 'n'});
    for (const std::string& bytes : {ansi, utf16}) {
        Spit("C:\\t\\long.txt", bytes);
        TextFile file;
        ASSERT_TRUE(file.Open("C:\\t\\long.txt", TextFile::MODE_READ, TextFile::ENCODING_NONE));
        CStdStr line;
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_FALSE(file.LineTooLong());
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_TRUE(file.LineTooLong());
        EXPECT_EQ(CStdStr(8, 'L'), line);
        // The cut part of the long line is skipped, not returned as a line of its own, and the
        // mark is cleared by the next read.
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_FALSE(file.LineTooLong());
        EXPECT_EQ('n', line[0]);
    }
}

struct QuickCase { const char* name; const char* section; const char* key; bool found; CStdStr value; };

class QuickRead : public TextFileFixture, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickRead, FindsTheFirstMatchingLine)
{
    // "Name" stands in both sections called Main and the first one wins. "Later" is only in the
    // second, so the search must not stop where the first section ends. Section names, keys and
    // values are trimmed, and then the quotes around a value come off.
    Spit("C:\\t\\setup.ini", "; comment\r\n[Main]\r\nName=first\r\n[ Other ]\r\n  Key = \"a b\" \r\nBare\r\n"
                             "=skipped\r\n[MAIN]\r\nLater=yes\r\nName=second\r\n");
    const auto& c = GetParam();
    // The old text tells two failures apart: a key that is not found empties the value, while an
    // empty key is turned down before the value is touched and does not match the line "=skipped".
    CStdStr value("stale");
    EXPECT_EQ(c.found, QuickReadIniString("C:\\t\\setup.ini", c.section, c.key, value));
    EXPECT_EQ(c.value, value);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickRead, ::testing::Values(
    QuickCase{.name = "FirstSection", .section = "Main", .key = "name", .found = true, .value = "first"},
    QuickCase{.name = "SecondSectionOfTheName", .section = "main", .key = "LATER", .found = true, .value = "yes"},
    QuickCase{.name = "TrimmedAndUnquoted", .section = "other", .key = "Key", .found = true, .value = "a b"},
    QuickCase{.name = "KeyWithoutEquals", .section = "Other", .key = "bare", .found = true, .value = ""},
    QuickCase{.name = "NoSuchKey", .section = "Other", .key = "Name", .found = false, .value = ""},
    QuickCase{.name = "EmptyKey", .section = "Main", .key = "", .found = false, .value = "stale"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileFixture, QuickReadNamesAFileItCannotOpen)
{
    CStdStr value;
    EXPECT_FALSE(QuickReadIniString("C:\\t\\none.ini", "Main", "Name", value));
    // Looks for the path alone, so the wording of the message can change without breaking the
    // case.
    EXPECT_NE(std::string::npos, LogLines().find("C:\\t\\none.ini"));
}

} // namespace
