// Text from outside cannot start a log line of its own: line ends and the
// other control characters are written out, the rest is left as it came.
#include <gtest/gtest.h>

#include <string>

#include "logging/LogSafeText.h"

namespace {

struct SafeCase {
    const char* given;
    const char* logged;
};

class LogSafeTextCase : public ::testing::TestWithParam<SafeCase> {};

TEST_P(LogSafeTextCase, WritesControlCharactersOut)
{
    EXPECT_STREQ(GetParam().logged, (LPCTSTR)LogSafeText(GetParam().given));
}

INSTANTIATE_TEST_SUITE_P(Texts, LogSafeTextCase, ::testing::Values(
    SafeCase{"Invoice 7 (Q3)/final", "Invoice 7 (Q3)/final"},
    SafeCase{"a\r\n2026-01-01 [INFO ] forged", "a\\x0D\\x0A2026-01-01 [INFO ] forged"},
    SafeCase{"tab\there\x1b[31m\x7f", "tab\\x09here\\x1B[31m\\x7F"},
    SafeCase{"caf\xc3\xa9", "caf\xc3\xa9"},
    SafeCase{"", ""},
    SafeCase{nullptr, ""}));

} // namespace
