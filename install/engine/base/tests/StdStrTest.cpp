// The installer's text: the edges its callers lean on (the backward Find, the
// FormatV ladder, signed case-blind comparison, descending map order).
#include <gtest/gtest.h>

#include <locale>
#include <map>

#include "base/StdStr.h"

namespace {

TEST(StdStr, ConstructsFromNullATextOrAStringIdOfTheMainProgram)
{
    EXPECT_EQ("", CStdStr((const char*)nullptr));
    EXPECT_EQ("x", CStdStr("x"));
    // An id travels in the pointer itself: 0x0065 is string 101, looked up in the program's
    // resources instead of being read as an address.
    EXPECT_EQ("Installation Engine", CStdStr((const char*)(ULONG_PTR)0x0065));
    // The block of 102 exists without it; the block of 5000 does not exist.
    EXPECT_EQ("", CStdStr((const char*)(ULONG_PTR)0x0066));
    CStdStr kept("keep");
    // Both loads return false but treat the old text differently. A missing block (5000) leaves
    // "keep" alone, while a missing string in an existing block (102) empties the text.
    EXPECT_FALSE(kept.LoadString(5000));
    EXPECT_EQ("keep", kept);
    EXPECT_FALSE(kept.LoadString(102));
    EXPECT_EQ("", kept);
    // The searched text may be an id too: string 101 is loaded first and then found behind the
    // eight characters of "Install ".
    EXPECT_EQ(8, CStdStr("Install Installation Engine").Find((const char*)(ULONG_PTR)0x0065));
    // String 200 holds 100 characters of three UTF-8 bytes each. The result is 300 bytes long, so
    // room for one byte per character would not hold it.
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "\xE6\x97\xA5";
    EXPECT_EQ(wide, CStdStr((const char*)(ULONG_PTR)200));
}

struct FormatCase { int length; size_t expected; };

class StdStrFormat : public ::testing::TestWithParam<FormatCase> {};

// Output longer than 43008 characters is cut there, not dropped: 50000 gives the first 43008. The
// old content "old" must go in each case, even when the output is empty.
TEST_P(StdStrFormat, HoldsTheWholeOutputUpToTheLastBufferSize)
{
    const std::string text(GetParam().length, 'q');
    CStdStr out("old");
    out.Format("%s", text.c_str());
    EXPECT_EQ(text.substr(0, GetParam().expected), out);
}

INSTANTIATE_TEST_SUITE_P(Ladder, StdStrFormat, ::testing::Values(
    FormatCase{.length = 0, .expected = 0}, FormatCase{.length = 2048, .expected = 2048},
    FormatCase{.length = 3000, .expected = 3000}, FormatCase{.length = 43008, .expected = 43008},
    FormatCase{.length = 50000, .expected = 43008}));

// A negative start becomes 0 and the count stays whole, so Mid(-3, 2) is "ab". A start at or past
// the end gives empty text, where std::string::substr would throw for 7, and a negative count is
// taken as 0.
TEST(StdStr, SubstringsClampPositionsAndCounts)
{
    const CStdStr text("abcdef");
    EXPECT_EQ(text.Left(2), text.Mid(-3, 2));
    EXPECT_EQ("", text.Mid(7, 1));
    EXPECT_EQ("", text.Mid(6, 1));
    EXPECT_EQ("", text.Right(0));
    EXPECT_EQ("", text.Left(-1));
    EXPECT_EQ("abcdef", text.Left(99));
    EXPECT_EQ("ef", text.Right(2));
    EXPECT_EQ("cdef", text.MidToEnd(2));
    EXPECT_EQ("cd", text.Mid(2, 2));
}

TEST(StdStr, BufferGrowsWithZerosAndLengthIsExact)
{
    CStdStr text("ab");
    // A request smaller than the text never shortens it.
    text.GetBuffer(1);
    EXPECT_EQ(2, text.Length());
    text.GetBuffer(4);
    // The two added zeros count as part of the text. The expected value needs its explicit length
    // of 4, or the literal would end at the first zero.
    EXPECT_EQ(std::string("ab\0\0", 4), text);
    text.SetLength(1);
    EXPECT_EQ("a", text);
    text.SetLength(-5);
    EXPECT_EQ("", text);
}

struct FindCase { const char* text; const char* wanted; int start; int found; };

class StdStrFind : public ::testing::TestWithParam<FindCase> {};

// The start is the last position at which a match may begin, and -1 stands for the end of the
// text. In "abcab" the matches are at 0 and 3, so start 2 gives 0 and start 1000 gives 3. Empty or
// null wanted text matches at the start itself, held to the length: 3 for -1 in "abc".
TEST_P(StdStrFind, SearchesBackwardFromStart)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.found, CStdStr(c.text).Find(c.wanted, c.start));
}

INSTANTIATE_TEST_SUITE_P(Cases, StdStrFind, ::testing::Values(
    FindCase{.text = "abcab", .wanted = "ab", .start = -1, .found = 3},
    FindCase{.text = "abcab", .wanted = "ab", .start = 2, .found = 0},
    FindCase{.text = "abcab", .wanted = "ab", .start = 0, .found = 0},
    FindCase{.text = "abcab", .wanted = "ab", .start = 1000, .found = 3},
    FindCase{.text = "ba", .wanted = "ab", .start = -1, .found = -1},
    FindCase{.text = "ab", .wanted = "abc", .start = -1, .found = -1},
    FindCase{.text = "abc", .wanted = "", .start = 1, .found = 1},
    FindCase{.text = "abc", .wanted = "", .start = -1, .found = 3},
    FindCase{.text = "abc", .wanted = nullptr, .start = 2, .found = 2}));

// The third argument is how many characters of the set count. A start of -1 means opposite things:
// the forward search finds nothing, the backward one begins at the last character. In "  ab  " the
// characters outside the set are at 2 and 3.
TEST(StdStr, FindsCharactersOutsideASet)
{
    const CStdStr text("  ab  ");
    EXPECT_EQ(2, text.FindFirstNotOf(" ", 0, 1));
    EXPECT_EQ(-1, text.FindFirstNotOf(" ", 6, 1));
    EXPECT_EQ(-1, text.FindFirstNotOf(" ", -1, 1));
    EXPECT_EQ(3, text.FindLastNotOf(" ", -1, 1));
    EXPECT_EQ(3, text.FindLastNotOf(" ", 100, 1));
    EXPECT_EQ(-1, text.FindLastNotOf(" ", 1, 1));
    EXPECT_EQ(-1, CStdStr().FindLastNotOf(" ", 0, 1));
}

TEST(StdStr, ReplacesWithoutSearchingInsertedText)
{
    CStdStr text("aaa");
    // The search goes on behind the inserted text; if it looked at the new "aa" again, it would
    // never end.
    EXPECT_EQ(3, text.Replace("a", "aa"));
    EXPECT_EQ("aaaaaa", text);
    EXPECT_EQ(0, text.Replace("", "b"));
    EXPECT_EQ(0, text.Replace(nullptr, "b"));
    // A null replacement deletes each match, whereas empty or null wanted text matches nothing and
    // changes nothing.
    EXPECT_EQ(6, text.Replace("a", nullptr));
    EXPECT_EQ("", text);
    CStdStr path("a/b/c");
    EXPECT_EQ(2, path.ReplaceChar('/', '\\'));
    EXPECT_EQ("a\\b\\c", path);
}

// Vertical tab and form feed count as white space. Case changes touch ASCII letters only: the
// bytes C3 89 and C3 A9 stay as they are, so UTF-8 characters are not broken.
TEST(StdStr, TrimsClassicWhiteSpaceAndSets)
{
    EXPECT_EQ("", CStdStr("  \t ").TrimRight());
    EXPECT_EQ("x ", CStdStr("\r\nx ").TrimLeft());
    EXPECT_EQ("a b", CStdStr("\v a b\f").Trim());
    EXPECT_EQ("path", CStdStr("path\\\\").TrimRight("\\"));
    EXPECT_EQ("", CStdStr("\\\\").TrimRight("\\"));
    EXPECT_EQ("ab\xC3\x89", CStdStr("AB\xC3\x89").MakeLower());
    EXPECT_EQ("AB\xC3\xA9", CStdStr("ab\xC3\xA9").MakeUpper());
}

struct CompareCase { const char* a; const char* b; int sign; };

// The comparison promises a sign and no particular magnitude, so the cases hold -1, 0 or 1.
int Sign(int value) { return (value > 0) - (value < 0); }

class StdStrCompareNoCase : public ::testing::TestWithParam<CompareCase> {};

// As signed values, bytes above 127 come before all ASCII: 0xC3 is -61 and 'a' is 97. They are not
// folded either, so C3 89 stays below C3 A9 (-119 against -87). Null compares as empty text.
TEST_P(StdStrCompareNoCase, FoldsAsciiAndTakesBytesAsSigned)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.sign, Sign(CStdStr(c.a).CompareNoCase(c.b)));
}

INSTANTIATE_TEST_SUITE_P(Cases, StdStrCompareNoCase, ::testing::Values(
    CompareCase{.a = "Install", .b = "INSTALL", .sign = 0}, CompareCase{.a = "a", .b = "ab", .sign = -1},
    CompareCase{.a = "ab", .b = "a", .sign = 1}, CompareCase{.a = "\xC3\xA9", .b = "a", .sign = -1},
    CompareCase{.a = "a", .b = "\x80", .sign = 1}, CompareCase{.a = "\xC3\x89", .b = "\xC3\xA9", .sign = -1},
    CompareCase{.a = "", .b = nullptr, .sign = 0}));

// Compare takes the opposite view to CompareNoCase: 0x80 counts as 128 and follows 'a', and 'B'
// (66) precedes 'a' (97) because case is not folded.
TEST(StdStr, ComparesOrdinallyByUnsignedBytes)
{
    EXPECT_GT(CStdStr("\x80").Compare("a"), 0);
    EXPECT_LT(CStdStr("B").Compare("a"), 0);
    EXPECT_LT(CStdStr("a").Compare("ab"), 0);
    EXPECT_EQ(0, CStdStr("ab").Compare("ab"));
}

TEST(StdStr, AssignsAndAppendsItsOwnCharacters)
{
    CStdStr text("abcdef");
    // The source lies inside the buffer being overwritten, so the assignment has to cope with
    // overlap.
    text = text.c_str() + 3;
    EXPECT_EQ("def", text);
    AssignText(text, nullptr);
    EXPECT_EQ("", text);
    CStdStr grow(std::string(40, 'g'));
    // Appending the last 10 of 40 characters may move the text to a larger buffer while the source
    // still points into the old one; all 50 must come out right.
    AppendText(grow, grow.c_str() + 30);
    EXPECT_EQ(std::string(50, 'g'), grow);
    AppendText(grow, nullptr);
    EXPECT_EQ(50, grow.Length());
    CStdStr same("s");
    same = same;
    EXPECT_EQ("s", same);
    // A string id is never taken for an address.
    same = (const char*)(ULONG_PTR)0x0065;
    EXPECT_EQ("Installation Engine", same);
    // String 102 is absent, so the id stands for empty text and nothing is appended.
    AppendText(same, (const char*)(ULONG_PTR)0x0066);
    EXPECT_EQ("Installation Engine", same);
}

TEST(StdStr, ConcatenatesWithNullAsEmpty)
{
    EXPECT_EQ("ab", CStdStr("a") + CStdStr("b"));
    EXPECT_EQ("a", CStdStr("a") + (const char*)nullptr);
    EXPECT_EQ("b", (const char*)nullptr + CStdStr("b"));
    EXPECT_EQ("ac", CStdStr("a") + 'c');
}

// "DRIVERS" finds the entry made by "Drivers": the map keeps the first spelling and takes the new
// value 5. The order runs from "zeta" down to "alpha", so code that walks such a map meets the
// last name first.
TEST(StdStr, MapsKeyedByTextIgnoreCaseAndRunDescending)
{
    std::map<CStdStr, int, CStdStrLess> keys;
    keys["alpha"] = 1;
    keys["zeta"] = 2;
    keys["Beta"] = 3;
    keys["Drivers"] = 4;
    keys["DRIVERS"] = 5;
    std::vector<CStdStr> order;
    for (const auto& [key, value] : keys)
        order.push_back(key);
    EXPECT_EQ((std::vector<CStdStr>{"zeta", "Drivers", "Beta", "alpha"}), order);
    EXPECT_EQ(5, keys["drivers"]);
}

// The in-place comparison of the classic locale must order keys exactly as
// its collation of the folded copies does, bytes above 127 and prefixes too.
TEST(StdStr, KeyOrderEqualsTheClassicCollationOfTheFoldedTexts)
{
    // '_' (0x5F) and '[' (0x5B) lie between the upper-case and lower-case letters, so their place
    // shows that folding goes to lower case: "_x" sorts against 'a', not 'A'.
    const std::vector<CStdStr> texts = {"",      "a",     "A",          "ab",    "B",   "_x",  "[x",
                                        "Zeta",  "zet",   "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89",
                                        "e\xff", "E~",    "Drivers_Files,OEM_HostCD", "drivers_files"};
    const auto& collate = std::use_facet<std::collate<char>>(std::locale::classic());
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const CStdStr& a : texts) {
        for (const CStdStr& b : texts) {
            CStdStr la(a), lb(b);
            la.MakeLower();
            lb.MakeLower();
            // The second text is passed first, which turns the collation round into the descending
            // order of the map keys.
            const int expected = collate.compare(lb.data(), lb.data() + lb.size(), la.data(), la.data() + la.size());
            EXPECT_EQ(sign(expected), sign(CStdStr::Collate(a, b))) << a << " against " << b;
        }
    }
}

struct VersionCase { const char* a; const char* b; int result; };

class StdStrCompareVersions : public ::testing::TestWithParam<VersionCase> {};

// The result is exactly -1, 0 or 1, and swapping the arguments must negate it. Fields compare as
// numbers, so 10.10 is above 10.9 and 2 is below 10. A field without digits counts as 0. When all
// shared fields are equal, the version with more fields is greater, even if the extra one is 0; a
// trailing dot adds no field.
TEST_P(StdStrCompareVersions, ComparesFieldByField)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.result, CompareVersions(c.a, c.b));
    EXPECT_EQ(-c.result, CompareVersions(c.b, c.a));
}

INSTANTIATE_TEST_SUITE_P(Cases, StdStrCompareVersions, ::testing::Values(
    VersionCase{.a = "10.3.0", .b = "10.3", .result = 1}, VersionCase{.a = "10.10", .b = "10.9", .result = 1},
    VersionCase{.a = "1.x", .b = "1.0", .result = 0}, VersionCase{.a = "4.1", .b = "4.1.0", .result = -1},
    VersionCase{.a = "2", .b = "10", .result = -1}, VersionCase{.a = "", .b = "", .result = 0},
    VersionCase{.a = "1.2.", .b = "1.2", .result = 0}));

} // namespace
