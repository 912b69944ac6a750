#pragma once
// FormatMessageA of the Windows API over the system's English message table
// and the one of the built-in module "wininet.dll" (platform/win32/Module.h).
// As on an English-only system, only English texts exist: language 0, the
// neutral ids (MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) and its kin) and US
// English find them, any other language fails with ERROR_RESOURCE_LANG_NOT_FOUND.
// No other module carries a message table, so FORMAT_MESSAGE_FROM_HMODULE with
// one finds no text (ERROR_MR_MID_NOT_FOUND). Inserts take the printf
// conversions d, i, u, x, X, o, c and s with flags, width, precision and the
// size prefixes h, l, ll and I64 (l is 32 bits, as on Windows); an asterisk
// width and the other conversions fail with ERROR_INVALID_PARAMETER.
#include <cstdarg>

#include "platform/win32/LastError.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Types.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

extern "C" {
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer points to an LPSTR that receives
// a block the caller frees with LocalFree.
QVAPI DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                  DWORD size, va_list* arguments);
}

inline DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
    va_list* arguments)
{
    return FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}
