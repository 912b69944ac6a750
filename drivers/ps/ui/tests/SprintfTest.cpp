// The driver's formatter: each directive with the numbers its callers print,
// and the bound that keeps it inside the destination.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/Sprintf.h"

namespace {

struct DirectiveCase {
    const char* format;
    int32_t argument;
    const char* out;
};

class SprintfDirective : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(SprintfDirective, PrintsTheArgument)
{
    const DirectiveCase& c = GetParam();
    char out[64];
    std::memset(out, 0x7F, sizeof(out));
    const int written = SPRINTF(out, sizeof(out), c.format, c.argument);
    EXPECT_STREQ(c.out, out);
    EXPECT_EQ((int)std::strlen(c.out), written);
}

INSTANTIATE_TEST_SUITE_P(Cases, SprintfDirective, ::testing::Values(
    DirectiveCase{"[%d]", -42, "[-42]"},
    DirectiveCase{"%l", INT32_MIN, "-2147483648"},
    DirectiveCase{"%u", -1, "4294967295"},
    DirectiveCase{"%x", 256, "100"},
    DirectiveCase{"%X", 31, "1F"},
    DirectiveCase{"%x", 0, "00"},
    DirectiveCase{"%x", 5, "05"},
    DirectiveCase{"%x", 0x123, "123"},
    DirectiveCase{"%x", -1, "FFFFFFFF"},
    DirectiveCase{"%c", 0x141, "A"},
    DirectiveCase{"%b", 7, "true"},
    DirectiveCase{"%b", 0, "false"},
    DirectiveCase{"%f", 0x180, "1.5"},
    DirectiveCase{"%f", -0x80, "-0.5"},
    DirectiveCase{"%f", 0x100, "1"},
    DirectiveCase{"%f", 0x101, "1.004"},
    DirectiveCase{"%f", 0xFF, "0.996"},
    DirectiveCase{"%f", 0x2D00, "45"},
    DirectiveCase{"%f", INT32_MIN, "-8388608"},
    // Letters that are no directive print themselves and take no argument.
    DirectiveCase{"%%%q%d", 3, "%q3"},
    DirectiveCase{"5%", 0, "5"}));

TEST(Sprintf, PrintsTexts)
{
    char out[32];
    EXPECT_EQ(13, SPRINTF(out, sizeof(out), "%s-%s=%d", "ab", "cd", 1234567));
    EXPECT_STREQ("ab-cd=1234567", out);
}

// Too small a destination is filled up to its last byte, which terminates
// it; no byte after it is touched.
TEST(Sprintf, CutsWhatDoesNotFit)
{
    struct {
        size_t size;
        int written;
        const char* out;
    } cases[] = {{1, 0, ""}, {4, 3, "Hal"}, {11, 10, "Hallvik 1."}, {13, 12, "Hallvik 1.5 "}, {14, 13, "Hallvik 1.5 x"}};
    for (const auto& c : cases) {
        char out[24];
        std::memset(out, 0x7F, sizeof(out));
        EXPECT_EQ(c.written, SPRINTF(out, c.size, "%s %f %s", "Hallvik", 0x180, "x")) << c.size;
        EXPECT_STREQ(c.out, out) << c.size;
        EXPECT_EQ(0x7F, out[c.size]) << c.size;
    }
}

TEST(Sprintf, WritesNothingWithoutDestinationFormatOrRoom)
{
    char out[4] = {'k', 'e', 'p', 't'};
    EXPECT_EQ(0, SPRINTF(nullptr, 4, "%d", 1));
    EXPECT_EQ(0, SPRINTF(out, sizeof(out), nullptr));
    EXPECT_EQ(0, SPRINTF(out, 0, "%d", 1));
    EXPECT_EQ(std::string("kept"), std::string(out, 4));
}

} // namespace
