/*
 * Checks the expansion of %NAME% references, the reading and setting of environment values, and a
 * few text helpers, with an eye on where long values are cut. The variables live in the
 * environment of the test process and outlast a single test, so tests that need them set them
 * first. The user's value is written to the registry, which a MachineFolder provides for that
 * test.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/EnvironmentUtil.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

namespace {

// QVUNSET is removed explicitly, so a variable inherited from the shell cannot turn the unknown
// reference into a known one.
void SetVariables()
{
    ::setenv("QVX", "val", 1);
    ::setenv("QVY", "Other", 1);
    ::setenv("QVM", "MiXed", 1);
    ::unsetenv("QVUNSET");
}

} // namespace

// With matchCase the value follows the spelling of the reference: MiXed becomes MIXED for %QVM%,
// mixed for %qvm%, and stays as it is for %Qvm%.
struct ExpandCase { const char* text; BOOL matchCase; const char* result; };

class ExpandVars : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandVars, ReplacesReferencesUpToTheFirstUnknownOne)
{
    SetVariables();
    const auto& c = GetParam();
    EXPECT_STREQ(c.result, ExpandEnvironmentVars(c.text, c.matchCase));
}

// An unknown name ends the expansion, so in the fifth case QVX is replaced but QVY after the
// unknown name is not. In "%%QVX%" the first two percent signs enclose an empty name, which counts
// as unknown and stops everything.
INSTANTIATE_TEST_SUITE_P(Cases, ExpandVars, ::testing::Values(
    ExpandCase{"x%QVUNSET%y%PATH%", FALSE, "x%QVUNSET%y%PATH%"},
    ExpandCase{"a%QVX%b", FALSE, "avalb"},
    ExpandCase{"%QVX%%QVY%", FALSE, "valOther"},
    ExpandCase{"50%", FALSE, "50%"},
    ExpandCase{"%QVX%-%QVUNSET%-%QVY%", FALSE, "val-%QVUNSET%-%QVY%"},
    ExpandCase{"%%QVX%", FALSE, "%%QVX%"},
    ExpandCase{"%qvm%\\dir", FALSE, "MiXed\\dir"},
    ExpandCase{"%QVM%", TRUE, "MIXED"},
    ExpandCase{"%qvm%", TRUE, "mixed"},
    ExpandCase{"%Qvm%", TRUE, "MiXed"},
    ExpandCase{"", FALSE, ""}));

TEST(ExpandVars, CutsLongValuesAndResults)
{
    ::setenv("QVLONG", std::string(300, 'v').c_str(), 1);
    // One value is cut from 300 to 259 characters. A hundred of them would make 25900, so the
    // whole result meets its own limit of 16383.
    EXPECT_EQ(259, ExpandEnvironmentVars("%QVLONG%").GetLength());
    std::string many;
    for (int i = 0; i < 100; i++)
        many += "%QVLONG%";
    EXPECT_EQ(16383, ExpandEnvironmentVars(many.c_str()).GetLength());
}

TEST(ExpandFirstVar, ReportsPositionLengthAndValue)
{
    SetVariables();
    CString value = "untouched";
    int position = -1;
    int length = -1;
    EXPECT_TRUE(ExpandFirstEnvironmentVar("ab%QVX%cd", value, position, length));
    EXPECT_STREQ("val", value);
    // The position is that of the opening percent sign, and the length counts both signs: %QVX% is
    // 5 characters.
    EXPECT_EQ(2, position);
    EXPECT_EQ(5, length);

    // An unknown variable also returns FALSE, but it empties the value and still reports where the
    // reference stands. Without any complete reference all three outputs stay untouched, which is
    // how a caller can tell the two failures apart.
    EXPECT_FALSE(ExpandFirstEnvironmentVar("ab%QVUNSET%cd", value, position, length));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(2, position);
    EXPECT_EQ(9, length);

    value = "untouched";
    position = length = -1;
    EXPECT_FALSE(ExpandFirstEnvironmentVar("ab%cd", value, position, length));
    EXPECT_STREQ("untouched", value);
    EXPECT_EQ(-1, position);
    EXPECT_EQ(-1, length);
}

TEST(EnvironmentValues, ReadSetAndCut)
{
    EXPECT_TRUE(SetEnvironmentValue("QVSET", "one"));
    EXPECT_STREQ("one", GetEnvironmentValue("QVSET"));
    // Names are found in any case, as on Windows.
    EXPECT_STREQ("one", GetEnvironmentValue("qvset"));
    EXPECT_TRUE(GetEnvironmentValue("QVUNSET").IsEmpty());
    ::setenv("QVHUGE", std::string(4000, 'h').c_str(), 1);
    // Values read directly have a larger limit than those in an expansion: 4000 characters are cut
    // to 2999.
    EXPECT_EQ(2999, GetEnvironmentValue("QVHUGE").GetLength());
}

TEST(EnvironmentValues, UserValueGoesToTheExistingEnvironmentKey)
{
    MachineFolder machine;
    // The key is not created: a user without one gets a failure.
    EXPECT_FALSE(SetUserEnvironmentValue("QVUSER", "C:\\Work"));

    HKEY key;
    // The key is only created here. It is opened again for reading after the call, so the value is
    // checked as stored in the registry.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "Environment", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL));
    RegCloseKey(key);
    EXPECT_TRUE(SetUserEnvironmentValue("QVUSER", "C:\\Work"));

    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Environment", 0, KEY_READ, &key));
    char data[64] = {};
    DWORD type = 0;
    DWORD size = sizeof(data);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "QVUSER", NULL, &type, (BYTE*)data, &size));
    RegCloseKey(key);
    EXPECT_EQ((DWORD)REG_SZ, type);
    // The stored size includes the terminating zero, as sizeof of the literal does: 7 characters
    // and 1.
    EXPECT_EQ(sizeof("C:\\Work"), size);
    EXPECT_STREQ("C:\\Work", data);
}

struct ReplaceCase { const char* text; const char* sought; const char* replacement; BOOL ignoreCase; const char* result; int count; };

class ReplaceSub : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceSub, ReplacesLeftToRightWithoutRescanning)
{
    const auto& c = GetParam();
    // ReplaceSubString works in place and is not told the size. It may fill 499 characters and a
    // terminator, as the test of the cut shows, so a caller's buffer needs 500 bytes.
    char buffer[500];
    strcpy(buffer, c.text);
    EXPECT_EQ(c.count, ReplaceSubString(buffer, c.sought, c.replacement, c.ignoreCase));
    EXPECT_STREQ(c.result, buffer);
}

// In "aaa" the first two letters are used up by one match and the third is left alone. A
// replacement that contains the sought text, as "bb" for "b", is not searched again, or it would
// never end.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceSub, ::testing::Values(
    ReplaceCase{"aaa", "aa", "b", FALSE, "ba", 1},
    ReplaceCase{"abc", "b", "bb", FALSE, "abbc", 1},
    ReplaceCase{"Hello hello", "HELLO", "x", TRUE, "x x", 2},
    ReplaceCase{"Hello hello", "HELLO", "x", FALSE, "Hello hello", 0},
    ReplaceCase{"abc", "", "x", FALSE, "abc", 0},
    ReplaceCase{"%USER%\\%USER%", "%USER%", "", FALSE, "\\", 2}));

TEST(ReplaceSub, CutsTheResultToTheBuffer)
{
    char buffer[500];
    memset(buffer, 'a', 400);
    buffer[400] = '\0';
    // The full result would have 800 characters. The count still covers all 400 replacements,
    // though the text is cut.
    EXPECT_EQ(400, ReplaceSubString(buffer, "a", "aa", FALSE));
    EXPECT_EQ(499u, strlen(buffer));
}

TEST(TextHelpers, FindAndFormat)
{
    const char* text = "Hello World";
    // The result points into the searched text itself, here at offset 6, and is not a copy.
    EXPECT_EQ(text + 6, FindSubString(text, "world", TRUE));
    EXPECT_EQ(nullptr, FindSubString(text, "world", FALSE));
    EXPECT_EQ(text + 6, FindSubString(text, "World", FALSE));
    // The text ends before the last letter of the sought word, so a partial match at the end must
    // not count.
    EXPECT_EQ(nullptr, FindSubString(text, "Worlds", TRUE));
    EXPECT_STREQ("-42", IntToString(-42));
    EXPECT_STREQ("0", IntToString(0));
}
