/*
 * Runs the spooler's Xcv commands on the monitor's ports, whose settings are values under registry
 * keys. A command is looked up by name in a table, the access stored in the handle is tested, and
 * a small Run function decodes the caller's bytes and calls the port function behind it. Those
 * port functions reach a key through CMonregKey and return a Win32 status as their result. Adding
 * and deleting take the port from the input, while reading and writing a configuration take it
 * from the handle's object name. Nothing is kept between calls except what the registry holds.
 */
#include "MonitorXcv.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "MonitorLog.h"
#include "MonitorProcess.h"
#include "MonitorRegistry.h"
#include "foundation/ErrorText.h"
#include "logging/LogIf.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"
#include "printconfig/PortTypes.h"
#include "printconfig/WideText.h"

namespace {

// The longest module path "MonitorUI" gives, in characters.
const size_t kMaxModulePath = 511;

CLogger& Log()
{
    return MonitorLog::MonitorCommon();
}

// Taken at once: the foundation's text buffer is shared by every thread.
CString ErrorText(DWORD code)
{
    return CString(GetSystemErrorText(code));
}

// A failing store call leaves its code as the last error; never report
// success for a failure that left none.
DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

// Logs the refusal and gives the one status that both ways of adding a port return for a name
// already in use.
DWORD RefuseExistingPort(const CString& name)
{
    QV_LOG(Log(), LogLevelError, "Port name: '%s' already exist (%s).", (LPCTSTR)name,
           (LPCTSTR)ErrorText(ERROR_ALREADY_EXISTS));
    return ERROR_ALREADY_EXISTS;
}

// The port's key, with the record's values when one is given.
DWORD CreatePortKey(HANDLE hMonitor, const CString& name, const TXcvPortValues* record)
{
    CMonregKey port(hMonitor, monregCreatePort(hMonitor, name));
    if (!port) {
        // Taken before the log line, whose own calls may change the thread's last error.
        const DWORD error = LastErrorOr(ERROR_GEN_FAILURE);
        QV_LOG(Log(), LogLevelError, "Unable to add port name: '%s' (%s).", (LPCTSTR)name, (LPCTSTR)ErrorText(error));
        return error;
    }
    // Without a record the new key stays without values. A value that cannot be written does not
    // change the status, since WritePortValues returns nothing.
    if (record)
        WritePortValues(port.Get(), *record);
    port.Close();
    QV_LOG(Log(), LogLevelInfo, "Port name: '%s' added successfully.", (LPCTSTR)name);
    return ERROR_SUCCESS;
}

LPCTSTR YesNo(DWORD flag)
{
    return flag ? "yes" : "no";
}

// The part of the configuration lines after the port.
CString DescribeValues(const TXcvPortValues& values)
{
    CString text;
    // The casts to LPCTSTR are needed because Format takes variable arguments and cannot convert a
    // CString itself. CreateSpoolFile is stored with the other values but has no place in this
    // text.
    text.Format("type:%s, description:'%s', remoteHosts:'%s', remotePrinterName:'%s', netPrinting:%s, "
                "useLocalPrinterName:%s, noCompression:%s, archived:%s, max. bandwidth:%u(Kb/s), dynamicHosting:%s, "
                "dynamicIdentifier:'%s'",
                GetPortTypeName((PortType)values.PortType), (LPCTSTR)values.Description, (LPCTSTR)values.RemoteHost,
                (LPCTSTR)values.RemotePrinter, YesNo(values.NetPrinting), YesNo(values.UseLocalPrinterName),
                YesNo(values.NoCompression), YesNo(values.Archived), (unsigned)values.MaxBandwidth,
                YesNo(values.DynamicHosting), (LPCTSTR)values.DynamicIdentifier);
    return text;
}

void LogPortConfig(LPCTSTR portName, const TXcvPortValues& values)
{
    // The level is tested first so that the long text is not built when no info line would be
    // written.
    if (QvLogPasses(Log(), LogLevelInfo))
        QV_LOG(Log(), LogLevelInfo, "Port config '%s' - %s", portName, (LPCTSTR)DescribeValues(values));
}

// One call of the dispatcher, as the commands see it.
struct TXcvCall {
    // A reference to the caller's handle, good only while DispatchXcvCommand runs.
    const XcvHandle& xcv;
    const BYTE* input;
    DWORD inputSize;
    BYTE* output;
    DWORD outputSize;
    // May be NULL, so test it before writing.
    DWORD* needed;
};

// Tries the input as a configuration record first; input the decoder refuses is read as a plain
// port name. A record brings its values along, a name gives a port without values.
DWORD RunAddPort(const TXcvCall& call)
{
    TXcvPortValues record;
    if (DecodeXcvPortConfig(call.input, call.inputSize, record))
        return AddPortFromRecord(call.xcv.monitor, record);
    return AddPortByName(call.xcv.monitor, DecodeXcvName(call.input, call.inputSize));
}

// The same two input forms as for adding. Which one was used affects only the log line of
// DeletePortByName, not the deletion.
DWORD RunDeletePort(const TXcvCall& call)
{
    CString name;
    if (DecodeXcvPortDelete(call.input, call.inputSize, name))
        return DeletePortByName(call.xcv.monitor, name, TRUE);
    return DeletePortByName(call.xcv.monitor, DecodeXcvName(call.input, call.inputSize), FALSE);
}

// Checks the query's layout, then the output buffer, then the version, so a caller with a wrong
// size and a wrong version hears about the size first.
DWORD RunGetConfig(const TXcvCall& call)
{
    // The name inside the query is decoded but not used: the port is the one the handle was opened
    // for.
    CString ignored;
    DWORD version = 0;
    if (!DecodeXcvPortQuery(call.input, call.inputSize, ignored, version))
        return ERROR_INSUFFICIENT_BUFFER;
    // The size must match exactly; a larger buffer is refused as well. GetPortConfigRecord relies
    // on this test, since it fills the whole record without knowing the buffer's size.
    if (!call.output || call.outputSize != XCV_PORT_CONFIG_SIZE)
        return ERROR_INSUFFICIENT_BUFFER;
    if (version != XCV_RECORD_VERSION)
        return ERROR_INVALID_LEVEL;
    return GetPortConfigRecord(call.xcv.monitor, call.xcv.objectName, call.output);
}

DWORD RunSetConfig(const TXcvCall& call)
{
    TXcvPortValues record;
    if (!DecodeXcvPortConfig(call.input, call.inputSize, record))
        return ERROR_INSUFFICIENT_BUFFER;
    // Tested before the port is touched, so a record of another version changes nothing.
    if (record.Version != XCV_RECORD_VERSION)
        return ERROR_INVALID_LEVEL;
    return SetPortConfigRecord(call.xcv.monitor, call.xcv.objectName, record);
}

DWORD RunPortExists(const TXcvCall& call)
{
    // Missing or empty input names no port and ends in status 0, the same answer as for a port
    // that does not exist.
    if (!call.input || call.inputSize == 0)
        return CheckPortExists(call.xcv.monitor, NULL);
    return CheckPortExists(call.xcv.monitor, DecodeXcvName(call.input, call.inputSize));
}

// The one command that passes the needed size on; the others leave the caller's variable as it
// was.
DWORD RunMonitorUI(const TXcvCall& call)
{
    return GetMonitorUIName(call.output, call.outputSize, call.needed);
}

// One row of the command table. A new command needs a row here and a function that takes a
// TXcvCall.
struct TXcvCommand {
    LPCTSTR name;
    // TRUE when the handle must carry SERVER_ACCESS_ADMINISTER.
    BOOL admin;
    DWORD (*run)(const TXcvCall& call);
};

// Compared exactly, in this order.
const TXcvCommand kCommands[] = {
    {"AddPort", TRUE, RunAddPort},         {"DeletePort", TRUE, RunDeletePort},
    {"GetConfigInfo", TRUE, RunGetConfig}, {"GetConfig", TRUE, RunGetConfig},
    {"SetConfigInfo", TRUE, RunSetConfig}, {"SetConfig", TRUE, RunSetConfig},
    {"PortExists", FALSE, RunPortExists},  {"MonitorUI", FALSE, RunMonitorUI},
};

} // namespace

DWORD DispatchXcvCommand(const XcvHandle& xcv, LPCTSTR command, const BYTE* input, DWORD inputSize, BYTE* output,
                         DWORD outputSize, DWORD* needed)
{
    const CString name(command);
    QV_LOG(Log(), LogLevelDebug, "XcvDataPort : XcvCommand:'%s' (%s [h:%08lXh])...", (LPCTSTR)name,
           (LPCTSTR)xcv.objectName, (unsigned long)(uintptr_t)xcv.monitor);
    for (const TXcvCommand& entry : kCommands) {
        if (name != entry.name)
            continue;
        // Tested before a byte of the input is decoded, so a handle without the right learns
        // nothing about its input or the port.
        if (entry.admin && !(xcv.grantedAccess & SERVER_ACCESS_ADMINISTER))
            return ERROR_ACCESS_DENIED;
        return entry.run(TXcvCall{xcv, input, inputSize, output, outputSize, needed});
    }
    // The name matched no row. Letter case counts, so "addport" ends here too.
    QV_LOG(Log(), LogLevelWarn, "Unknown input data name : '%s'", (LPCTSTR)name);
    return ERROR_INVALID_PARAMETER;
}

// Walks the names of the existing ports and compares them without regard to case, so "PORT1:" is
// refused when "port1:" exists.
DWORD AddPortByName(HANDLE hMonitor, LPCTSTR portName)
{
    const CString name(portName);
    QV_LOG(Log(), LogLevelInfo, "Adding port name: '%s'...", (LPCTSTR)name);
    {
        // The block ends the life of the list's key before the new port is created.
        CMonregKey ports(hMonitor, monregOpenPortsRd(hMonitor));
        // When the list cannot be opened there is nothing to compare with, and the creation goes
        // ahead and decides the status.
        if (ports) {
            CString existing;
            for (DWORD index = 0; monregEnumPorts(hMonitor, ports.Get(), index, existing); ++index) {
                if (existing.CompareNoCase(name) == 0)
                    return RefuseExistingPort(name);
            }
        }
    }
    return CreatePortKey(hMonitor, name, nullptr);
}

// Looks for the port by opening its key instead of walking the list, then creates it with the
// record's values. The name comes from the record, not from the Xcv handle.
DWORD AddPortFromRecord(HANDLE hMonitor, const TXcvPortValues& record)
{
    const CString& name = record.PortName;
    QV_LOG(Log(), LogLevelInfo, "Adding port name: '%s' (QVD1)...", (LPCTSTR)name);
    {
        CMonregKey existing(hMonitor, monregOpenPort(hMonitor, name));
        if (existing) {
            existing.Close();
            return RefuseExistingPort(name);
        }
    }
    return CreatePortKey(hMonitor, name, &record);
}

// Returns the store's own error code when the deletion fails, or ERROR_GEN_FAILURE when the store
// left none.
DWORD DeletePortByName(HANDLE hMonitor, LPCTSTR portName, BOOL fromRecord)
{
    const CString name(portName);
    if (fromRecord)
        QV_LOG(Log(), LogLevelInfo, "Deleting port name: '%s' (QVD1)...", (LPCTSTR)name);
    else
        QV_LOG(Log(), LogLevelInfo, "Deleting port name: '%s'...", (LPCTSTR)name);
    if (!monregDeletePort(hMonitor, name)) {
        const DWORD error = LastErrorOr(ERROR_GEN_FAILURE);
        QV_LOG(Log(), LogLevelError, "Unable to delete port name: '%s' (%s).", (LPCTSTR)name,
               (LPCTSTR)ErrorText(error));
        return error;
    }
    QV_LOG(Log(), LogLevelInfo, "Port name: '%s' deleted successfully.", (LPCTSTR)name);
    return ERROR_SUCCESS;
}

// Collects the port's values in a local record and encodes them into output at the end. The output
// must hold XCV_PORT_CONFIG_SIZE bytes; nothing here checks that.
DWORD GetPortConfigRecord(HANDLE hMonitor, LPCTSTR portName, BYTE* output)
{
    const CString name(portName);
    QV_LOG(Log(), LogLevelInfo, "Getting port configuration for port name: '%s' (QVD1)...", (LPCTSTR)name);
    // Done before the port is opened, so the caller gets zeros and not old bytes when the port is
    // unknown.
    std::memset(output, 0, XCV_PORT_CONFIG_SIZE);
    CMonregKey port(hMonitor, monregOpenPort(hMonitor, name));
    if (!port) {
        QV_LOG(Log(), LogLevelError, "Unable to open port name: '%s' (%s).", (LPCTSTR)name,
               (LPCTSTR)ErrorText(ERROR_UNKNOWN_PORT));
        return ERROR_UNKNOWN_PORT;
    }
    TXcvPortValues values;
    values.Version = 0;
    values.Size = 0;
    // One character less than the field holds, which leaves room for the closing zero.
    values.PortName = CutToWideLength(name, XCV_PORT_NAME_CHARS - 1);
    const HKEY key = port.Get();
    // The results of these reads are not tested: a value that cannot be read does not fail the
    // command.
    myRegGetDword(key, "PortType", &values.PortType);
    myRegGetString(key, "Description", values.Description, XCV_DESCRIPTION_CHARS);
    myRegGetDword(key, "NetPrinting", &values.NetPrinting);
    myRegGetDword(key, "UseLocalPrinterName", &values.UseLocalPrinterName);
    myRegGetDword(key, "NoCompression", &values.NoCompression);
    myRegGetString(key, "RemoteHost", values.RemoteHost, XCV_REMOTE_HOST_CHARS);
    myRegGetString(key, "RemotePrinter", values.RemotePrinter, XCV_REMOTE_PRINTER_CHARS);
    myRegGetDword(key, "Archived", &values.Archived);
    myRegGetDword(key, "MaxBandwidth", &values.MaxBandwidth);
    myRegGetDword(key, "DynamicHosting", &values.DynamicHosting);
    myRegGetString(key, "DynamicIdentifier", values.DynamicIdentifier, XCV_DYNAMIC_IDENTIFIER_CHARS);
    myRegGetDword(key, "CreateSpoolFile", &values.CreateSpoolFile);
    port.Close();
    EncodeXcvPortConfig(values, output);
    LogPortConfig(name, values);
    return ERROR_SUCCESS;
}

// Changes an existing port and does not create one. The status tells whether the port could be
// opened, not whether each value was written.
DWORD SetPortConfigRecord(HANDLE hMonitor, LPCTSTR portName, const TXcvPortValues& record)
{
    const CString name(portName);
    QV_LOG(Log(), LogLevelInfo, "Setting port configuration for port name: '%s' (QVD1)...", (LPCTSTR)name);
    CMonregKey port(hMonitor, monregOpenPort(hMonitor, name));
    if (!port) {
        QV_LOG(Log(), LogLevelError, "Unable to open port name: '%s' (%s).", (LPCTSTR)name,
               (LPCTSTR)ErrorText(ERROR_UNKNOWN_PORT));
        return ERROR_UNKNOWN_PORT;
    }
    WritePortValues(port.Get(), record);
    port.Close();
    LogPortConfig(name, record);
    return ERROR_SUCCESS;
}

// Goes on to the next value whatever became of the one before. The key must be open for writing;
// the caller opens and closes it.
void WritePortValues(HKEY hKey, const TXcvPortValues& record)
{
    if (QvLogPasses(Log(), LogLevelInfo))
        QV_LOG(Log(), LogLevelInfo, "Setting port config - %s", (LPCTSTR)DescribeValues(record));
    myRegSetDword(hKey, "PortType", record.PortType);
    myRegSetString(hKey, "Description", record.Description);
    myRegSetDword(hKey, "NetPrinting", record.NetPrinting);
    myRegSetDword(hKey, "UseLocalPrinterName", record.UseLocalPrinterName);
    myRegSetDword(hKey, "NoCompression", record.NoCompression);
    myRegSetString(hKey, "RemoteHost", record.RemoteHost);
    myRegSetString(hKey, "RemotePrinter", record.RemotePrinter);
    myRegSetDword(hKey, "Archived", record.Archived);
    myRegSetDword(hKey, "MaxBandwidth", record.MaxBandwidth);
    myRegSetDword(hKey, "DynamicHosting", record.DynamicHosting);
    myRegSetString(hKey, "DynamicIdentifier", record.DynamicIdentifier);
    myRegSetDword(hKey, "CreateSpoolFile", record.CreateSpoolFile);
}

// The status reads the other way round from the usual: an error code means the port was found,
// ERROR_SUCCESS that the name is free.
DWORD CheckPortExists(HANDLE hMonitor, LPCTSTR portName)
{
    const CString shown = portName ? CString(portName) : CString("[N/A]");
    QV_LOG(Log(), LogLevelInfo, "Checking port name: '%s'...", (LPCTSTR)shown);
    CMonregKey port(hMonitor, portName ? monregOpenPort(hMonitor, portName) : NULL);
    QV_LOG(Log(), LogLevelInfo, "Port '%s' %s", (LPCTSTR)shown, port ? "exists" : "doesn't exist");
    return port ? ERROR_PRINTER_ALREADY_EXISTS : ERROR_SUCCESS;
}

// Meant to be called twice: first without a buffer to learn the size, then with one of that size.
DWORD GetMonitorUIName(BYTE* output, DWORD outputSize, DWORD* needed)
{
    // Four bytes for each of the 511 characters and one for the zero: 2045 bytes.
    char buffer[kMaxModulePath * 4 + 1] = "";
    if (GetModuleFileNameA(GetMonitorModule(), buffer, sizeof(buffer)) == 0)
        return LastErrorOr(ERROR_GEN_FAILURE);
    const CString path = CutToWideLength(buffer, kMaxModulePath);
    const std::u16string wide = ToWideText(path);
    // In bytes, with the closing zero: a path of 20 UTF-16 units needs (20 + 1) * 2 = 42.
    const DWORD size = (DWORD)((wide.size() + 1) * sizeof(WCHAR));
    // Also without a buffer: a caller asks for the size first.
    if (needed)
        *needed = size;
    if (!output || outputSize < size)
        return ERROR_INSUFFICIENT_BUFFER;
    // The size counts the zero, which c_str() guarantees after the last unit.
    std::memcpy(output, wide.c_str(), size);
    QV_LOG(Log(), LogLevelInfo, "MonitorUI DLL Name:'%s' (OutputNeeded:%u)", (LPCTSTR)path, (unsigned)size);
    return ERROR_SUCCESS;
}
