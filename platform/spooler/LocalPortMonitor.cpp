// The Local Port monitor behind the same MONITOR2 table a module gives: the
// parallel and serial ports, FILE:, nul: and ports named by a file path, kept
// as values of the Ports key as Windows keeps them. Where it differs from
// Windows: there are no devices, so LPTn: and COMn: write each job to the file
// devices\<port> of the machine folder; FILE: writes to the document's output
// file and fails without one, as no dialog can ask for it. A document with an
// output file goes to it on any port, as the document asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/BuiltinMonitor.h"
#include "platform/spooler/internal/Monitor.h"
#include "platform/spooler/internal/WideText.h"
#include "platform/win32/Machine.h"

namespace {

const char kMonitor[] = "Local Port";
const char kPortsKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
// These ports are present with an empty registry. ExtraPorts adds to them, and MonXcvDataPort
// refuses to add or delete one of them.
const char* const kFixedPorts[] = {"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:", "FILE:", "nul:"};

// The object behind a port handle: MonOpenPort allocates it and MonClosePort frees it. fd stays -1
// outside a document and during a nul: document, and MonWritePort takes -1 as the sign to discard
// data.
struct LocalPort {
    std::string name;
    int fd = -1;
};

bool IsFixed(const std::string& name)
{
    for (const char* port : kFixedPorts)
        if (QvSameText(port, name))
            return true;
    return false;
}

// A port that names a file: "C:\out\job.prn".
bool IsFilePath(const std::string& name)
{
    // The size test comes first so that indexes 1 and 2 exist. "C:\" has three characters and
    // fails, "C:\a" passes.
    return name.size() > 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// Reads the port names from the value names of the Ports key and ignores the value data. A missing
// key gives an empty list.
std::vector<std::string> ExtraPorts()
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char name[1024];
        // RegEnumValueA replaces length with the length of the name it found, so it must be set
        // back to the full buffer size on each round.
        DWORD length = sizeof(name);
        if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // A fixed port that is also stored in the registry is skipped, or Ports would list it
        // twice.
        if (!IsFixed(std::string(name, length)))
            names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

std::vector<QvPortState> Ports()
{
    std::vector<QvPortState> ports;
    for (const char* name : kFixedPorts)
        ports.push_back({name, kMonitor, kMonitor, PORT_TYPE_WRITE});
    for (const std::string& name : ExtraPorts())
        ports.push_back({name, kMonitor, kMonitor, PORT_TYPE_WRITE});
    return ports;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

DWORD FileError(int error)
{
    switch (error) {
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_GEN_FAILURE;
    }
}

BOOL WINAPI MonEnumPorts(HANDLE, LPWSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned)
{
    return QvPackMonitorPorts(Ports(), level, ports, size, needed, returned);
}

BOOL WINAPI MonOpenPort(HANDLE, LPWSTR name, PHANDLE handle)
{
    // The name must be in the list as it is now, so a file path opens only after AddPort has
    // stored it. On failure the handle is left unset.
    std::string port = QvNarrow(name);
    bool known = false;
    for (const QvPortState& p : Ports())
        known = known || QvSameText(p.portName, port);
    if (!known)
        return Fail(ERROR_UNKNOWN_PORT);
    *handle = new LocalPort{port};
    return TRUE;
}

BOOL WINAPI MonStartDocPort(HANDLE handle, LPWSTR, DWORD, DWORD level, LPBYTE docInfo)
{
    auto* port = static_cast<LocalPort*>(handle);
    // A document's own output file takes its job there, whatever the port.
    auto* doc = reinterpret_cast<DOC_INFO_1W*>(docInfo);
    // docInfo is read as DOC_INFO_1W at level 1 only, and an empty file name counts as no output
    // file.
    const bool toFile = level == 1 && doc && doc->pOutputFile && doc->pOutputFile[0];
    // Returning with fd at -1 makes MonWritePort swallow the document. The toFile test comes
    // first, as an output file wins over nul: too.
    if (!toFile && QvSameText(port->name, "nul:"))
        return TRUE;
    std::string target;
    if (toFile) {
        target = QvHostPath(QvNarrow(doc->pOutputFile).c_str());
    } else if (QvSameText(port->name, "FILE:")) {
        return Fail(ERROR_INVALID_PARAMETER);
    } else if (IsFilePath(port->name)) {
        target = QvHostPath(port->name.c_str());
    } else {
        // The result of mkdir is ignored because the folder normally exists already. A folder that
        // can't be made shows up as a failed open below.
        std::string devices = QvMachineDir() + "/devices";
        ::mkdir(devices.c_str(), 0700);
        // "LPT1:" loses its colon and becomes the file devices/LPT1.
        std::string device = port->name;
        if (!device.empty() && device.back() == ':')
            device.pop_back();
        target = devices + "/" + device;
    }
    // O_TRUNC makes each document replace what the one before left in the same file.
    port->fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return port->fd >= 0 ? TRUE : Fail(FileError(errno));
}

BOOL WINAPI MonWritePort(HANDLE handle, LPBYTE data, DWORD size, LPDWORD written)
{
    auto* port = static_cast<LocalPort*>(handle);
    *written = 0;
    // With no file open the data are dropped but reported as written in full, so the caller sees
    // no short write.
    if (port->fd < 0) {
        *written = size;
        return TRUE;
    }
    // write may take fewer bytes than asked. That is still TRUE, and the caller learns from
    // written how much is left to send.
    ssize_t n = ::write(port->fd, data, size);
    if (n < 0)
        return Fail(FileError(errno));
    *written = (DWORD)n;
    return TRUE;
}

BOOL WINAPI MonReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read)
{
    if (read)
        *read = 0;
    return Fail(ERROR_NOT_SUPPORTED);
}

BOOL WINAPI MonEndDocPort(HANDLE handle)
{
    auto* port = static_cast<LocalPort*>(handle);
    if (port->fd < 0)
        return TRUE;
    int rc = ::close(port->fd);
    // Cleared before the result is looked at, so MonClosePort doesn't close the same descriptor
    // again after a failed close.
    port->fd = -1;
    return rc == 0 ? TRUE : Fail(FileError(errno));
}

BOOL WINAPI MonClosePort(HANDLE handle)
{
    auto* port = static_cast<LocalPort*>(handle);
    // Covers a port closed in the middle of a document, which MonEndDocPort hasn't seen.
    if (port->fd >= 0)
        ::close(port->fd);
    delete port;
    return TRUE;
}

BOOL WINAPI MonXcvOpenPort(HANDLE, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv)
{
    if (!object || !object[0])
        return Fail(ERROR_INVALID_PARAMETER);
    *xcv = new QvXcvHandle{QvNarrow(object), granted};
    return TRUE;
}

// Returns a Win32 error code, not a BOOL. No command here has output, so needed is set to 0.
DWORD WINAPI MonXcvDataPort(HANDLE handle, LPCWSTR command, PBYTE input, DWORD inputSize, PBYTE, DWORD,
                         PDWORD needed)
{
    auto* xcv = static_cast<QvXcvHandle*>(handle);
    if (needed)
        *needed = 0;
    std::string name = QvNarrow(command);
    std::string port = QvXcvText(input, inputSize);
    // Judges the form of the name only and needs no administer right. A path that was never added
    // is valid too.
    if (name == "PortIsValid")
        return !port.empty() && (IsFixed(port) || IsFilePath(port)) ? ERROR_SUCCESS : ERROR_INVALID_NAME;
    if (name != "AddPort" && name != "DeletePort")
        return ERROR_INVALID_PARAMETER;
    if (!(xcv->granted & SERVER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    if (port.empty())
        return ERROR_INVALID_PARAMETER;
    bool exists = IsFixed(port);
    for (const std::string& extra : ExtraPorts())
        exists = exists || QvSameText(extra, port);
    // Creates the key when it is missing, so the first AddPort works on an empty registry.
    HKEY key = nullptr;
    if (LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPortsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
        rc != ERROR_SUCCESS)
        return (DWORD)rc;
    DWORD rc = ERROR_SUCCESS;
    if (name == "AddPort") {
        if (exists)
            rc = ERROR_ALREADY_EXISTS;
        else
            rc = (DWORD)RegSetValueExA(key, port.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    } else if (IsFixed(port) || !exists) {
        // Fixed ports have no value to remove, so deleting one gets the same answer as deleting an
        // unknown port.
        rc = ERROR_UNKNOWN_PORT;
    } else {
        rc = (DWORD)RegDeleteValueA(key, port.c_str());
    }
    RegCloseKey(key);
    return rc;
}

BOOL WINAPI MonXcvClosePort(HANDLE handle)
{
    delete static_cast<QvXcvHandle*>(handle);
    return TRUE;
}

VOID WINAPI MonShutdown(HANDLE) {}

// The entries follow the field order of MONITOR2, and a null entry is a function this monitor
// doesn't offer.
MONITOR2 g_table = {sizeof(MONITOR2), MonEnumPorts, MonOpenPort, nullptr, MonStartDocPort, MonWritePort, MonReadPort, MonEndDocPort,
                    MonClosePort, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MonXcvOpenPort, MonXcvDataPort,
                    MonXcvClosePort, MonShutdown, nullptr};

} // namespace

LPMONITOR2 WINAPI QvInitializeLocalPortMonitor(PMONITORINIT init, PHANDLE monitor)
{
    *monitor = init;
    return &g_table;
}
