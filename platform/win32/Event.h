#pragma once
// Event objects of the Windows API as handle-table objects: manual-reset
// events stay signalled until ResetEvent, auto-reset ones release one waiter
// and turn unsignalled again. Differences from Windows: events have no names
// (a name is refused with ERROR_NOT_SUPPORTED), so they are not shared between
// processes, and the security attributes are ignored.
#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

extern "C" {
QVAPI HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
QVAPI BOOL WINAPI SetEvent(HANDLE event);
QVAPI BOOL WINAPI ResetEvent(HANDLE event);
}

inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateEventA(security, manualReset, initialState, name);
}
