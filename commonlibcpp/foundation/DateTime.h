#pragma once
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

// A calendar date and time counted in whole seconds from 1 January of an epoch
// year (1970), with conversions to and from the Windows time structures,
// arithmetic, a simple parser and formatting by mode number or picture.
class CDateTime
{
public:
    enum { English = 0, French = 1 };

    CDateTime(WORD year, WORD month, WORD day, WORD hours = 0, WORD minutes = 0, WORD seconds = 0,
              WORD milliseconds = 0);
    CDateTime(const FILETIME& fileTime, BOOL local);
    explicit CDateTime(const SYSTEMTIME& systemTime);
    // -1: the local time now; -2: UTC now; else the seconds since the epoch.
    explicit CDateTime(int number = -1);
    // Parse of the text.
    explicit CDateTime(LPCTSTR text);

    void SetToNow();
    void SetToNowUTC();
    // With local set, the file time is taken as UTC and shown as local time,
    // with the offset in force at that time. A file time that the system
    // cannot convert leaves the value unchanged.
    void SetFromFileTime(const FILETIME& fileTime, BOOL local);
    // The milliseconds stay as they are.
    void SetFromSeconds(DWORD seconds);
    void SetFromMilliseconds(ULONGLONG milliseconds);
    // "YYYY/MM/DD hh:mm:ss", or "-" between the date fields; missing fields
    // keep their defaults (1970/01/01 00:00:00). Never fails.
    void Parse(LPCTSTR text);
    void SetToEpoch() { SetFromSeconds(0); }
    void SetToMaxDate();
    void SetToMaxValue();
    BOOL IsMaxValue() const;
    void SetEpochYear(WORD year) { m_epochYear = year; }
    WORD GetEpochYear() const { return m_epochYear; }

    CDateTime& operator=(const SYSTEMTIME& systemTime);
    // Parse after the epoch year is set back to 1970; always TRUE.
    BOOL operator=(LPCTSTR text);
    CDateTime& operator=(DWORD seconds);

    WORD GetYear() const { return m_year; }
    WORD GetMonth() const { return m_month; }
    WORD GetDay() const { return m_day; }
    WORD GetHours() const { return m_hours; }
    WORD GetMinutes() const { return m_minutes; }
    WORD GetSeconds() const { return m_seconds; }
    WORD GetMilliseconds() const { return m_milliseconds; }
    WORD GetDayOfWeek() const { return m_dayOfWeek; }
    int GetLanguage() const { return m_language; }
    void SetLanguage(int language) { m_language = language; }

    SYSTEMTIME ToSystemTime() const;
    BOOL ToFileTime(FILETIME& fileTime) const;
    // Take the value as UTC (or local time) and replace it by local time (or
    // UTC), with the offset in force at that time; FALSE and the value
    // unchanged when the system cannot convert it.
    BOOL ToLocalTime();
    BOOL ToUniversalTime();

    // Days since 1 January of the epoch year.
    DWORD GetDays() const;
    DWORD GetTotalSeconds() const;
    ULONGLONG GetTotalMilliseconds() const;
    // One-based.
    WORD GetDayOfYear() const;
    LONG DiffSeconds(const CDateTime& other) const;
    // The value becomes the duration from the other to this value.
    void SetToDifference(const CDateTime& other);
    CDateTime& operator+=(LONG seconds);
    void SubtractSeconds(LONG seconds);

    // Year down to milliseconds; the day of the week plays no part.
    bool operator<(const CDateTime& other) const { return Compare(other) < 0; }
    bool operator<=(const CDateTime& other) const { return Compare(other) <= 0; }
    bool operator>(const CDateTime& other) const { return Compare(other) > 0; }
    bool operator>=(const CDateTime& other) const { return Compare(other) >= 0; }
    // All eight fields, the day of the week included.
    bool operator==(const CDateTime& other) const;
    bool operator!=(const CDateTime& other) const { return !(*this == other); }
    // Against the total seconds.
    bool operator==(DWORD seconds) const { return GetTotalSeconds() == seconds; }
    bool operator!=(DWORD seconds) const { return GetTotalSeconds() != seconds; }
    bool operator<=(DWORD seconds) const { return GetTotalSeconds() <= seconds; }
    bool operator>=(DWORD seconds) const { return GetTotalSeconds() >= seconds; }
    BOOL IsNull() const { return GetTotalSeconds() == 0; }

    static BOOL IsLeapYear(WORD year);
    // Of the value's year.
    WORD DaysInYear() const;
    // 0xFFFF for a month outside 1..12.
    WORD DaysInMonth(WORD month, WORD year) const;
    // 0 for a month outside 1..12.
    static WORD GetMonthLength(WORD year, WORD month);
    // Of a day count since 1 January 1970; 0 is Sunday.
    static WORD DayOfWeek(DWORD days);
    // The year that the day count reaches from the epoch year; days becomes
    // the days left in that year.
    WORD YearFromDays(DWORD& days) const;
    // The month (1..12) of a zero-based day of the year; day becomes the
    // zero-based day in that month.
    WORD MonthFromDayOfYear(DWORD& day, WORD year) const;

    LPCTSTR GetMonthName(BOOL full) const { return GetMonthName(m_month, full, m_language); }
    LPCTSTR GetDayName(BOOL full) const { return GetDayName(m_dayOfWeek, full, m_language); }
    static LPCTSTR GetMonthName(WORD month, BOOL full, int language);
    static LPCTSTR GetDayName(WORD dayOfWeek, BOOL full, int language);

    // Modes 0 to 16 and the locale modes 50 to 53; the text goes between the
    // days and the time of modes 1 and 7.
    CString Format(UINT mode, LPCTSTR text = "+") const;
    CString ToString() const { return Format(0, "+"); }
    static CString FormatNow(UINT mode);
    // A Windows date and time picture ("dd/MM/yyyy HH:mm"); fields are runs
    // of letters, other runs are copied.
    CString FormatPattern(LPCTSTR pattern) const;

private:
    int Compare(const CDateTime& other) const;
    void SetFields(const SYSTEMTIME& systemTime);

    WORD m_epochYear = 1970;
    WORD m_milliseconds = 0;
    WORD m_seconds = 0;
    WORD m_minutes = 0;
    WORD m_hours = 0;
    WORD m_dayOfWeek = 4;
    WORD m_day = 1;
    WORD m_month = 1;
    WORD m_year = 1970;
    int m_language = English;
};
