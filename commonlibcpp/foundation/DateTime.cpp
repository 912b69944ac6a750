#include "foundation/DateTime.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/win32/Locale.h"

namespace {

const WORD kEpochYear = 1970;
const DWORD kSecondsPerDay = 86400;
// Longer runs of a picture are refused rather than cut.
const size_t kMaxPatternRun = 99;
// Modes 50 to 53 compose their picture in a buffer of this many characters.
const int kLocalePatternSize = 100;

const char* const kEnglishShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kEnglishFullDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kFrenchShortDays[] = {"Dim.", "Lun.", "Mar.", "Mer.", "Jeu.", "Ven.", "Sam."};
const char* const kFrenchFullDays[] = {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};
const char* const kEnglishShortMonths[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishFullMonths[] = {"",        "January",  "February", "March",     "April",
                                          "May",     "June",     "July",     "Aughust",   "September",
                                          "October", "November", "December"};
const char* const kFrenchShortMonths[] = {"",      "Jan.", "F\xC3\xA9v.", "Mars", "Avr.", "Mai",        "Juin",
                                          "Juil.", "Ao\xC3\xBBt", "Sep.", "Oct.", "Nov.", "D\u00e9c."};
const char* const kFrenchFullMonths[] = {"",           "Janvier", "F\xC3\xA9vrier", "Mars",      "Avril",
                                         "Mai",        "Juin",    "Juillet",        "Ao\xC3\xBBt", "Septembre",
                                         "Octobre",    "Novembre", "D\u00e9cembre"};

// A field of Parse: the decimal number at the start of the text, by the C
// run-time rules (leading blanks and a sign allowed, 0 when no digits);
// numbers beyond the range of the field wrap as a 16-bit value.
WORD ParseNumber(const CString& text)
{
    return (WORD)std::strtol(text, nullptr, 10);
}

// The locale text of an item, whatever its length; empty when the locale
// has none.
CString LocaleText(LCTYPE type)
{
    const int size = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, NULL, 0);
    if (size <= 0)
        return CString();
    CString text;
    const int written = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text.GetBuffer(size), size);
    text.ReleaseBuffer(written > 0 ? written - 1 : 0);
    return text;
}

} // namespace

CDateTime::CDateTime(WORD year, WORD month, WORD day, WORD hours, WORD minutes, WORD seconds, WORD milliseconds)
    : m_milliseconds(milliseconds), m_seconds(seconds), m_minutes(minutes), m_hours(hours), m_day(day),
      m_month(month), m_year(year)
{
    m_dayOfWeek = DayOfWeek(GetDays());
}

CDateTime::CDateTime(const FILETIME& fileTime, BOOL local)
{
    SetFromFileTime(fileTime, local);
}

CDateTime::CDateTime(const SYSTEMTIME& systemTime)
{
    SetFields(systemTime);
}

CDateTime::CDateTime(int number)
{
    if (number == -1) {
        SetToNow();
    } else if (number == -2) {
        SetToNowUTC();
    } else {
        m_milliseconds = 0;
        SetFromSeconds((DWORD)number);
    }
}

CDateTime::CDateTime(LPCTSTR text)
{
    Parse(text);
}

void CDateTime::SetFields(const SYSTEMTIME& systemTime)
{
    m_year = systemTime.wYear;
    m_month = systemTime.wMonth;
    m_dayOfWeek = systemTime.wDayOfWeek;
    m_day = systemTime.wDay;
    m_hours = systemTime.wHour;
    m_minutes = systemTime.wMinute;
    m_seconds = systemTime.wSecond;
    m_milliseconds = systemTime.wMilliseconds;
}

void CDateTime::SetToNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    SetFields(now);
}

void CDateTime::SetToNowUTC()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    SetFields(now);
}

void CDateTime::SetFromFileTime(const FILETIME& fileTime, BOOL local)
{
    SYSTEMTIME universal;
    if (!FileTimeToSystemTime(&fileTime, &universal))
        return;
    if (!local) {
        SetFields(universal);
        return;
    }
    // Windows would convert with the offset in force now, an hour off for
    // file times on the other side of a daylight saving switch.
    SYSTEMTIME localTime;
    if (SystemTimeToTzSpecificLocalTime(NULL, &universal, &localTime))
        SetFields(localTime);
}

void CDateTime::SetFromSeconds(DWORD seconds)
{
    m_seconds = (WORD)(seconds % 60);
    m_minutes = (WORD)(seconds / 60 % 60);
    m_hours = (WORD)(seconds / 3600 % 24);
    DWORD days = seconds / kSecondsPerDay;
    m_dayOfWeek = DayOfWeek(days);
    m_year = YearFromDays(days);
    m_month = MonthFromDayOfYear(days, m_year);
    m_day = (WORD)(days + 1);
}

void CDateTime::SetFromMilliseconds(ULONGLONG milliseconds)
{
    m_milliseconds = (WORD)(milliseconds % 1000);
    SetFromSeconds((DWORD)(milliseconds / 1000));
}

void CDateTime::Parse(LPCTSTR text)
{
    m_year = kEpochYear;
    m_month = 1;
    m_day = 1;
    m_hours = 0;
    m_minutes = 0;
    m_seconds = 0;
    m_milliseconds = 0;

    const CString value(text);
    int dateSeparator = value.Find('/');
    if (dateSeparator < 0)
        dateSeparator = value.Find('-');
    // Each field ends at its separator; where one is missing, the rest of
    // the text is that field and the later fields keep their defaults.
    WORD* const fields[] = {&m_year, &m_month, &m_day, &m_hours, &m_minutes, &m_seconds};
    const TCHAR separators[] = {0, 0, ' ', ':', ':', 0};
    int start = 0;
    for (int i = 0; i < 6; ++i) {
        int end;
        if (i == 0)
            end = dateSeparator;
        else if (i == 1)
            end = value.Find(value[dateSeparator], start);
        else if (i == 5)
            end = -1;
        else
            end = value.Find(separators[i], start);
        if (end < 0) {
            *fields[i] = ParseNumber(value.Mid(start));
            break;
        }
        *fields[i] = ParseNumber(value.Mid(start, end - start));
        start = end + 1;
    }
    m_dayOfWeek = DayOfWeek(GetDays());
}

void CDateTime::SetToMaxDate()
{
    Parse("2099/12/31 23:59:59");
}

void CDateTime::SetToMaxValue()
{
    m_year = 9999;
    m_month = 12;
    m_day = 31;
    m_hours = 23;
    m_minutes = 59;
    m_seconds = 59;
    m_milliseconds = 999;
    m_dayOfWeek = 0;
}

BOOL CDateTime::IsMaxValue() const
{
    CDateTime max(0);
    max.SetToMaxValue();
    return *this == max;
}

CDateTime& CDateTime::operator=(const SYSTEMTIME& systemTime)
{
    SetFields(systemTime);
    return *this;
}

BOOL CDateTime::operator=(LPCTSTR text)
{
    m_epochYear = kEpochYear;
    Parse(text);
    return TRUE;
}

CDateTime& CDateTime::operator=(DWORD seconds)
{
    SetFromSeconds(seconds);
    return *this;
}

SYSTEMTIME CDateTime::ToSystemTime() const
{
    SYSTEMTIME systemTime;
    systemTime.wYear = m_year;
    systemTime.wMonth = m_month;
    systemTime.wDayOfWeek = m_dayOfWeek;
    systemTime.wDay = m_day;
    systemTime.wHour = m_hours;
    systemTime.wMinute = m_minutes;
    systemTime.wSecond = m_seconds;
    systemTime.wMilliseconds = m_milliseconds;
    return systemTime;
}

BOOL CDateTime::ToFileTime(FILETIME& fileTime) const
{
    const SYSTEMTIME systemTime = ToSystemTime();
    return SystemTimeToFileTime(&systemTime, &fileTime);
}

BOOL CDateTime::ToLocalTime()
{
    const SYSTEMTIME universal = ToSystemTime();
    SYSTEMTIME local;
    if (!SystemTimeToTzSpecificLocalTime(NULL, &universal, &local))
        return FALSE;
    SetFields(local);
    return TRUE;
}

BOOL CDateTime::ToUniversalTime()
{
    const SYSTEMTIME local = ToSystemTime();
    SYSTEMTIME universal;
    if (!TzSpecificLocalTimeToSystemTime(NULL, &local, &universal))
        return FALSE;
    SetFields(universal);
    return TRUE;
}

DWORD CDateTime::GetDays() const
{
    DWORD days = m_day > 0 ? m_day - 1u : 0u;
    for (WORD month = 1; month < m_month && month <= 12; ++month)
        days += GetMonthLength(m_year, month);
    for (DWORD year = m_epochYear; year < m_year; ++year)
        days += IsLeapYear((WORD)year) ? 366 : 365;
    return days;
}

DWORD CDateTime::GetTotalSeconds() const
{
    return GetDays() * kSecondsPerDay + m_hours * 3600u + m_minutes * 60u + m_seconds;
}

ULONGLONG CDateTime::GetTotalMilliseconds() const
{
    return (ULONGLONG)GetTotalSeconds() * 1000 + m_milliseconds;
}

WORD CDateTime::GetDayOfYear() const
{
    WORD day = m_day;
    for (WORD month = 1; month < m_month && month <= 12; ++month)
        day = (WORD)(day + GetMonthLength(m_year, month));
    return day;
}

LONG CDateTime::DiffSeconds(const CDateTime& other) const
{
    return (LONG)(GetTotalSeconds() - other.GetTotalSeconds());
}

void CDateTime::SetToDifference(const CDateTime& other)
{
    SetFromSeconds(GetTotalSeconds() - other.GetTotalSeconds());
}

CDateTime& CDateTime::operator+=(LONG seconds)
{
    SetFromSeconds(GetTotalSeconds() + (DWORD)seconds);
    return *this;
}

void CDateTime::SubtractSeconds(LONG seconds)
{
    SetFromSeconds(GetTotalSeconds() - (DWORD)seconds);
}

int CDateTime::Compare(const CDateTime& other) const
{
    const WORD mine[] = {m_year, m_month, m_day, m_hours, m_minutes, m_seconds, m_milliseconds};
    const WORD theirs[] = {other.m_year,    other.m_month,   other.m_day,         other.m_hours,
                           other.m_minutes, other.m_seconds, other.m_milliseconds};
    for (size_t i = 0; i < sizeof(mine) / sizeof(mine[0]); ++i)
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    return 0;
}

bool CDateTime::operator==(const CDateTime& other) const
{
    return Compare(other) == 0 && m_dayOfWeek == other.m_dayOfWeek;
}

BOOL CDateTime::IsLeapYear(WORD year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

WORD CDateTime::DaysInYear() const
{
    return IsLeapYear(m_year) ? 366 : 365;
}

WORD CDateTime::DaysInMonth(WORD month, WORD year) const
{
    return month >= 1 && month <= 12 ? GetMonthLength(year, month) : (WORD)0xFFFF;
}

WORD CDateTime::GetMonthLength(WORD year, WORD month)
{
    static const WORD kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

WORD CDateTime::DayOfWeek(DWORD days)
{
    return (WORD)((days + 4) % 7);
}

WORD CDateTime::YearFromDays(DWORD& days) const
{
    WORD year = m_epochYear;
    for (;;) {
        const DWORD length = IsLeapYear(year) ? 366 : 365;
        if (days < length)
            return year;
        days -= length;
        ++year;
    }
}

WORD CDateTime::MonthFromDayOfYear(DWORD& day, WORD year) const
{
    WORD month = 1;
    // December takes whatever is left of a count past the year's end.
    while (month < 12 && day >= GetMonthLength(year, month)) {
        day -= GetMonthLength(year, month);
        ++month;
    }
    return month;
}

LPCTSTR CDateTime::GetMonthName(WORD month, BOOL full, int language)
{
    if (language == English) {
        if (month > 12)
            return "[None])";
        return full ? kEnglishFullMonths[month] : kEnglishShortMonths[month];
    }
    if (language == French) {
        if (month > 12)
            return "[Aucun]";
        return full ? kFrenchFullMonths[month] : kFrenchShortMonths[month];
    }
    return "[No language defined]";
}

LPCTSTR CDateTime::GetDayName(WORD dayOfWeek, BOOL full, int language)
{
    if (language == English) {
        if (dayOfWeek > 6)
            return "[None]";
        return full ? kEnglishFullDays[dayOfWeek] : kEnglishShortDays[dayOfWeek];
    }
    if (language == French) {
        if (dayOfWeek > 6)
            return "[Aucun]";
        return full ? kFrenchFullDays[dayOfWeek] : kFrenchShortDays[dayOfWeek];
    }
    return "[No language defined]";
}

CString CDateTime::Format(UINT mode, LPCTSTR text) const
{
    CString result;
    switch (mode) {
    case 0:
    case 12:
        result.Format("%04d/%02d/%02d %02d:%02d:%02d", m_year, m_month, m_day, m_hours, m_minutes, m_seconds);
        break;
    case 1:
        result.Format("%u%s%02d:%02d:%02d", GetDays(), text ? text : "", m_hours, m_minutes, m_seconds);
        break;
    case 2:
        result.Format("%04d/%02d/%02d", m_year, m_month, m_day);
        break;
    case 3:
        result.Format("%02d/%02d/%04d %02d:%02d:%02d", m_day, m_month, m_year, m_hours, m_minutes, m_seconds);
        break;
    case 4:
        result.Format("%02d/%02d/%04d %02d:%02d:%02d", m_month, m_day, m_year, m_hours, m_minutes, m_seconds);
        break;
    case 5:
        result.Format("%02d/%02d %02d:%02d:%02d", m_day, m_month, m_hours, m_minutes, m_seconds);
        break;
    case 6:
        result.Format("%02d/%02d %02d:%02d:%02d", m_month, m_day, m_hours, m_minutes, m_seconds);
        break;
    case 7:
        result.Format("%u%s%02d:%02d", GetDays(), text ? text : "", m_hours, m_minutes);
        break;
    case 8:
        result.Format("%s %d %s %d - %02d:%02d:%02d", GetDayName(TRUE), m_day, GetMonthName(TRUE), m_year, m_hours,
                      m_minutes, m_seconds);
        break;
    case 9:
        result.Format("%02d/%02d/%04d %02d:%02d", m_day, m_month, m_year, m_hours, m_minutes);
        break;
    case 10:
        result.Format("%04d%02d%02d", m_year, m_month, m_day);
        break;
    case 11:
    case 15:
        result.Format("%04d%02d%02d-%02d%02d%02d", m_year, m_month, m_day, m_hours, m_minutes, m_seconds);
        break;
    case 13:
        // The tick count, not the milliseconds field, makes names made within
        // one second differ.
        result.Format("%04d%02d%02d%02d%02d%02d%03d", m_year, m_month, m_day, m_hours, m_minutes, m_seconds,
                      (int)(GetTickCount() % 1000));
        break;
    case 14:
        result.Format("%02d:%02d:%02d", m_hours, m_minutes, m_seconds);
        break;
    case 16:
        result.Format("%04d-%02d-%02d %02d:%02d:%02d", m_year, m_month, m_day, m_hours, m_minutes, m_seconds);
        break;
    case 50:
    case 51:
    case 52:
    case 53: {
        char pattern[kLocalePatternSize] = "";
        const LCTYPE date = mode == 50 || mode == 52 ? LOCALE_SSHORTDATE : LOCALE_SLONGDATE;
        GetLocaleInfoA(LOCALE_USER_DEFAULT, date, pattern, kLocalePatternSize);
        if (mode >= 52) {
            // The time picture goes into the space the date picture left.
            const int used = (int)std::strlen(pattern);
            if (used + 1 < kLocalePatternSize) {
                pattern[used] = ' ';
                pattern[used + 1] = '\0';
                GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, pattern + used + 1,
                               kLocalePatternSize - used - 1);
            }
        }
        result = FormatPattern(pattern);
        break;
    }
    default:
        result.Format("[Unknown mode(%u)]", mode);
        break;
    }
    return result;
}

CString CDateTime::FormatNow(UINT mode)
{
    return CDateTime(-1).Format(mode, "+");
}

CString CDateTime::FormatPattern(LPCTSTR pattern) const
{
    CString result;
    const TCHAR* at = pattern ? pattern : "";
    while (*at) {
        const bool letters = std::isalpha((unsigned char)*at) != 0;
        size_t length = 1;
        while (at[length] && (std::isalpha((unsigned char)at[length]) != 0) == letters)
            ++length;
        if (length > kMaxPatternRun)
            return "[FormatStringTooLong]";
        const CString token(at, (int)length);
        at += length;
        if (!letters) {
            result += token;
            continue;
        }
        CString field;
        if (token == "d")
            field.Format("%u", m_day);
        else if (token == "dd")
            field.Format("%02u", m_day);
        else if (token == "ddd" || token == "dddd")
            // The locale names Monday first and Sunday seventh.
            field = LocaleText((token == "ddd" ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + (m_dayOfWeek + 6u) % 7);
        else if (token == "M")
            field.Format("%u", m_month);
        else if (token == "MM")
            field.Format("%02u", m_month);
        else if (token == "MMM" || token == "MMMM")
            field = m_month >= 1 && m_month <= 12
                ? LocaleText((token == "MMM" ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + m_month - 1u)
                : CString();
        else if (token == "yy")
            // Years before 2000 keep their last two digits too.
            field.Format("%02u", m_year % 100u);
        else if (token == "yyyy")
            field.Format("%04u", m_year);
        else if (token == "h" || token == "hh") {
            const unsigned hours = m_hours >= 12 ? m_hours - 12u : m_hours;
            field.Format(token == "h" ? "%u" : "%02u", hours == 0 ? 12u : hours);
        }
        else if (token == "H")
            field.Format("%u", m_hours);
        else if (token == "HH")
            field.Format("%02u", m_hours);
        else if (token == "m")
            field.Format("%u", m_minutes);
        else if (token == "mm")
            field.Format("%02u", m_minutes);
        else if (token == "s")
            field.Format("%u", m_seconds);
        else if (token == "ss")
            field.Format("%02u", m_seconds);
        else if (token == "S")
            field.Format("%u", m_milliseconds);
        else if (token == "SS")
            field.Format("%02u", m_milliseconds);
        else if (token == "SSS")
            field.Format("%03u", m_milliseconds);
        else if (token == "tt")
            field = m_hours < 12 ? "A.M." : "P.M.";
        else
            field = token;
        result += field;
    }
    return result;
}
