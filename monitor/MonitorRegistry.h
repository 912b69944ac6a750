#pragma once
// The monitor's port store: a port exists exactly when its key exists below
// the monitor's "Ports" key; nothing is kept in memory. The monitor handle
// chooses the way in: the spooler's MONITORINIT record reaches the monitor's
// own key through the spooler's registry callbacks, none (the legacy entry
// points) reaches the legacy root under HKEY_LOCAL_MACHINE. A port's key name
// is its name with each backslash as a comma. Values are read and
// written with the ordinary registry functions on the keys either way gives.
// A failure is a null key or FALSE, with the registry's code as the thread's
// last error.
#include "platform/mfc/String.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

// The longest key path of a port, in characters; a longer one is cut.
constexpr size_t MONREG_MAX_PORT_PATH = 113;
// The name buffers of the callers that list ports, in characters.
constexpr DWORD MONREG_PORT_NAME_CHARS = 64;

HKEY monregOpenPortsRd(HANDLE hMonitor);
// Creates the Ports key when it is missing.
HKEY monregOpenPortsWr(HANDLE hMonitor);
// Opens the port's key for writing, creating it when it is missing.
HKEY monregCreatePort(HANDLE hMonitor, LPCTSTR portName);
// Opens an existing port's key for writing; never creates it.
HKEY monregOpenPort(HANDLE hMonitor, LPCTSTR portName);
// The port name of the subkey at the index, cut to cchName - 1 characters.
// FALSE at the end of the list as on any other failure.
BOOL monregEnumPorts(HANDLE hMonitor, HKEY hPorts, DWORD index, CString& portName,
                     DWORD cchName = MONREG_PORT_NAME_CHARS);
// Deletes the port's key with its subkeys; a missing port fails with
// ERROR_UNKNOWN_PORT.
BOOL monregDeletePort(HANDLE hMonitor, LPCTSTR portName);
// Deletes the subkey of the parent after its own subkeys.
BOOL myRegDeleteKey(HANDLE hMonitor, HKEY hParent, LPCTSTR subKey);
LONG monregClose(HANDLE hMonitor, HKEY hKey);

// A path below the root of the handle's mode, opened for reading or writing;
// create applies to writing only.
HKEY myRegOpen(HANDLE hMonitor, LPCTSTR path, BOOL write, BOOL create);
BOOL monregDeleteAllValues(HANDLE hMonitor, HKEY hKey);
// By opening the port's key.
BOOL monregPortExists(HANDLE hMonitor, LPCTSTR portName);
// By the listed names, ignoring case.
BOOL monregFindPort(HANDLE hMonitor, LPCTSTR portName);

// Four bytes of the value whatever its type; the number is left as it was
// when the read fails.
BOOL myRegGetDword(HKEY hKey, LPCTSTR valueName, DWORD* value);
// A text that fits, with its zero, in cchBuffer characters; the text is left
// as it was when the value is absent or longer.
BOOL myRegGetString(HKEY hKey, LPCTSTR valueName, CString& text, DWORD cchBuffer);
BOOL myRegSetDword(HKEY hKey, LPCTSTR valueName, DWORD value);
// NULL writes the empty text.
BOOL myRegSetString(HKEY hKey, LPCTSTR valueName, LPCTSTR text);

// A key of the store, closed through monregClose when it goes.
class CMonregKey
{
public:
    CMonregKey(HANDLE hMonitor, HKEY key) : m_monitor(hMonitor), m_key(key) {}
    ~CMonregKey() { Close(); }
    CMonregKey(const CMonregKey&) = delete;
    CMonregKey& operator=(const CMonregKey&) = delete;

    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != NULL; }
    void Close();

private:
    HANDLE m_monitor;
    HKEY m_key;
};
