#include <gmock/gmock.h>

#include <ctime>
#include <string>

#include "foundation/SystemInfo.h"
#include "platform/win32/TestClock.h"

namespace {

struct FormatTimeCase { SYSTEMTIME time; BOOL withMilliseconds; const char* text; };

class FormatSystemTimeOf : public ::testing::TestWithParam<FormatTimeCase> {};

TEST_P(FormatSystemTimeOf, GivesTheFieldsAsTheyStand)
{
    const auto& c = GetParam();
    EXPECT_STREQ(c.text, FormatSystemTime(&c.time, c.withMilliseconds));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatSystemTimeOf, ::testing::Values(
    FormatTimeCase{{2024, 2, 4, 29, 23, 59, 58, 7}, FALSE, "2024/02/29 23:59:58"},
    FormatTimeCase{{2024, 2, 4, 29, 23, 59, 58, 7}, TRUE, "2024/02/29 23:59:58.007"},
    FormatTimeCase{{1601, 1, 1, 1, 0, 0, 0, 0}, TRUE, "1601/01/01 00:00:00.000"},
    FormatTimeCase{{999, 12, 0, 31, 9, 5, 1, 999}, TRUE, "0999/12/31 09:05:01.999"},
    FormatTimeCase{{30827, 12, 0, 31, 23, 59, 59, 999}, FALSE, "30827/12/31 23:59:59"}));

class FormatSystemTimeNow : public ::testing::Test
{
protected:
    void TearDown() override { QvSetTestClock(NULL); }
};

TEST_F(FormatSystemTimeNow, NullTimeIsTheLocalTimeNow)
{
    // 2024-02-29 23:59:58.321 UTC: a leap day just before midnight, so any
    // zone offset moves the date as well as the hour.
    const time_t unixTime = 1709251198;
    const ULONGLONG ticks = ((ULONGLONG)unixTime + 11644473600ull) * 10000000ull + 321ull * 10000ull;
    const FILETIME utc = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    QvSetTestClock(&utc);

    struct tm local;
    ASSERT_NE(nullptr, localtime_r(&unixTime, &local));
    char expected[64];
    std::strftime(expected, sizeof(expected), "%Y/%m/%d %H:%M:%S", &local);

    EXPECT_STREQ(expected, FormatSystemTime(NULL, FALSE));
    EXPECT_EQ(std::string(expected) + ".321", (LPCTSTR)FormatSystemTime(NULL, TRUE));
}

} // namespace
