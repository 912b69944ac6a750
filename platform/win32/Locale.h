#pragma once
// Stands in for the locale information of the Windows API. The user default
// locale's dates and times are the host's LC_TIME locale (LC_ALL, LC_TIME,
// then LANG; the "C" locale when the one named is not installed). Names come
// from it as they are; the short date and the time pictures are its POSIX
// date and time formats written as Windows pictures. POSIX has no long date,
// so the long date picture is the full day name followed by the short date's
// fields in their order, with the full month name and four-digit year. The
// languages, the country and the number separators come from the machine's
// locale profile (LocaleProfile.h), else from the language: English (United
// States, United Kingdom, Australia, Canada), German (Germany, Austria,
// Switzerland), French (France, Belgium, Canada, Switzerland), Italian
// (Italy, Switzerland), Spanish (Spain, Mexico), Portuguese (Brazil,
// Portugal), Dutch (Netherlands, Belgium), Czech, Polish, Russian, Japanese,
// Chinese (PRC, Taiwan) and Korean are known; another sublanguage answers as
// the first of its language, another language as English (United States).
// The locales asked for are LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT
// (another is ERROR_INVALID_PARAMETER); the profile's country (with its ISO
// 3166 name where the table knows the country) and separators are the
// user's.
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

typedef DWORD LCTYPE;

#define LOCALE_USER_DEFAULT ((LCID)0x0400)
#define LOCALE_SYSTEM_DEFAULT ((LCID)0x0800)

#define LOCALE_ILANGUAGE ((LCTYPE)0x0001)
#define LOCALE_SABBREVLANGNAME ((LCTYPE)0x0003)
#define LOCALE_ICOUNTRY ((LCTYPE)0x0005)
#define LOCALE_SDECIMAL ((LCTYPE)0x000E)
#define LOCALE_STHOUSAND ((LCTYPE)0x000F)
#define LOCALE_SGROUPING ((LCTYPE)0x0010)
#define LOCALE_IDIGITS ((LCTYPE)0x0011)
#define LOCALE_ILZERO ((LCTYPE)0x0012)
#define LOCALE_S1159 ((LCTYPE)0x0028)
#define LOCALE_S2359 ((LCTYPE)0x0029)
#define LOCALE_SISO639LANGNAME ((LCTYPE)0x0059)
#define LOCALE_SISO3166CTRYNAME ((LCTYPE)0x005A)
#define LOCALE_INEGNUMBER ((LCTYPE)0x1010)
#define LOCALE_IDEFAULTANSICODEPAGE ((LCTYPE)0x1004)

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002

#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

typedef struct _numberfmtA {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;          // 0, 3 (groups of three) or 32 (three, then two)
    LPSTR lpDecimalSep;
    LPSTR lpThousandSep;
    UINT NegativeOrder;     // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
} NUMBERFMTA, *LPNUMBERFMTA;
typedef struct _numberfmtW {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;
    LPWSTR lpDecimalSep;
    LPWSTR lpThousandSep;
    UINT NegativeOrder;
} NUMBERFMTW, *LPNUMBERFMTW;
typedef NUMBERFMTA NUMBERFMT;

#define LOCALE_SSHORTDATE ((LCTYPE)0x001F)
#define LOCALE_SLONGDATE ((LCTYPE)0x0020)
#define LOCALE_STIMEFORMAT ((LCTYPE)0x1003)
// Monday is the first day name, Sunday the seventh.
#define LOCALE_SDAYNAME1 ((LCTYPE)0x002A)
#define LOCALE_SDAYNAME2 ((LCTYPE)0x002B)
#define LOCALE_SDAYNAME3 ((LCTYPE)0x002C)
#define LOCALE_SDAYNAME4 ((LCTYPE)0x002D)
#define LOCALE_SDAYNAME5 ((LCTYPE)0x002E)
#define LOCALE_SDAYNAME6 ((LCTYPE)0x002F)
#define LOCALE_SDAYNAME7 ((LCTYPE)0x0030)
#define LOCALE_SABBREVDAYNAME1 ((LCTYPE)0x0031)
#define LOCALE_SABBREVDAYNAME2 ((LCTYPE)0x0032)
#define LOCALE_SABBREVDAYNAME3 ((LCTYPE)0x0033)
#define LOCALE_SABBREVDAYNAME4 ((LCTYPE)0x0034)
#define LOCALE_SABBREVDAYNAME5 ((LCTYPE)0x0035)
#define LOCALE_SABBREVDAYNAME6 ((LCTYPE)0x0036)
#define LOCALE_SABBREVDAYNAME7 ((LCTYPE)0x0037)
#define LOCALE_SMONTHNAME1 ((LCTYPE)0x0038)
#define LOCALE_SMONTHNAME2 ((LCTYPE)0x0039)
#define LOCALE_SMONTHNAME3 ((LCTYPE)0x003A)
#define LOCALE_SMONTHNAME4 ((LCTYPE)0x003B)
#define LOCALE_SMONTHNAME5 ((LCTYPE)0x003C)
#define LOCALE_SMONTHNAME6 ((LCTYPE)0x003D)
#define LOCALE_SMONTHNAME7 ((LCTYPE)0x003E)
#define LOCALE_SMONTHNAME8 ((LCTYPE)0x003F)
#define LOCALE_SMONTHNAME9 ((LCTYPE)0x0040)
#define LOCALE_SMONTHNAME10 ((LCTYPE)0x0041)
#define LOCALE_SMONTHNAME11 ((LCTYPE)0x0042)
#define LOCALE_SMONTHNAME12 ((LCTYPE)0x0043)
#define LOCALE_SABBREVMONTHNAME1 ((LCTYPE)0x0044)
#define LOCALE_SABBREVMONTHNAME2 ((LCTYPE)0x0045)
#define LOCALE_SABBREVMONTHNAME3 ((LCTYPE)0x0046)
#define LOCALE_SABBREVMONTHNAME4 ((LCTYPE)0x0047)
#define LOCALE_SABBREVMONTHNAME5 ((LCTYPE)0x0048)
#define LOCALE_SABBREVMONTHNAME6 ((LCTYPE)0x0049)
#define LOCALE_SABBREVMONTHNAME7 ((LCTYPE)0x004A)
#define LOCALE_SABBREVMONTHNAME8 ((LCTYPE)0x004B)
#define LOCALE_SABBREVMONTHNAME9 ((LCTYPE)0x004C)
#define LOCALE_SABBREVMONTHNAME10 ((LCTYPE)0x004D)
#define LOCALE_SABBREVMONTHNAME11 ((LCTYPE)0x004E)
#define LOCALE_SABBREVMONTHNAME12 ((LCTYPE)0x004F)

extern "C" {
// The number of characters written, the terminator included; with a size of 0
// the number needed. 0 with ERROR_INSUFFICIENT_BUFFER when the text does not
// fit (nothing is written), ERROR_INVALID_FLAGS for an item not listed above,
// ERROR_INVALID_PARAMETER for another locale.
QVAPI int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
// Counted in UTF-16 characters.
QVAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
// The date (NULL: today) in the picture given, or with DATE_SHORTDATE or
// DATE_LONGDATE the locale's; the time likewise with the time picture and
// the TIME_ flags, which leave out a field with the separator before it.
// Counts as GetLocaleInfo; a date or time out of range is
// ERROR_INVALID_PARAMETER, a picture with flags ERROR_INVALID_FLAGS.
QVAPI int WINAPI GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer,
                                int size);
QVAPI int WINAPI GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer,
                                int size);
QVAPI int WINAPI GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer,
                                int size);
QVAPI int WINAPI GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer,
                                int size);
// A number given as "-", digits, "." and digits, rounded half up to the
// digits of the format (NULL: the locale's: 2 digits, a leading zero,
// groups of three, the locale's separators, "-1.1"). No other text is a
// number (ERROR_INVALID_PARAMETER).
QVAPI int WINAPI GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR buffer,
                                  int size);
QVAPI int WINAPI GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format, LPWSTR buffer,
                                  int size);
// The profile's system language, else English (United States).
QVAPI LANGID WINAPI GetSystemDefaultLangID(void);
// The profile's user language, else the language of the user default
// locale's name (LC_ALL, LC_TIME, then LANG), installed or not: "fr_FR.UTF-8" gives MAKELANGID(LANG_FRENCH,
// SUBLANG_DEFAULT). English, French, Spanish, Italian, German, Portuguese and
// Dutch are known; the "C" locale and any other language give English.
QVAPI LANGID WINAPI GetUserDefaultLangID(void);
}

inline int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size)
{
    return GetLocaleInfoA(locale, type, data, size);
}
inline int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer, int size)
{
    return GetDateFormatA(locale, flags, date, format, buffer, size);
}
inline int GetTimeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer, int size)
{
    return GetTimeFormatA(locale, flags, time, format, buffer, size);
}
inline int GetNumberFormat(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR buffer, int size)
{
    return GetNumberFormatA(locale, flags, value, format, buffer, size);
}
