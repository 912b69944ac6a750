#pragma once
// One loaded port monitor: its module (or a built-in table), the MONITORINIT
// record and registry root it keeps for its whole life, and calls through its
// table in plain values. The caller holds no lock across these calls.
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSplp.h"

class QvMonitor
{
public:
    ~QvMonitor();

    // Loads the module the name of the "Driver" value gives (built-in names
    // need no file, an empty one gives a monitor of registry ports only) and
    // initialises it; null with the Windows error.
    static std::unique_ptr<QvMonitor> Load(const std::string& name, const std::string& driver, DWORD* error);

    const std::string& Name() const { return m_name; }
    const std::string& Driver() const { return m_driver; }

    DWORD ListPorts(std::vector<QvPortState>* ports);
    DWORD OpenPort(const std::string& port, HANDLE* handle);
    void ClosePort(HANDLE port);
    DWORD StartDocPort(HANDLE port, const std::string& printer, DWORD jobId, const QvDocState& doc);
    DWORD WritePort(HANDLE port, const BYTE* data, DWORD size, DWORD* written);
    DWORD EndDocPort(HANDLE port);
    DWORD CallAddPort(const std::string& monitorName);
    DWORD CallAddPortEx(const std::string& portName, const std::string& monitorName);
    DWORD CallConfigurePort(const std::string& portName);
    DWORD CallDeletePort(const std::string& portName);
    DWORD XcvOpen(const std::string& object, ACCESS_MASK granted, HANDLE* xcv);
    DWORD CallXcvData(HANDLE xcv, const std::string& command, const std::vector<BYTE>& input, DWORD outputSize,
                  std::vector<BYTE>* output, DWORD* needed);
    void XcvClose(HANDLE xcv);

private:
    QvMonitor() = default;

    std::string m_name;
    std::string m_driver;
    HMODULE m_module = nullptr;
    HKEY m_root = nullptr;
    std::u16string m_serverName;
    MONITORINIT m_init = {};
    HANDLE m_handle = nullptr;
    MONITOR2 m_table = {};          // the current interface, or
    MONITOR m_legacy = {};          // the legacy one when m_isLegacy
    bool m_isLegacy = false;
    DWORD m_legacySize = 0;
    std::u16string m_legacyRoot;
};

// The built-in monitors' tables, as their modules would give them.
LPMONITOR2 WINAPI QvInitializeLocalPortMonitor(PMONITORINIT init, PHANDLE monitor);
LPMONITOR2 WINAPI QvInitializeTcpPortMonitor(PMONITORINIT init, PHANDLE monitor);
// The table of a monitor that the registry names without a module.
LPMONITOR2 WINAPI QvInitializeRegistryPortMonitor(PMONITORINIT init, PHANDLE monitor);
