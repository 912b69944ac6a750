#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/MachineFolder.h"
#include "platform/win32/Environment.h"

namespace {

// Variables of the tests, removed again at the end.
class EnvironmentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("QV_Mixed", "one", 1);
        ::setenv("QV_X", "1", 1);
        ::unsetenv("QV_UNKNOWN");
    }
    void TearDown() override
    {
        ::unsetenv("QV_Mixed");
        ::unsetenv("qv_mixed");
        ::unsetenv("QV_X");
    }
};

} // namespace

TEST_F(EnvironmentFixture, GetFindsNamesWhateverTheirCaseWithTheLengthRulesOfWindows)
{
    char buffer[16];
    EXPECT_EQ(3u, GetEnvironmentVariableA("qv_MIXED", buffer, sizeof(buffer)));
    EXPECT_STREQ("one", buffer);
    // Too small: the size needed, with the NUL; just right: the length without.
    EXPECT_EQ(4u, GetEnvironmentVariableA("QV_Mixed", buffer, 3));
    EXPECT_EQ(4u, GetEnvironmentVariableA("QV_Mixed", nullptr, 0));
    EXPECT_EQ(3u, GetEnvironmentVariableA("QV_Mixed", buffer, 4));
    SetLastError(0);
    EXPECT_EQ(0u, GetEnvironmentVariableA("QV_UNKNOWN", buffer, sizeof(buffer)));
    EXPECT_EQ(ERROR_ENVVAR_NOT_FOUND, GetLastError());
}

TEST_F(EnvironmentFixture, SetReplacesAVariableOfAnotherCaseUnderItsOwnSpelling)
{
    ASSERT_TRUE(SetEnvironmentVariableA("qv_mixed", "two"));
    EXPECT_STREQ("two", std::getenv("QV_Mixed"));
    EXPECT_EQ(nullptr, std::getenv("qv_mixed"));
    ASSERT_TRUE(SetEnvironmentVariableA("QV_MIXED", nullptr));
    EXPECT_EQ(nullptr, std::getenv("QV_Mixed"));
    EXPECT_EQ(0u, GetEnvironmentVariableA("QV_Mixed", nullptr, 0));
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

struct ExpandCase { const char* source; const char* expected; };

class ExpandStrings : public EnvironmentFixture, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandStrings, ReplacesKnownReferencesAndKeepsUnknownOnes)
{
    const auto& c = GetParam();
    char buffer[256];
    DWORD needed = ExpandEnvironmentStringsA(c.source, buffer, sizeof(buffer));
    EXPECT_STREQ(c.expected, buffer);
    EXPECT_EQ(std::string(c.expected).size() + 1, needed);
    // A buffer one short is not written; the size needed is the answer.
    char small[256] = "untouched";
    EXPECT_EQ(needed, ExpandEnvironmentStringsA(c.source, small, needed - 1));
    EXPECT_STREQ("untouched", small);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpandStrings, ::testing::Values(
    ExpandCase{"%QV_X%", "1"},
    ExpandCase{"<%qv_mixed%>", "<one>"},
    ExpandCase{"%QV_UNKNOWN%", "%QV_UNKNOWN%"},
    ExpandCase{"a%QV_UNKNOWN%b%QV_X%", "a%QV_UNKNOWN%b1"},
    ExpandCase{"%QV_UNKNOWN%%qv_x%", "%QV_UNKNOWN%1"},
    ExpandCase{"100% of %QV_X%", "100% of 1"},
    ExpandCase{"%%", "%%"},
    ExpandCase{"50%", "50%"},
    ExpandCase{"%QV_X%%QV_X%", "11"}));
