#pragma once
// Threads of the Windows API over host threads. A thread handle is signalled
// when the thread has returned from its start routine; closing the handle
// leaves the thread running, as on Windows. Differences from Windows: the
// stack size is left to the host, and CREATE_SUSPENDED is refused with
// ERROR_INVALID_PARAMETER (nothing here resumes threads).
#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259
#endif

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

extern "C" {
QVAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                 LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The thread id given back is the host's thread id.
// STILL_ACTIVE while the thread runs, then the value its start routine returned.
QVAPI BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The host's thread id, the one CreateThread gives back.
QVAPI DWORD WINAPI GetCurrentThreadId(void);
}
