#pragma once
// Conversions between the ANSI code page, UTF-16 and UTF-8, and the file
// name part of a path. Every bounded copy stays within the length it is
// given and leaves the result terminated.
#include <string>

#include "platform/win32/Types.h"

// The whole text in the ANSI code page, and back; empty for a null text and
// when the text cannot be converted.
std::string AnsiString(LPCWSTR text);
std::u16string WideString(LPCSTR text);

// Converts with the ANSI code page into length characters (when length is 0
// or less: the text's length with its terminator); the last character of
// that length is always zero, and a cut keeps whole characters.
void CopyStr2Unicode(LPWSTR destination, LPCSTR text, int length);
// Converts into the ANSI code page in length bytes (below 1: the text's
// length + 1); the last byte is always zero, and a cut keeps whole characters.
void CopyUnicode2Str(LPSTR destination, LPCWSTR text, int length);
// Each UTF-16 unit as UTF-8 (a surrogate pair unit by unit), up to size - 4
// bytes; the position of the terminator, 0 when nothing could be written.
int CopyUnicode2utf8(LPSTR destination, LPCWSTR text, int size);

// The part after the last '\', the whole text when there is none.
LPCWSTR StripDirPrefixW(LPCWSTR path);
LPCSTR StripDirPrefixA(LPCSTR path);

// At most length - 1 characters (bytes), terminated, the rest of the length
// zero-filled; a length of 0 does nothing and a null source copies nothing.
void CopyStringW(LPWSTR destination, LPCWSTR source, size_t length);
void CopyStringA(LPSTR destination, LPCSTR source, size_t size);
