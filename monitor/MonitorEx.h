#pragma once
// The entry points of the monitor's legacy interface (the MONITOREX table).
// They get no monitor handle: the port store works on the registry root given
// to InitializePrintMonitor.
#include "platform/spooler/WinSplp.h"
#include "platform/win32/Types.h"

class CMonitorEx
{
public:
    static BOOL WINAPI monexEnumPorts(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                                      LPDWORD pcReturned);
    static BOOL WINAPI monexOpenPort(LPWSTR pName, PHANDLE pHandle);
    static BOOL WINAPI monexClosePort(HANDLE hPort);
    static BOOL WINAPI monexAddPort(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
    // Adds the port that a level 1 or 2 port record names, as the Xcv
    // "AddPort" with a name does.
    static BOOL WINAPI monexAddPortEx(LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
    // A message box that says there is nothing to configure; TRUE.
    static BOOL WINAPI monexConfigurePort(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    static BOOL WINAPI monexDeletePort(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    static BOOL WINAPI monexGetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName,
                                                   LPWSTR lpInBuffer, DWORD cbInBuffer, LPWSTR lpOutBuffer,
                                                   DWORD cbOutBuffer, LPDWORD lpcbReturned);
};
