#pragma once
// What the plug-in does when a printer of its driver is made and when its
// driver is installed.
#include <string>

#include "platform/win32/Types.h"

// The package's print processor for a driver data file: its name before the
// first dot with the last character made a 'C' ("ABCD1234.PPD" gives
// "ABCD123C"); empty when the file's name is too short to give one.
std::u16string PrintProcessorName(const std::u16string& dataFile);

// Names the printer's print processor after its driver's data file. S_OK
// once the printer's level-2 record has been read.
HRESULT InitializePrinter(LPCWSTR printerName);
// Writes the default watermarks for the driver a DRIVER_INFO_1, 2 or 3
// names.
void InitializeDriver(DWORD level, const BYTE* driverInfo);
