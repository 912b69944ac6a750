#pragma once
// Code-page conversions of the Windows API between 8-bit text and UTF-16. The
// ANSI code page of this platform is UTF-8, so CP_ACP and CP_UTF8 convert the
// same way; other code pages fail with ERROR_INVALID_PARAMETER. Flags are
// ignored: an invalid sequence becomes U+FFFD, as Windows does without
// MB_ERR_INVALID_CHARS.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define CP_ACP 0
#define CP_UTF8 65001

extern "C" {
// A length of -1 converts up to and including the terminating zero. A size of
// 0 asks for the length the result needs; too small a buffer fails with
// ERROR_INSUFFICIENT_BUFFER. The result is the number of units written.
QVAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR buffer, int size);
// The default character arguments are not supported and must be NULL.
QVAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR buffer, int size,
                                     LPCSTR defaultChar, LPBOOL usedDefaultChar);
}
