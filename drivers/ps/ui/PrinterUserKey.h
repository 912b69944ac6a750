#pragma once
// A printer's per-user settings: the key "Software\Hallvik\Printers" of the
// current user, and below it a subkey named after the printer with every
// backslash turned into a comma. The default user's copy (HKEY_USERS\.DEFAULT)
// holds what an installation left for users to come; the first user that
// meets it takes it over: its DEVMODE and configuration data, its summary
// switch and its watermarks, numbered after the user's own.
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

// From the process heap (HeapFree); none for a missing or empty name.
LPWSTR FixPrtObjNameForReg(LPCWSTR printerName);
// "Software\Hallvik\Printers\<printer key name>" (HeapFree), none without a name.
LPWSTR GetPrtObjUserRegKeyPath(HANDLE printer);
// The printer's key below the current user or the default user, opened for
// reading or, with create, the current user's created with full access (and
// recorded for uninstallation); the default user's is never created.
BOOL GetPrtObjUserRegHandle(HANDLE printer, HKEY root, PHKEY key, BOOL create);
// The value's bytes (HeapFree) and size, from the open key or, without one,
// from the printer's key opened for this read; none and 0 when missing.
LPBYTE GetPtrObjUserRegKeyValue(HANDLE printer, HKEY root, HKEY key, LPDWORD size, LPCWSTR valueName);
void MoveHKUDEVMODERegData(HANDLE printer);
void RestoreRegKeyInfo(LPCWSTR printerName, HANDLE printer);
// The number (1 to count) of the first watermark whose name, its text up to
// the first comma, is that of the text; 0 when none is.
DWORD IsSimpleTextExist(HKEY key, LPCWSTR text, DWORD count);
