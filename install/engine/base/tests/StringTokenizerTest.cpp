// Splitting at one separator with quotes, leading blanks and backslash escapes,
// and the heap copies handed to the A and W exports.
#include <gtest/gtest.h>

#include "base/StringTokenizer.h"
#include "base/TextConversion.h"

namespace {

// The flags combine as bits: 1 honours quotes, 2 strips blanks around a token, and 4 lets a
// backslash escape the separator. Hence 3 is quotes with blanks and 6 is blanks with escapes.
struct TokenCase { const char* text; char separator; int flags; std::vector<CStdStr> tokens; };

class Tokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, GivesEveryTokenThenNoMore)
{
    const auto& c = GetParam();
    StringTokenizer tokenizer(c.text, c.separator, c.flags);
    std::vector<CStdStr> tokens;
    CStdStr token;
    while (tokenizer.NextToken(token))
        tokens.push_back(token);
    EXPECT_EQ(c.tokens, tokens);
    EXPECT_FALSE(tokenizer.NextToken(token));
    EXPECT_EQ("", token);
    StringTokenizer again(c.text, c.separator, c.flags);
    // The old entry shows that GetAllTokens replaces the vector's content and does not append to
    // it.
    std::vector<CStdStr> all{"stale"};
    again.GetAllTokens(all);
    EXPECT_EQ(c.tokens, all);
}

// A quote that is never closed is an ordinary character and protects no separator. In "a\::b" the
// first colon is escaped and the second one splits. A separator at the start gives an empty first
// token, but one at the end gives no empty last token.
INSTANTIATE_TEST_SUITE_P(Cases, Tokenizer, ::testing::Values(
    TokenCase{.text = "a, b ,c", .separator = ',', .flags = 2, .tokens = {"a", "b", "c"}},
    TokenCase{.text = "x,\"1,2\",y", .separator = ',', .flags = 3, .tokens = {"x", "1,2", "y"}},
    TokenCase{.text = "a\\:b:c", .separator = ':', .flags = 6, .tokens = {"a:b", "c"}},
    TokenCase{.text = "a\\::b", .separator = ':', .flags = 6, .tokens = {"a:", "b"}},
    TokenCase{.text = "1.2.", .separator = '.', .flags = 0, .tokens = {"1", "2"}},
    TokenCase{.text = "   ", .separator = ',', .flags = 2, .tokens = {}},
    TokenCase{.text = "\"open,x", .separator = ',', .flags = 1, .tokens = {"\"open", "x"}},
    TokenCase{.text = "\"\",\"", .separator = ',', .flags = 1, .tokens = {"", "\""}},
    TokenCase{.text = "a\\,b", .separator = ',', .flags = 0, .tokens = {"a\\", "b"}},
    TokenCase{.text = ",a", .separator = ',', .flags = 0, .tokens = {"", "a"}}));

TEST(Tokenizer, KeepsUnconsumedTextUntilTheLastToken)
{
    StringTokenizer tokenizer("a|b", '|', 0);
    CStdStr token;
    EXPECT_TRUE(tokenizer.HasMoreTokens());
    EXPECT_TRUE(tokenizer.NextToken(token));
    // The rest is "b", which has no separator, yet it is still a token; -1 here does not mean the
    // text is used up.
    EXPECT_EQ(-1, tokenizer.FindSeparator(0));
    EXPECT_TRUE(tokenizer.HasMoreTokens());
    EXPECT_TRUE(tokenizer.NextToken(token));
    EXPECT_FALSE(tokenizer.HasMoreTokens());
}

TEST(TextConversion, CopiesAndConvertsWithTheTerminator)
{
    const auto copy = DuplicateString("abc");
    EXPECT_STREQ("abc", copy.get());
    // Empty text converts to a block that holds just the terminator, while a null input to
    // AnsiToWide or WideToAnsi gives null back.
    const auto empty = ToWideString("");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(u'\0', empty[0]);
    // A character outside the BMP is a surrogate pair each way.
    const auto wide = ToWideString("x\xF0\x9F\x96\xA8");
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(std::u16string(u"x\U0001F5A8"), std::u16string(wide.get()));
    EXPECT_EQ("x\xF0\x9F\x96\xA8", FromWideString(wide.get()));
    EXPECT_EQ("", FromWideString(nullptr));
    EXPECT_EQ(nullptr, AnsiToWide(nullptr));
    EXPECT_EQ(nullptr, WideToAnsi(nullptr));
    const auto narrow = WideToAnsi(u"\u00e9t\u00e9");
    ASSERT_NE(nullptr, narrow);
    EXPECT_STREQ("\xC3\xA9t\xC3\xA9", narrow.get());
    // The converted block lives until the end of the full expression, long enough for the string
    // to copy it.
    EXPECT_EQ(std::u16string(u"\u00e9"), std::u16string(AnsiToWide("\xC3\xA9").get()));
    EXPECT_EQ("", MakeStdStr(nullptr));
}

} // namespace
