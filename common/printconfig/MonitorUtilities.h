#pragma once
// The process's preparation of printer opening, made once when a program
// starts and undone when it ends, and the one way its printers and Xcv
// channels are opened.
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"

// The 8-bit programs' preparation: the extended open call takes wide texts,
// so it is never looked for and printers open with the plain call. Binds the
// logger of the printer opening; TRUE.
BOOL LoadNewSystemCallsA();
// The wide programs' preparation (the monitor, the utility): loads
// "WINSPOOL.DRV" and looks its extended open call up, which then opens every
// printer without the spooler's client-side cache. FALSE when the library
// cannot be loaded; a system without the call is no failure. Binds the
// logger as the 8-bit form does.
BOOL LoadNewSystemCallsW();
inline BOOL LoadNewSystemCalls()
{
    return LoadNewSystemCallsA();
}
// Forgets the extended open call and frees its library; TRUE.
BOOL FreeNewSystemCalls();

// The spooler's open of a printer or an Xcv name, through the extended call
// once the wide preparation found it; the result and the last error are the
// open call's, also after its log lines (written only once a preparation
// ran).
BOOL OpenPrinterEx(LPCTSTR name, LPHANDLE printer, LPPRINTER_DEFAULTS defaults);
