/*
 * Imports registry text, from a file and from strings, and compares what the registry then holds
 * with the expected bytes. Read fetches a value through the ordinary API, so the checks do not
 * depend on the importer's own view. One table covers the value forms of the fixture file, another
 * the malformed texts, whose error must name the line. Further tests cover deletions, repeated
 * import, a missing file and what remains after a failure halfway.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"
#include "platform/win32/LastError.h"

namespace {

// The type and data count only when result is ERROR_SUCCESS.
struct Stored {
    LONG result = ERROR_SUCCESS;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Asks for the size first and then for the data. A key that cannot be opened reports its error in
// the same field, so ERROR_FILE_NOT_FOUND may mean a missing key as well as a missing value.
Stored Read(HKEY root, const char* path, const char* name)
{
    Stored stored;
    HKEY key = nullptr;
    stored.result = RegOpenKeyExA(root, path, 0, KEY_READ, &key);
    if (stored.result != ERROR_SUCCESS)
        return stored;
    DWORD size = 0;
    stored.result = RegQueryValueExA(key, name, nullptr, &stored.type, nullptr, &size);
    if (stored.result == ERROR_SUCCESS) {
        // An empty value gives size 0, and the second query then has to succeed with no room at
        // all.
        stored.data.resize(size);
        stored.result = RegQueryValueExA(key, name, nullptr, &stored.type, stored.data.data(), &size);
    }
    RegCloseKey(key);
    return stored;
}

// The closing NUL belongs to the stored data: Sz("yes") is 4 bytes.
std::vector<BYTE> Sz(const char* text)
{
    return std::vector<BYTE>(text, text + std::strlen(text) + 1);
}

// Every failure to open counts as absent, not only a missing key.
bool KeyExists(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

struct ImportedValue { const char* name; DWORD type; std::vector<BYTE> data; };

class RegImportFixture : public ::testing::TestWithParam<ImportedValue> {};

// Imports the whole fixture afresh for each row and checks the single value the row names, so one
// bad form does not hide the others.
TEST_P(RegImportFixture, StoresEachValueForm)
{
    MachineFolder machine;
    std::string error;
    ASSERT_TRUE(QvRegImportFile("data/Fixture.reg", &error)) << error;
    Stored stored = Read(HKEY_LOCAL_MACHINE, "Software\\QvFixture", GetParam().name);
    ASSERT_EQ(ERROR_SUCCESS, stored.result);
    EXPECT_EQ(GetParam().type, stored.type);
    EXPECT_EQ(GetParam().data, stored.data);
}

// Numbers are stored low byte first: 0x2a is {0x2a, 0, 0, 0}, and {2, 0, 0, 0, 1, 0, 0, 0} is
// 0x100000002, which needs more than 32 bits. Multi holds "a" and "b c", each with its NUL, and
// one more NUL ends the list. The unnamed value is called "Default" in the test name, since that
// name may not be empty.
INSTANTIATE_TEST_SUITE_P(Cases, RegImportFixture, ::testing::Values(
    ImportedValue{"", REG_SZ, Sz("default text")},
    ImportedValue{"Text", REG_SZ, Sz("say \"hi\" in C:\\Temp")},
    ImportedValue{"Number", REG_DWORD, {0x2a, 0, 0, 0}},
    ImportedValue{"Big", REG_QWORD, {2, 0, 0, 0, 1, 0, 0, 0}},
    ImportedValue{"BigHex", REG_QWORD, {2, 0, 0, 0, 1, 0, 0, 0}},
    ImportedValue{"Bytes", REG_BINARY, {1, 2, 0xff}},
    ImportedValue{"Long", REG_BINARY, {0, 1, 2, 3, 4, 5, 6}},
    ImportedValue{"Empty", REG_BINARY, {}},
    ImportedValue{"None", REG_NONE, {}},
    ImportedValue{"Multi", REG_MULTI_SZ, {'a', 0, 'b', ' ', 'c', 0, 0}},
    ImportedValue{"MultiHex", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
    ImportedValue{"Expand", REG_EXPAND_SZ, Sz("%TEMP%\\x")}),
    [](const auto& info) { return std::string(*info.param.name ? info.param.name : "Default"); });

TEST(RegImport, DeletesValuesAndTreesAndReachesEveryRoot)
{
    MachineFolder machine;
    std::string error;
    ASSERT_TRUE(QvRegImportFile("data/Fixture.reg", &error)) << error;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Read(HKEY_LOCAL_MACHINE, "Software\\QvFixture", "Gone").result);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\QvFixture\\Old"));
    EXPECT_EQ(Sz("yes"), Read(HKEY_CURRENT_USER, "Software\\QvFixture", "User").data);
    EXPECT_TRUE(KeyExists(HKEY_USERS, ".DEFAULT\\QvFixture"));
    EXPECT_EQ(Sz("Quorvane.Job"), Read(HKEY_LOCAL_MACHINE, "Software\\Classes\\.qvj", "").data);

    // Importing again over what is there changes nothing.
    ASSERT_TRUE(QvRegImportFile("data/Fixture.reg", &error)) << error;
    EXPECT_EQ(Sz("default text"), Read(HKEY_LOCAL_MACHINE, "Software\\QvFixture", "").data);
}

// A file that cannot be found is reported twice: through the last error for code, and by name in
// the message for people.
TEST(RegImport, MissingFileFails)
{
    MachineFolder machine;
    std::string error;
    EXPECT_FALSE(QvRegImportFile("data/NoSuchFile.reg", &error));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_NE(std::string::npos, error.find("NoSuchFile.reg"));
}

// The line counts from 1 and is the one the message must name.
struct BadText { const char* label; const char* text; int line; };

class RegImportError : public ::testing::TestWithParam<BadText> {};

TEST_P(RegImportError, FailsNamingTheLine)
{
    MachineFolder machine;
    std::string error;
    EXPECT_FALSE(QvRegImport(GetParam().text, &error));
    std::string expected = "line " + std::to_string(GetParam().line) + ": ";
    EXPECT_EQ(0u, error.rfind(expected, 0)) << error;
    EXPECT_NE((DWORD)ERROR_SUCCESS, GetLastError());
}

INSTANTIATE_TEST_SUITE_P(Cases, RegImportError, ::testing::Values(
    BadText{"ValueBeforeKey", "REGEDIT4\n\n\"A\"=\"x\"\n", 3},
    BadText{"UnknownRoot", "[HKEY_NOWHERE\\Software]\n", 1},
    BadText{"UnclosedKey", "[HKLM\\Software\n", 1},
    BadText{"DeleteRoot", "[-HKLM]\n", 1},
    BadText{"BadDword", "[HKLM\\Software\\Q]\n\"N\"=dword:12345678a\n", 2},
    BadText{"BadHexByte", "[HKLM\\Software\\Q]\n; note\n\"B\"=hex:01,zz\n", 3},
    BadText{"HexContinuedThenBad", "[HKLM\\Software\\Q]\n\"B\"=hex:01,\\\n  02,\\\n  0x\n\"C\"=dword:1\n", 2},
    BadText{"Unterminated", "[HKLM\\Software\\Q]\n\"S\"=\"open\n", 2},
    BadText{"BadEscape", "[HKLM\\Software\\Q]\n\"S\"=\"a\\tb\"\n", 2},
    BadText{"NoEquals", "[HKLM\\Software\\Q]\n\"S\" \"x\"\n", 2},
    BadText{"UnknownForm", "[HKLM\\Software\\Q]\n\"S\"=float:1.5\n", 2},
    BadText{"HeaderNotFirst", "[HKLM\\Software\\Q]\nREGEDIT4\n", 2},
    BadText{"LineAfterLastContinuation", "[HKLM\\Software\\Q]\n\"B\"=hex:01,\\\n02\nbad\n", 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RegImport, StopsAtTheErrorKeepingWhatCameBefore)
{
    MachineFolder machine;
    std::string error;
    EXPECT_FALSE(QvRegImport("[HKLM\\Software\\Q]\n\"A\"=dword:1\n\"B\"=oops\n\"C\"=dword:3\n", &error));
    EXPECT_EQ(ERROR_SUCCESS, Read(HKEY_LOCAL_MACHINE, "Software\\Q", "A").result);
    // A was read from the same key just above, so this error can only mean that the value is
    // missing.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Read(HKEY_LOCAL_MACHINE, "Software\\Q", "C").result);
}
