#pragma once
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The names of the spooler's ports whose monitor is the given one, ignoring
// case; with no monitor (null or empty), every port that names a monitor.
// FALSE when the ports cannot be listed, the spooler's error kept as the last
// error.
BOOL EnumMonitorPortNames(CStringArray& portNames, LPCTSTR monitorName);

// The names of the printers of the enumeration flags, in the spooler's order,
// whose port is one of the monitor's; every printer for a null or empty
// monitor name. FALSE, with the list empty, when the printers or the
// monitor's ports cannot be listed.
BOOL GetPrinterNamesForMonitor(CStringArray& printerNames, LPCTSTR monitorName, DWORD enumFlags);

// The names of the printers of the enumeration flags whose port name equals
// the given one ignoring case. FALSE when the printers cannot be listed.
BOOL GetPrinterNamesOnPort(CStringArray& printerNames, LPCTSTR portName, DWORD enumFlags);

// Whether the local printer's port is one of the monitor's (any monitor's
// for a null or empty name); FALSE also when the lists cannot be read.
BOOL IsPrinterOfMonitor(LPCTSTR printerName, LPCTSTR monitorName);
