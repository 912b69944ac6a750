// CString: the MFC edge cases the callers' parsing and formatting rely on.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/mfc/String.h"

namespace {

// ---- Mid, Left, Right: MFC clamps instead of failing ----------------------

enum class Cut { Mid1, Mid2, Left, Right };
struct CutCase { const char* text; Cut cut; int a; int b; const char* expected; };

class StringCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(StringCut, ClampsLikeMfc)
{
    const auto& c = GetParam();
    CString text(c.text);
    CString out;
    switch (c.cut) {
    case Cut::Mid1: out = text.Mid(c.a); break;
    case Cut::Mid2: out = text.Mid(c.a, c.b); break;
    case Cut::Left: out = text.Left(c.a); break;
    case Cut::Right: out = text.Right(c.a); break;
    }
    EXPECT_STREQ(c.expected, (LPCTSTR)out);
    EXPECT_EQ((int)strlen(c.expected), out.GetLength());
}

INSTANTIATE_TEST_SUITE_P(Cases, StringCut, ::testing::Values(
    CutCase{"abcdef", Cut::Mid1, 2, 0, "cdef"},
    CutCase{"abcdef", Cut::Mid1, -3, 0, "abcdef"},
    CutCase{"abcdef", Cut::Mid1, 6, 0, ""},
    CutCase{"abcdef", Cut::Mid1, 99, 0, ""},
    CutCase{"abcdef", Cut::Mid2, 1, 3, "bcd"},
    CutCase{"abcdef", Cut::Mid2, 4, 10, "ef"},
    CutCase{"abcdef", Cut::Mid2, 1, INT_MAX, "bcdef"},
    CutCase{"abcdef", Cut::Mid2, -2, 3, "abc"},
    CutCase{"abcdef", Cut::Mid2, 2, -1, ""},
    CutCase{"abcdef", Cut::Mid2, 7, 2, ""},
    CutCase{"", Cut::Mid2, 0, 5, ""},
    CutCase{"abcdef", Cut::Left, 2, 0, "ab"},
    CutCase{"abcdef", Cut::Left, -1, 0, ""},
    CutCase{"abcdef", Cut::Left, 60, 0, "abcdef"},
    CutCase{"abcdef", Cut::Right, 2, 0, "ef"},
    CutCase{"abcdef", Cut::Right, -4, 0, ""},
    CutCase{"abcdef", Cut::Right, 60, 0, "abcdef"}));

// ---- Find, ReverseFind, FindOneOf ----------------------------------------

enum class Search { Char, Text, Reverse, OneOf };
struct FindCase { const char* text; Search search; const char* what; int start; int expected; };

class StringFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(StringFind, GivesIndexOrMinusOne)
{
    const auto& c = GetParam();
    CString text(c.text);
    int at = -2;
    switch (c.search) {
    case Search::Char: at = text.Find(c.what[0], c.start); break;
    case Search::Text: at = text.Find(c.what, c.start); break;
    case Search::Reverse: at = text.ReverseFind(c.what[0]); break;
    case Search::OneOf: at = text.FindOneOf(c.what); break;
    }
    EXPECT_EQ(c.expected, at);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringFind, ::testing::Values(
    FindCase{"a\\b\\c", Search::Char, "\\", 0, 1},
    FindCase{"a\\b\\c", Search::Char, "\\", 1, 1},
    FindCase{"a\\b\\c", Search::Char, "\\", 2, 3},
    FindCase{"a\\b\\c", Search::Char, "\\", 4, -1},
    FindCase{"a\\b\\c", Search::Char, "\\", 5, -1},
    FindCase{"a\\b\\c", Search::Char, "\\", 50, -1},
    FindCase{"a\\b\\c", Search::Char, "\\", -1, -1},
    FindCase{"abcabc", Search::Text, "bc", 0, 1},
    FindCase{"abcabc", Search::Text, "bc", 2, 4},
    FindCase{"abcabc", Search::Text, "bc", 5, -1},
    FindCase{"abcabc", Search::Text, "abcabcd", 0, -1},
    FindCase{"abcabc", Search::Text, "", 0, 0},
    FindCase{"abcabc", Search::Text, "c", 7, -1},
    FindCase{"a\\b\\c", Search::Reverse, "\\", 0, 3},
    FindCase{"abc", Search::Reverse, "x", 0, -1},
    FindCase{"", Search::Reverse, "x", 0, -1},
    FindCase{"name=value;x", Search::OneOf, "=;", 0, 4},
    FindCase{"name", Search::OneOf, "=;", 0, -1},
    FindCase{"name", Search::OneOf, "", 0, -1}));

// ---- Replace and Remove: counts and left-to-right, non-overlapping matches

struct ReplaceCase { const char* text; const char* from; const char* to; int count; const char* expected; };

class StringReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplace, CountsAndReplaces)
{
    const auto& c = GetParam();
    CString text(c.text);
    EXPECT_EQ(c.count, text.Replace(c.from, c.to));
    EXPECT_STREQ(c.expected, (LPCTSTR)text);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringReplace, ::testing::Values(
    ReplaceCase{"aaa", "aa", "b", 1, "ba"},
    ReplaceCase{"aaaa", "aa", "a", 2, "aa"},
    ReplaceCase{"abab", "ab", "abab", 2, "abababab"},
    ReplaceCase{"a.b.c", ".", "\\.", 2, "a\\.b\\.c"},
    ReplaceCase{"abc", "", "x", 0, "abc"},
    ReplaceCase{"abc", nullptr, "x", 0, "abc"},
    ReplaceCase{"a-b-c", "-", nullptr, 2, "abc"},
    ReplaceCase{"a-b-c", "-", "", 2, "abc"},
    ReplaceCase{"abc", "x", "y", 0, "abc"},
    ReplaceCase{"", "a", "b", 0, ""}));

TEST(StringReplaceChar, CountsOnlyChanges)
{
    CString text("a/b/c");
    EXPECT_EQ(2, text.Replace('/', '\\'));
    EXPECT_STREQ("a\\b\\c", (LPCTSTR)text);
    EXPECT_EQ(0, text.Replace('\\', '\\'));
    EXPECT_EQ(0, text.Replace('x', 'y'));
    EXPECT_EQ(2, text.Remove('\\'));
    EXPECT_STREQ("abc", (LPCTSTR)text);
}

TEST(StringReplaceText, OperandsMayPointIntoTheString)
{
    CString text("xyx");
    EXPECT_EQ(2, text.Replace(text.Left(1), text));
    EXPECT_STREQ("xyxyxyx", (LPCTSTR)text);
}

// ---- Trim -----------------------------------------------------------------

enum class Side { Both, Left, Right };
struct TrimCase { const char* text; Side side; int form; const char* targets; const char* expected; };
// form: 0 white space, 1 one character (targets[0]), 2 set of characters

class StringTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(StringTrim, RemovesOnlyTheEnds)
{
    const auto& c = GetParam();
    CString text(c.text);
    CString* self = nullptr;
    switch (c.side) {
    case Side::Both:
        self = c.form == 0 ? &text.Trim() : c.form == 1 ? &text.Trim(c.targets[0]) : &text.Trim(c.targets);
        break;
    case Side::Left:
        self = c.form == 0 ? &text.TrimLeft() : c.form == 1 ? &text.TrimLeft(c.targets[0]) : &text.TrimLeft(c.targets);
        break;
    case Side::Right:
        self = c.form == 0 ? &text.TrimRight() : c.form == 1 ? &text.TrimRight(c.targets[0]) : &text.TrimRight(c.targets);
        break;
    }
    EXPECT_EQ(&text, self);
    EXPECT_STREQ(c.expected, (LPCTSTR)text);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringTrim, ::testing::Values(
    TrimCase{" \t\r\n a b \r\n\t ", Side::Both, 0, "", "a b"},
    TrimCase{" \t a b \n", Side::Left, 0, "", "a b \n"},
    TrimCase{" \t a b \n", Side::Right, 0, "", " \t a b"},
    TrimCase{" \t\n ", Side::Both, 0, "", ""},
    TrimCase{"", Side::Both, 0, "", ""},
    TrimCase{"\xC2\xA0x\xC2\xA0", Side::Both, 0, "", "\xC2\xA0x\xC2\xA0"},
    TrimCase{"\"\"quoted\"", Side::Both, 1, "\"", "quoted"},
    TrimCase{"xxaxx", Side::Left, 1, "x", "axx"},
    TrimCase{"xxaxx", Side::Right, 1, "x", "xxa"},
    TrimCase{"xxxx", Side::Right, 1, "x", ""},
    TrimCase{"\\\\path\\/", Side::Right, 2, "\\/", "\\\\path"},
    TrimCase{"<[a]>", Side::Both, 2, "<>[]", "a"},
    TrimCase{"abc", Side::Both, 2, "", "abc"}));

// ---- Tokenize -------------------------------------------------------------

struct TokenizeCase { const char* text; const char* delimiters; std::vector<std::string> tokens; };

class StringTokenize : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(StringTokenize, GivesTokensThenEmptyAndMinusOne)
{
    const auto& c = GetParam();
    CString text(c.text);
    std::vector<std::string> tokens;
    int position = 0;
    for (int guard = 0; guard < 20; ++guard) {
        CString token = text.Tokenize(c.delimiters, position);
        if (position == -1) {
            EXPECT_TRUE(token.IsEmpty());
            break;
        }
        tokens.push_back((LPCTSTR)token);
    }
    EXPECT_EQ(-1, position);
    EXPECT_EQ(c.tokens, tokens);
    // Once done, further calls stay done.
    EXPECT_TRUE(text.Tokenize(c.delimiters, position).IsEmpty());
    EXPECT_EQ(-1, position);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringTokenize, ::testing::Values(
    TokenizeCase{"%First Second#Third", "% #", {"First", "Second", "Third"}},
    TokenizeCase{",,a,,b,", ",", {"a", "b"}},
    TokenizeCase{"a", ",", {"a"}},
    TokenizeCase{"", ",", {}},
    TokenizeCase{",,,", ",", {}},
    TokenizeCase{"a b", "", {"a b"}}));

TEST(StringTokenizeStart, PositionFollowsTheDelimiter)
{
    CString text("ab;cd;");
    int position = 0;
    EXPECT_STREQ("ab", (LPCTSTR)text.Tokenize(";", position));
    EXPECT_EQ(3, position);
    EXPECT_STREQ("cd", (LPCTSTR)text.Tokenize(";", position));
    EXPECT_EQ(6, position);
    position = 4;
    EXPECT_STREQ("d", (LPCTSTR)text.Tokenize(";", position));
}

// ---- Insert and Delete at and past the ends ------------------------------

struct EditCase { const char* text; bool insert; int index; int count; const char* inserted; const char* expected; };

class StringEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(StringEdit, ClampsIndexAndGivesNewLength)
{
    const auto& c = GetParam();
    CString text(c.text);
    int length = c.insert ? (c.inserted[1] ? text.Insert(c.index, c.inserted) : text.Insert(c.index, c.inserted[0]))
                          : text.Delete(c.index, c.count);
    EXPECT_STREQ(c.expected, (LPCTSTR)text);
    EXPECT_EQ(text.GetLength(), length);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringEdit, ::testing::Values(
    EditCase{"abc", true, 0, 0, "X", "Xabc"},
    EditCase{"abc", true, 3, 0, "X", "abcX"},
    EditCase{"abc", true, 10, 0, "X", "abcX"},
    EditCase{"abc", true, -5, 0, "X", "Xabc"},
    EditCase{"abc", true, 1, 0, "XY", "aXYbc"},
    EditCase{"abc", true, 9, 0, "XY", "abcXY"},
    EditCase{"", true, 2, 0, "XY", "XY"},
    EditCase{"abcdef", false, 0, 1, "", "bcdef"},
    EditCase{"abcdef", false, 2, 2, "", "abef"},
    EditCase{"abcdef", false, 4, 10, "", "abcd"},
    EditCase{"abcdef", false, 5, 1, "", "abcde"},
    EditCase{"abcdef", false, 6, 1, "", "abcdef"},
    EditCase{"abcdef", false, 9, 1, "", "abcdef"},
    EditCase{"abcdef", false, -3, 2, "", "cdef"},
    EditCase{"abcdef", false, 1, 0, "", "abcdef"},
    EditCase{"abcdef", false, 1, -4, "", "abcdef"}));

TEST(StringInsert, TextMayComeFromTheStringItself)
{
    CString text("ab");
    text.Insert(1, text);
    EXPECT_STREQ("aabb", (LPCTSTR)text);
}

// ---- Buffers --------------------------------------------------------------

TEST(StringBuffer, ReleaseBufferMinusOneTakesTheLengthUpToTheNul)
{
    CString text("old text");
    char* buffer = text.GetBuffer(300);
    ASSERT_NE(nullptr, buffer);
    std::string written(299, 'w');
    memcpy(buffer, written.c_str(), written.size() + 1);
    text.ReleaseBuffer();
    EXPECT_EQ(299, text.GetLength());
    EXPECT_EQ(written, (LPCTSTR)text);

    buffer = text.GetBuffer(10); // smaller than the text: the text stays
    EXPECT_EQ(written, buffer);
    strcpy(buffer, "short");
    text.ReleaseBuffer(-1);
    EXPECT_STREQ("short", (LPCTSTR)text);
    EXPECT_EQ(5, text.GetLength());
}

TEST(StringBuffer, ReleaseBufferWithLengthCutsThere)
{
    CString text;
    char* buffer = text.GetBuffer(8);
    memcpy(buffer, "abcdefgh", 8); // no NUL written: the length says where the text ends
    text.ReleaseBuffer(5);
    EXPECT_STREQ("abcde", (LPCTSTR)text);

    buffer = text.GetBufferSetLength(3);
    EXPECT_EQ(3, text.GetLength());
    buffer[1] = 'X';
    text.ReleaseBufferSetLength(2);
    EXPECT_STREQ("aX", (LPCTSTR)text);

    buffer = text.GetBuffer();
    buffer[0] = 'Z';
    text.ReleaseBuffer();
    EXPECT_STREQ("ZX", (LPCTSTR)text);
}

TEST(StringBuffer, UnwrittenGrowthIsNotPartOfTheText)
{
    CString text("keep");
    text.GetBuffer(100);
    text.ReleaseBuffer();
    EXPECT_STREQ("keep", (LPCTSTR)text);
    text.Preallocate(4096);
    text += "!";
    text.FreeExtra();
    EXPECT_STREQ("keep!", (LPCTSTR)text);
}

// ---- Format ---------------------------------------------------------------

TEST(StringFormat, TextsOfAnyLength)
{
    std::string big(10000, 'q');
    CString text;
    text.Format("<%s|%d|%05.1f>", big.c_str(), -42, 3.14159);
    EXPECT_EQ("<" + big + "|-42|003.1>", (LPCTSTR)text);
    EXPECT_EQ((int)big.size() + 12, text.GetLength());

    text.AppendFormat("%s", big.c_str());
    EXPECT_EQ((int)(2 * big.size() + 12), text.GetLength());
}

TEST(StringFormat, ArgumentsMayBeTheStringItself)
{
    CString text("abc");
    text.Format("[%s]", (LPCTSTR)text);
    EXPECT_STREQ("[abc]", (LPCTSTR)text);
    text.AppendFormat("%s%s", (LPCTSTR)text, (LPCTSTR)text);
    EXPECT_STREQ("[abc][abc][abc]", (LPCTSTR)text);
}

void FormatThrough(CString& out, LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    out.FormatV(format, args);
    va_end(args);
}

TEST(StringFormat, FormatVTakesAVaList)
{
    std::string big(5000, 'v');
    CString text("replaced");
    FormatThrough(text, "%s-%u", big.c_str(), 7u);
    EXPECT_EQ(big + "-7", (LPCTSTR)text);
}

// ---- Comparisons ----------------------------------------------------------

TEST(StringCompare, OperatorsInBothOrders)
{
    CString b("b");
    EXPECT_TRUE(b == "b" && "b" == b && b == CString("b"));
    EXPECT_TRUE(b != "a" && "a" != b && b != CString("B"));
    EXPECT_TRUE("a" < b && b < "c" && CString("a") < b);
    EXPECT_TRUE(b > "a" && "c" > b && CString("c") > b);
    EXPECT_TRUE(b <= "b" && "b" <= b && "a" <= b && b <= CString("c"));
    EXPECT_TRUE(b >= "b" && "b" >= b && "c" >= b && b >= CString("a"));
    EXPECT_FALSE(b < "b" || "b" < b || b > "b" || "b" > b);
    // Bytes compare unsigned, so UTF-8 texts sort after ASCII.
    EXPECT_TRUE(CString("z") < "\xC3\xA9");
}

struct CompareCase { const char* left; const char* right; int exact; int noCase; };

class StringCompareCase : public ::testing::TestWithParam<CompareCase> {};

TEST_P(StringCompareCase, GivesSign)
{
    const auto& c = GetParam();
    CString left(c.left);
    EXPECT_EQ(c.exact, left.Compare(c.right));
    EXPECT_EQ(c.noCase, left.CompareNoCase(c.right));
    // The tests run in the C locale, where collation is byte order.
    EXPECT_EQ(c.exact, left.Collate(c.right));
    EXPECT_EQ(c.noCase, left.CollateNoCase(c.right));
}

INSTANTIATE_TEST_SUITE_P(Cases, StringCompareCase, ::testing::Values(
    CompareCase{"Port", "port", -1, 0},
    CompareCase{"PORT1", "port2", -1, -1},
    CompareCase{"abc", "ab", 1, 1},
    CompareCase{"", "", 0, 0},
    CompareCase{"a", nullptr, 1, 1},
    // '_' lies between 'Z' and 'a': folding to lower case puts it before letters.
    CompareCase{"_", "A", 1, -1},
    // Only ASCII folds: the two forms of e-acute stay different.
    CompareCase{"\xC3\xA9", "\xC3\x89", 1, 1}));

TEST(StringCase, OnlyAsciiChanges)
{
    CString text("Straße \xC3\x89t\xC3\xA9 mixed");
    EXPECT_STREQ("STRAßE \xC3\x89T\xC3\xA9 MIXED", (LPCTSTR)text.MakeUpper());
    EXPECT_STREQ("straße \xC3\x89t\xC3\xA9 mixed", (LPCTSTR)text.MakeLower());
}

TEST(StringReverse, KeepsMultibyteCharactersWhole)
{
    CString text("ab\xC3\xA9" "c\xE2\x82\xAC");
    EXPECT_STREQ("\xE2\x82\xAC" "c\xC3\xA9" "ba", (LPCTSTR)text.MakeReverse());
    CString empty;
    EXPECT_STREQ("", (LPCTSTR)empty.MakeReverse());
}

// ---- Construction, assignment, concatenation -----------------------------

TEST(StringBuild, ConstructorsAndAssignments)
{
    EXPECT_TRUE(CString((LPCTSTR)NULL).IsEmpty());
    EXPECT_STREQ("abc", (LPCTSTR)CString("abcdef", 3));
    EXPECT_TRUE(CString("abc", 0).IsEmpty());
    EXPECT_STREQ("---", (LPCTSTR)CString('-', 3));
    EXPECT_STREQ("x", (LPCTSTR)CString('x'));
    EXPECT_TRUE(CString('x', 0).IsEmpty());

    CString text("first");
    CString moved(std::move(text));
    EXPECT_STREQ("first", (LPCTSTR)moved);
    text = (LPCTSTR)NULL;
    EXPECT_TRUE(text.IsEmpty());
    text = 'c';
    EXPECT_STREQ("c", (LPCTSTR)text);
    text = moved.GetString() + 2; // from the middle of another string
    EXPECT_STREQ("rst", (LPCTSTR)text);
    text = text.GetString() + 1; // from the middle of itself
    EXPECT_STREQ("st", (LPCTSTR)text);
    text.SetString("abcdef", 2);
    EXPECT_STREQ("ab", (LPCTSTR)text);
    text.SetString(NULL);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(StringBuild, Concatenation)
{
    CString a("a");
    EXPECT_STREQ("ab", (LPCTSTR)(a + "b"));
    EXPECT_STREQ("ba", (LPCTSTR)("b" + a));
    EXPECT_STREQ("aa", (LPCTSTR)(a + a));
    EXPECT_STREQ("a!", (LPCTSTR)(a + '!'));
    EXPECT_STREQ("!a", (LPCTSTR)('!' + a));
    a += a;
    a += (LPCTSTR)a;
    a += '.';
    a += (LPCTSTR)NULL;
    EXPECT_STREQ("aaaa.", (LPCTSTR)a);
}

TEST(StringBuild, CharacterAccess)
{
    CString text("abc");
    EXPECT_EQ('b', text.GetAt(1));
    EXPECT_EQ('c', text[2]);
    EXPECT_EQ('\0', text[3]);
    text.SetAt(0, 'X');
    EXPECT_STREQ("Xbc", (LPCTSTR)text);
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_STREQ("", text.GetString());
}

TEST(StringSpan, IncludingAndExcluding)
{
    CString text("123abc456");
    EXPECT_STREQ("123", (LPCTSTR)text.SpanIncluding("0123456789"));
    EXPECT_STREQ("", (LPCTSTR)text.SpanIncluding("abc"));
    EXPECT_STREQ("123", (LPCTSTR)text.SpanExcluding("abc"));
    EXPECT_STREQ("123abc456", (LPCTSTR)text.SpanExcluding("xyz"));
}

TEST(StringHash, EqualTextsHashAlike)
{
    std::hash<CString> hash;
    EXPECT_EQ(hash(CString("Key")), hash(CString("K") + "ey"));
}

} // namespace
