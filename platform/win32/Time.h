#pragma once
// Times of the Windows API: SYSTEMTIME, FILETIME (100 ns units since 1601 UTC),
// local and UTC conversions through the host's time zone, tick counts and Sleep.
#include <ctime>

#include "platform/win32/Types.h"

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

extern "C" {
QVAPI void WINAPI GetSystemTime(LPSYSTEMTIME systemTime);
QVAPI void WINAPI GetLocalTime(LPSYSTEMTIME systemTime);
QVAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME fileTime);
QVAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
QVAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
QVAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
QVAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
QVAPI BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* universal,
                                                  LPSYSTEMTIME local);
QVAPI BOOL WINAPI TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* local,
                                                  LPSYSTEMTIME universal);
QVAPI DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION timeZone);
QVAPI LONG WINAPI CompareFileTime(const FILETIME* first, const FILETIME* second);
// Milliseconds since the system started; the 32-bit count wraps after 49.7 days.
QVAPI DWORD WINAPI GetTickCount();
QVAPI ULONGLONG WINAPI GetTickCount64();
QVAPI void WINAPI Sleep(DWORD milliseconds);
}

// FILETIME of a host time (seconds and nanoseconds since 1970 UTC), and back.
QVAPI FILETIME QvFileTimeFromTimespec(const struct timespec& time);
QVAPI struct timespec QvTimespecFromFileTime(const FILETIME& time);
