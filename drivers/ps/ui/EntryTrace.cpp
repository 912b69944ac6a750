/*
 * Formats an entry's name and its arguments into one bounded line.
 */
#include "EntryTrace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win32/Memory.h"

int FormatEntryTrace(char* buffer, DWORD size, const char* entry, const char* format, va_list arguments)
{
    if (!buffer || size == 0)
        return 0;
    int length = std::snprintf(buffer, size, "HallvikDLL--%s()\n,", entry);
    if (length < 0)
        length = 0;
    // snprintf reports the length it wanted, not the length it wrote, so a long name can reach
    // past the buffer; the remaining size below would then wrap around.
    if (DWORD(length) >= size)
        return int(size - 1);
    const int rest = std::vsnprintf(buffer + length, size - DWORD(length), format, arguments);
    if (rest > 0)
        length += rest;
    return DWORD(length) >= size ? int(size - 1) : length;
}

void TraceEntry(const char* entry, const char* format, ...)
{
    // With GMEM_FIXED the handle is the memory's address, which allows the cast below.
    HGLOBAL scratch = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, ENTRY_TRACE_SIZE);
    if (!scratch)
        return;
    va_list arguments;
    va_start(arguments, format);
    FormatEntryTrace(static_cast<char*>(scratch), ENTRY_TRACE_SIZE, entry, format, arguments);
    va_end(arguments);
    GlobalFree(scratch);
}
