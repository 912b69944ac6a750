#pragma once
// The entry points of the monitor's current interface (the MONITOR2 table). The
// monitor handle the spooler passes back is its MONITORINIT record, through
// which the port store reaches the monitor's registry key.
#include "platform/spooler/WinSplp.h"
#include "platform/win32/Types.h"

class CMonitor2
{
public:
    static BOOL WINAPI EnumPortsW(HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned);
    static BOOL WINAPI OpenPort(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle);
    static BOOL WINAPI OpenPortEx(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                                  PHANDLE pHandle, MONITOR2* pMonitor2);
    static BOOL WINAPI ClosePort(HANDLE hPort);
    static BOOL WINAPI AddPortW(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
    static BOOL WINAPI AddPortEx(HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
    static BOOL WINAPI ConfigurePortW(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    static BOOL WINAPI DeletePortW(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    static BOOL WINAPI XcvOpenPort(HANDLE hMonitor, LPCWSTR pszObject, ACCESS_MASK GrantedAccess, PHANDLE phXcv);
    static DWORD WINAPI XcvDataPort(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                                    PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded);
    static BOOL WINAPI XcvClosePort(HANDLE hXcv);
    static VOID WINAPI Shutdown(HANDLE hMonitor);
};
