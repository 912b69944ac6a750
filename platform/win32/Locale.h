#pragma once
// Stands in for the locale information of the Windows API. The user default
// locale is the host's LC_TIME locale (LC_ALL, LC_TIME, then LANG; the "C"
// locale when the one named is not installed). Names come from it as they
// are; the short date and the time pictures are its POSIX date and time
// formats written as Windows pictures. POSIX has no long date, so the long
// date picture is the full day name followed by the short date's fields in
// their order, with the full month name and four-digit year. There are no
// user overrides.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

typedef DWORD LCTYPE;

#define LOCALE_USER_DEFAULT ((LCID)0x0400)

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
// The language of the user default locale's name (LC_ALL, LC_TIME, then
// LANG), installed or not: "fr_FR.UTF-8" gives MAKELANGID(LANG_FRENCH,
// SUBLANG_DEFAULT). English, French, Spanish, Italian, German, Portuguese and
// Dutch are known; the "C" locale and any other language give English.
QVAPI LANGID WINAPI GetUserDefaultLangID(void);
}

inline int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size)
{
    return GetLocaleInfoA(locale, type, data, size);
}
