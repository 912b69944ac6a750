#pragma once
// The trace line each spooler entry formats on its way in: "HallvikDLL--",
// the entry's name, "()", a line feed, a comma and the arguments, into a
// scratch buffer of the global heap that is freed again unwritten. The line
// is cut at the buffer's 512 bytes, whatever the arguments' lengths.
#include <cstdarg>

#include "platform/win32/Types.h"

enum : DWORD { ENTRY_TRACE_SIZE = 512 };

void TraceEntry(const char* entry, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same line into the caller's buffer, for the tests of the bound;
// the length written.
int FormatEntryTrace(char* buffer, DWORD size, const char* entry, const char* format, va_list arguments);
