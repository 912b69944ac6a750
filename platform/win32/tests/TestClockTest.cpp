#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/win32/TestClock.h"
#include "platform/win32/Time.h"

namespace {

FILETIME FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms)
{
    SYSTEMTIME utc{};
    utc.wYear = year;
    utc.wMonth = month;
    utc.wDay = day;
    utc.wHour = hour;
    utc.wMinute = minute;
    utc.wSecond = second;
    utc.wMilliseconds = ms;
    FILETIME time;
    SystemTimeToFileTime(&utc, &time);
    return time;
}

// A fixed zone, so the local time of the set clock is known.
class TestClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ")) {
            m_previous = zone;
            m_hadZone = true;
        }
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override
    {
        QvSetTestClock(NULL);
        if (m_hadZone)
            ::setenv("TZ", m_previous.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string m_previous;
    bool m_hadZone = false;
};

TEST_F(TestClock, CurrentTimeFunctionsGiveTimeSet)
{
    // 31 December 2020, 23:30:15,250 UTC: already the new year in Central Europe.
    const FILETIME set = FileTimeOf(2020, 12, 31, 23, 30, 15, 250);
    QvSetTestClock(&set);

    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    EXPECT_EQ(set.dwLowDateTime, now.dwLowDateTime);
    EXPECT_EQ(set.dwHighDateTime, now.dwHighDateTime);

    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    EXPECT_EQ(2020, utc.wYear);
    EXPECT_EQ(31, utc.wDay);
    EXPECT_EQ(4, utc.wDayOfWeek);
    EXPECT_EQ(250, utc.wMilliseconds);
    GetLocalTime(&local);
    EXPECT_EQ(2021, local.wYear);
    EXPECT_EQ(1, local.wMonth);
    EXPECT_EQ(1, local.wDay);
    EXPECT_EQ(0, local.wHour);
    EXPECT_EQ(30, local.wMinute);
    EXPECT_EQ(15, local.wSecond);
    EXPECT_EQ(250, local.wMilliseconds);

    // It stands still until set again, on every thread alike.
    GetSystemTimeAsFileTime(&now);
    EXPECT_EQ(set.dwLowDateTime, now.dwLowDateTime);
    const FILETIME summer = FileTimeOf(2021, 7, 1, 10, 0, 0, 0);
    QvSetTestClock(&summer);
    GetLocalTime(&local);
    EXPECT_EQ(12, local.wHour);
}

TEST_F(TestClock, NullReturnsToRealClock)
{
    const FILETIME set = FileTimeOf(1999, 1, 1, 0, 0, 0, 0);
    QvSetTestClock(&set);
    QvSetTestClock(NULL);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    struct tm host;
    time_t seconds = ::time(nullptr);
    ::gmtime_r(&seconds, &host);
    EXPECT_EQ(host.tm_year + 1900, utc.wYear);
    EXPECT_EQ(host.tm_yday, [&] {
        struct tm back{};
        back.tm_year = utc.wYear - 1900;
        back.tm_mon = utc.wMonth - 1;
        back.tm_mday = utc.wDay;
        ::timegm(&back);
        return back.tm_yday;
    }());
}

} // namespace
