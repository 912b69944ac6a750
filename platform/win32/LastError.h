#pragma once
// The calling thread's last error, shared by every module of the process
// because it lives in the one platform library.
#include "platform/win32/Types.h"
#include "platform/win32/WinError.h"

extern "C" {
QVAPI DWORD WINAPI GetLastError();
QVAPI void WINAPI SetLastError(DWORD errorCode);
}

// The Windows error code that stands for a C library errno value.
QVAPI DWORD QvErrnoToWin32(int err);
