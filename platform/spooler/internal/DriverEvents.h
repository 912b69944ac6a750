#pragma once
// What the spooler tells a driver's user-interface module in its own
// process (platform/spooler/WinDdiUi.h): a new printer, a new, removed or
// replaced driver, and the default DEVMODE it is about to keep. No lock of the engine is held:
// the module may call the spooler back.
#include <string>
#include <vector>

#include "platform/spooler/SpoolerEngine.h"

// PRINTER_EVENT_INITIALIZE for the printer, impersonating the account that
// adds it; the module's answer is its own.
void QvPrinterInitialized(const std::string& driverDirectory, const QvDriverState& driver,
                          const std::string& printerName, const std::string& account);
// DRIVER_EVENT_INITIALIZE at level 3 with the installed driver's record.
void QvDriverInitialized(const std::string& driverDirectory, const QvDriverState& driver);
// DRIVER_EVENT_DELETE at level 3, while the driver's files are still there.
void QvDriverRemoving(const std::string& driverDirectory, const QvDriverState& driver);
// DrvUpgradePrinter at level 1 for a printer of a driver just replaced.
void QvPrinterUpgraded(const std::string& driverDirectory, const QvDriverState& driver,
                       const std::string& printerName, const std::string& oldDriverDirectory);
// The DEVMODE as the printer keeps it: the module's converted form, the
// given bytes without the entry; false when the bytes are no DEVMODEW or the
// module refuses them.
bool QvKeptDevMode(const std::string& driverDirectory, const QvDriverState& driver, const std::string& printerName,
                   const std::vector<BYTE>& given, std::vector<BYTE>* kept);
// The module's DevQueryPrintEx on a job's DEVMODE (none when empty), with the
// printer opened for it: false with the module's reason when the job cannot
// print; true when the module has no entry or the printer cannot be opened.
bool QvJobPrintable(const std::string& driverDirectory, const QvDriverState& driver, const std::string& printerName,
                    const std::vector<BYTE>& devMode, std::string* reason);
// Whether the bytes are one whole DEVMODEW: its sizes within them.
bool QvIsWholeDevMode(const std::vector<BYTE>& bytes);
