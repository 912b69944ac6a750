// The upgrade question: the script's version against the logged one, field
// by field as numbers, never as texts.
#include <gtest/gtest.h>

#include "Main/VersionOrder.h"

namespace {

// One row of the upgrade question: two version texts and whether the script's counts as equal or
// newer. The order matters, as swapping the two texts can change the answer.
struct OrderCase
{
    const char* script;
    const char* logged;
    bool notOlder;
};

class VersionOrderTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrderTable, SaysWhetherTheScriptIsNotOlder)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.notOlder, IsVersionNotOlder(c.script, c.logged)) << c.script << " against " << c.logged;
}

// With equal leading fields the shorter version is older, even against a zero: 10.3 is below
// 10.3.0. An empty text on either side gives true. The x in 1.x ranks like 0, so it passes against
// 1.0 and fails against 1.1.
INSTANTIATE_TEST_SUITE_P(Cases, VersionOrderTable, ::testing::Values(
    OrderCase{.script = "10.3", .logged = "10.3.0", .notOlder = false},
    OrderCase{.script = "10.3.0", .logged = "10.3", .notOlder = true},
    OrderCase{.script = "10.3.1", .logged = "10.3", .notOlder = true},
    OrderCase{.script = "2", .logged = "10", .notOlder = false},
    OrderCase{.script = "10", .logged = "9", .notOlder = true},
    OrderCase{.script = "10.3", .logged = "10.3", .notOlder = true},
    OrderCase{.script = "", .logged = "10.3", .notOlder = true},
    OrderCase{.script = "1.0", .logged = "", .notOlder = true},
    OrderCase{.script = "1.x", .logged = "1.0", .notOlder = true},
    OrderCase{.script = "1.x", .logged = "1.1", .notOlder = false},
    OrderCase{.script = "99999999999999999999999", .logged = "1", .notOlder = true}));

} // namespace
