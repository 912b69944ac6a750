/*
 * Checks the LZ calls against files made by the host tools mscompress and msexpand, so that
 * expansion is compared with an independent implementation. Content produces the same bytes on
 * each run, Spit and Slurp write and read them through host paths, and Compress turns a plain file
 * into one with the trailing "_" and a chosen header character. The tests then open those files by
 * their C: paths and compare names, bytes, counts and error codes. Both tools must be installed on
 * the host, or the expectations in Compress and Expanded fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "platform/win32/File.h"
#include "platform/win32/LZExpand.h"
#include "testing/MachineFolder.h"

namespace {

// An empty file gives an empty string and a file that cannot be opened gives nullopt, so callers
// choose what a missing file compares as.
std::optional<std::string> Slurp(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Spit(const std::string& hostPath, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before a following command reads the file.
    std::ofstream(hostPath, std::ios::binary) << text;
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const std::string& hostPath)
{
    // Single quotes keep the shell from splitting at spaces or reading backslashes; the path must
    // hold no single quote itself.
    return "'" + hostPath + "'";
}

// The file compressed by mscompress as COMPRESS.EXE does, under the name
// with its last character replaced by "_"; the header keeps that character
// (COMPRESS's -r), which mscompress itself leaves out, unless missing is 0.
std::string Compress(const std::string& hostPlain, char missing)
{
    EXPECT_TRUE(Run("mscompress " + Quoted(hostPlain) + " >/dev/null 2>&1"));
    std::string marked = hostPlain;
    marked.back() = '_';
    // mscompress appends its mark: DATA.BIN becomes DATA.BIN_, which is renamed here to DATA.BI_.
    EXPECT_TRUE(Run("mv " + Quoted(hostPlain + "_") + " " + Quoted(marked)));
    std::string bytes = Slurp(marked).value_or("");
    // The header's character is byte 9, counted from 0. The size check keeps the write in bounds
    // when compression gave no usable file.
    if (bytes.size() > 9)
        bytes[9] = missing;
    Spit(marked, bytes);
    return marked;
}

// What msexpand makes of the compressed file.
std::string Expanded(const std::string& hostMarked)
{
    const std::string out = hostMarked + ".msexpand";
    // Input and output are redirected, so the name kept in the header has no say in where the
    // bytes go.
    EXPECT_TRUE(Run("msexpand < " + Quoted(hostMarked) + " > " + Quoted(out) + " 2>/dev/null"));
    return Slurp(out).value_or("<none>");
}

// A kind other than the three below comes back as its own text. "repeated" is 16 characters 400
// times, 6400 bytes.
std::string Content(const char* kind)
{
    std::string text = kind;
    if (text == "repeated") {
        text.clear();
        for (int i = 0; i < 400; ++i)
            text += "MZ driver bytes ";
    } else if (text == "words") {
        text.clear();
        // Gives word0, word919, word838 and so on, with a line break after the first word and
        // after every twelfth from there.
        for (int i = 0; i < 300; ++i)
            text += "word" + std::to_string(i * 7919 % 1000) + (i % 12 ? " " : "\r\n");
    } else if (text == "random") {
        // The standard fixes mt19937's sequence for a seed, so the bytes are the same everywhere.
        // About one in seven is an arbitrary byte and the rest are a, b or c, which mixes literals
        // with short repeats.
        std::mt19937 bits(47);
        text.resize(70000);
        for (char& c : text)
            c = (char)(bits() % 7 == 0 ? bits() : 'a' + bits() % 3);
    }
    return text;
}

// Expanded name of each kind of file: the header's character restores the
// name, a file without the mark or without the character keeps it.
struct ExpandedNameCase {
    const char* name;
    const char* file;
    // When false, a positive result writes a plain file and an error result leaves the file
    // absent.
    bool compress;
    char missing;
    INT result;
    const char* expanded;
};

class ExpandedName : public ::testing::TestWithParam<ExpandedNameCase> {};

TEST_P(ExpandedName, IsTheStoredNameOrTheSourceName)
{
    MachineFolder machine;
    const ExpandedNameCase& c = GetParam();
    ASSERT_TRUE(CreateDirectoryA("C:\\src", nullptr));
    std::string windowsPath = std::string("C:\\src\\") + c.file;
    if (c.compress) {
        std::string plain = machine.Host(windowsPath.c_str());
        // The plain name ends in x, which Compress replaces: DRIVER.DLx becomes DRIVER.DL_. The L
        // of the expected DRIVER.DLL can then come only from the header.
        plain.back() = 'x';
        Spit(plain, Content("repeated"));
        Compress(plain, c.missing);
    } else if (c.result > 0) {
        Spit(machine.Host(windowsPath.c_str()), "plain bytes");
    }
    // Filled beforehand, so a call that reports success without writing a name fails the
    // comparison.
    char buffer[MAX_PATH] = "sentinel";
    EXPECT_EQ(c.result, GetExpandedNameA(windowsPath.data(), buffer));
    if (c.result > 0) {
        EXPECT_EQ(std::string("C:\\src\\") + c.expanded, buffer);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpandedName, ::testing::Values(
    ExpandedNameCase{.name = "StoredCharacter", .file = "DRIVER.DL_", .compress = true, .missing = 'L', .result = 1,
                     .expanded = "DRIVER.DLL"},
    ExpandedNameCase{.name = "NoExtension", .file = "README_", .compress = true, .missing = 'X', .result = 1,
                     .expanded = "READMEX"},
    ExpandedNameCase{.name = "NoStoredCharacter", .file = "DRIVER.DL_", .compress = true, .missing = 0, .result = 1,
                     .expanded = "DRIVER.DL_"},
    ExpandedNameCase{.name = "PlainFile", .file = "NOTES.TX_", .compress = false, .missing = 0, .result = 1,
                     .expanded = "NOTES.TX_"},
    ExpandedNameCase{.name = "MissingFile", .file = "GONE.DL_", .compress = false, .missing = 0,
                     .result = LZERROR_BADINHANDLE, .expanded = ""}),
    [](const auto& info) { return std::string(info.param.name); });

// LZCopy gives what msexpand gives, for contents that exercise the window
// (repeats), the literal path (random bytes) and text. (mscompress itself
// loses bytes of files of a few bytes, so none is this short.)
class ExpansionBytes : public ::testing::TestWithParam<const char*> {};

TEST_P(ExpansionBytes, EqualMsexpandsOutput)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\src", nullptr));
    const std::string content = Content(GetParam());
    Spit(machine.Host("C:\\src\\DATA.BIN"), content);
    Compress(machine.Host("C:\\src\\DATA.BIN"), 'N');
    const std::string baseline = Expanded(machine.Host("C:\\src\\DATA.BI_"));
    // Shows first that the two tools give the content back, so a difference further down lies with
    // the LZ calls.
    ASSERT_EQ(content, baseline);
    OFSTRUCT sourceInfo;
    OFSTRUCT targetInfo;
    char source[] = "C:\\src\\DATA.BI_";
    char target[] = "C:\\src\\OUT.BIN";
    INT from = LZOpenFileA(source, &sourceInfo, OF_READ);
    ASSERT_GE(from, 0);
    INT to = LZOpenFileA(target, &targetInfo, OF_CREATE);
    ASSERT_GE(to, 0);
    // The count returned is that of the expanded bytes, 6400 for "repeated", and not the size of
    // the compressed source.
    EXPECT_EQ((LONG)content.size(), LZCopy(from, to));
    // Both are closed before the output is read through the host, so the comparison does not
    // depend on what a handle still buffers.
    LZClose(from);
    LZClose(to);
    EXPECT_EQ(baseline, Slurp(machine.Host("C:\\src\\OUT.BIN")).value_or("<none>"));
    EXPECT_STREQ("C:\\src\\DATA.BI_", sourceInfo.szPathName);
    EXPECT_EQ(sizeof(OFSTRUCT), sourceInfo.cBytes);
}

INSTANTIATE_TEST_SUITE_P(Contents, ExpansionBytes, ::testing::Values("repeated", "random", "words"));

// What a caller sees when a step cannot be done.
TEST(LZExpand, FailuresGiveTheirLzErrorCodes)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\src", nullptr));
    Spit(machine.Host("C:\\src\\DATA.BIN"), Content("random"));
    std::string marked = Compress(machine.Host("C:\\src\\DATA.BIN"), 'N');
    std::string truncated = Slurp(marked).value_or("");
    Spit(machine.Host("C:\\src\\CUT.BI_"), truncated.substr(0, 20));
    // CUT ends within the compressed data and HEAD within the header, soon after the character at
    // byte 9. Both still open; the damage shows only when LZCopy reads.
    Spit(machine.Host("C:\\src\\HEAD.BI_"), truncated.substr(0, 11));
    OFSTRUCT info;
    char missing[] = "C:\\src\\NONE.BI_";
    EXPECT_EQ(LZERROR_BADINHANDLE, LZOpenFileA(missing, &info, OF_READ));
    // The LZ code says only that there is no source handle; the reason is left in the OFSTRUCT.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, info.nErrCode);
    char cut[] = "C:\\src\\CUT.BI_";
    char head[] = "C:\\src\\HEAD.BI_";
    char out[] = "C:\\src\\OUT.BIN";
    INT to = LZOpenFileA(out, &info, OF_CREATE);
    ASSERT_GE(to, 0);
    for (char* name : {cut, head}) {
        INT from = LZOpenFileA(name, &info, OF_READ);
        ASSERT_GE(from, 0);
        EXPECT_EQ(LZERROR_READ, LZCopy(from, to)) << name;
        // A handle opened for reading is no target, and below, one opened with OF_CREATE is no
        // source.
        EXPECT_EQ(LZERROR_BADOUTHANDLE, LZCopy(from, from)) << name;
        EXPECT_EQ(LZERROR_BADINHANDLE, LZCopy(to, to)) << name;
        LZClose(from);
    }
    EXPECT_EQ(LZERROR_BADINHANDLE, LZCopy(12345, to));
    LZClose(to);
    // The file exists since the OF_CREATE above, so it is the open style that is refused.
    EXPECT_EQ(LZERROR_BADVALUE, LZOpenFileA(out, &info, 0x0002));
}

// A source deep enough that its path passes the OFSTRUCT's field still
// opens and expands.
TEST(LZExpand, ALongSourcePathExpands)
{
    MachineFolder machine;
    std::string folder = "C:\\" + std::string(100, 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    folder += "\\" + std::string(15, 'e');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string plain = folder + "\\DRIVER.DLL";
    Spit(machine.Host(plain.c_str()), Content("repeated"));
    std::string source = folder + "\\DRIVER.DL_";
    Compress(machine.Host(plain.c_str()), 'L');
    // 3 for the drive, 100 for the first folder, 16 for the second with its backslash and 11 for
    // the file name make 130, past the 128 characters of szPathName.
    ASSERT_EQ(130u, source.size());
    OFSTRUCT info;
    INT from = LZOpenFileA(source.data(), &info, OF_READ);
    ASSERT_GE(from, 0);
    char out[] = "C:\\OUT.DLL";
    INT to = LZOpenFileA(out, &info, OF_CREATE);
    ASSERT_GE(to, 0);
    EXPECT_EQ((LONG)Content("repeated").size(), LZCopy(from, to));
    LZClose(from);
    LZClose(to);
    EXPECT_EQ(Content("repeated"), Slurp(machine.Host("C:\\OUT.DLL")).value_or("<none>"));
}

// There are no short names: the path comes back as given, when it exists.
TEST(LZExpand, ShortPathNameIsThePathItself)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\Program Files Long", nullptr));
    char buffer[MAX_PATH];
    EXPECT_EQ(21u, GetShortPathNameA("C:\\Program Files Long", buffer, sizeof buffer));
    EXPECT_STREQ("C:\\Program Files Long", buffer);
    // A buffer that is too small gets the size needed with the terminator, 22, while success
    // returns the length without it, 21.
    EXPECT_EQ(22u, GetShortPathNameA("C:\\Program Files Long", buffer, 5));
    EXPECT_EQ(0u, GetShortPathNameA("C:\\Nowhere\\x", buffer, sizeof buffer));
    EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
}

} // namespace
