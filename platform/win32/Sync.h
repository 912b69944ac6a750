#pragma once
// Critical sections of the Windows API over a recursive pthread mutex. As on
// Windows the structure may be a plain member; it must be initialised before
// use, deleted after, and never copied. The spin count is ignored.
#include <pthread.h>

#include "platform/win32/Types.h"

typedef struct _RTL_CRITICAL_SECTION {
    pthread_mutex_t Mutex;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C" {
QVAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
QVAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
QVAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
QVAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
QVAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
QVAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
}
