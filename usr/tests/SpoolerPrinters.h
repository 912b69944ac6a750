#pragma once
// Printers of the test's in-process spooler: a driver, ports of the product's
// monitor and of another one, and the printers on them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"

namespace {

// The driver "Quorvane Test Driver", the port QV01: of "Quorvane Monitor" and
// OT01: of "Other Monitor".
const char kTestDriverAndPorts[] = R"(REGEDIT4
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\Quorvane Test Driver]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV01:]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Other Monitor\Ports\OT01:]
)";

// Imports the registry text, then adds each (name, port) printer with the test
// driver, in order. Call it in ASSERT_NO_FATAL_FAILURE.
inline void AddSpoolerPrinters(const std::vector<std::pair<std::string, std::string>>& printers,
                               const char* registryText = kTestDriverAndPorts)
{
    std::string error;
    ASSERT_TRUE(QvRegImport(registryText, &error)) << error;
    for (const auto& [name, port] : printers) {
        std::string printerName = name, portName = port, driverName = "Quorvane Test Driver";
        PRINTER_INFO_2 info = {};
        info.pPrinterName = printerName.data();
        info.pPortName = portName.data();
        info.pDriverName = driverName.data();
        HANDLE printer = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, printer) << name << ": " << GetLastError();
        ClosePrinter(printer);
    }
}

} // namespace
