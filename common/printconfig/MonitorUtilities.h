#pragma once
// The process's preparation of printer opening, made once when a program
// starts and undone when it ends, and the one way its printers and Xcv
// channels are opened.
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"

// TRUE. The extended open call takes wide texts; this build's texts are
// 8-bit, so it is never looked for and printers open with the plain call.
// Binds the logger of the printer opening.
BOOL LoadNewSystemCalls();
// TRUE: the 8-bit build loads no library and binds no call for it to free.
BOOL FreeNewSystemCalls();

// The spooler's open of a printer or an Xcv name; the result and the last
// error are the open call's, also after its log lines (written only once
// LoadNewSystemCalls ran).
BOOL OpenPrinterEx(LPCTSTR name, LPHANDLE printer, LPPRINTER_DEFAULTS defaults);
