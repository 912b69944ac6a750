#pragma once
// The world the print configuration's tests need: a driver and two monitors'
// ports registered with the in-process spooler, printers added through it,
// and the lines a logger writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "testing/LogCapture.h"
#include "platform/mfc/Array.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"

namespace {

const char kDriver[] = "Quorvane Test Driver";
const char kMonitor[] = "Quorvane Monitor";

// Ports QV01: and QV02: of "Quorvane Monitor", OT01: of "Other Monitor"; the
// spooler adds the "Local Port" monitor's LPT1: and the others.
inline void RegisterDriverAndPorts()
{
    const char* text = R"(REGEDIT4
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\Quorvane Test Driver]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV01:]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV02:]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Other Monitor\Ports\OT01:]
)";
    std::string error;
    ASSERT_TRUE(QvRegImport(text, &error)) << error;
}

inline void AddTestPrinter(const std::string& name, const std::string& port)
{
    std::string printerName = name;
    std::string portName = port;
    std::string driverName = kDriver;
    PRINTER_INFO_2 info = {};
    info.pPrinterName = printerName.data();
    info.pPortName = portName.data();
    info.pDriverName = driverName.data();
    HANDLE printer = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, printer) << name << ": " << GetLastError();
    ClosePrinter(printer);
}

inline std::vector<std::string> Strings(const CStringArray& array)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        out.push_back((LPCTSTR)array[i]);
    return out;
}

using LineCapture = qvtest::LogCapture;

// One capture for the whole program, attached once to each category at its
// most verbose level: loggers keep their appenders for the process.
inline LineCapture& CaptureOf(const char* category)
{
    static LineCapture* capture = new LineCapture("PrintConfigCapture");
    static std::mutex lock;
    static std::vector<std::string> attached;
    std::lock_guard<std::mutex> guard(lock);
    if (std::find(attached.begin(), attached.end(), category) == attached.end()) {
        capture->Attach(category);
        attached.push_back(category);
    }
    return *capture;
}

} // namespace
