#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/win32/Time.h"
#include "platform/win32/LastError.h"

namespace {

ULONGLONG Ticks(const FILETIME& t)
{
    return ((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(ULONGLONG ticks)
{
    return FILETIME{(DWORD)ticks, (DWORD)(ticks >> 32)};
}

bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour
        && a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// Runs a test under a fixed host time zone, restoring the one before.
class FixedZone : public ::testing::Test
{
protected:
    void Use(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ"))
            m_previous = zone;
        m_hadZone = std::getenv("TZ") != nullptr;
    }
    void TearDown() override
    {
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

// Central Europe: daylight time from the last Sunday of March, 2:00, to the
// last Sunday of October, 3:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace

struct RoundTripCase { SYSTEMTIME time; ULONGLONG ticks; WORD dayOfWeek; };

class TimeRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TimeRoundTrip, SystemTimeAndFileTimeConvertBothWays)
{
    const auto& c = GetParam();
    FILETIME file;
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &file));
    EXPECT_EQ(c.ticks, Ticks(file));
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
    EXPECT_TRUE(Same(c.time, back));
    EXPECT_EQ(c.dayOfWeek, back.wDayOfWeek);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeRoundTrip, ::testing::Values(
    RoundTripCase{{1601, 1, 0, 1, 0, 0, 0, 0}, 0, 1},
    RoundTripCase{{1970, 1, 0, 1, 0, 0, 0, 0}, 116444736000000000ull, 4},
    RoundTripCase{{2000, 2, 0, 29, 23, 59, 59, 999}, 125963423999990000ull, 2},
    RoundTripCase{{2024, 12, 0, 31, 12, 0, 0, 500}, 133801200005000000ull, 2},
    RoundTripCase{{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull, 5}));

class InvalidSystemTime : public ::testing::TestWithParam<SYSTEMTIME> {};

TEST_P(InvalidSystemTime, IsRefusedWithInvalidParameter)
{
    FILETIME file;
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&GetParam(), &file));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

INSTANTIATE_TEST_SUITE_P(Cases, InvalidSystemTime, ::testing::Values(
    SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0},
    SYSTEMTIME{2024, 0, 0, 1, 0, 0, 0, 0},
    SYSTEMTIME{2024, 1, 0, 32, 0, 0, 0, 0},
    SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0},
    SYSTEMTIME{2024, 4, 0, 31, 0, 0, 0, 0},
    SYSTEMTIME{2024, 1, 0, 0, 0, 0, 0, 0},
    SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0},
    SYSTEMTIME{2024, 1, 0, 1, 0, 60, 0, 0},
    SYSTEMTIME{2024, 1, 0, 1, 0, 0, 60, 0},
    SYSTEMTIME{2024, 1, 0, 1, 0, 0, 0, 1000},
    SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0},
    SYSTEMTIME{30828, 1, 0, 1, 0, 0, 0, 0}));

TEST(FileTimes, BeyondYear30827AreRefused)
{
    SYSTEMTIME last{30827, 12, 0, 31, 23, 59, 59, 999};
    FILETIME file;
    ASSERT_TRUE(SystemTimeToFileTime(&last, &file));
    FILETIME next = FromTicks(Ticks(file) + 10000);
    SYSTEMTIME out;
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&next, &out));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    FILETIME top = FromTicks(0x8000000000000000ull);
    EXPECT_FALSE(FileTimeToSystemTime(&top, &out));
}

TEST(FileTimes, CompareOrdersByTheFullValue)
{
    FILETIME low = FromTicks(0x00000001FFFFFFFFull), high = FromTicks(0x0000000200000000ull);
    EXPECT_EQ(-1, CompareFileTime(&low, &high));
    EXPECT_EQ(1, CompareFileTime(&high, &low));
    EXPECT_EQ(0, CompareFileTime(&low, &low));
}

TEST(TickCount, IsTheLow32BitsOfTheTickCount64)
{
    // Taken between two 64-bit readings, the 32-bit count lies between their
    // low parts, counted modulo 2^32 so that a wrap does not matter.
    ULONGLONG before = GetTickCount64();
    DWORD ticks = GetTickCount();
    ULONGLONG after = GetTickCount64();
    EXPECT_LE((DWORD)(ticks - (DWORD)before), (DWORD)(after - before));
    EXPECT_LE(before, after);
}

struct ZoneCase { SYSTEMTIME utc; SYSTEMTIME local; };

class CentralEurope : public FixedZone, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(CentralEurope, UniversalAndLocalTimeConvertUnderTheHostZoneAndItsRules)
{
    Use(kCentralEurope);
    const auto& c = GetParam();
    SYSTEMTIME local, universal;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &local));
    EXPECT_TRUE(Same(c.local, local));
    // The zone as Windows describes it gives the same answers.
    TIME_ZONE_INFORMATION zone;
    ASSERT_NE(TIME_ZONE_ID_INVALID, GetTimeZoneInformation(&zone));
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &c.utc, &local));
    EXPECT_TRUE(Same(c.local, local));
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&zone, &c.local, &universal));
    EXPECT_TRUE(Same(c.utc, universal));
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &c.local, &universal));
    EXPECT_TRUE(Same(c.utc, universal));
}

INSTANTIATE_TEST_SUITE_P(Cases, CentralEurope, ::testing::Values(
    ZoneCase{{2024, 1, 0, 15, 12, 0, 0, 0}, {2024, 1, 1, 15, 13, 0, 0, 0}},
    ZoneCase{{2024, 7, 0, 15, 12, 0, 0, 250}, {2024, 7, 1, 15, 14, 0, 0, 250}},
    ZoneCase{{2024, 3, 0, 31, 0, 59, 59, 0}, {2024, 3, 0, 31, 1, 59, 59, 0}},
    ZoneCase{{2024, 3, 0, 31, 1, 0, 0, 0}, {2024, 3, 0, 31, 3, 0, 0, 0}},
    ZoneCase{{2024, 10, 0, 27, 1, 0, 0, 0}, {2024, 10, 0, 27, 2, 0, 0, 0}},
    ZoneCase{{2024, 12, 0, 31, 23, 30, 0, 0}, {2025, 1, 3, 1, 0, 30, 0, 0}}));

TEST_F(FixedZone, TimeZoneInformationDescribesTheHostRules)
{
    Use(kCentralEurope);
    TIME_ZONE_INFORMATION zone;
    DWORD id = GetTimeZoneInformation(&zone);
    EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(-60, zone.Bias);
    EXPECT_EQ(0, zone.StandardBias);
    EXPECT_EQ(-60, zone.DaylightBias);
    EXPECT_EQ(3, zone.DaylightDate.wMonth);
    EXPECT_EQ(0, zone.DaylightDate.wDayOfWeek);
    EXPECT_EQ(5, zone.DaylightDate.wDay);
    EXPECT_EQ(2, zone.DaylightDate.wHour);
    EXPECT_EQ(10, zone.StandardDate.wMonth);
    EXPECT_EQ(5, zone.StandardDate.wDay);
    EXPECT_EQ(3, zone.StandardDate.wHour);
    EXPECT_EQ(u'C', zone.StandardName[0]);

    Use("XYZ-3");
    EXPECT_EQ((DWORD)TIME_ZONE_ID_UNKNOWN, GetTimeZoneInformation(&zone));
    EXPECT_EQ(-180, zone.Bias);
    EXPECT_EQ(0, zone.DaylightDate.wMonth);
}

TEST_F(FixedZone, LocalFileTimesAndTheLocalClockFollowTheZone)
{
    Use("XYZ-3");
    FILETIME utc = FromTicks(133801776005000000ull), local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Ticks(utc) + 3ull * 3600 * 10000000, Ticks(local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(utc), Ticks(back));

    SYSTEMTIME systemNow, localNow;
    GetSystemTime(&systemNow);
    GetLocalTime(&localNow);
    FILETIME a, b;
    ASSERT_TRUE(SystemTimeToFileTime(&systemNow, &a));
    ASSERT_TRUE(SystemTimeToFileTime(&localNow, &b));
    // Three hours apart, give or take the moment between the two readings.
    long long apart = (long long)(Ticks(b) - Ticks(a)) / 10000000;
    EXPECT_NEAR(3 * 3600, apart, 60);
}
