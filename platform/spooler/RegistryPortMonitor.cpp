// A monitor that the registry names without a module ("Driver" not set): the
// stand-in lists the subkeys of its Ports key as its ports (a "," in a key
// name standing for "\"), so that registry fixtures can describe a machine's
// ports without loading anything. Windows loads no such monitor; this one can
// neither print nor open an Xcv channel.
#include <string>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/BuiltinMonitor.h"
#include "platform/spooler/internal/Monitor.h"

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL WINAPI RegEnumPorts(HANDLE monitor, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned)
{
    std::vector<QvPortState> ports;
    HKEY root = (HKEY) static_cast<PMONITORINIT>(monitor)->hckRegistryRoot;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, "Ports", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            std::string port(name, length);
            char description[256] = {};
            DWORD descriptionSize = sizeof(description) - 1, type = 0;
            HKEY sub = nullptr;
            if (RegOpenKeyExA(key, port.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
                if (RegQueryValueExA(sub, "Description", nullptr, &type, reinterpret_cast<LPBYTE>(description),
                                     &descriptionSize)
                        != ERROR_SUCCESS
                    || type != REG_SZ)
                    description[0] = 0;
                RegCloseKey(sub);
            }
            for (char& c : port)
                if (c == ',')
                    c = '\\';
            // The engine puts in the monitor's name where these stay empty.
            ports.push_back({port, "", description, PORT_TYPE_WRITE});
        }
        RegCloseKey(key);
    }
    return QvPackMonitorPorts(ports, level, buffer, size, needed, returned);
}

BOOL WINAPI RegOpenPort(HANDLE, LPWSTR, PHANDLE)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI RegStartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI RegWritePort(HANDLE, LPBYTE, DWORD, LPDWORD)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI RegEndDocPort(HANDLE)
{
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI RegClosePort(HANDLE)
{
    return TRUE;
}

MONITOR2 g_table = {sizeof(MONITOR2), RegEnumPorts, RegOpenPort, nullptr, RegStartDocPort, RegWritePort, nullptr,
                    RegEndDocPort, RegClosePort, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr};

} // namespace

LPMONITOR2 WINAPI QvInitializeRegistryPortMonitor(PMONITORINIT init, PHANDLE monitor)
{
    *monitor = init;
    return &g_table;
}
