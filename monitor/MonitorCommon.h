#pragma once
// The work that both entry tables share: the port handles, the port listing
// and the addition of a port under a generated name, on the MonitorCommon
// logger; and the document entry points of the job cycle. A monitor handle of
// NULL makes the port store work on the legacy root.
#include "platform/spooler/WinSplp.h"
#include "platform/win32/Types.h"

// The document entry points, the same in both tables.
class CMonitorCommon
{
public:
    static BOOL WINAPI monStartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
    static BOOL WINAPI monWritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
    static BOOL WINAPI monReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
    static BOOL WINAPI monEndDocPort(HANDLE hPort);
    static BOOL WINAPI monSetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
};

// Each gives the status the entry point reports (0 on success).

// A new port object for the name in *handle; no registry access.
DWORD monitorOpenPort(LPCWSTR portName, PHANDLE handle);
DWORD monitorClosePort(HANDLE handle);
// Levels 1 and 2: the records from the buffer's start, their texts from its end.
DWORD monitorEnumPorts(HANDLE hMonitor, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count);
// Adds "QuorvanePort<nn>:" with the smallest number no port uses.
DWORD AddPortUniqueName(HANDLE hMonitor, LPCWSTR serverName, HWND window, LPCWSTR monitorName);

// "QuorvanePort" and "Quorvane Monitor", as ports are named and listed.
extern const TCHAR QuorvanePortPrefix[];
extern const TCHAR QuorvaneMonitorName[];
