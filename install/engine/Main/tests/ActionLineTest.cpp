// The words an action line gives its keyword and its action.
#include <gtest/gtest.h>

#include "Main/ActionLine.h"

namespace {

struct SplitCase
{
    const char* line;
    std::vector<CStdStr> words;
};

class ActionLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ActionLineSplit, GivesTheWords)
{
    EXPECT_EQ(GetParam().words, SplitActionLine(GetParam().line)) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionLineSplit,
    ::testing::Values(
        SplitCase{"File, Copy ,  a.dll,b", {"File", "Copy", "a.dll", "b"}},
        SplitCase{"A,,B", {"A", "", "B"}},
        SplitCase{"A,B,", {"A", "B"}},
        SplitCase{"A,B,  ", {"A", "B"}},
        SplitCase{",B", {"", "B"}},
        SplitCase{"", {}},
        // A quoted word keeps its commas and inner blanks and loses the quotes.
        SplitCase{"RunProgram, \"C:\\Program Files\\Hallvik\\a,b.exe\" , /s",
                  {"RunProgram", "C:\\Program Files\\Hallvik\\a,b.exe", "/s"}},
        SplitCase{"A, \" x \"", {"A", " x "}},
        SplitCase{"A,\"\",B", {"A", "", "B"}},
        // A lone quote is shorter than two characters and stays.
        SplitCase{"A,\"", {"A", "\""}},
        // Unclosed, the quote runs to the end of the line.
        SplitCase{"A,\"b,c", {"A", "\"b,c"}},
        // Text after the closing quote belongs to the word, which then keeps
        // its quotes.
        SplitCase{"A,\"b,c\"d,e", {"A", "\"b,c\"d", "e"}},
        // Quotes only count at a word's start.
        SplitCase{"A,b\"c,d\"", {"A", "b\"c", "d\""}},
        // Backslashes escape nothing, the comma after one included.
        SplitCase{"File,Copy,a.dll,$INSTALL_DIR$\\,", {"File", "Copy", "a.dll", "$INSTALL_DIR$\\"}},
        SplitCase{"A,x\\,y", {"A", "x\\", "y"}},
        SplitCase{"\tA\t,\tB", {"A", "B"}}));

} // namespace
