#pragma once
// The process environment of the Windows API over the host environment.
// Names are compared without regard to case, as on Windows; a variable set
// under a name that exists in another case keeps the existing spelling, so
// host programs that read PATH still find it.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

extern "C" {
QVAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
QVAPI BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
QVAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
}

inline DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size)
{
    return GetEnvironmentVariableA(name, buffer, size);
}
inline BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value) { return SetEnvironmentVariableA(name, value); }
inline DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR destination, DWORD size)
{
    return ExpandEnvironmentStringsA(source, destination, size);
}
