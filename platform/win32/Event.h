#pragma once
// Event objects of the Windows API as handle-table objects: manual-reset
// events stay signalled until ResetEvent, auto-reset ones release one waiter
// and turn unsignalled again. A named event is found by every process of the
// machine as a named mutex is (platform/win32/Sync.h says how names and
// descriptors are taken, and where they differ from Windows). The state is
// futex words, so a waiter or setter killed at any point leaves it whole.
#include "platform/win32/AccessRights.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

#define EVENT_QUERY_STATE 0x0001
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | EVENT_QUERY_STATE | EVENT_MODIFY_STATE)

extern "C" {
// ERROR_ALREADY_EXISTS when the name was taken, and then the reset mode and
// initial state are the existing event's; ERROR_INVALID_HANDLE when another
// kind holds the name.
QVAPI HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
QVAPI HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
// ERROR_FILE_NOT_FOUND when no event has the name.
QVAPI HANDLE WINAPI OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
QVAPI HANDLE WINAPI OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// ERROR_ACCESS_DENIED on a handle opened without EVENT_MODIFY_STATE.
QVAPI BOOL WINAPI SetEvent(HANDLE event);
QVAPI BOOL WINAPI ResetEvent(HANDLE event);
}

inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateEventA(security, manualReset, initialState, name);
}
inline HANDLE OpenEvent(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name)
{
    return OpenEventA(desiredAccess, inheritHandle, name);
}
