#pragma once
// The driver's own printf-style formatter, used above all for the trace line
// of every entry point. It knows only its own directives (no widths, flags or
// precisions) and never writes past the size it is given: text that does not
// fit is cut, and the result is always terminated when the size is not 0.
#include <cstdarg>
#include <cstddef>

#include "platform/win32/Types.h"

// The number of characters written, without the terminating zero; 0 when the
// destination or the format is null or the size is 0.
int SPRINTF(LPSTR destination, size_t size, LPCSTR format, ...);
int VSPRINTF(LPSTR destination, size_t size, LPCSTR format, va_list arguments);
