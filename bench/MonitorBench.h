#pragma once
// What the monitor's benchmarks share: the spooler's host started as the
// "Spooler" service with QuorvaneMon.so added as "Quorvane Monitor", printers
// on the monitor's ports, and raw jobs printed to them.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/service/WinSvc.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "settings/QuorvaneSettings.h"

// The file printed as one raw document; false when the spooler refused it.
inline bool PrintFile(const char* printerName, const std::string& path)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printerName, &printer, nullptr))
        return false;
    DOC_INFO_1A doc = {const_cast<char*>("large.ps"), nullptr, const_cast<char*>("RAW")};
    bool ok = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(262144);
    while (ok && file) {
        file.read(buffer.data(), std::streamsize(buffer.size()));
        DWORD written = 0;
        ok = file.gcount() == 0 || (WritePrinter(printer, buffer.data(), DWORD(file.gcount()), &written)
                                    && written == DWORD(file.gcount()));
    }
    ok = EndDocPrinter(printer) && ok;
    ClosePrinter(printer);
    return ok;
}

inline bool AddJobPrinter(const char* name, const char* portName)
{
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(name);
    info.pPortName = const_cast<char*>(portName);
    info.pDriverName = const_cast<char*>("Bench Driver");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (added)
        ClosePrinter(added);
    return added != nullptr;
}

// Polls until the spooler has taken the printer's last job away, at most ten seconds.
inline void WaitForPrinterEmpty(const char* name)
{
    for (int i = 0; i < 2000; ++i) {
        HANDLE printer = nullptr;
        DWORD jobs = 1, count = 0;
        if (OpenPrinterA(name, &printer, nullptr)) {
            EnumJobsA(printer, 0, 10, 3, nullptr, 0, &jobs, &count);
            ClosePrinter(printer);
        }
        if (jobs == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The spooler's host of the build tree running as the "Spooler" service of
// the machine folder, with the product's monitor and the bench driver added.
class CBenchSpooler
{
public:
    ~CBenchSpooler() { Stop(); }

    // False, with the reason on stderr after the program's name.
    bool Start(const char* program, const std::string& host = QV_SPOOLER_HOST)
    {
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        m_service = m_manager ? CreateServiceA(m_manager, "Spooler", nullptr, SERVICE_ALL_ACCESS,
                                               SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                               QvWindowsPath(host).c_str(), nullptr, nullptr, nullptr,
                                               nullptr, nullptr)
                              : nullptr;
        if (!m_service || !StartServiceA(m_service, 0, nullptr)) {
            std::fprintf(stderr, "%s: the spooler's service did not start (%u)\n", program, unsigned(GetLastError()));
            return false;
        }
        std::string error;
        MONITOR_INFO_2A info = {const_cast<char*>("Quorvane Monitor"), nullptr,
                                const_cast<char*>("QuorvaneMon.dll")};
        if (!CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir("C:\\Quorvane")
            || !CreateDirectoryA("C:\\Quorvane", nullptr)
            || !QvRegImport("Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64"
                            "\\Drivers\\Version-3\\Bench Driver]\n\"Driver\"=\"bench.dll\"\n",
                            &error)
            || !AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) {
            std::fprintf(stderr, "%s: the monitor could not be added (%u) %s\n", program, unsigned(GetLastError()),
                         error.c_str());
            return false;
        }
        return true;
    }
    // The host's process id, 0 when the service manager does not know it.
    DWORD ProcessId() const
    {
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        if (!QueryServiceStatusEx(m_service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                  sizeof status, &needed))
            return 0;
        return status.dwProcessId;
    }
    // Stops and removes the service, waiting at most ten seconds for the stop.
    void Stop()
    {
        if (m_service) {
            SERVICE_STATUS status = {};
            ControlService(m_service, SERVICE_CONTROL_STOP, &status);
            for (int i = 0;
                 i < 2000 && QueryServiceStatus(m_service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            DeleteService(m_service);
            CloseServiceHandle(m_service);
        }
        if (m_manager)
            CloseServiceHandle(m_manager);
        m_service = m_manager = nullptr;
    }

private:
    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
};
