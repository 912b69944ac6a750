#pragma once
// The monitor's port user interface (the MONITORUI table): it runs in the
// calling process, shows no dialog and makes every change through the
// monitor's own Xcv channel.
#include "platform/mfc/String.h"
#include "platform/spooler/WinSplp.h"
#include "platform/win32/Types.h"

class CMonitorUI
{
public:
    // The new port's name, when asked for, is global memory the caller frees.
    static BOOL WINAPI muiAddPortUI(PCWSTR pszServer, HWND hWnd, PCWSTR pszMonitorNameIn, PWSTR* ppszPortNameOut);
    static BOOL WINAPI muiDeletePortUI(PCWSTR pszServer, HWND hWnd, PCWSTR pszPortName);
    // Nothing to configure: TRUE.
    static BOOL WINAPI muiConfigurePortUI(PCWSTR pName, HWND hWnd, PCWSTR pPortName);
};

// "[<server>\],<kind> <name>" for an Xcv open; FALSE when it would not fit in
// 64 characters.
BOOL MakeXcvName(LPCTSTR server, LPCTSTR kind, LPCTSTR name, CString& xcvName);
