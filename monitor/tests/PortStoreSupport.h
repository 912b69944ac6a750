#pragma once
// The two ways the monitor reaches its port store, for the tests: the
// current interface's MONITORINIT record, whose registry callbacks are thin
// wrappers over the ordinary registry functions on the monitor's key (as the
// spooler's are), and the legacy root under HKEY_LOCAL_MACHINE. Tests look at
// the keys through the ordinary registry functions, not through the store.
#include <atomic>
#include <string>
#include <vector>

#include "PortKeys.h"
#include "monitor/MonitorProcess.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSplp.h"
#include "printconfig/WideText.h"

namespace portstore {

enum class Mode { Current, Legacy };

inline const char* ModeName(Mode mode)
{
    return mode == Mode::Current ? "Current" : "Legacy";
}

// The monitor's key, as the spooler opens it, and the legacy root given to
// InitializePrintMonitor (a key of its own, so the modes never share ports).
const char kMonitorKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor";
const char kLegacyRoot[] = "SOFTWARE\\Legacy\\Quorvane Monitor";

inline std::atomic<int> g_callbacks{0};

inline std::string Narrow(LPCWSTR text)
{
    return (LPCTSTR)FromWideText(text, (size_t)-1);
}

inline LONG WINAPI CreateKeyCb(HANDLE key, LPCWSTR subKey, DWORD options, REGSAM access,
                               PSECURITY_ATTRIBUTES security, PHANDLE result, PDWORD disposition, HANDLE)
{
    ++g_callbacks;
    return RegCreateKeyExA((HKEY)key, Narrow(subKey).c_str(), 0, nullptr, options, access, security, (PHKEY)result,
                           disposition);
}

inline LONG WINAPI OpenKeyCb(HANDLE key, LPCWSTR subKey, REGSAM access, PHANDLE result, HANDLE)
{
    ++g_callbacks;
    return RegOpenKeyExA((HKEY)key, Narrow(subKey).c_str(), 0, access, (PHKEY)result);
}

inline LONG WINAPI CloseKeyCb(HANDLE key, HANDLE)
{
    ++g_callbacks;
    return RegCloseKey((HKEY)key);
}

inline LONG WINAPI DeleteKeyCb(HANDLE key, LPCWSTR subKey, HANDLE)
{
    ++g_callbacks;
    return RegDeleteKeyA((HKEY)key, Narrow(subKey).c_str());
}

inline LONG WINAPI EnumKeyCb(HANDLE key, DWORD index, LPWSTR name, PDWORD count, PFILETIME lastWrite, HANDLE)
{
    ++g_callbacks;
    char buffer[1024];
    DWORD length = sizeof(buffer);
    LONG rc = RegEnumKeyExA((HKEY)key, index, buffer, &length, nullptr, nullptr, nullptr, lastWrite);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::u16string wide = ToWideText(CString(buffer, (int)length));
    if (*count < wide.size() + 1) {
        *count = (DWORD)wide.size() + 1;
        return ERROR_MORE_DATA;
    }
    std::copy(wide.begin(), wide.end(), name);
    name[wide.size()] = 0;
    *count = (DWORD)wide.size();
    return ERROR_SUCCESS;
}

inline LONG WINAPI EnumValueCb(HANDLE key, DWORD index, LPWSTR name, PDWORD count, PDWORD, PBYTE, PDWORD, HANDLE)
{
    ++g_callbacks;
    char buffer[4096];
    DWORD length = sizeof(buffer);
    LONG rc = RegEnumValueA((HKEY)key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::u16string wide = ToWideText(CString(buffer, (int)length));
    if (*count < wide.size() + 1)
        return ERROR_MORE_DATA;
    std::copy(wide.begin(), wide.end(), name);
    name[wide.size()] = 0;
    *count = (DWORD)wide.size();
    return ERROR_SUCCESS;
}

inline LONG WINAPI DeleteValueCb(HANDLE key, LPCWSTR name, HANDLE)
{
    ++g_callbacks;
    return RegDeleteValueA((HKEY)key, Narrow(name).c_str());
}

// The monitor handle of one mode, on a fresh machine folder.
class TestMonitor
{
public:
    explicit TestMonitor(Mode mode) : m_mode(mode)
    {
        m_reg = MONITORREG{sizeof(MONITORREG), CreateKeyCb, OpenKeyCb, CloseKeyCb, DeleteKeyCb, EnumKeyCb,
                           nullptr, nullptr, DeleteValueCb, EnumValueCb, nullptr};
        if (mode == Mode::Current) {
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMonitorKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &m_root, nullptr);
            m_init = MONITORINIT{sizeof(MONITORINIT), (HANDLE)this, (HKEYMONITOR)m_root, &m_reg, TRUE, u"\\\\HOST"};
        }
        SetLegacyRegistryRoot(kLegacyRoot);
        g_callbacks = 0;
    }
    ~TestMonitor()
    {
        if (m_root)
            RegCloseKey(m_root);
    }
    TestMonitor(const TestMonitor&) = delete;
    TestMonitor& operator=(const TestMonitor&) = delete;

    HANDLE Handle() { return m_mode == Mode::Current ? (HANDLE)&m_init : NULL; }
    Mode GetMode() const { return m_mode; }

    // The Ports key's path below HKEY_LOCAL_MACHINE.
    std::string PortsPath() const
    {
        return std::string(m_mode == Mode::Current ? kMonitorKey : kLegacyRoot) + "\\Ports";
    }
    // Its path as the store builds a port key's path, whose length is bounded.
    std::string StorePortsPath() const
    {
        return m_mode == Mode::Current ? std::string("Ports") : PortsPath();
    }

    // The key names below Ports, or none when it is missing.
    std::vector<std::string> KeyNames() const { return portkeys::SubkeyNames(PortsPath()); }

    // The names of the values of a port key.
    std::vector<std::string> ValueNames(const std::string& keyName) const
    {
        std::vector<std::string> names;
        HKEY key = nullptr;
        const std::string path = PortsPath() + "\\" + keyName;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        char name[1024];
        for (DWORD index = 0;; ++index) {
            DWORD length = sizeof(name);
            if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        RegCloseKey(key);
        return names;
    }

    // Creates a key below Ports, outside the store.
    void MakeKey(const std::string& relative) const
    {
        HKEY key = nullptr;
        const std::string path = PortsPath() + "\\" + relative;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegCloseKey(key);
    }

private:
    Mode m_mode;
    HKEY m_root = nullptr;
    MONITORREG m_reg{};
    MONITORINIT m_init{};
};

} // namespace portstore
