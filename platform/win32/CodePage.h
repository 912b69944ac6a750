#pragma once
// Code-page conversions of the Windows API between 8-bit text and UTF-16.
// The ANSI code page (CP_ACP, GetACP) is the machine's locale profile's
// (LocaleProfile.h), UTF-8 unless the profile names 1250, 1251, 1252, 932,
// 936, 949 or 950. UTF-8 is converted here; the named code pages 850, 874,
// 1250 to 1258, 28592, 28595, 932, 936, 949 and 950 go through the host's
// iconv; another code page fails with ERROR_INVALID_PARAMETER. Where it
// differs from Windows: an invalid sequence becomes U+FFFD (with
// MB_ERR_INVALID_CHARS the call fails with ERROR_NO_UNICODE_TRANSLATION), and
// a character a named code page lacks becomes the default character ("?"
// unless given) without Windows' best-fit mappings.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define CP_ACP 0
#define CP_UTF8 65001

#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

extern "C" {
QVAPI UINT WINAPI GetACP(void);
// A length of -1 converts up to and including the terminating zero. A size of
// 0 asks for the length the result needs; too small a buffer fails with
// ERROR_INSUFFICIENT_BUFFER. The result is the number of units written.
QVAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR buffer, int size);
// For UTF-8 the default character arguments must be NULL; for a named code
// page defaultChar is the one character put for what the page lacks, and
// *usedDefaultChar says whether it was put.
QVAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR buffer, int size,
                                     LPCSTR defaultChar, LPBOOL usedDefaultChar);
}
