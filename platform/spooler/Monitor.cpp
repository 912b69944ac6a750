// Port monitors as the spooler loads them: a module found by the "Driver"
// value, initialised through InitializePrintMonitor2 or, without it, the
// legacy InitializePrintMonitor; the built-in monitors go through the same
// table. The registry callbacks work on ordinary keys of the registry
// stand-in, relative to the monitor's own key.
#include "platform/spooler/internal/Monitor.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/WideText.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"

namespace {

// Load appends a backslash and the monitor's name to this path and opens the result under
// HKEY_LOCAL_MACHINE. A legacy monitor is given the same path as text, while the newer kind gets
// the opened key as a handle.
const char kMonitorsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";

// The handle passed back is the registry's own HKEY under another type, so the other callbacks can
// cast it straight back. That also holds for the root key that Load puts into MONITORINIT, so a
// monitor can pass either kind here. The last HANDLE parameter is ignored.
LONG WINAPI RegCreate(HANDLE key, LPCWSTR subKey, DWORD options, REGSAM access, PSECURITY_ATTRIBUTES security,
                      PHANDLE result, PDWORD disposition, HANDLE)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    // Starts as null because it is copied to the caller whatever the call returns; a failed create
    // must not hand out an uninitialised handle.
    HKEY created = nullptr;
    LONG rc = RegCreateKeyExA((HKEY)key, QvNarrow(subKey).c_str(), 0, nullptr, options, access, security, &created,
                              disposition);
    *result = (HANDLE)created;
    return rc;
}

LONG WINAPI RegOpen(HANDLE key, LPCWSTR subKey, REGSAM access, PHANDLE result, HANDLE)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    HKEY opened = nullptr;
    LONG rc = RegOpenKeyExA((HKEY)key, QvNarrow(subKey).c_str(), 0, access, &opened);
    *result = (HANDLE)opened;
    return rc;
}

LONG WINAPI RegClose(HANDLE key, HANDLE)
{
    return RegCloseKey((HKEY)key);
}

LONG WINAPI RegDelete(HANDLE key, LPCWSTR subKey, HANDLE)
{
    return RegDeleteKeyA((HKEY)key, QvNarrow(subKey).c_str());
}

// Copies a UTF-8 name into the caller's wide buffer of *count characters.
LONG PutName(const std::string& name, LPWSTR out, PDWORD count)
{
    std::u16string wide = QvWide(name);
    if (!count)
        return ERROR_INVALID_PARAMETER;
    // The count means different things on the two ways out. For "LPT1:" with room for 5
    // characters, the terminator does not fit, so *count becomes 6, the room needed including the
    // terminator. With room for 6 the name is copied and *count becomes 5, its length without the
    // terminator. A null buffer acts as a size query.
    if (!out || *count < wide.size() + 1) {
        *count = (DWORD)wide.size() + 1;
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    *count = (DWORD)wide.size();
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKey(HANDLE key, DWORD index, LPWSTR name, PDWORD count, PFILETIME lastWrite, HANDLE)
{
    char buffer[1024];
    DWORD length = sizeof(buffer);
    LONG rc = RegEnumKeyExA((HKEY)key, index, buffer, &length, nullptr, nullptr, nullptr, lastWrite);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The registry reports the length without the terminator, so the string is built from exactly
    // that many bytes before PutName widens it and applies the caller's own buffer size.
    return PutName(std::string(buffer, length), name, count);
}

LONG WINAPI RegQueryInfo(HANDLE key, PDWORD subKeys, PDWORD maxSubKey, PDWORD values, PDWORD maxValueName,
                         PDWORD maxData, PDWORD security, PFILETIME lastWrite, HANDLE)
{
    return RegQueryInfoKeyA((HKEY)key, nullptr, nullptr, nullptr, subKeys, maxSubKey, nullptr, values, maxValueName,
                            maxData, security, lastWrite);
}

// Decides which values are converted between wide text and UTF-8. Both ToStored and ToWide rely on
// it, so a type must be treated as text in both directions or in neither; other types pass through
// byte for byte.
bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Monitors write wide text values; the registry keeps text as UTF-8.
std::vector<BYTE> ToStored(DWORD type, const BYTE* data, DWORD size)
{
    // Null data gives an empty vector whatever the size says, so RegSet then writes a value of
    // zero bytes.
    if (!data)
        return {};
    if (!IsText(type))
        return std::vector<BYTE>(data, data + size);
    // The size is in bytes, so it is halved to get characters; an odd last byte is dropped.
    // Copying into a u16string also avoids reading the caller's byte pointer as if it were aligned
    // for wide characters.
    std::u16string wide(size / 2, u'\0');
    std::memcpy(wide.data(), data, wide.size() * 2);
    std::string text = QvNarrow(wide.data(), wide.size());
    // Keep the zeros between and after the strings of a multi-string.
    std::string all;
    size_t start = 0;
    // Runs one step past the end so that a last string without a terminator is still converted.
    // The wide characters A, 0, B, 0, 0 become "A", zero, "B", zero, zero, which is 5 bytes from
    // 10. An unterminated "AB" is picked up at i == 2 and gets no zero added.
    for (size_t i = 0; i <= wide.size(); ++i) {
        if (i == wide.size() || wide[i] == 0) {
            all += QvNarrow(wide.data() + start, i - start);
            if (i < wide.size())
                all += '\0';
            start = i + 1;
        }
    }
    return std::vector<BYTE>(all.begin(), all.end());
}

// The reverse of ToStored: text is split at its zero bytes, each piece is widened, and a zero is
// put back just where one was stored. A value stored without a terminator therefore comes back
// without one.
std::vector<BYTE> ToWide(DWORD type, const std::vector<BYTE>& stored)
{
    if (!IsText(type))
        return stored;
    std::u16string wide;
    size_t start = 0;
    for (size_t i = 0; i <= stored.size(); ++i) {
        if (i == stored.size() || stored[i] == 0) {
            wide += QvWide(std::string(stored.begin() + start, stored.begin() + i));
            if (i < stored.size())
                wide += u'\0';
            start = i + 1;
        }
    }
    std::vector<BYTE> bytes(wide.size() * 2);
    std::memcpy(bytes.data(), wide.data(), bytes.size());
    return bytes;
}

// The stored size is recomputed after conversion, since the caller's size counts wide bytes.
// "COM1:" with its terminator arrives as 12 bytes and is written as 6.
LONG WINAPI RegSet(HANDLE key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size, HANDLE)
{
    std::vector<BYTE> stored = ToStored(type, data, size);
    return RegSetValueExA((HKEY)key, QvNarrow(name).c_str(), 0, type, stored.data(), (DWORD)stored.size());
}

LONG WINAPI RegDeleteVal(HANDLE key, LPCWSTR name, HANDLE)
{
    return RegDeleteValueA((HKEY)key, QvNarrow(name).c_str());
}

// Reads in two steps: the first query, with no buffer, yields the size, the second the bytes. If
// the value grows in between, the second query's error is returned, so the data counts just when
// the result is ERROR_SUCCESS. The bytes are still in stored form; PutData widens them.
LONG ReadValue(HKEY key, const std::string& name, DWORD* type, std::vector<BYTE>* data)
{
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    data->resize(size);
    rc = RegQueryValueExA(key, name.c_str(), nullptr, type, data->data(), &size);
    data->resize(size);
    return rc;
}

// Hands a stored value to a monitor in wide form, following the conventions of a registry query.
// Sizes are those of the widened bytes, not of what the registry holds: a stored "COM1:" with
// terminator is 6 bytes but needs 12 here.
LONG PutData(DWORD type, const std::vector<BYTE>& stored, PDWORD outType, PBYTE out, PDWORD size)
{
    std::vector<BYTE> wide = ToWide(type, stored);
    if (outType)
        *outType = type;
    // Without a size there is no way to know how much room the buffer has, so a buffer alone is
    // refused; with neither, the call just reports the type.
    if (!size)
        return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The caller's room is saved before *size is overwritten with the size needed. With room for
    // 10 and 12 needed, the caller gets ERROR_MORE_DATA and 12, and the buffer is left untouched.
    const DWORD room = *size;
    *size = (DWORD)wide.size();
    if (!out)
        return ERROR_SUCCESS;
    if (room < wide.size())
        return ERROR_MORE_DATA;
    std::memcpy(out, wide.data(), wide.size());
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumVal(HANDLE key, DWORD index, LPWSTR name, PDWORD nameSize, PDWORD type, PBYTE data,
                       PDWORD dataSize, HANDLE)
{
    char buffer[16384];
    DWORD length = sizeof(buffer);
    // Fetches just the name at this index; the data is then read by name through ReadValue, which
    // sizes its own buffer.
    LONG rc = RegEnumValueA((HKEY)key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::string valueName(buffer, length);
    DWORD stored = 0;
    std::vector<BYTE> bytes;
    if ((rc = ReadValue((HKEY)key, valueName, &stored, &bytes)) != ERROR_SUCCESS)
        return rc;
    // The name's size counts characters, as the registry's does.
    if ((rc = PutName(valueName, name, nameSize)) != ERROR_SUCCESS)
        return rc;
    // Reached after the name has fitted. If the name buffer was too small, the call has already
    // returned and neither the type nor the data size was set.
    return PutData(stored, bytes, type, data, dataSize);
}

LONG WINAPI RegQuery(HANDLE key, LPCWSTR name, PDWORD type, PBYTE data, PDWORD size, HANDLE)
{
    DWORD stored = 0;
    std::vector<BYTE> bytes;
    if (LONG rc = ReadValue((HKEY)key, QvNarrow(name), &stored, &bytes); rc != ERROR_SUCCESS)
        return rc;
    return PutData(stored, bytes, type, data, size);
}

// One table shared by all monitors that Load initialises with a MONITORINIT. The entries are
// matched by position, so their order must follow the fields of MONITORREG.
MONITORREG g_monitorReg = {sizeof(MONITORREG), RegCreate,  RegOpen, RegClose,    RegDelete, RegEnumKey,
                           RegQueryInfo,       RegSet,     RegDeleteVal, RegEnumVal, RegQuery};

// Depends on the caller clearing the last error before calling into a monitor; otherwise an old
// error from unrelated work would be reported. The fallback covers a monitor that fails without
// setting one, so a failure is not turned into ERROR_SUCCESS.
DWORD LastErrorOr(DWORD fallback)
{
    DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

// Turns the BOOL of a monitor entry into an error code. It must run directly after the entry,
// before another call can change the last error.
DWORD Result(BOOL ok)
{
    return ok ? ERROR_SUCCESS : LastErrorOr(ERROR_GEN_FAILURE);
}

} // namespace

// The order matters. Shutdown runs code in the module and may still use the registry root, so the
// key is closed after it, and the library is freed last because the tables hold pointers into it.
// Legacy monitors have no shutdown call here.
QvMonitor::~QvMonitor()
{
    if (!m_isLegacy && m_table.pfnShutdown)
        m_table.pfnShutdown(m_handle);
    if (m_root)
        RegCloseKey(m_root);
    if (m_module)
        FreeLibrary(m_module);
}

// Builds a monitor in steps and returns it once its table has been checked and copied. On failure
// it sets *error and returns null, and the unique_ptr runs the destructor, which releases the key
// and module obtained so far. *error is not written on success.
std::unique_ptr<QvMonitor> QvMonitor::Load(const std::string& name, const std::string& driver, DWORD* error)
{
    std::unique_ptr<QvMonitor> monitor(new QvMonitor);
    monitor->m_name = name;
    monitor->m_driver = driver;
    const std::string keyPath = std::string(kMonitorsKey) + "\\" + name;
    if (LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &monitor->m_root, nullptr);
        rc != ERROR_SUCCESS) {
        *error = (DWORD)rc;
        return nullptr;
    }
    monitor->m_serverName = QvWide("\\\\" + QvComputerName());
    // The structure and the server name it points to are members, so both stay at the same address
    // for the monitor's lifetime, even when the unique_ptr is moved to the caller. Locals would
    // leave a monitor that keeps the pointer with a dangling one.
    MONITORINIT& init = monitor->m_init;
    init.cbSize = sizeof(MONITORINIT);
    init.hSpooler = (HANDLE)monitor.get();
    init.hckRegistryRoot = (HKEYMONITOR)monitor->m_root;
    init.pMonitorReg = &g_monitorReg;
    init.bLocal = TRUE;
    init.pszServerName = monitor->m_serverName.c_str();

    PFN_INITIALIZEPRINTMONITOR2 initialize2 = nullptr;
    PFN_INITIALIZEPRINTMONITOR initialize = nullptr;
    // Built-in monitors are chosen by driver name, and an empty driver selects the registry port
    // monitor. They set initialize2 without loading a library, so m_module stays unset and the
    // rest of the path is the same as for a loaded module.
    if (QvSameText(driver, "localspl.dll")) {
        initialize2 = QvInitializeLocalPortMonitor;
    } else if (QvSameText(driver, "tcpmon.dll")) {
        initialize2 = QvInitializeTcpPortMonitor;
    } else if (driver.empty()) {
        initialize2 = QvInitializeRegistryPortMonitor;
    } else {
        if (driver.find_first_of("/\\") != std::string::npos) {
            // Monitor modules live in the system folder, named without a path.
            *error = ERROR_MOD_NOT_FOUND;
            return nullptr;
        }
        SetLastError(ERROR_SUCCESS);
        monitor->m_module = LoadLibraryA(driver.c_str());
        if (!monitor->m_module) {
            *error = LastErrorOr(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        initialize2 = reinterpret_cast<PFN_INITIALIZEPRINTMONITOR2>(
            reinterpret_cast<void*>(GetProcAddress(monitor->m_module, "InitializePrintMonitor2")));
        // The legacy entry is looked up just when the newer one is absent, so a module that
        // exports both is used through InitializePrintMonitor2.
        if (!initialize2)
            initialize = reinterpret_cast<PFN_INITIALIZEPRINTMONITOR>(
                reinterpret_cast<void*>(GetProcAddress(monitor->m_module, "InitializePrintMonitor")));
        if (!initialize2 && !initialize) {
            *error = ERROR_PROC_NOT_FOUND;
            return nullptr;
        }
    }
    if (initialize2) {
        SetLastError(ERROR_SUCCESS);
        LPMONITOR2 table = initialize2(&monitor->m_init, &monitor->m_handle);
        if (!table) {
            *error = LastErrorOr(ERROR_INVALID_PRINT_MONITOR);
            return nullptr;
        }
        // The size is tested first, so that no entry is read from a table too short to hold it.
        // The six entries required here are later called without a null check; the others are
        // tested where they are used.
        if (table->cbSize < MONITOR2_SIZE_WIN2K || !table->pfnEnumPorts || !table->pfnOpenPort
            || !table->pfnStartDocPort || !table->pfnWritePort || !table->pfnEndDocPort || !table->pfnClosePort) {
            // A short table: the module may already hold state, which its
            // shutdown entry (if the table reaches it) releases.
            *error = ERROR_INVALID_PRINT_MONITOR;
            // m_table has not been filled yet, so the destructor has no shutdown entry from this
            // table to call. The size test makes sure the field lies within the table before it is
            // read.
            if (table->cbSize >= offsetof(MONITOR2, pfnShutdown) + sizeof(table->pfnShutdown) && table->pfnShutdown)
                table->pfnShutdown(monitor->m_handle);
            return nullptr;
        }
        // Copies no more than both sides hold: a shorter table leaves the later fields of m_table
        // as they were, and a longer one is cut to the fields known here.
        std::memcpy(&monitor->m_table, table, std::min<size_t>(table->cbSize, sizeof(MONITOR2)));
        return monitor;
    }
    // Kept in a member, so the text remains valid if the monitor holds on to the pointer after
    // initialisation.
    monitor->m_legacyRoot = QvWide(keyPath);
    SetLastError(ERROR_SUCCESS);
    LPMONITOREX table = initialize(monitor->m_legacyRoot.data());
    if (!table || table->dwMonitorSize < MONITOR_SIZE_NO_XCV || !table->Monitor.pfnEnumPorts
        || !table->Monitor.pfnOpenPort || !table->Monitor.pfnStartDocPort || !table->Monitor.pfnWritePort
        || !table->Monitor.pfnEndDocPort || !table->Monitor.pfnClosePort) {
        *error = table ? ERROR_INVALID_PRINT_MONITOR : LastErrorOr(ERROR_INVALID_PRINT_MONITOR);
        return nullptr;
    }
    monitor->m_isLegacy = true;
    // Remembered because a legacy table may end before the Xcv entries; XcvOpen uses the size to
    // tell.
    monitor->m_legacySize = table->dwMonitorSize;
    std::memcpy(&monitor->m_legacy, &table->Monitor, std::min<size_t>(table->dwMonitorSize, sizeof(MONITOR)));
    return monitor;
}

// Lists the ports by asking for the size first and then repeating the call with a buffer of that
// size. The list is cleared at the start and filled after a successful call, so on an error it is
// empty.
DWORD QvMonitor::ListPorts(std::vector<QvPortState>* ports)
{
    ports->clear();
    // Made of 64-bit units so the PORT_INFO_2W records, which contain pointers, are suitably
    // aligned; a byte vector would not promise that by its type.
    std::vector<uint64_t> buffer;
    DWORD needed = 0, count = 0;
    // The first round has no buffer and serves as the size query, leaving three rounds for a list
    // that keeps growing. After that the call gives up with ERROR_INSUFFICIENT_BUFFER.
    for (int attempt = 0; attempt < 4; ++attempt) {
        LPBYTE data = buffer.empty() ? nullptr : reinterpret_cast<LPBYTE>(buffer.data());
        DWORD size = (DWORD)(buffer.size() * sizeof(uint64_t));
        SetLastError(ERROR_SUCCESS);
        BOOL ok = m_isLegacy ? m_legacy.pfnEnumPorts(nullptr, 2, data, size, &needed, &count)
                             : m_table.pfnEnumPorts(m_handle, nullptr, 2, data, size, &needed, &count);
        if (ok) {
            auto* records = reinterpret_cast<PORT_INFO_2W*>(data);
            // A monitor without ports may succeed on the first round, when data is still null; the
            // loop is then skipped and the list stays empty. The names are converted to strings of
            // their own because the records and their text live in the temporary buffer.
            for (DWORD i = 0; data && i < count; ++i) {
                QvPortState port;
                port.portName = QvNarrow(records[i].pPortName);
                port.monitorName = records[i].pMonitorName ? QvNarrow(records[i].pMonitorName) : m_name;
                port.description = QvNarrow(records[i].pDescription);
                if (port.monitorName.empty())
                    port.monitorName = m_name;
                if (port.description.empty())
                    port.description = m_name;
                port.portType = records[i].fPortType;
                // Ports without a name are left out, since OpenPort and the other calls identify a
                // port by its name.
                if (!port.portName.empty())
                    ports->push_back(std::move(port));
            }
            return ERROR_SUCCESS;
        }
        DWORD error = LastErrorOr(ERROR_GEN_FAILURE);
        // Ports added between the size and the listing need a larger buffer.
        if (error != ERROR_INSUFFICIENT_BUFFER || needed == 0)
            return error;
        // Rounds up to whole 8-byte units: 100 bytes needed gives 107 / 8 = 13 units, or 104
        // bytes. Rounding down would leave the buffer short again.
        buffer.assign((needed + 7) / 8, 0);
    }
    return ERROR_INSUFFICIENT_BUFFER;
}

// The port handle returned here is what StartDocPort, WritePort, EndDocPort and ClosePort expect.
// It must go back to the same monitor, because it means nothing to another table.
DWORD QvMonitor::OpenPort(const std::string& port, HANDLE* handle)
{
    std::u16string name = QvWide(port);
    *handle = nullptr;
    SetLastError(ERROR_SUCCESS);
    return Result(m_isLegacy ? m_legacy.pfnOpenPort(name.data(), handle)
                             : m_table.pfnOpenPort(m_handle, name.data(), handle));
}

void QvMonitor::ClosePort(HANDLE port)
{
    if (m_isLegacy)
        m_legacy.pfnClosePort(port);
    else
        m_table.pfnClosePort(port);
}

DWORD QvMonitor::StartDocPort(HANDLE port, const std::string& printer, DWORD jobId, const QvDocState& doc)
{
    std::u16string printerName = QvWide(printer), name = QvWide(doc.document), output = QvWide(doc.outputFile),
                   datatype = QvWide(doc.datatype);
    // The structure borrows the local strings, which last until the call returns. An empty output
    // file is passed as null, meaning that none was given, while the other two are passed as
    // strings even when empty.
    DOC_INFO_1W info = {name.data(), doc.outputFile.empty() ? nullptr : output.data(), datatype.data()};
    SetLastError(ERROR_SUCCESS);
    // Entries that work on an open port have the same signature in both tables, so one pointer can
    // stand for either. Entries that work on the monitor itself take m_handle in the newer table
    // and need separate calls.
    auto start = m_isLegacy ? m_legacy.pfnStartDocPort : m_table.pfnStartDocPort;
    return Result(start(port, printerName.data(), jobId, 1, reinterpret_cast<LPBYTE>(&info)));
}

// Success does not promise that the whole buffer went out; the caller has to compare *written with
// size. It is set to zero first, so a monitor that fails without touching it reports nothing
// written.
DWORD QvMonitor::WritePort(HANDLE port, const BYTE* data, DWORD size, DWORD* written)
{
    *written = 0;
    SetLastError(ERROR_SUCCESS);
    auto write = m_isLegacy ? m_legacy.pfnWritePort : m_table.pfnWritePort;
    return Result(write(port, const_cast<LPBYTE>(data), size, written));
}

DWORD QvMonitor::EndDocPort(HANDLE port)
{
    SetLastError(ERROR_SUCCESS);
    return Result(m_isLegacy ? m_legacy.pfnEndDocPort(port) : m_table.pfnEndDocPort(port));
}

// Adding a port is optional for a monitor, so a missing entry gives ERROR_NOT_SUPPORTED instead of
// a call through null. The null arguments stand for the local server and no parent window.
DWORD QvMonitor::CallAddPort(const std::string& monitorName)
{
    std::u16string name = QvWide(monitorName);
    SetLastError(ERROR_SUCCESS);
    if (m_isLegacy)
        return m_legacy.pfnAddPort ? Result(m_legacy.pfnAddPort(nullptr, nullptr, name.data())) : ERROR_NOT_SUPPORTED;
    return m_table.pfnAddPort ? Result(m_table.pfnAddPort(m_handle, nullptr, nullptr, name.data()))
                              : ERROR_NOT_SUPPORTED;
}

DWORD QvMonitor::CallAddPortEx(const std::string& portName, const std::string& monitorName)
{
    std::u16string port = QvWide(portName), name = QvWide(monitorName);
    // Level 1 of the port record carries just the port name; the 1 passed with it must match this
    // structure.
    PORT_INFO_1W info = {port.data()};
    LPBYTE record = reinterpret_cast<LPBYTE>(&info);
    SetLastError(ERROR_SUCCESS);
    if (m_isLegacy)
        return m_legacy.pfnAddPortEx ? Result(m_legacy.pfnAddPortEx(nullptr, 1, record, name.data()))
                                     : ERROR_NOT_SUPPORTED;
    return m_table.pfnAddPortEx ? Result(m_table.pfnAddPortEx(m_handle, nullptr, 1, record, name.data()))
                                : ERROR_NOT_SUPPORTED;
}

DWORD QvMonitor::CallConfigurePort(const std::string& portName)
{
    std::u16string port = QvWide(portName);
    SetLastError(ERROR_SUCCESS);
    if (m_isLegacy)
        return m_legacy.pfnConfigurePort ? Result(m_legacy.pfnConfigurePort(nullptr, nullptr, port.data()))
                                         : ERROR_NOT_SUPPORTED;
    return m_table.pfnConfigurePort ? Result(m_table.pfnConfigurePort(m_handle, nullptr, nullptr, port.data()))
                                    : ERROR_NOT_SUPPORTED;
}

// Takes the port by name, not by an open handle, and like the other optional entries answers
// ERROR_NOT_SUPPORTED when the table lacks it.
DWORD QvMonitor::CallDeletePort(const std::string& portName)
{
    std::u16string port = QvWide(portName);
    SetLastError(ERROR_SUCCESS);
    if (m_isLegacy)
        return m_legacy.pfnDeletePort ? Result(m_legacy.pfnDeletePort(nullptr, nullptr, port.data()))
                                      : ERROR_NOT_SUPPORTED;
    return m_table.pfnDeletePort ? Result(m_table.pfnDeletePort(m_handle, nullptr, nullptr, port.data()))
                                 : ERROR_NOT_SUPPORTED;
}

DWORD QvMonitor::XcvOpen(const std::string& object, ACCESS_MASK granted, HANDLE* xcv)
{
    std::u16string name = QvWide(object);
    *xcv = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (m_isLegacy) {
        // The size is checked as well as the pointer: a legacy table of MONITOR_SIZE_NO_XCV passes
        // Load, but its Xcv fields were never supplied.
        if (m_legacySize < sizeof(MONITOR) || !m_legacy.pfnXcvOpenPort)
            return ERROR_INVALID_PRINT_MONITOR;
        return Result(m_legacy.pfnXcvOpenPort(name.c_str(), granted, xcv));
    }
    // All three entries are required before a handle is given out, because CallXcvData and
    // XcvClose use theirs without testing them.
    if (!m_table.pfnXcvOpenPort || !m_table.pfnXcvDataPort || !m_table.pfnXcvClosePort)
        return ERROR_INVALID_PRINT_MONITOR;
    return Result(m_table.pfnXcvOpenPort(m_handle, name.c_str(), granted, xcv));
}

DWORD QvMonitor::CallXcvData(HANDLE xcv, const std::string& command, const std::vector<BYTE>& input, DWORD outputSize,
                         std::vector<BYTE>* output, DWORD* needed)
{
    std::u16string name = QvWide(command);
    std::vector<BYTE> in = input;
    // The output has the full requested size, filled with zeros, and is not trimmed afterwards;
    // *needed is how the monitor reports the size it wanted.
    output->assign(outputSize, 0);
    *needed = 0;
    auto data = m_isLegacy ? m_legacy.pfnXcvDataPort : m_table.pfnXcvDataPort;
    // This entry returns an error code itself, not a BOOL, so it bypasses Result and the last
    // error is not consulted. Empty buffers are passed as null with size zero.
    return data(xcv, name.c_str(), in.empty() ? nullptr : in.data(), (DWORD)in.size(),
                output->empty() ? nullptr : output->data(), outputSize, needed);
}

// Ends what XcvOpen began, for a handle from this same monitor; these handles are separate from
// port handles and do not go to ClosePort.
void QvMonitor::XcvClose(HANDLE xcv)
{
    if (m_isLegacy)
        m_legacy.pfnXcvClosePort(xcv);
    else
        m_table.pfnXcvClosePort(xcv);
}
