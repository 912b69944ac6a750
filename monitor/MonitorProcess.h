#pragma once
// What the monitor keeps for the whole process between its load and its
// unload: its own module, the registry root of the legacy interface and the
// time it was loaded. Each item is set once, before the spooler calls an entry
// point that reads it.
#include "foundation/DateTime.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

void SetMonitorModule(HMODULE module);
HMODULE GetMonitorModule();

// The path given to InitializePrintMonitor, cut to 1023 characters.
void SetLegacyRegistryRoot(LPCTSTR root);
CString GetLegacyRegistryRoot();
// "<legacy root>\Ports" under HKEY_LOCAL_MACHINE, cut to 1023 characters.
CString GetLegacyPortsKeyPath();

void SetMonitorLoadTime(const CDateTime& time);
CDateTime GetMonitorLoadTime();
