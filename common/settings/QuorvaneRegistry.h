#pragma once
// Registry entries of the product outside the settings table: reads of one
// value of any key, the installed-component flags and the logon-script entry
// of the machine, and the user's Windows default printer. Each call opens and
// closes its own key.
#include "platform/mfc/String.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// TRUE when root\subKey opened for reading and the value was read; the output
// is not to be used otherwise. The key is never created.
BOOL ReadRegistryString(HKEY root, LPCTSTR subKey, LPCTSTR name, CString& value);
BOOL ReadRegistryDword(HKEY root, LPCTSTR subKey, LPCTSTR name, DWORD& value);
BOOL ReadRegistryInt(HKEY root, LPCTSTR subKey, LPCTSTR name, int& value);
BOOL ReadRegistryWord(HKEY root, LPCTSTR subKey, LPCTSTR name, WORD& value);

// The flags under HKEY_LOCAL_MACHINE "Software\Maltro\Quorvane": 0 when absent
// or unreadable.
int IsQuorvaneArchiveInstalled();
int IsQuorvaneDInstalled();
int IsQuorvaneMobileInstalled();
int IsQuorvaneNullInstalled();
int IsQuorvaneSInstalled();
int IsQuorvaneThinInstalled();

// Non-zero stores REG_DWORD 1, zero deletes the value (TRUE even when there
// was none). FALSE, logged on the common logger, when the key cannot be opened
// or created or the value cannot be stored.
BOOL SetQuorvaneArchiveInstalled(int installed);
BOOL SetQuorvaneDInstalled(int installed);
BOOL SetQuorvaneMobileInstalled(int installed);
BOOL SetQuorvaneNullInstalled(int installed);
BOOL SetQuorvaneSInstalled(int installed);
BOOL SetQuorvaneThinInstalled(int installed);

// The value "QuorvaneServer" of the machine's Winlogon key: the path of
// "QuorvaneServer.cmd" in the directory, or deleted (FALSE when absent).
BOOL SetLogonScriptEntry(BOOL remove, const CString& directory);
// That value exists and is not empty.
BOOL IsLogonScriptRegistered();

// "<printer>,winspool" as the user's "Device" value; the user's Windows key is
// never created, so FALSE when it is missing.
BOOL RegSetHKCUDefaultPrinterDevice(LPCTSTR printerName);

} // namespace CQuorvaneCommon
