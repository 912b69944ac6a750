#pragma once
// Heap copies of texts for the A and W exports and the Windows calls: narrow
// in the ANSI code page, wide in UTF-16. The receiver owns what it gets.
#include <memory>

#include "StdStr.h"

std::unique_ptr<char[]> DuplicateString(const CStdStr& text);
// Null when the conversion yields nothing; an empty text gives the terminator alone.
std::unique_ptr<WCHAR[]> ToWideString(const CStdStr& text);
CStdStr FromWideString(LPCWSTR text);
CStdStr MakeStdStr(const char* text);
// Null for a null text or one the code page cannot convert.
std::unique_ptr<WCHAR[]> AnsiToWide(const char* text);
std::unique_ptr<char[]> WideToAnsi(LPCWSTR text);
