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
