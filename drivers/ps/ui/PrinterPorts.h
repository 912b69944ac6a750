#pragma once
// The ports a printer prints to, as the spooler keeps them: a list separated
// by commas for a pooled printer.
#include "platform/win32/Types.h"

enum : DWORD { FIRST_PORT_CHARS = 260 };

// The printer's port list, copied into the heap (HeapFree); null when the
// printer cannot be read or has no list.
LPWSTR GetPrinterPort(HANDLE heap, HANDLE printer);

// The printer's first port (its port list up to the first comma) in the ANSI
// code page, cut to FIRST_PORT_CHARS bytes at a character's end, into output
// (FIRST_PORT_CHARS + 1 bytes); the printer's record is read into the given
// heap (the process heap when null). FALSE with an empty output when the
// printer cannot be read or its first port is empty.
BOOL GetFirstPrinterPort(HANDLE heap, HANDLE printer, LPSTR output);

// The text up to the first stop unit (or its end) in the ANSI code page, cut
// at a character's end to at most maxBytes bytes and terminated in output
// (maxBytes + 1 bytes); its length.
DWORD AnsiCut(LPCWSTR text, WCHAR stop, LPSTR output, DWORD maxBytes);
