// A translated text used as a format: what it may do with the arguments it
// was given, and that any other "%" stays text.
#include <gtest/gtest.h>

#include "base/LanguageFormat.h"

namespace {

// Longer than any other argument here. The LongText case expects all 5000 characters back plus the
// "!", so a result cut to a fixed buffer fails it.
const std::string kLong(5000, 'w');

struct FormatCase { const char* name; const char* text; std::vector<FormatArg> args; std::string out; };

class LanguageFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LanguageFormat, HonoursOnlyConversionsThatMeetTheirArgument)
{
    const auto& c = GetParam();
    CStdStr out;
    // The arguments go in as a braced list, whose length is fixed when compiling, so each count
    // has its own call. A case with three arguments needs a new branch, as the default passes on
    // just the first two.
    switch (c.args.size()) {
    case 0: out = FormatLanguageText(c.text, {}); break;
    case 1: out = FormatLanguageText(c.text, {c.args[0]}); break;
    default: out = FormatLanguageText(c.text, {c.args[0], c.args[1]}); break;
    }
    EXPECT_EQ(c.out, out);
}

// A conversion that stays text uses up no argument: in WrongKindStaysText "%d" meets a string and
// is copied, and "%s" then still gets "driver". In FlagsWidthPrecision 7 and 255 fill "%-4d" and
// "%08x", so "%5.2f" finds no argument left and is copied as it stands.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageFormat, ::testing::Values(
    FormatCase{.name = "InOrder", .text = "Connecting to %s on port %u...", .args = {"pc7", 515u},
               .out = "Connecting to pc7 on port 515..."},
    FormatCase{.name = "MoreConversionsThanArguments", .text = "%s and %s", .args = {"one"}, .out = "one and %s"},
    FormatCase{.name = "WrongKindStaysText", .text = "%d: %s", .args = {"driver"}, .out = "%d: driver"},
    FormatCase{.name = "WriteBackNever", .text = "%n%s", .args = {"x"}, .out = "%nx"},
    FormatCase{.name = "StarWidthStaysText", .text = "%*d", .args = {5}, .out = "%*d"},
    FormatCase{.name = "HugeWidthStaysText", .text = "%99999d", .args = {1}, .out = "%99999d"},
    FormatCase{.name = "LonePercentAtTheEnd", .text = "100%", .args = {}, .out = "100%"},
    FormatCase{.name = "DoublePercent", .text = "50%% of %d", .args = {8}, .out = "50% of 8"},
    FormatCase{.name = "FlagsWidthPrecision", .text = "[%-4d|%08x|%5.2f]", .args = {7, 255u},
               .out = "[7   |000000ff|%5.2f]"},
    FormatCase{.name = "Real", .text = "%5.2f", .args = {3.14159}, .out = " 3.14"},
    FormatCase{.name = "SizePrefixes", .text = "%ld %I64u", .args = {-5L, 1ull << 40}, .out = "-5 1099511627776"},
    FormatCase{.name = "Character", .text = "(%c)", .args = {'A'}, .out = "(A)"},
    FormatCase{.name = "NullText", .text = "<%s>", .args = {(const char*)nullptr}, .out = "<>"},
    FormatCase{.name = "LongText", .text = "%s!", .args = {kLong.c_str()}, .out = kLong + "!"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
