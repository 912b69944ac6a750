#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/DateTime.h"
#include "platform/win32/TestClock.h"

using ::testing::MatchesRegex;

namespace {

// The Unix time of a date read as UTC, from the C library.
DWORD UnixTime(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hours;
    t.tm_min = minutes;
    t.tm_sec = seconds;
    return (DWORD)::timegm(&t);
}

FILETIME FileTimeOf(DWORD unixSeconds)
{
    const ULONGLONG ticks = ((ULONGLONG)unixSeconds + 11644473600ull) * 10000000ull;
    return FILETIME{(DWORD)ticks, (DWORD)(ticks >> 32)};
}

// 11 August 2020 09:05:03.042, a Tuesday.
CDateTime Sample()
{
    return CDateTime(2020, 8, 11, 9, 5, 3, 42);
}

// A host time zone and locale for one test, and the real clock again after it.
class DateTimeWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ"))
            m_zone = zone, m_hadZone = true;
        if (const char* locale = std::getenv("LC_ALL"))
            m_locale = locale, m_hadLocale = true;
        ::setenv("LC_ALL", "C", 1);
    }
    void TearDown() override
    {
        QvSetTestClock(NULL);
        m_hadZone ? ::setenv("TZ", m_zone.c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
        m_hadLocale ? ::setenv("LC_ALL", m_locale.c_str(), 1) : ::unsetenv("LC_ALL");
    }
    static void UseZone(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    static void SetClock(DWORD unixSeconds)
    {
        const FILETIME now = FileTimeOf(unixSeconds);
        QvSetTestClock(&now);
    }

private:
    std::string m_zone, m_locale;
    bool m_hadZone = false, m_hadLocale = false;
};

} // namespace

struct DateTimeCalendarCase { int year, month, day, hours, minutes, seconds; WORD dayOfWeek; WORD dayOfYear; };

class DateTimeCalendar : public ::testing::TestWithParam<DateTimeCalendarCase> {};

// Day counts, second counts and the way back, against the C library.
TEST_P(DateTimeCalendar, CountsAndSplitsSecondsAsTheCLibrary)
{
    const auto& c = GetParam();
    const DWORD unix = UnixTime(c.year, c.month, c.day, c.hours, c.minutes, c.seconds);
    CDateTime value((WORD)c.year, (WORD)c.month, (WORD)c.day, (WORD)c.hours, (WORD)c.minutes, (WORD)c.seconds);
    EXPECT_EQ(unix / 86400, value.GetDays());
    EXPECT_EQ(unix, value.GetTotalSeconds());
    EXPECT_EQ(c.dayOfWeek, value.GetDayOfWeek());
    EXPECT_EQ(c.dayOfYear, value.GetDayOfYear());

    CDateTime back(0);
    back.SetFromSeconds(unix);
    EXPECT_TRUE(back == value) << back.ToString().GetString();
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeCalendar, ::testing::Values(
    DateTimeCalendarCase{1970, 1, 1, 0, 0, 0, 4, 1},
    DateTimeCalendarCase{2020, 8, 11, 9, 5, 3, 2, 224},
    DateTimeCalendarCase{2000, 2, 29, 0, 0, 0, 2, 60},
    DateTimeCalendarCase{2000, 12, 31, 23, 59, 59, 0, 366},
    DateTimeCalendarCase{2001, 1, 1, 0, 0, 0, 1, 1},
    DateTimeCalendarCase{2021, 3, 1, 12, 0, 0, 1, 60},
    DateTimeCalendarCase{2038, 1, 19, 3, 14, 8, 2, 19},
    DateTimeCalendarCase{2100, 3, 1, 0, 0, 0, 1, 60},
    DateTimeCalendarCase{2106, 2, 7, 6, 28, 15, 0, 38}));

TEST(DateTime, SetFromSecondsKeepsTheMilliseconds)
{
    CDateTime value(2020, 1, 1, 0, 0, 0, 777);
    value.SetFromSeconds(0);
    EXPECT_EQ("1970/01/01 00:00:00", std::string(value.ToString()));
    EXPECT_EQ(4, value.GetDayOfWeek());
    EXPECT_EQ(777, value.GetMilliseconds());

    value.SetFromMilliseconds(1597136703042ull);
    EXPECT_EQ("2020/08/11 09:05:03", std::string(value.ToString()));
    EXPECT_EQ(42, value.GetMilliseconds());
    EXPECT_EQ(1597136703042ull, value.GetTotalMilliseconds());

    // The number constructor sets the milliseconds to 0.
    CDateTime fromNumber((int)UnixTime(2000, 2, 29));
    EXPECT_EQ("2000/02/29 00:00:00", std::string(fromNumber.ToString()));
    EXPECT_EQ(2, fromNumber.GetDayOfWeek());
    EXPECT_EQ(0, fromNumber.GetMilliseconds());
}

struct DateTimeFormatCase { UINT mode; const char* text; const char* result; };

class DateTimeFormat : public ::testing::TestWithParam<DateTimeFormatCase> {};

TEST_P(DateTimeFormat, GivesTheModesText)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.result, std::string(Sample().Format(c.mode, c.text)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeFormat, ::testing::Values(
    DateTimeFormatCase{0, "+", "2020/08/11 09:05:03"},
    DateTimeFormatCase{12, "+", "2020/08/11 09:05:03"},
    DateTimeFormatCase{1, "+", "18485+09:05:03"},
    DateTimeFormatCase{1, " days ", "18485 days 09:05:03"},
    DateTimeFormatCase{2, "+", "2020/08/11"},
    DateTimeFormatCase{3, "+", "11/08/2020 09:05:03"},
    DateTimeFormatCase{4, "+", "08/11/2020 09:05:03"},
    DateTimeFormatCase{5, "+", "11/08 09:05:03"},
    DateTimeFormatCase{6, "+", "08/11 09:05:03"},
    DateTimeFormatCase{7, "+", "18485+09:05"},
    DateTimeFormatCase{8, "+", "Tuesday 11 Aughust 2020 - 09:05:03"},
    DateTimeFormatCase{9, "+", "11/08/2020 09:05"},
    DateTimeFormatCase{10, "+", "20200811"},
    DateTimeFormatCase{11, "+", "20200811-090503"},
    DateTimeFormatCase{15, "+", "20200811-090503"},
    DateTimeFormatCase{14, "+", "09:05:03"},
    DateTimeFormatCase{16, "+", "2020-08-11 09:05:03"},
    DateTimeFormatCase{17, "+", "[Unknown mode(17)]"},
    DateTimeFormatCase{49, "+", "[Unknown mode(49)]"},
    DateTimeFormatCase{54, "+", "[Unknown mode(54)]"}));

TEST(DateTime, Mode13EndsInTheTickCountNotTheMilliseconds)
{
    const CString text = Sample().Format(13);
    EXPECT_THAT(text.GetString(), MatchesRegex("20200811090503[0-9][0-9][0-9]"));
}

TEST(DateTime, FrenchNamesInMode8AndTheNameLists)
{
    CDateTime value = Sample();
    value.SetLanguage(CDateTime::French);
    EXPECT_EQ("Mardi 11 Ao\xC3\xBBt 2020 - 09:05:03", std::string(value.Format(8)));
    EXPECT_STREQ("Mar.", value.GetDayName(FALSE));
    EXPECT_STREQ("Ao\xC3\xBBt", value.GetMonthName(FALSE));
    EXPECT_STREQ("F\xC3\xA9v.", CDateTime::GetMonthName(2, FALSE, CDateTime::French));
    EXPECT_STREQ("D\xC3\xA9" "cembre", CDateTime::GetMonthName(12, TRUE, CDateTime::French));
    EXPECT_STREQ("Dimanche", CDateTime::GetDayName(0, TRUE, CDateTime::French));
}

struct DateTimeNameCase { bool month; WORD number; BOOL full; int language; const char* name; };

class DateTimeNames : public ::testing::TestWithParam<DateTimeNameCase> {};

TEST_P(DateTimeNames, GivesTheListEntryOrTheOutOfRangeText)
{
    const auto& c = GetParam();
    EXPECT_STREQ(c.name, c.month ? CDateTime::GetMonthName(c.number, c.full, c.language)
                                 : CDateTime::GetDayName(c.number, c.full, c.language));
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeNames, ::testing::Values(
    DateTimeNameCase{true, 1, FALSE, 0, "Jan"},
    DateTimeNameCase{true, 8, TRUE, 0, "Aughust"},
    DateTimeNameCase{true, 12, TRUE, 0, "December"},
    DateTimeNameCase{true, 0, TRUE, 0, ""},
    DateTimeNameCase{true, 0, FALSE, 1, ""},
    DateTimeNameCase{true, 13, TRUE, 0, "[None])"},
    DateTimeNameCase{true, 13, FALSE, 1, "[Aucun]"},
    DateTimeNameCase{true, 5, TRUE, 2, "[No language defined]"},
    DateTimeNameCase{false, 0, FALSE, 0, "Sun"},
    DateTimeNameCase{false, 6, TRUE, 0, "Saturday"},
    DateTimeNameCase{false, 7, TRUE, 0, "[None]"},
    DateTimeNameCase{false, 7, FALSE, 1, "[Aucun]"},
    DateTimeNameCase{false, 3, TRUE, -1, "[No language defined]"}));

struct DateTimeParseCase { const char* text; const char* result; WORD dayOfWeek; };

class DateTimeParse : public ::testing::TestWithParam<DateTimeParseCase> {};

TEST_P(DateTimeParse, ReadsTheFieldsThatAreThere)
{
    const auto& c = GetParam();
    CDateTime value(c.text);
    EXPECT_EQ(c.result, std::string(value.ToString()));
    EXPECT_EQ(c.dayOfWeek, value.GetDayOfWeek());
    EXPECT_EQ(0, value.GetMilliseconds());
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeParse, ::testing::Values(
    DateTimeParseCase{"2020/08/11 09:05:03", "2020/08/11 09:05:03", 2},
    DateTimeParseCase{"2020-08-11 09:05:03", "2020/08/11 09:05:03", 2},
    DateTimeParseCase{"2020/08", "2020/08/01 00:00:00", 6},
    DateTimeParseCase{"2021", "2021/01/01 00:00:00", 5},
    DateTimeParseCase{"2020/08/11", "2020/08/11 00:00:00", 2},
    DateTimeParseCase{"2020/08/11 09", "2020/08/11 09:00:00", 2},
    DateTimeParseCase{"2020/08/11 09:05", "2020/08/11 09:05:00", 2},
    DateTimeParseCase{"2020/8/1 9:5:3", "2020/08/01 09:05:03", 6},
    // The first "/" wins over an earlier "-".
    DateTimeParseCase{"1-2/03/04", "0001/03/04 00:00:00", 3},
    DateTimeParseCase{"x/y/z", "0000/00/00 00:00:00", 4},
    // Without a date separator the whole text is the year.
    DateTimeParseCase{"", "0000/01/01 00:00:00", 4},
    DateTimeParseCase{NULL, "0000/01/01 00:00:00", 4}));

TEST(DateTime, AssignedTextParsesFromTheEpochOf1970)
{
    CDateTime value(0);
    value.SetEpochYear(2000);
    EXPECT_TRUE(value = "2020/08/11 09:05:03");
    EXPECT_EQ(1970, value.GetEpochYear());
    EXPECT_EQ(UnixTime(2020, 8, 11, 9, 5, 3), value.GetTotalSeconds());
}

TEST(DateTime, EpochYearMovesTheCounts)
{
    CDateTime value(2000, 1, 2, 0, 0, 1);
    value.SetEpochYear(2000);
    EXPECT_EQ(1u, value.GetDays());
    EXPECT_EQ(86401u, value.GetTotalSeconds());
    value.SetFromSeconds(366 * 86400);
    EXPECT_EQ("2001/01/01 00:00:00", std::string(value.ToString()));
}

TEST(DateTime, DifferenceIsADurationOfDaysAndTime)
{
    CDateTime start(2020, 8, 11, 9, 5, 3);
    CDateTime end(2020, 8, 12, 11, 8, 7);
    EXPECT_EQ(93784, end.DiffSeconds(start));
    EXPECT_EQ(-93784, start.DiffSeconds(end));
    end.SetToDifference(start);
    EXPECT_EQ("1+02:03:04", std::string(end.Format(1, "+")));
    EXPECT_EQ("1+02:03", std::string(end.Format(7, "+")));
    EXPECT_EQ(1u, end.GetDays());
}

TEST(DateTime, AddingAndSubtractingSecondsCrossesYearsAndLeapDays)
{
    CDateTime value(2019, 12, 31, 23, 59, 59);
    value += 1;
    EXPECT_EQ("2020/01/01 00:00:00", std::string(value.ToString()));
    value = CDateTime(2020, 2, 28, 12, 0, 0);
    value += 86400;
    EXPECT_EQ("2020/02/29 12:00:00", std::string(value.ToString()));
    value += -86400;
    EXPECT_EQ("2020/02/28 12:00:00", std::string(value.ToString()));
    value.SubtractSeconds(59 * 86400);
    EXPECT_EQ("2019/12/31 12:00:00", std::string(value.ToString()));
    EXPECT_EQ(2, value.GetDayOfWeek());
}

TEST(DateTime, OrderingIgnoresTheDayOfWeekButEqualityDoesNot)
{
    const CDateTime earlier(2020, 8, 11, 9, 5, 3, 499);
    const CDateTime later(2020, 8, 11, 9, 5, 3, 500);
    EXPECT_TRUE(later > earlier);
    EXPECT_TRUE(later >= earlier);
    EXPECT_TRUE(earlier < later);
    EXPECT_TRUE(earlier <= later);
    EXPECT_FALSE(earlier > later);
    EXPECT_TRUE(earlier != later);

    SYSTEMTIME fields = earlier.ToSystemTime();
    fields.wDayOfWeek = 5;
    const CDateTime otherDay(fields);
    EXPECT_FALSE(otherDay < earlier);
    EXPECT_FALSE(otherDay > earlier);
    EXPECT_TRUE(otherDay <= earlier);
    EXPECT_TRUE(otherDay >= earlier);
    EXPECT_FALSE(otherDay == earlier);
    EXPECT_TRUE(otherDay != earlier);
}

TEST(DateTime, ComparesWithSecondCounts)
{
    const CDateTime value(1970, 1, 2);
    EXPECT_TRUE(value == 86400u);
    EXPECT_TRUE(value != 86401u);
    EXPECT_TRUE(value <= 86400u);
    EXPECT_TRUE(value >= 86400u);
    EXPECT_FALSE(value >= 86401u);
    EXPECT_FALSE(value.IsNull());
    EXPECT_TRUE(CDateTime(0).IsNull());
}

TEST(DateTime, CalendarHelpers)
{
    CDateTime value(0);
    EXPECT_EQ(28, value.DaysInMonth(2, 1900));
    EXPECT_EQ(29, value.DaysInMonth(2, 2000));
    EXPECT_EQ(30, value.DaysInMonth(4, 2021));
    EXPECT_EQ(0xFFFF, value.DaysInMonth(13, 2000));
    EXPECT_EQ(0xFFFF, value.DaysInMonth(0, 2000));
    EXPECT_EQ(0, CDateTime::GetMonthLength(2000, 13));
    EXPECT_EQ(29, CDateTime::GetMonthLength(2024, 2));
    EXPECT_FALSE(CDateTime::IsLeapYear(2100));
    EXPECT_TRUE(CDateTime::IsLeapYear(2400));
    EXPECT_EQ(365, CDateTime(2100, 6, 1).DaysInYear());
    EXPECT_EQ(366, CDateTime(2000, 6, 1).DaysInYear());
    EXPECT_EQ(4, CDateTime::DayOfWeek(0));
    EXPECT_EQ(3, CDateTime::DayOfWeek(6));

    DWORD days = 365 + 365 + 59;
    EXPECT_EQ(1972, value.YearFromDays(days));
    EXPECT_EQ(59u, days);
    // 1972 is a leap year: its 60th day is 29 February.
    EXPECT_EQ(2, value.MonthFromDayOfYear(days, 1972));
    EXPECT_EQ(28u, days);
}

TEST(DateTime, MaxValuesAndEpoch)
{
    CDateTime value(2020, 8, 11);
    EXPECT_FALSE(value.IsMaxValue());
    value.SetToMaxValue();
    EXPECT_TRUE(value.IsMaxValue());
    EXPECT_EQ("9999/12/31 23:59:59", std::string(value.ToString()));
    EXPECT_EQ(999, value.GetMilliseconds());
    EXPECT_EQ(0, value.GetDayOfWeek());

    value.SetToMaxDate();
    EXPECT_FALSE(value.IsMaxValue());
    EXPECT_EQ("2099/12/31 23:59:59", std::string(value.ToString()));
    EXPECT_EQ(4, value.GetDayOfWeek());

    value.SetToEpoch();
    EXPECT_TRUE(value.IsNull());
}

TEST(DateTime, SystemAndFileTimes)
{
    const CDateTime value = Sample();
    const SYSTEMTIME fields = value.ToSystemTime();
    EXPECT_EQ(2020, fields.wYear);
    EXPECT_EQ(2, fields.wDayOfWeek);
    EXPECT_EQ(42, fields.wMilliseconds);
    EXPECT_TRUE(CDateTime(fields) == value);

    FILETIME fileTime;
    ASSERT_TRUE(value.ToFileTime(fileTime));
    const FILETIME expected = FileTimeOf(UnixTime(2020, 8, 11, 9, 5, 3));
    const ULONGLONG ticks = ((ULONGLONG)fileTime.dwHighDateTime << 32) | fileTime.dwLowDateTime;
    EXPECT_EQ((((ULONGLONG)expected.dwHighDateTime << 32) | expected.dwLowDateTime) + 420000, ticks);
    EXPECT_TRUE(CDateTime(fileTime, FALSE) == value);

    CDateTime invalid(2020, 13, 1);
    EXPECT_FALSE(invalid.ToFileTime(fileTime));
}

struct DateTimePatternCase { WORD hours, minutes; const char* pattern; const char* result; };

class DateTimePattern : public DateTimeWorld, public ::testing::WithParamInterface<DateTimePatternCase> {};

TEST_P(DateTimePattern, ReplacesTheFieldTokens)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.result, std::string(CDateTime(2020, 8, 11, c.hours, c.minutes, 3, 42).FormatPattern(c.pattern)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimePattern, ::testing::Values(
    DateTimePatternCase{9, 5, "dd/MM/yyyy HH:mm", "11/08/2020 09:05"},
    DateTimePatternCase{0, 30, "h:mm tt", "12:30 A.M."},
    DateTimePatternCase{13, 5, "h:mm tt", "1:05 P.M."},
    DateTimePatternCase{12, 0, "hh:mm tt", "12:00 P.M."},
    DateTimePatternCase{11, 59, "hh:mm tt", "11:59 A.M."},
    DateTimePatternCase{9, 5, "d/M/yy H:m:s", "11/8/20 9:5:3"},
    DateTimePatternCase{9, 5, "S SS SSS", "42 42 042"},
    DateTimePatternCase{9, 5, "ddd dddd, MMM MMMM", "Tue Tuesday, Aug August"},
    // Fields must be set apart by other characters.
    DateTimePatternCase{9, 5, "yyyyMMdd", "yyyyMMdd"},
    DateTimePatternCase{9, 5, "dd.MM.yyyy [x] HHh", "11.08.2020 [x] HHh"},
    DateTimePatternCase{9, 5, "", ""}));

TEST_F(DateTimeWorld, PatternRunsOfMoreThan99CharactersAreRefused)
{
    const CDateTime value = Sample();
    EXPECT_EQ(std::string(99, 'x'), std::string(value.FormatPattern(std::string(99, 'x').c_str())));
    EXPECT_EQ("[FormatStringTooLong]", std::string(value.FormatPattern(("dd " + std::string(100, 'x')).c_str())));
    EXPECT_EQ("[FormatStringTooLong]", std::string(value.FormatPattern(("dd" + std::string(100, '-')).c_str())));
}

TEST_F(DateTimeWorld, LocaleModesUseTheUserPictures)
{
    // The C locale: short date "%m/%d/%y", time "%H:%M:%S".
    const CDateTime value = Sample();
    EXPECT_EQ("08/11/20", std::string(value.Format(50)));
    EXPECT_EQ("Tuesday, August 11 2020", std::string(value.Format(51)));
    EXPECT_EQ("08/11/20 09:05:03", std::string(value.Format(52)));
    EXPECT_EQ("Tuesday, August 11 2020 09:05:03", std::string(value.Format(53)));
}

// Daylight saving time in Paris began on 29 March 2020 at 01:00 UTC and ended
// on 25 October 2020 at 01:00 UTC. Cases on both sides of each switch hold
// only when each date gets its own offset, whatever the date of the run.
// Local times that the end of daylight time repeats are not taken back.
struct DateTimeZoneCase { const char* zone; DWORD utc; const char* local; bool back; };

class DateTimeZone : public DateTimeWorld, public ::testing::WithParamInterface<DateTimeZoneCase> {};

TEST_P(DateTimeZone, ConvertsWithTheOffsetOfTheDate)
{
    const auto& c = GetParam();
    UseZone(c.zone);

    CDateTime value(0);
    value.SetFromSeconds(c.utc);
    ASSERT_TRUE(value.ToLocalTime());
    EXPECT_EQ(c.local, std::string(value.Format(16)));

    EXPECT_EQ(c.local, std::string(CDateTime(FileTimeOf(c.utc), TRUE).Format(16)));
    EXPECT_EQ(c.utc, CDateTime(FileTimeOf(c.utc), FALSE).GetTotalSeconds());

    if (c.back) {
        CDateTime local(c.local);
        ASSERT_TRUE(local.ToUniversalTime());
        EXPECT_EQ(c.utc, local.GetTotalSeconds());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeZone, ::testing::Values(
    DateTimeZoneCase{"UTC", UnixTime(2020, 7, 15, 12, 0, 0), "2020-07-15 12:00:00", true},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 1, 15, 12, 0, 0), "2020-01-15 13:00:00", true},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 7, 15, 12, 0, 0), "2020-07-15 14:00:00", true},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 3, 29, 0, 59, 59), "2020-03-29 01:59:59", true},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 3, 29, 1, 0, 0), "2020-03-29 03:00:00", true},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 10, 24, 23, 59, 59), "2020-10-25 01:59:59", true},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 10, 25, 0, 59, 59), "2020-10-25 02:59:59", false},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 10, 25, 1, 0, 0), "2020-10-25 02:00:00", false},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 10, 25, 2, 0, 0), "2020-10-25 03:00:00", true},
    DateTimeZoneCase{"Europe/Paris", UnixTime(2020, 12, 31, 23, 30, 0), "2021-01-01 00:30:00", true},
    DateTimeZoneCase{"America/New_York", UnixTime(2020, 3, 8, 7, 0, 0), "2020-03-08 03:00:00", true}));

TEST_F(DateTimeWorld, NowIsTheClocksLocalOrUniversalTime)
{
    UseZone("Europe/Paris");
    SetClock(UnixTime(2020, 3, 29, 1, 30, 0));
    EXPECT_EQ("2020/03/29 03:30:00", std::string(CDateTime().ToString()));
    EXPECT_EQ("2020/03/29 01:30:00", std::string(CDateTime(-2).ToString()));
    EXPECT_EQ("2020/03/29 03:30:00", std::string(CDateTime::FormatNow(0)));
    EXPECT_EQ("20200329", std::string(CDateTime::FormatNow(10)));

    CDateTime value(0);
    value.SetToNowUTC();
    EXPECT_EQ(0, value.GetDayOfWeek());
    value.SetToNow();
    EXPECT_EQ("03:30:00", std::string(value.Format(14)));
}

TEST_F(DateTimeWorld, LocalConversionsRefuseDatesTheSystemCannotConvert)
{
    UseZone("Europe/Paris");
    CDateTime value(1500, 6, 1, 12, 0, 0);
    EXPECT_FALSE(value.ToLocalTime());
    EXPECT_EQ("1500/06/01 12:00:00", std::string(value.ToString()));
    EXPECT_FALSE(value.ToUniversalTime());
    EXPECT_EQ("1500/06/01 12:00:00", std::string(value.ToString()));
}
