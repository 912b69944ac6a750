#pragma once
// Critical sections and mutexes of the Windows API.
// A critical section is a recursive pthread mutex. As on Windows the
// structure may be a plain member; it must be initialised before use, deleted
// after, and never copied. The spin count is ignored.
// A mutex is a handle (platform/win32/Handle.h) over futex words that name
// its owner thread, named or not; a named one is found by every
// process of the machine (platform/win32/internal/NamedObject.h): "Global\"
// names are the machine's, "Local\" and bare names the session's. Its owner
// thread may take it again and releases it as often; when the owner thread or
// its process ends holding it, the next wait gets WAIT_ABANDONED and owns it
// (a waiter looks whether the owner lives every 50 ms, so it may learn that
// late by as much).
// Differences from Windows: a name is a key, so "\" after the prefix, "/"
// and ".." are refused (ERROR_INVALID_NAME) and it holds at most 240 bytes
// once its bytes other than letters, digits, "_" and "-" count three;
// without a descriptor the object is its creator's account's alone (the
// descriptor's DACL decides otherwise, owner and groups unused), and its
// file is then open to every host account, so the rights hold between the
// platform's processes, not against other programs of the host; another
// account's dead object is removed only by its owner or an administrator;
// the inherit flag is ignored.
#include <pthread.h>

#include "platform/win32/AccessRights.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

#define MUTEX_MODIFY_STATE 0x0001
#define MUTANT_QUERY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTANT_QUERY_STATE)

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

// ERROR_ALREADY_EXISTS when the name was taken, and then the initial owner
// flag is ignored; ERROR_INVALID_HANDLE when another kind holds the name.
QVAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
QVAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
// ERROR_FILE_NOT_FOUND when no mutex has the name.
QVAPI HANDLE WINAPI OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
QVAPI HANDLE WINAPI OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// ERROR_NOT_OWNER when the calling thread does not own it.
QVAPI BOOL WINAPI ReleaseMutex(HANDLE mutex);
}

inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name)
{
    return CreateMutexA(security, initialOwner, name);
}
inline HANDLE OpenMutex(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name)
{
    return OpenMutexA(desiredAccess, inheritHandle, name);
}
