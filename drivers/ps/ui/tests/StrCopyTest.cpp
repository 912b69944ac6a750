// The bounded copies between code pages and the file name of a path: what
// stays, where the terminator goes and which bytes are left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/LocaleProfile.h"
#include "ui/StrCopy.h"

namespace {

TEST(StrCopy, CopyStringKeepsOneLessThanTheLengthAndZeroFillsTheRest)
{
    // Of forty letters, a length of 32 keeps 31 in elements 0 to 30 and puts the terminator in
    // element 31, so element 32 is the first that must still hold the pattern.
    const std::u16string forty(40, u'w');
    std::vector<WCHAR> wide(34, 0x7777);
    CopyStringW(wide.data(), forty.c_str(), 32);
    EXPECT_EQ(std::u16string(31, u'w'), std::u16string(wide.data()));
    EXPECT_EQ(0x7777, wide[32]);

    char narrow[8];
    std::memset(narrow, 'x', sizeof(narrow));
    // Bytes 2 to 5 become zero and bytes 6 and 7 keep their 'x'. The expected text is built with
    // its length, since its zeros would otherwise end it.
    CopyStringA(narrow, "ab", 6);
    EXPECT_EQ(std::string("ab\0\0\0\0xx", 8), std::string(narrow, 8));
    // A length of 0 leaves no room even for a terminator, so the first byte is not zeroed.
    CopyStringA(narrow, "abc", 0);
    EXPECT_EQ('a', narrow[0]);
}

TEST(StrCopy, Utf8EncodesUnitByUnitAndStopsFourBytesBeforeTheSize)
{
    char out[16];
    EXPECT_EQ(2, CopyUnicode2utf8(out, u"\u00E9", sizeof(out)));
    EXPECT_EQ(std::string("\xC3\xA9"), out);
    EXPECT_EQ(7, CopyUnicode2utf8(out, u"a\u20ACz\u00E9", sizeof(out)));
    EXPECT_EQ(std::string("a\xE2\x82\xACz\xC3\xA9"), out);
    // The character is the surrogate pair D83D DE00. Each half is encoded by itself in three
    // bytes, which gives six bytes where standard UTF-8 has four.
    EXPECT_EQ(6, CopyUnicode2utf8(out, u"\U0001F600", sizeof(out)));
    EXPECT_EQ(std::string("\xED\xA0\xBD\xED\xB8\x80"), out);
    // Ten bytes hold six encoded bytes: the euro sign (three) no longer fits
    // after four letters.
    EXPECT_EQ(4, CopyUnicode2utf8(out, u"abcd\u20AC", 10));
    EXPECT_EQ(std::string("abcd"), out);
    // Four bytes less the four held back leave room for nothing, yet the terminator is still
    // written over the 'a' of the text before.
    EXPECT_EQ(0, CopyUnicode2utf8(out, u"abc", 4));
    EXPECT_EQ('\0', out[0]);
}

TEST(StrCopy, AnsiCopiesConvertWithTheMachinesCodePageAndCutWholeCharacters)
{
    QvLocaleProfile profile;
    profile.ansiCodePage = 1252;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
    WCHAR wide[8];
    CopyStr2Unicode(wide, "\xE9t\xE9", 8);
    EXPECT_EQ(std::u16string(u"\u00E9t\u00E9"), std::u16string(wide));
    // Here a length of 0 means no bound, unlike in CopyStringA: three characters and the
    // terminator fill elements 0 to 3, and element 4 keeps the pattern.
    std::memset(wide, 0x77, sizeof(wide));
    CopyStr2Unicode(wide, "\xE9t\xE9", 0);
    EXPECT_EQ(std::u16string(u"\u00E9t\u00E9"), std::u16string(wide));
    EXPECT_EQ(0x7777, wide[4]);
    // A length other than 0 counts the terminator, so 3 keeps two characters.
    CopyStr2Unicode(wide, "abcdef", 3);
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(wide));

    char narrow[8];
    std::memset(narrow, 'x', sizeof(narrow));
    CopyUnicode2Str(narrow, u"\u00E9t\u00E9", 0);
    EXPECT_EQ(std::string("\xE9t\xE9\0x", 5), std::string(narrow, 5));

    // In UTF-8 a cut never leaves the first byte of a two-byte character.
    profile.ansiCodePage = 0;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
    // The whole text needs five bytes with its terminator. With four, the byte left after "ab"
    // could take 0xC3 alone, so the character is dropped whole.
    CopyUnicode2Str(narrow, u"ab\u00E9", 4);
    EXPECT_EQ(std::string("ab"), narrow);
    CopyUnicode2Str(narrow, u"ab\u00E9", 5);
    EXPECT_EQ(std::string("ab\xC3\xA9"), narrow);
}

// The whole text in the machine's code page and back: a lone surrogate and a
// character the page lacks convert one way only.
struct TAnsiCase {
    UINT codePage;
    std::u16string wide;
    std::string ansi;
    bool back;
};

TEST(StrCopy, AnsiStringAndWideStringConvertTheWholeTextWithTheMachinesCodePage)
{
    const TAnsiCase cases[] = {
        {.codePage = 0, .wide = u"\u00E9t\u20AC", .ansi = "\xC3\xA9t\xE2\x82\xAC", .back = true},
        {.codePage = 0, .wide = u"a\U0001F600", .ansi = "a\xF0\x9F\x98\x80", .back = true},
        {.codePage = 0, .wide = u"a\xD800", .ansi = "a\xEF\xBF\xBD", .back = false},
        {.codePage = 1252, .wide = u"\u00E9t\u20AC", .ansi = "\xE9t\x80", .back = true},
        {.codePage = 1252, .wide = u"\u65E5x", .ansi = "?x", .back = false},
        {.codePage = 932, .wide = u"\u65E5\u672C", .ansi = "\x93\xFA\x96\x7B", .back = true},
        {.codePage = 1252, .wide = u"", .ansi = "", .back = true},
    };
    QvLocaleProfile profile;
    for (const TAnsiCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << c.ansi);
        profile.ansiCodePage = c.codePage;
        // The conversions take no code page argument, so the profile must be set before each case.
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        EXPECT_EQ(c.ansi, AnsiString(c.wide.c_str()));
        if (c.back) {
            EXPECT_EQ(c.wide, WideString(c.ansi.c_str()));
        }
    }
    EXPECT_EQ(std::string(), AnsiString(nullptr));
    EXPECT_EQ(std::u16string(), WideString(nullptr));
}

TEST(StrCopy, StripDirPrefixGivesWhatFollowsTheLastBackslash)
{
    EXPECT_EQ(std::u16string(u"KQ.PPD"), StripDirPrefixW(u"C:\\drivers\\W32X86\\KQ.PPD"));
    EXPECT_EQ(std::u16string(u"KQ.PPD"), StripDirPrefixW(u"KQ.PPD"));
    EXPECT_EQ(std::u16string(u""), StripDirPrefixW(u"C:\\drivers\\"));
    // A forward slash does not separate: the first path is cut after its backslash, the second
    // comes back whole.
    EXPECT_STREQ("b.ppd", StripDirPrefixA("a/x\\b.ppd"));
    EXPECT_STREQ("a/b", StripDirPrefixA("a/b"));
}

} // namespace
