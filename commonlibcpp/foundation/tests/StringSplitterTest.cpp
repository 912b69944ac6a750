#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/StringSplitter.h"
#include "platform/mfc/InvalidArgException.h"

using ::testing::ElementsAreArray;

namespace {

std::vector<std::string> Tokens(const CStringArray& tokens)
{
    std::vector<std::string> result;
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i)
        result.emplace_back(tokens[i].GetString());
    return result;
}

} // namespace

// The separator, quote, keep and trim rules on the texts the callers split.
struct SplitterSplitCase {
    const char* text;
    char separator;            // the character form unless separatorString is given
    const char* separatorString;
    BOOL keep;
    BOOL trim;
    char quote;
    std::vector<std::string> tokens;
};

class StringSplitterSplit : public ::testing::TestWithParam<SplitterSplitCase> {};

TEST_P(StringSplitterSplit, GivesTheTokens)
{
    const auto& c = GetParam();
    if (c.separatorString) {
        CStringSplitter parts(c.text, c.separatorString, c.keep, c.trim, c.quote);
        EXPECT_THAT(Tokens(parts), ElementsAreArray(c.tokens));
        EXPECT_EQ('|', parts.GetSeparator());
        EXPECT_STREQ(c.separatorString, parts.GetSeparatorString());
    } else {
        CStringSplitter parts(c.text, c.separator, c.keep, c.trim, c.quote);
        EXPECT_THAT(Tokens(parts), ElementsAreArray(c.tokens));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StringSplitterSplit, ::testing::Values(
    SplitterSplitCase{"a|b", '|', NULL, FALSE, FALSE, 0, {"a", "b"}},
    SplitterSplitCase{"a|b|", '|', NULL, FALSE, FALSE, 0, {"a", "b", ""}},
    SplitterSplitCase{"a|b||c", '|', NULL, FALSE, FALSE, 0, {"a", "b", "", "c"}},
    SplitterSplitCase{"|", '|', NULL, FALSE, FALSE, 0, {"", ""}},
    SplitterSplitCase{"", '|', NULL, FALSE, FALSE, 0, {""}},
    SplitterSplitCase{"host:4558", ':', NULL, FALSE, FALSE, 0, {"host", "4558"}},
    SplitterSplitCase{"host", ':', NULL, FALSE, FALSE, 0, {"host"}},
    SplitterSplitCase{"10.0.0.1", '.', NULL, FALSE, FALSE, 0, {"10", "0", "0", "1"}},
    SplitterSplitCase{"x##y##", 0, "##", FALSE, FALSE, 0, {"x", "y", ""}},
    SplitterSplitCase{"x###y", 0, "##", FALSE, FALSE, 0, {"x", "#y"}},
    SplitterSplitCase{"x##y", 0, "", FALSE, FALSE, 0, {"x##y"}},
    SplitterSplitCase{"a|%b|c%|d", '|', NULL, FALSE, FALSE, '%', {"a", "%b|c%", "d"}},
    SplitterSplitCase{"a%|b|c%|d", '|', NULL, FALSE, FALSE, '%', {"a%|b|c%", "d"}},
    // A quote left open protects the rest of the text.
    SplitterSplitCase{"%a|b", '|', NULL, FALSE, FALSE, '%', {"%a|b"}},
    SplitterSplitCase{"x##%y##z%##w", 0, "##", FALSE, FALSE, '%', {"x", "%y##z%", "w"}},
    SplitterSplitCase{"a|b", '|', NULL, TRUE, FALSE, 0, {"a|", "b"}},
    SplitterSplitCase{"x##y", 0, "##", TRUE, FALSE, 0, {"x##", "y"}},
    SplitterSplitCase{" a | b ", '|', NULL, FALSE, TRUE, 0, {"a", "b"}},
    SplitterSplitCase{" a | b ", '|', NULL, TRUE, TRUE, 0, {"a |", "b"}},
    SplitterSplitCase{"\ta\n|\r b\f", '|', NULL, FALSE, TRUE, 0, {"a", "b"}},
    SplitterSplitCase{"a|%b|c%|d", '|', NULL, TRUE, FALSE, '%', {"a|", "%b|c%|", "d"}}));

TEST(StringSplitter, NullTextGivesNoTokens)
{
    CStringSplitter parts("a|b");
    parts.Split(NULL);
    EXPECT_EQ(0, parts.GetSize());
    CStringSplitter none(NULL, "##");
    EXPECT_EQ(0, none.GetSize());
}

TEST(StringSplitter, SplitKeepsTheSettingsNotGiven)
{
    CStringSplitter parts("a:b", ':', FALSE, FALSE, '%');
    // 0 keeps the current separator and quote character.
    parts.Split("c:%d:e%");
    EXPECT_THAT(Tokens(parts), ElementsAreArray(std::vector<std::string>{"c", "%d:e%"}));
    parts.Split("f;g:h", ';');
    EXPECT_THAT(Tokens(parts), ElementsAreArray(std::vector<std::string>{"f", "g:h"}));
    EXPECT_EQ(';', parts.GetSeparator());

    // A later split empties the array first.
    parts.Split("x##y##z", "##");
    EXPECT_THAT(Tokens(parts), ElementsAreArray(std::vector<std::string>{"x", "y", "z"}));
    EXPECT_STREQ("##", parts.GetSeparatorString());
    EXPECT_EQ(';', parts.GetSeparator());
}

TEST(StringSplitter, SplitsATextItHoldsItself)
{
    CStringSplitter parts("a:b|c", '|');
    parts.Split(parts[0], ':');
    EXPECT_THAT(Tokens(parts), ElementsAreArray(std::vector<std::string>{"a", "b"}));
}

TEST(StringSplitter, SettersReturnThePreviousValue)
{
    CStringSplitter parts("a", ',', TRUE, TRUE, '"');
    EXPECT_EQ(',', parts.SetSeparator(';'));
    EXPECT_EQ(';', parts.GetSeparator());
    EXPECT_EQ('"', parts.SetQuoteChar('\''));
    EXPECT_EQ('\'', parts.GetQuoteChar());

    parts.ResetOptions();
    EXPECT_EQ('|', parts.GetSeparator());
    EXPECT_EQ('\'', parts.GetQuoteChar());
    // Keep and trim are off again.
    parts.Split(" a | b ");
    EXPECT_THAT(Tokens(parts), ElementsAreArray(std::vector<std::string>{" a ", " b "}));
}

TEST(StringSplitter, GetAtPastTheEndIsEmptyAndNegativeThrows)
{
    CStringSplitter parts("a|b|c");
    EXPECT_STREQ("c", parts.GetAt(2));
    EXPECT_STREQ("", parts.GetAt(3));
    EXPECT_STREQ("", parts.GetAt(5));
    bool thrown = false;
    try {
        parts.GetAt(-1);
    } catch (CInvalidArgException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

struct SplitterGetAtBufferCase { const char* token; int size; const char* result; };

class StringSplitterGetAtBuffer : public ::testing::TestWithParam<SplitterGetAtBufferCase> {};

TEST_P(StringSplitterGetAtBuffer, CutsTheTokenToFit)
{
    const auto& c = GetParam();
    CStringSplitter parts((std::string("x|") + c.token).c_str());
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    parts.GetAt(1, buffer, c.size);
    EXPECT_STREQ(c.result, buffer);
    EXPECT_EQ('#', buffer[c.size]) << "written past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, StringSplitterGetAtBuffer, ::testing::Values(
    SplitterGetAtBufferCase{"abcdef", 4, "abc"},
    SplitterGetAtBufferCase{"abc", 4, "abc"},
    SplitterGetAtBufferCase{"abc", 1, ""},
    // Not half of the two bytes of "é".
    SplitterGetAtBufferCase{"ab\xC3\xA9", 4, "ab"},
    SplitterGetAtBufferCase{"ab\xC3\xA9", 5, "ab\xC3\xA9"}));

TEST(StringSplitter, GetAtBufferPastTheEndIsEmpty)
{
    CStringSplitter parts("a|b|c");
    char buffer[4] = "xyz";
    parts.GetAt(7, buffer, sizeof(buffer));
    EXPECT_STREQ("", buffer);
}

struct SplitterFindCase { const char* text; BOOL ignoreCase; int length; INT_PTR index; };

class StringSplitterFind : public ::testing::TestWithParam<SplitterFindCase> {};

TEST_P(StringSplitterFind, GivesTheFirstMatchingToken)
{
    const auto& c = GetParam();
    CStringSplitter parts("xyz|b|abd|abc|\xC3\xA9t\xC3\xA9|ab");
    EXPECT_EQ(c.index, parts.Find(c.text, c.ignoreCase, c.length));
}

INSTANTIATE_TEST_SUITE_P(Cases, StringSplitterFind, ::testing::Values(
    SplitterFindCase{"b", FALSE, -1, 1},
    SplitterFindCase{"B", FALSE, -1, -1},
    SplitterFindCase{"B", TRUE, -1, 1},
    SplitterFindCase{"abc", FALSE, -1, 3},
    SplitterFindCase{"abc", FALSE, 2, 2},
    SplitterFindCase{"ABX", TRUE, 2, 2},
    SplitterFindCase{"ab", FALSE, -1, 5},
    // A token shorter than the length compares whole.
    SplitterFindCase{"ab", FALSE, 5, 5},
    SplitterFindCase{"abcd", FALSE, 4, -1},
    // Characters, not bytes: the first two characters of "été" are "ét".
    SplitterFindCase{"\xC3\xA9tx", FALSE, 2, 4},
    SplitterFindCase{"q", FALSE, -1, -1}));

TEST(StringSplitter, CopyToAppendsInOrder)
{
    CStringSplitter parts("a,b,c", ',');
    CStringArray all;
    all.Add("first");
    parts.CopyTo(all);
    EXPECT_THAT(Tokens(all), ElementsAreArray(std::vector<std::string>{"first", "a", "b", "c"}));
}
