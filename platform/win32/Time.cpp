// Stands in for the time functions of the Windows API. Local time follows the
// host's time zone (TZ honoured); the time zone that GetTimeZoneInformation
// gives is read from the host's rules for the current year. Tick counts come
// from CLOCK_MONOTONIC, which stops while the host is suspended. A test may
// set the clock that the current-time functions read (TestClock.h).
#include "platform/win32/Time.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/win32/LastError.h"
#include "platform/win32/TestClock.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;          // FILETIME counts 100 ns
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kLastYear = 30827;
constexpr uint64_t kRealClock = ~0ull;

// The time a test set, in FILETIME units, or kRealClock.
std::atomic<uint64_t> g_testClock{kRealClock};
// The tick count a test set, or kRealClock.
std::atomic<uint64_t> g_testTicks{kRealClock};
std::atomic<void (*)()> g_testTicksListener{nullptr};

uint64_t ToTicks(const FILETIME& time)
{
    return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = (DWORD)ticks;
    time.dwHighDateTime = (DWORD)(ticks >> 32);
    return time;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    day = (unsigned)(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = (unsigned)(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

bool IsLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(int64_t year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

WORD DayOfWeek(int64_t daysSince1970)
{
    // 1970-01-01 was a Thursday; Sunday is 0.
    return (WORD)(((daysSince1970 + 4) % 7 + 7) % 7);
}

// Seconds since 1970 of a SYSTEMTIME's date and time, milliseconds apart.
int64_t UnixSeconds(const SYSTEMTIME& t)
{
    return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * kSecondsPerDay + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

bool IsValid(const SYSTEMTIME& t)
{
    return t.wYear >= 1601 && t.wYear <= kLastYear && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1
        && t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60
        && t.wMilliseconds < 1000;
}

SYSTEMTIME FromUnixSeconds(int64_t seconds, WORD milliseconds)
{
    int64_t days = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    int64_t rest = seconds - days * kSecondsPerDay;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    SYSTEMTIME t;
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDayOfWeek = DayOfWeek(days);
    t.wDay = (WORD)day;
    t.wHour = (WORD)(rest / 3600);
    t.wMinute = (WORD)(rest / 60 % 60);
    t.wSecond = (WORD)(rest % 60);
    t.wMilliseconds = milliseconds;
    return t;
}

// Offset of the host's local time from UTC at an instant, in seconds east.
long HostOffset(time_t at)
{
    struct tm local;
    if (!::localtime_r(&at, &local))
        return 0;
    return local.tm_gmtoff;
}

time_t Now()
{
    return ::time(nullptr);
}

// The instant, in local seconds since 1970, at which a time zone rule of the
// day-in-month form ("the second Sunday of March at 2:00") or the absolute
// form falls in a year.
int64_t RuleInstant(const SYSTEMTIME& rule, int64_t year)
{
    unsigned day = rule.wDay;
    if (rule.wYear == 0) {
        int64_t first = DaysFromCivil(year, rule.wMonth, 1);
        unsigned firstMatch = 1 + (unsigned)((rule.wDayOfWeek - DayOfWeek(first) + 7) % 7);
        day = firstMatch + 7 * (rule.wDay - 1);
        while (day > DaysInMonth(year, rule.wMonth))
            day -= 7;
    }
    return DaysFromCivil(year, rule.wMonth, day) * kSecondsPerDay + rule.wHour * 3600 + rule.wMinute * 60
        + rule.wSecond;
}

// Offset from UTC, in seconds east, that a time zone gives at a UTC instant.
long ZoneOffset(const TIME_ZONE_INFORMATION& zone, int64_t utc)
{
    long standard = -(zone.Bias + zone.StandardBias) * 60L;
    long daylight = -(zone.Bias + zone.DaylightBias) * 60L;
    if (zone.DaylightDate.wMonth == 0 || zone.StandardDate.wMonth == 0)
        return standard;
    int64_t year;
    unsigned month, day;
    CivilFromDays((utc + standard) / kSecondsPerDay, year, month, day);
    // The start of daylight time is given in standard time, its end in
    // daylight time.
    int64_t start = RuleInstant(zone.DaylightDate, year) - standard;
    int64_t end = RuleInstant(zone.StandardDate, year) - daylight;
    bool inDaylight = start < end ? (utc >= start && utc < end) : !(utc >= end && utc < start);
    return inDaylight ? daylight : standard;
}

long OffsetAt(const TIME_ZONE_INFORMATION* zone, int64_t utc)
{
    return zone ? ZoneOffset(*zone, utc) : HostOffset((time_t)utc);
}

void CopyName(WCHAR* target, const char* name)
{
    size_t i = 0;
    for (; name && name[i] && i < 31; ++i)
        target[i] = (WCHAR)(unsigned char)name[i];
    target[i] = 0;
}

// A host time zone change as a day-in-month rule, from the local clock time
// just before the change.
SYSTEMTIME ChangeRule(int64_t utc, long offsetBefore)
{
    SYSTEMTIME local = FromUnixSeconds(utc + offsetBefore, 0);
    SYSTEMTIME rule{};
    rule.wMonth = local.wMonth;
    rule.wDayOfWeek = local.wDayOfWeek;
    rule.wDay = (WORD)((local.wDay - 1) / 7 + 1);
    if (local.wDay + 7u > DaysInMonth(local.wYear, local.wMonth))
        rule.wDay = 5;
    rule.wHour = local.wHour;
    rule.wMinute = local.wMinute;
    rule.wSecond = local.wSecond;
    return rule;
}

bool IsDaylight(time_t at)
{
    struct tm local;
    return ::localtime_r(&at, &local) && local.tm_isdst > 0;
}

// The first second at or after from, before to, whose daylight flag differs
// from that at from.
time_t NextChange(time_t from, time_t to)
{
    bool initial = IsDaylight(from);
    time_t step = 86400;
    time_t at = from;
    while (at < to && IsDaylight(at) == initial)
        at += step;
    if (at >= to)
        return to;
    time_t low = at - step, high = at;
    while (high - low > 1) {
        time_t mid = low + (high - low) / 2;
        (IsDaylight(mid) == initial ? low : high) = mid;
    }
    return high;
}

} // namespace

FILETIME QvFileTimeFromTimespec(const struct timespec& time)
{
    int64_t ticks = ((int64_t)time.tv_sec + kSecondsFrom1601To1970) * kTicksPerSecond + time.tv_nsec / 100;
    return FromTicks(ticks < 0 ? 0 : (uint64_t)ticks);
}

struct timespec QvTimespecFromFileTime(const FILETIME& time)
{
    uint64_t ticks = ToTicks(time);
    struct timespec ts;
    ts.tv_sec = (time_t)(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
    ts.tv_nsec = (long)(ticks % kTicksPerSecond) * 100;
    return ts;
}

void QvSetTestClock(const FILETIME* utcNow)
{
    g_testClock.store(utcNow ? ToTicks(*utcNow) : kRealClock);
}

extern "C" void WINAPI GetSystemTimeAsFileTime(LPFILETIME fileTime)
{
    uint64_t test = g_testClock.load();
    if (test != kRealClock) {
        *fileTime = FromTicks(test);
        return;
    }
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    *fileTime = QvFileTimeFromTimespec(now);
}

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME systemTime)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, systemTime);
}

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME systemTime)
{
    FILETIME utc;
    GetSystemTimeAsFileTime(&utc);
    struct timespec now = QvTimespecFromFileTime(utc);
    *systemTime = FromUnixSeconds(now.tv_sec + HostOffset(now.tv_sec), (WORD)(now.tv_nsec / 1000000));
}

extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    uint64_t ticks = ToTicks(*fileTime);
    if (ticks >= 0x8000000000000000ull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SYSTEMTIME t = FromUnixSeconds((int64_t)(ticks / kTicksPerSecond) - kSecondsFrom1601To1970,
                                   (WORD)(ticks % kTicksPerSecond / 10000));
    if (t.wYear > kLastYear) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = t;
    return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    if (!IsValid(*systemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t seconds = UnixSeconds(*systemTime) + kSecondsFrom1601To1970;
    *fileTime = FromTicks((uint64_t)seconds * kTicksPerSecond + systemTime->wMilliseconds * 10000ull);
    return TRUE;
}

// Windows converts file times with the bias in force now, not the one in force
// at the time converted; so does this.
extern "C" BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    *localFileTime = FromTicks(ToTicks(*fileTime) + (int64_t)HostOffset(Now()) * kTicksPerSecond);
    return TRUE;
}

extern "C" BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    *fileTime = FromTicks(ToTicks(*localFileTime) - (int64_t)HostOffset(Now()) * kTicksPerSecond);
    return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone,
                                                       const SYSTEMTIME* universal, LPSYSTEMTIME local)
{
    if (!IsValid(*universal)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t utc = UnixSeconds(*universal);
    *local = FromUnixSeconds(utc + OffsetAt(timeZone, utc), universal->wMilliseconds);
    return TRUE;
}

extern "C" BOOL WINAPI TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone,
                                                       const SYSTEMTIME* local, LPSYSTEMTIME universal)
{
    if (!IsValid(*local)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t clock = UnixSeconds(*local);
    // The offset depends on the instant sought; two rounds settle it except
    // in the hour a change skips or repeats.
    int64_t utc = clock - OffsetAt(timeZone, clock);
    utc = clock - OffsetAt(timeZone, utc);
    *universal = FromUnixSeconds(utc, local->wMilliseconds);
    return TRUE;
}

extern "C" DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION timeZone)
{
    ::tzset();
    std::memset(timeZone, 0, sizeof(*timeZone));
    time_t now = Now();
    struct tm local;
    ::localtime_r(&now, &local);
    int64_t yearStart = DaysFromCivil(local.tm_year + 1900, 1, 1) * kSecondsPerDay;
    int64_t yearEnd = DaysFromCivil(local.tm_year + 1901, 1, 1) * kSecondsPerDay;
    time_t first = NextChange((time_t)yearStart, (time_t)yearEnd);
    CopyName(timeZone->StandardName, tzname[0]);
    CopyName(timeZone->DaylightName, tzname[1]);
    if (first >= yearEnd) {
        timeZone->Bias = -(LONG)(HostOffset(now) / 60);
        return TIME_ZONE_ID_UNKNOWN;
    }
    time_t second = NextChange(first, (time_t)yearEnd);
    time_t toDaylight = IsDaylight(first) ? first : second;
    time_t toStandard = IsDaylight(first) ? second : first;
    long standard = HostOffset(toDaylight - 1);
    long daylight = HostOffset(toDaylight);
    timeZone->Bias = -(LONG)(standard / 60);
    timeZone->DaylightBias = -(LONG)((daylight - standard) / 60);
    timeZone->DaylightDate = ChangeRule(toDaylight, standard);
    if (toStandard < yearEnd)
        timeZone->StandardDate = ChangeRule(toStandard, daylight);
    return IsDaylight(now) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

extern "C" LONG WINAPI CompareFileTime(const FILETIME* first, const FILETIME* second)
{
    uint64_t a = ToTicks(*first), b = ToTicks(*second);
    return a < b ? -1 : a > b ? 1 : 0;
}

void QvSetTestTicks(const ULONGLONG* now)
{
    g_testTicks.store(now ? *now : kRealClock);
    if (void (*listener)() = g_testTicksListener.load())
        listener();
}

void QvSetTestTicksListener(void (*listener)())
{
    g_testTicksListener.store(listener);
}

BOOL QvTestTicksSet()
{
    return g_testTicks.load() != kRealClock ? TRUE : FALSE;
}

extern "C" ULONGLONG WINAPI GetTickCount64()
{
    uint64_t test = g_testTicks.load();
    if (test != kRealClock)
        return test;
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (ULONGLONG)now.tv_sec * 1000 + (ULONGLONG)now.tv_nsec / 1000000;
}

extern "C" DWORD WINAPI GetTickCount()
{
    return (DWORD)GetTickCount64();
}

extern "C" void WINAPI Sleep(DWORD milliseconds)
{
    // On the test's tick count a wait passes at once, moving the count on.
    if (milliseconds != INFINITE && g_testTicks.load() != kRealClock) {
        g_testTicks.fetch_add(milliseconds);
        if (void (*listener)() = g_testTicksListener.load())
            listener();
        ::sched_yield();
        return;
    }
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            ::pause();
    }
    struct timespec wait;
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = (long)(milliseconds % 1000) * 1000000;
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
