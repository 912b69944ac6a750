#pragma once
// The driver's spooler calls on printers, printer data and drivers, each
// serialised across threads, processes and sessions by a named mutex of its
// operation ("Global\Hlv<operation>Mutex", with "_<level>" for the calls that
// take an information level). A holder that keeps a mutex longer than 250 ms
// does not block the others: they call the spooler without it, and the
// time-out is reported through the debugger trace.
// A dispatcher repeats its worker only for the failures a retry can mend
// (the spooler unreachable or busy); every other result, a size query's
// ERROR_INSUFFICIENT_BUFFER or ERROR_MORE_DATA among them, comes back at
// once with the spooler's own last error.
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Types.h"

// Fills the attributes with the process's one descriptor, which lets every
// account wait on, take and release the mutexes and grants nothing else.
BOOL CreateSA(LPSECURITY_ATTRIBUTES attributes);

BOOL HlvGetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL HlvSetPrinter(HANDLE printer, DWORD level, LPBYTE record, DWORD command);
BOOL HlvGetPrinterDriver(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                         LPDWORD needed);
DWORD HlvGetPrinterData(HANDLE printer, LPCWSTR valueName, LPDWORD type, LPBYTE buffer, DWORD size, LPDWORD needed);
DWORD HlvSetPrinterData(HANDLE printer, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size);
DWORD HlvSetPrinterDataEx(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size);
DWORD HlvDelPrinterData(HANDLE printer, LPCWSTR valueName);

// The workers: one spooler call each, under the operation's mutex when it
// can be had within 250 ms. Set printer information at level 7 is never
// serialised.
BOOL HlvGetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL HlvSetPrinterW(HANDLE printer, DWORD level, LPBYTE record, DWORD command);
BOOL HlvGetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                          LPDWORD needed);
DWORD HlvGetPrinterDataW(HANDLE printer, LPCWSTR valueName, LPDWORD type, LPBYTE buffer, DWORD size, LPDWORD needed);
DWORD HlvSetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size);
DWORD HlvSetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data,
                           DWORD size);
DWORD HlvDelPrinterDataW(HANDLE printer, LPCWSTR valueName);

// Holds the printer-data write's mutex across several calls, so that a list
// kept in values (a count and its entries) is read, changed and written as
// one step against every process that changes it under the same holder; the
// writes made inside take the mutex again at once, as it is the thread's. Going
// on without it may lose another process's change, so it waits longer than
// one call does, but not for ever: after 2 s it goes on without it, reported
// through the debugger trace.
class CPrinterDataLock
{
public:
    CPrinterDataLock();
    ~CPrinterDataLock();
    CPrinterDataLock(const CPrinterDataLock&) = delete;
    CPrinterDataLock& operator=(const CPrinterDataLock&) = delete;

private:
    HANDLE m_mutex = NULL;
    bool m_owned = false;
};
