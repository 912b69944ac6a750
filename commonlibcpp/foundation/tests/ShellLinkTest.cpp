/*
 * Checks CShellLink, the special folder lookup, the shortcut helpers and AnsiToWide by running
 * them against a MachineFolder set up for each test. Links are written through one CShellLink
 * object and read back through another, so the values compared have passed through the file. Two
 * of the tests also fetch the raw bytes with ReadHostBytes and decode them with ParseLinkFile,
 * which catches an error that writing and reading would share. An object is used in a fixed order:
 * Create, then SetProperties and Save, or Load and GetProperties.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/PathUtil.h"
#include "foundation/ShellLink.h"
#include "testing/MachineFolder.h"
#include "platform/shell/Com.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace {

// A file that cannot be opened gives an empty vector and no error. ParseLinkFile then reports it
// through its size check.
std::vector<unsigned char> ReadHostBytes(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the content
// can be read by the next call. It creates no folders and reports no failure; the folder has to
// exist beforehand.
void WriteHostFile(const char* windowsPath, const std::string& content)
{
    std::ofstream(QvHostPath(windowsPath), std::ios::binary) << content;
}

// Reads little-endian: the bytes 4C 00 00 00 give 0x4C. The top byte is cast before the shift
// because shifting it as an int could reach the sign bit. A read past the end throws from at(),
// which fails the test instead of returning stray memory.
uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | ((uint32_t)b.at(at + 3) << 24);
}

uint16_t U16(const std::vector<unsigned char>& b, size_t at) { return (uint16_t)(b.at(at) | (b.at(at + 1) << 8)); }

// UTF-16LE text of count units at an offset, narrowed: the tests use ASCII.
std::string Utf16At(const std::vector<unsigned char>& b, size_t at, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // A nonzero high byte is recorded as a failure, but the loop goes on and keeps only the
        // low byte.
        EXPECT_EQ(0, b.at(at + 2 * i + 1));
        out += (char)b.at(at + 2 * i);
    }
    return out;
}

// Stops at the zero byte, which is not included. Text without one ends in an exception from at()
// once the data runs out.
std::string AnsiAt(const std::vector<unsigned char>& b, size_t at)
{
    std::string out;
    while (b.at(at) != 0)
        out += (char)b.at(at++);
    return out;
}

// The parts of a link file a reader on any system looks at, parsed from the
// published layout without the shell's own code.
struct ParsedLink {
    uint32_t flags = 0;
    uint32_t fileSize = 0;
    int32_t iconIndex = 0;
    uint32_t showCommand = 0;
    std::string localBasePath;
    std::vector<std::string> strings;   // NAME, RELATIVE_PATH, WORKING_DIR, ARGUMENTS, ICON_LOCATION when flagged
    bool terminated = false;
};

// Walks the file with pos, since the optional parts have no fixed offsets: where one starts
// depends on the sizes of those before it. The parts must therefore be stepped over in file order,
// even when their content is not kept.
ParsedLink ParseLinkFile(const std::vector<unsigned char>& b)
{
    static const unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    ParsedLink link;
    // ASSERT macros need a function returning void, so the size is checked with EXPECT and
    // followed by an explicit return of the empty result.
    EXPECT_GE(b.size(), 0x4Cu);
    if (b.size() < 0x4C)
        return link;
    EXPECT_EQ(0x4Cu, U32(b, 0));
    EXPECT_EQ(0, std::memcmp(&b[4], kLinkClsid, sizeof kLinkClsid));
    link.flags = U32(b, 20);
    link.fileSize = U32(b, 52);
    link.iconIndex = (int32_t)U32(b, 56);
    link.showCommand = U32(b, 60);
    EXPECT_EQ(0u, U16(b, 64));   // no hot key
    size_t pos = 0x4C;
    // This size field does not count its own two bytes, hence the added 2.
    if (link.flags & 0x1)
        pos += 2 + U16(b, pos);
    // Here the size covers the whole block including the size field, so pos advances by exactly
    // that much. The path offset stored at byte 16 is relative to the start of the block, not of
    // the file.
    if (link.flags & 0x2) {
        uint32_t size = U32(b, pos);
        if (U32(b, pos + 8) & 0x1)
            link.localBasePath = AnsiAt(b, pos + U32(b, pos + 16));
        pos += size;
    }
    // The flags are listed in the order their strings lie in the file. An absent string is stored
    // as empty, so the result has five entries and an index means the same string in any link.
    for (uint32_t flag : {0x4u, 0x8u, 0x10u, 0x20u, 0x40u}) {
        if (!(link.flags & flag)) {
            link.strings.push_back(std::string());
            continue;
        }
        // The count is in UTF-16 units, not bytes, and no terminator follows. "-printpdf" has a
        // count of 9 and takes 2 + 18 = 20 bytes.
        uint16_t count = U16(b, pos);
        EXPECT_TRUE(link.flags & 0x80) << "strings are unicode";
        link.strings.push_back(Utf16At(b, pos + 2, count));
        pos += 2 + 2u * count;
    }
    // A block size below 4 marks the end of the data. The length test comes first so that a file
    // ending right after the strings gives false, not an exception.
    link.terminated = b.size() >= pos + 4 && U32(b, pos) < 4;
    return link;
}

class ShellLinkFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryPath("C:\\Apps\\Quorvane"));
        // The size 1234 is what the layout test expects to find in the link header, so the two
        // must change together.
        WriteHostFile("C:\\Apps\\Quorvane\\qvsendto.exe", std::string(1234, 'x'));
    }

    MachineFolder m_machine;
};

TEST_F(ShellLinkFile, ReadsBackWhatWasSavedAndHasThePublishedLayout)
{
    // The test does not create C:\Links\Send before saving.
    const char* linkPath = "C:\\Links\\Send\\Quorvane PDF.lnk";
    {
        // The inner scope destroys the writer before the reader opens the same path.
        CShellLink link;
        ASSERT_TRUE(link.Create(linkPath));
        ASSERT_TRUE(link.SetProperties("C:\\Apps\\Quorvane\\qvsendto.exe", "C:\\Apps\\Quorvane", "-printpdf",
                                       "Print as PDF", "C:\\Apps\\Quorvane\\qvsendto.exe", 2, SW_SHOWMAXIMIZED));
        ASSERT_TRUE(link.Save());
    }

    CShellLink reader;
    ASSERT_TRUE(reader.Create(linkPath));
    ASSERT_TRUE(reader.Load());
    CString target, directory, arguments, description, iconPath;
    // Both numbers start at -1, a value not expected below, so an output left untouched is
    // noticed.
    int iconIndex = -1;
    int showCommand = -1;
    ASSERT_TRUE(reader.GetProperties(&target, &directory, &arguments, &description, &iconPath, &iconIndex, &showCommand));
    EXPECT_STREQ("C:\\Apps\\Quorvane\\qvsendto.exe", target);
    EXPECT_STREQ("C:\\Apps\\Quorvane", directory);
    EXPECT_STREQ("-printpdf", arguments);
    EXPECT_STREQ("Print as PDF", description);
    EXPECT_STREQ("C:\\Apps\\Quorvane\\qvsendto.exe", iconPath);
    EXPECT_EQ(2, iconIndex);
    EXPECT_EQ(SW_SHOWMAXIMIZED, showCommand);

    ParsedLink parsed = ParseLinkFile(ReadHostBytes(linkPath));
    // Bits 0x1 and 0x8 must be clear: no item list and no relative path. The sum is 0xF6.
    EXPECT_EQ(0x2u | 0x4u | 0x10u | 0x20u | 0x40u | 0x80u, parsed.flags);
    EXPECT_EQ(1234u, parsed.fileSize);
    EXPECT_EQ(2, parsed.iconIndex);
    EXPECT_EQ(3u, parsed.showCommand);
    EXPECT_EQ("C:\\Apps\\Quorvane\\qvsendto.exe", parsed.localBasePath);
    // The empty second entry stands for the relative path, whose flag is not set.
    EXPECT_EQ((std::vector<std::string>{"Print as PDF", "", "C:\\Apps\\Quorvane", "-printpdf",
                                        "C:\\Apps\\Quorvane\\qvsendto.exe"}),
              parsed.strings);
    EXPECT_TRUE(parsed.terminated);
}

TEST_F(ShellLinkFile, UncTargetAndMissingTextsReadBack)
{
    const char* linkPath = "C:\\Links\\share.lnk";
    {
        CShellLink link;
        ASSERT_TRUE(link.Create(linkPath));
        ASSERT_TRUE(link.SetProperties("\\\\printhost\\tools\\bin\\convert.exe", NULL, NULL, NULL, NULL, 0, SW_SHOWNORMAL));
        ASSERT_TRUE(link.Save());
    }
    CShellLink reader;
    ASSERT_TRUE(reader.Create(linkPath));
    ASSERT_TRUE(reader.Load());
    // The "unset" texts prove that a missing property overwrites the caller's string with an empty
    // one. Outputs the caller does not want are passed as NULL.
    CString target("unset"), arguments("unset"), iconPath("unset");
    int showCommand = 0;
    ASSERT_TRUE(reader.GetProperties(&target, NULL, &arguments, NULL, &iconPath, NULL, &showCommand));
    EXPECT_STREQ("\\\\printhost\\tools\\bin\\convert.exe", target);
    EXPECT_STREQ("", arguments);
    EXPECT_STREQ("", iconPath);
    EXPECT_EQ(SW_SHOWNORMAL, showCommand);

    ParsedLink parsed = ParseLinkFile(ReadHostBytes(linkPath));
    // Texts given as NULL must leave their flags clear, not be stored as strings of length zero.
    EXPECT_EQ(0x2u | 0x80u, parsed.flags);
    EXPECT_EQ(1u, parsed.showCommand);
}

TEST_F(ShellLinkFile, LoadFailsForMissingFileAndForOtherContent)
{
    CShellLink link;
    ASSERT_TRUE(link.Create("C:\\Links\\none.lnk"));
    EXPECT_FALSE(link.Load());

    ASSERT_TRUE(CreateDirectoryPath("C:\\Links"));
    // The header size is right, the class identifier is not.
    static const char kNotALink[] = "L\0\0\0not a shell link at all, only text to pad out a header";
    // The length is passed explicitly because the content has zero bytes near its start; built
    // from the pointer alone, the string would be just "L".
    WriteHostFile("C:\\Links\\text.lnk", std::string(kNotALink, sizeof kNotALink - 1));
    CShellLink other;
    ASSERT_TRUE(other.Create("C:\\Links\\text.lnk"));
    EXPECT_FALSE(other.Load());

    // A header cut short in the middle of the string data.
    {
        CShellLink writer;
        ASSERT_TRUE(writer.Create("C:\\Links\\whole.lnk"));
        ASSERT_TRUE(writer.SetProperties("C:\\Apps\\Quorvane\\qvsendto.exe", NULL, "-printpdf", NULL, NULL, 0, 1));
        ASSERT_TRUE(writer.Save());
    }
    std::vector<unsigned char> bytes = ReadHostBytes("C:\\Links\\whole.lnk");
    // Eight bytes are the four-byte end marker plus the last two UTF-16 characters of "-printpdf",
    // so the stored count reaches past the end of the file.
    WriteHostFile("C:\\Links\\cut.lnk", std::string(bytes.begin(), bytes.end() - 8));
    CShellLink cut;
    ASSERT_TRUE(cut.Create("C:\\Links\\cut.lnk"));
    EXPECT_FALSE(cut.Load());
}

// Every operation of a link whose creation failed, and of a closed one.
void ExpectAllOperationsFail(CShellLink& link)
{
    CString target;
    EXPECT_FALSE(link.SetProperties("C:\\x.exe", NULL, NULL, NULL, NULL, 0, 1));
    EXPECT_FALSE(link.GetProperties(&target, NULL, NULL, NULL, NULL, NULL, NULL));
    EXPECT_FALSE(link.Save());
    EXPECT_FALSE(link.Load());
}

TEST(ShellLinkState, FailedCreateAndCloseAnswerFalse)
{
    MachineFolder machine;
    CShellLink fresh;
    ExpectAllOperationsFail(fresh);

    // A thread already in the multithreaded model cannot enter the apartment one.
    ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_MULTITHREADED));
    {
        // The scope ends this link before CoUninitialize, while the thread is still in the
        // multithreaded model.
        CShellLink link;
        EXPECT_FALSE(link.Create("C:\\Links\\a.lnk"));
        ExpectAllOperationsFail(link);
    }
    CoUninitialize();

    CShellLink link;
    ASSERT_TRUE(link.Create("C:\\Links\\a.lnk"));
    // The link is still in scope at the last CoInitializeEx, so Close itself has to give COM up.
    // That call answers S_OK only on a thread with no initialization left; a leftover one would
    // give S_FALSE or RPC_E_CHANGED_MODE.
    link.Close();
    ExpectAllOperationsFail(link);
    // COM left by Close and the destructors: the thread may take the other model again.
    EXPECT_EQ(S_OK, CoInitializeEx(NULL, COINIT_MULTITHREADED));
    CoUninitialize();
}

class ShellLinkFolders : public ::testing::Test
{
protected:
    MachineFolder m_machine;
};

TEST_F(ShellLinkFolders, SpecialFoldersLieInTheProfile)
{
    CString profile = GetSpecialFolder(CSIDL_PROFILE);
    ASSERT_FALSE(profile.IsEmpty());
    char expected[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableA("USERPROFILE", expected, MAX_PATH), 0u);
    EXPECT_STREQ(expected, profile);
    EXPECT_STREQ(MakeFilePath(profile, "Desktop"), GetSpecialFolder(CSIDL_DESKTOPDIRECTORY));
    CString sendTo = GetSpecialFolder(CSIDL_SENDTO);
    // Find answering 0 means the path begins with the application data folder.
    EXPECT_EQ(0, sendTo.Find(GetSpecialFolder(CSIDL_APPDATA))) << (LPCTSTR)sendTo;
    EXPECT_STREQ(MakeFilePath(GetSpecialFolder(CSIDL_PROGRAMS), "Startup"), GetSpecialFolder(CSIDL_STARTUP));

    EXPECT_STREQ("", GetSpecialFolder(0x7777));    // a number the shell does not know
    EXPECT_STREQ("", GetSpecialFolder(CSIDL_PRINTERS));   // a folder without a file-system path
}

TEST_F(ShellLinkFolders, StartupShortcutOfTargetIsNamedAfterIt)
{
    CString shortcut = MakeFilePath(GetSpecialFolder(CSIDL_STARTUP), "tool", "lnk");
    EXPECT_FALSE(StartupShortcutExists("C:\\dir\\tool.exe"));
    UpdateStartupShortcut("C:\\dir\\tool.exe", TRUE);
    EXPECT_TRUE(FileExists(shortcut));
    EXPECT_TRUE(StartupShortcutExists("C:\\dir\\tool.exe"));
    // Only the base name counts: both paths lead to tool.lnk, and the target stored in it is not
    // compared. Programs with the same base name therefore share one startup shortcut.
    EXPECT_TRUE(StartupShortcutExists("D:\\other\\tool.com"));

    CShellLink link;
    ASSERT_TRUE(link.Create(shortcut));
    ASSERT_TRUE(link.Load());
    CString target;
    int showCommand = 0;
    ASSERT_TRUE(link.GetProperties(&target, NULL, NULL, NULL, NULL, NULL, &showCommand));
    EXPECT_STREQ("C:\\dir\\tool.exe", target);
    EXPECT_EQ(SW_SHOWNORMAL, showCommand);

    UpdateStartupShortcut("C:\\dir\\tool.exe", FALSE);
    EXPECT_FALSE(StartupShortcutExists("C:\\dir\\tool.exe"));
}

TEST_F(ShellLinkFolders, ProgramsShortcutInNewSubfolderAndItsRemoval)
{
    CString programs = GetSpecialFolder(CSIDL_PROGRAMS);
    CString subfolder = MakeFilePath(programs, "Quorvane\\Tools");
    // Asking for the path must not create the folder. It also means the next call has to build the
    // whole chain, from Programs down to Tools.
    ASSERT_FALSE(DirectoryExists(programs));
    ASSERT_TRUE(UpdateUserProgramsShortcut("Admin", "C:\\Apps\\qvadmin.exe", "C:\\Apps", "-x", "Quorvane\\Tools", TRUE));
    CString shortcut = MakeFilePath(subfolder, "Admin", "lnk");
    ASSERT_TRUE(FileExists(shortcut));

    CShellLink link;
    ASSERT_TRUE(link.Create(shortcut));
    ASSERT_TRUE(link.Load());
    CString target, directory, arguments;
    ASSERT_TRUE(link.GetProperties(&target, &directory, &arguments, NULL, NULL, NULL, NULL));
    EXPECT_STREQ("C:\\Apps\\qvadmin.exe", target);
    EXPECT_STREQ("C:\\Apps", directory);
    EXPECT_STREQ("-x", arguments);

    // A second shortcut beside the first keeps the subfolders when the first goes.
    ASSERT_TRUE(UpdateUserProgramsShortcut("Help", "C:\\Apps\\help.exe", NULL, NULL, "Quorvane\\Tools", TRUE));
    // Removal finds the shortcut by name and subfolder alone, so the target, directory and
    // arguments may be NULL.
    EXPECT_TRUE(UpdateUserProgramsShortcut("Admin", NULL, NULL, NULL, "Quorvane\\Tools", FALSE));
    EXPECT_FALSE(FileExists(shortcut));
    EXPECT_TRUE(DirectoryExists(subfolder));

    // The last one takes the emptied subfolders with it, never the programs folder.
    EXPECT_TRUE(UpdateUserProgramsShortcut("Help", NULL, NULL, NULL, "Quorvane\\Tools", FALSE));
    EXPECT_FALSE(DirectoryExists(MakeFilePath(programs, "Quorvane")));
    EXPECT_TRUE(DirectoryExists(programs));
}

// With a NULL subfolder the shortcut lies directly in the common Programs folder, which must
// survive even when its removal leaves nothing of the test's there.
TEST_F(ShellLinkFolders, ProgramsShortcutWithoutSubfolderLeavesFolderInPlace)
{
    ASSERT_TRUE(UpdateCommonProgramsShortcut("Monitor", "C:\\Apps\\qvmon.exe", NULL, NULL, NULL, TRUE));
    CString common = GetSpecialFolder(CSIDL_COMMON_PROGRAMS);
    CString shortcut = MakeFilePath(common, "Monitor", "lnk");
    EXPECT_TRUE(FileExists(shortcut));
    EXPECT_TRUE(UpdateCommonProgramsShortcut("Monitor", NULL, NULL, NULL, NULL, FALSE));
    EXPECT_FALSE(FileExists(shortcut));
    EXPECT_TRUE(DirectoryExists(common));
}

TEST(ShellLinkText, AnsiToWideConvertsAndFitsTheBuffer)
{
    WCHAR buffer[8];
    // The input is 8 bytes of UTF-8 but only 6 wide characters, 7 with the terminator, so it fits:
    // the limit applies to the converted length. The returned pointer is the caller's own buffer.
    EXPECT_EQ(buffer, AnsiToWide("C:\\\xC3\xA9t\xC3\xA9", buffer, 8));
    EXPECT_EQ(std::u16string(u"C:\\\u00E9t\u00E9"), std::u16string(buffer));
    // Too long for the buffer: empty, never a path cut in the middle.
    AnsiToWide("C:\\a-longer-path", buffer, 8);
    // The path needs 17 units with its terminator. The buffer still held the earlier result, so an
    // empty string shows that the failed conversion cleared it.
    EXPECT_EQ(std::u16string(), std::u16string(buffer));
}

}
