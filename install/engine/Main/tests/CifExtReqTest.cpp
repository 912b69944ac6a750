// Requirement statements: the comparison of each operator and type, the
// form and sequence checks with the line each problem names, and the walk
// over required statements and groups of alternatives with the message and
// labels it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Main/CifExtReq.h"
#include "ScriptFixtures.h"

namespace {

// Three tables drive the requirement code from the inside out: CompareTyped on one pair of values,
// isValid on the form and order of a whole section, and IsExtReqSatisfied on the result, message
// and labels a well-formed section leaves. Lines turns a row's plain strings into the list the
// CifExtReq constructor takes, and Joined flattens labels into one text to compare. Tests that
// search for a message create their CaseLog before the requirement object, so that its lines are
// caught.
std::vector<CStdStr> Lines(const std::vector<std::string>& texts) { return {texts.begin(), texts.end()}; }

std::string Joined(const std::vector<CStdStr>& words)
{
    std::string joined;
    // The comma depends on the text so far, not on the position, so an empty first word leaves no
    // trace: "" and "A" join to "A".
    for (const CStdStr& word : words)
        joined += (joined.empty() ? "" : ",") + word;
    return joined;
}

struct CompareCase
{
    const char* left;
    const char* comparison;
    const char* right;
    bool holds;
};

class CompareTypedTable : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTypedTable, AnswersAsTheOperatorAndTypeSay)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.holds, CompareTyped(c.left, c.comparison, c.right))
        << c.left << " " << c.comparison << " " << c.right;
}

// An empty operand fails EQ and NE alike, so NE is not the plain negation of EQ. Otherwise the
// leading digits count: 12abc equals 12, and abc equals 0. 10 over 9 rules out a comparison as
// text, where 1 sorts before 9. The long row of nines exceeds 64 bits and must still be greater
// than 1. HAS is refused for numbers, even equal ones.
INSTANTIATE_TEST_SUITE_P(Numbers, CompareTypedTable, ::testing::Values(
    CompareCase{.left = "5", .comparison = "NE:NUM", .right = "4", .holds = true},
    CompareCase{.left = "", .comparison = "EQ:NUM", .right = "4", .holds = false},
    CompareCase{.left = "", .comparison = "NE:NUM", .right = "4", .holds = false},
    CompareCase{.left = "4", .comparison = "NE:NUM", .right = "", .holds = false},
    CompareCase{.left = "12abc", .comparison = "EQ:NUM", .right = "12", .holds = true},
    CompareCase{.left = "abc", .comparison = "EQ:NUM", .right = "0", .holds = true},
    CompareCase{.left = "-3", .comparison = "LT:NUM", .right = "2", .holds = true},
    CompareCase{.left = "10", .comparison = "GT:NUM", .right = "9", .holds = true},
    CompareCase{.left = "9", .comparison = "GTE:NUM", .right = "9", .holds = true},
    CompareCase{.left = "9", .comparison = "LTE:NUM", .right = "8", .holds = false},
    CompareCase{.left = "99999999999999999999999", .comparison = "GT:NUM", .right = "1", .holds = true},
    CompareCase{.left = "5", .comparison = "HAS:NUM", .right = "5", .holds = false}));

// Parts compare as numbers from the left, so 1.10 is above 1.9. When one version runs out of parts
// first it is the smaller, even if the rest is zero: 10.3.0 meets GTE 10.3, but 10.3 does not meet
// GTE 10.3.0. A blank inside a part does not count, and an empty version fails even LTE.
INSTANTIATE_TEST_SUITE_P(Versions, CompareTypedTable, ::testing::Values(
    CompareCase{.left = "10.3.0", .comparison = "GTE:VER", .right = "10.3", .holds = true},
    CompareCase{.left = "10.2.9", .comparison = "GTE:VER", .right = "10.3", .holds = false},
    CompareCase{.left = "10.3", .comparison = "GTE:VER", .right = "10.3.0", .holds = false},
    CompareCase{.left = "1.10", .comparison = "GT:VER", .right = "1.9", .holds = true},
    CompareCase{.left = "1.2", .comparison = "LT:VER", .right = "1.2.0", .holds = true},
    CompareCase{.left = "1.2", .comparison = "EQ:VER", .right = "1.2.0", .holds = false},
    CompareCase{.left = "1.2", .comparison = "NE:VER", .right = "1.2.0", .holds = true},
    CompareCase{.left = "1. 2", .comparison = "EQ:VER", .right = "1.2", .holds = true},
    CompareCase{.left = "2", .comparison = "LTE:VER", .right = "10", .holds = true},
    CompareCase{.left = "", .comparison = "LTE:VER", .right = "1", .holds = false},
    CompareCase{.left = "1.2", .comparison = "HAS:VER", .right = "1.2", .holds = false}));

// Text compares without regard to case, after quotes around the right-hand value are removed; the
// left side keeps its quotes, so a quoted ABC differs from abc. Order operators do not hold for
// text. HAS needs the LST type, which splits the left side at the bars and ignores blanks around
// each entry, while EQ:LST fails even for two identical lists.
INSTANTIATE_TEST_SUITE_P(TextsAndLists, CompareTypedTable, ::testing::Values(
    CompareCase{.left = "ABC", .comparison = "EQ", .right = "\"abc\"", .holds = true},
    CompareCase{.left = "ABC", .comparison = "EQ:STR", .right = "\"\"abc\"", .holds = true},
    CompareCase{.left = "\"ABC\"", .comparison = "EQ", .right = "abc", .holds = false},
    CompareCase{.left = "ABC", .comparison = "NE", .right = "\"abc\"", .holds = false},
    CompareCase{.left = "ABC", .comparison = "NE", .right = "abd", .holds = true},
    CompareCase{.left = "a", .comparison = "eq:str", .right = "A", .holds = true},
    CompareCase{.left = "A", .comparison = "LT", .right = "B", .holds = false},
    CompareCase{.left = "A", .comparison = "HAS", .right = "A", .holds = false},
    CompareCase{.left = "NT|2K|XP", .comparison = "HAS:LST", .right = "xp", .holds = true},
    CompareCase{.left = "NT | 2K", .comparison = "has:lst", .right = "2k", .holds = true},
    CompareCase{.left = "NT|2K", .comparison = "HAS:LST", .right = "XP", .holds = false},
    CompareCase{.left = "NT|2K", .comparison = "EQ:LST", .right = "NT|2K", .holds = false}));

struct ValidityCase
{
    // Becomes the last part of the gtest name, so it must be unique in the suite and hold letters,
    // digits and underscores only, or gtest stops at startup.
    const char* name;
    std::vector<std::string> lines;
    bool valid;
    // The line that the debug log names, with its problem; empty when none.
    std::string problem = {};
};

class ExtReqValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ExtReqValidity, AcceptsOnlyWellFormedSequences)
{
    const auto& c = GetParam();
    fixtures::CaseLog log;
    EXPECT_EQ(c.valid, CifExtReq(Lines(c.lines)).isValid());
    if (c.problem.empty()) {
        EXPECT_EQ(std::string::npos, log.Text().find("CifExtReq::isValid")) << log.Text();
    } else {
        // The closing marks and line end are part of the search, so a row that names line A cannot
        // be met by a message about a longer line starting with A.
        EXPECT_NE(std::string::npos, log.Text().find("CifExtReq::isValid: " + c.problem + " ##\r\n")) << log.Text();
    }
}

// A statement with a message stands alone, while one without is an alternative and has to be
// followed by another alternative or an error line. A sequence problem names the earlier line of
// the bad pair: a required statement followed by Error:x reports the statement, and two error
// lines report the first. A comma in an error line splits it into two fields, which is a wrong
// count. A third part in the comparison is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, ExtReqValidity, ::testing::Values(
    ValidityCase{.name = "Empty", .lines = {}, .valid = true},
    ValidityCase{.name = "RequiredStatement", .lines = {"$V$, GTE:VER, 10.3, Too old:true, NEW"}, .valid = true},
    ValidityCase{.name = "GroupClosedByErrorLine",
                 .lines = {"A, EQ, B", "C, EQ, D", "  error: None of them:true"}, .valid = true},
    ValidityCase{.name = "ComparisonOfThreeParts", .lines = {"A, EQ:NUM:X, B, m"}, .valid = true},
    ValidityCase{.name = "OneField", .lines = {"A"}, .valid = false,
                 .problem = "The statement is invalid. ## A"},
    ValidityCase{.name = "SixFields", .lines = {"A,EQ,B,m,L,extra"}, .valid = false,
                 .problem = "The statement has a wrong number of parameters. ## A,EQ,B,m,L,extra"},
    ValidityCase{.name = "ErrorLineWithComma", .lines = {"A,EQ,B", "Error:one, two"}, .valid = false,
                 .problem = "The statement has a wrong number of parameters. ## Error:one, two"},
    ValidityCase{.name = "UnknownOperator", .lines = {"A,IS,B,m"}, .valid = false,
                 .problem = "The NON ERROR-statement contains an invalid comparison operator. ## A,IS,B,m"},
    ValidityCase{.name = "UnknownType", .lines = {"A,EQ:INT,B,m"}, .valid = false,
                 .problem = "The NON ERROR-statement contains an invalid comparison type. ## A,EQ:INT,B,m"},
    ValidityCase{.name = "UnknownFlagWord", .lines = {"A,EQ,B,m:maybe"}, .valid = false,
                 .problem = "The NON ERROR-statement contains an invalid error type. ## A,EQ,B,m:maybe"},
    ValidityCase{.name = "ErrorLineAfterRequiredStatement", .lines = {"A,EQ,B,m", "Error:x"}, .valid = false,
                 .problem = "The statement is not in a valid sequence. ## A,EQ,B,m"},
    ValidityCase{.name = "ErrorLineAfterErrorLine", .lines = {"A,EQ,B", "Error:x", "Error:y"}, .valid = false,
                 .problem = "The statement is not in a valid sequence. ## Error:x"},
    ValidityCase{.name = "AlternativeLast", .lines = {"A,EQ,B,m", "A,EQ,B"}, .valid = false,
                 .problem = "The statement is not in a valid sequence. ## A,EQ,B"},
    ValidityCase{.name = "AlternativeBeforeRequiredStatement", .lines = {"A,EQ,B", "C,EQ,D,m"}, .valid = false,
                 .problem = "The statement is not in a valid sequence. ## A,EQ,B"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EvaluationCase
{
    const char* name;
    std::vector<std::string> lines;
    // 0 when the requirements hold; otherwise -2 if the failing statement or error line carries
    // the flag true, in any letter case, and -1 if not.
    int result;
    std::string message = {};
    std::string labels = {};
    // A line the debug log holds; empty when none is looked for.
    std::string logLine = {};
};

class ExtReqEvaluation : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(ExtReqEvaluation, GivesResultMessageAndLabels)
{
    const auto& c = GetParam();
    fixtures::CaseLog log;
    CifExtReq requirements(Lines(c.lines));
    ASSERT_TRUE(requirements.isValid());
    EXPECT_EQ(c.result, requirements.IsExtReqSatisfied());
    CStdStr message;
    // An empty expected message asks for two things: GetMessage answers false, and the string
    // stays empty.
    EXPECT_EQ(!c.message.empty(), requirements.GetMessage(message));
    EXPECT_EQ(c.message, message);
    // The entry put in beforehand shows that GetLabels appends to the caller's list and does not
    // replace it.
    std::vector<CStdStr> labels{"BEFORE"};
    EXPECT_EQ(!c.labels.empty(), requirements.GetLabels(labels));
    EXPECT_EQ("BEFORE" + (c.labels.empty() ? "" : "," + c.labels), Joined(labels));
    if (!c.logLine.empty()) {
        EXPECT_NE(std::string::npos, log.Text().find(c.logLine + "\r\n")) << log.Text();
    }
}

// In the row where the second alternative holds, A against B fails, X against x holds, the error
// line is passed over and the walk goes on to the last statement, giving 0. Passing over stops at
// the group's own error line, so a later group can still fail with its own text. In the last row
// L1 and L2 are set, NOT is lost because 2 is not 3, and the failure at L3 keeps the labels
// already gathered.
INSTANTIATE_TEST_SUITE_P(Cases, ExtReqEvaluation, ::testing::Values(
    EvaluationCase{.name = "Empty", .lines = {}, .result = 0},
    EvaluationCase{.name = "RequiredHolds", .lines = {"5, NE:NUM, 4, Five is four"}, .result = 0},
    EvaluationCase{.name = "RequiredFailsForTheUser", .lines = {", EQ:NUM, 4, Empty left : TRUE"}, .result = -2,
                   .message = "Empty left", .logLine = "CifExtReq::evaluateStatTokens: Empty left"},
    EvaluationCase{.name = "RequiredFailsForTheLog", .lines = {", EQ:NUM, 4, Empty left:false"}, .result = -1,
                   .message = "Empty left"},
    EvaluationCase{.name = "SecondAlternativeHoldsAndTheErrorLineIsSkipped",
                   .lines = {"A, EQ, B", "X, EQ, x", "Error:No supported printer:true", "1, EQ:NUM, 1, After"},
                   .result = 0},
    EvaluationCase{.name = "NoAlternativeHolds",
                   .lines = {"A, EQ, B", "C, EQ, D", "Error:No supported printer:true"}, .result = -2,
                   .message = "No supported printer",
                   .logLine = "CifExtReq::IsExtReqSatisfied: No supported printer"},
    EvaluationCase{.name = "NoAlternativeHoldsWithoutFlag", .lines = {"A, EQ, B", "Error:Nothing"}, .result = -1,
                   .message = "Nothing"},
    EvaluationCase{.name = "ErrorLineWithoutText", .lines = {"A, EQ, B", "Error:"}, .result = -1},
    EvaluationCase{.name = "SkipEndsAtItsOwnGroup",
                   .lines = {"A, EQ, A", "Error:first", "B, EQ, C", "Error:second:true"}, .result = -2,
                   .message = "second"},
    EvaluationCase{.name = "LabelOfTheAlternativeThatHolds",
                   .lines = {"XP, EQ, xp, , HASPRINTER", "A, EQ, A, , OTHER", "Error:x"}, .result = 0,
                   .labels = "HASPRINTER"},
    EvaluationCase{.name = "LabelsInTheOrderSet",
                   .lines = {"1, EQ:NUM, 1, m, L1", "2, EQ:NUM, 3, , NOT", "2, EQ:NUM, 2, , L2", "Error:x",
                             "A, EQ, B, stop, L3"},
                   .result = -1, .message = "stop", .labels = "L1,L2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtReqEvaluation, EachEvaluationAddsItsLabelsAgain)
{
    // Labels gather over the life of the object and are not cleared by a new evaluation, so a
    // caller that evaluates twice receives duplicates.
    CifExtReq requirements(Lines({"A, EQ, a, m, ONE"}));
    EXPECT_EQ(0, requirements.IsExtReqSatisfied());
    EXPECT_EQ(0, requirements.IsExtReqSatisfied());
    std::vector<CStdStr> labels;
    ASSERT_TRUE(requirements.GetLabels(labels));
    EXPECT_EQ("ONE,ONE", Joined(labels));
}

} // namespace
