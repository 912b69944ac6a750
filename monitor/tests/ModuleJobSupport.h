#pragma once
// What the tests that print through the spooler and the deliverable
// QuorvaneMon.so share: the monitor and its printers' driver installed, a
// printer on a port of it, its jobs and the main log.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace qvtest {

inline const char kModuleInstallDir[] = "C:\\Quorvane";
inline const char kModuleLogDir[] = "C:\\Quorvane\\QuorvaneMonLogDir";

inline std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string MainLog()
{
    return ReadHostFile(QvHostPath((std::string(kModuleLogDir) + "\\QuorvaneMon.log").c_str()));
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The printers' driver and the monitor, once the module's library path and
// install folder are set; call it in ASSERT_NO_FATAL_FAILURE.
inline void AddQuorvaneMonitor()
{
    std::string error;
    ASSERT_TRUE(QvRegImport(R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Job Driver]
"Driver"="qvtest.dll"
)",
                            &error))
        << error;
    MONITOR_INFO_2A info = {const_cast<char*>("Quorvane Monitor"), nullptr, const_cast<char*>("QuorvaneMon.dll")};
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
}

// retry: the milliseconds after which the spooler tries a failed start
// again, its own when 0.
inline void AddJobPrinter(const std::string& name, const std::string& port, DWORD retry = 0)
{
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(name.c_str());
    info.pPortName = const_cast<char*>(port.c_str());
    info.pDriverName = const_cast<char*>("QV Job Driver");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, printer) << GetLastError();
    ClosePrinter(printer);
    if (!retry)
        return;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                           ("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + name).c_str(), 0,
                                           KEY_ALL_ACCESS, &key));
    RegSetValueExA(key, "txTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&retry), sizeof(retry));
    RegCloseKey(key);
}

// The jobs queued on the printer; 999 when it cannot be opened.
inline DWORD JobCount(const std::string& printer)
{
    HANDLE handle = nullptr;
    if (!OpenPrinterA(printer.c_str(), &handle, nullptr))
        return 999;
    DWORD needed = 0, returned = 0;
    EnumJobsA(handle, 0, 9999, 3, nullptr, 0, &needed, &returned);
    ClosePrinter(handle);
    return needed / sizeof(JOB_INFO_3);
}

inline std::string LoopbackHost(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

} // namespace qvtest
