#pragma once
// The monitor's Xcv commands and the port work they share with the port
// entry points: adding a port by its name or from a configuration record,
// deleting one, reading and writing a port's configuration record, testing
// that a port exists, naming the monitor's user-interface module. Each
// returns the command's status, 0 on success, and logs on the MonitorCommon
// logger.
#include "platform/mfc/String.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"
#include "printconfig/XcvPortRecord.h"

// What XcvOpenPort hands the spooler, which owns it until XcvClosePort.
struct XcvHandle {
    HANDLE monitor = NULL;        // the spooler's MONITORINIT record
    DWORD grantedAccess = 0;      // SERVER_ACCESS_ADMINISTER allows the administrative commands
    CString objectName;           // at most 63 characters: the port of a ",XcvPort" handle
};

// The longest object name an Xcv handle keeps, in characters.
constexpr size_t XCV_OBJECT_NAME_CHARS = XCV_PORT_NAME_CHARS - 1;

// Runs one command of the handle; the status is the command's. Only
// "MonitorUI" writes the needed size.
DWORD DispatchXcvCommand(const XcvHandle& xcv, LPCTSTR command, const BYTE* input, DWORD inputSize, BYTE* output,
                         DWORD outputSize, DWORD* needed);

// A port with its key and no values; 183 when a port of that name in any
// letter case exists.
DWORD AddPortByName(HANDLE hMonitor, LPCTSTR portName);
// A port with the twelve values of the record; 183 when its key exists.
DWORD AddPortFromRecord(HANDLE hMonitor, const TXcvPortValues& record);
// 1796 when the port does not exist; fromRecord tells the log line that the
// name came in a deletion record.
DWORD DeletePortByName(HANDLE hMonitor, LPCTSTR portName, BOOL fromRecord = FALSE);
// Fills the XCV_PORT_CONFIG_SIZE bytes of output from the port's values,
// with Version and Size 0; 1796, with the output all zero, when the port
// does not exist.
DWORD GetPortConfigRecord(HANDLE hMonitor, LPCTSTR portName, BYTE* output);
// Writes the record's values into an existing port, whatever the record's
// PortName; 1796 when the port does not exist.
DWORD SetPortConfigRecord(HANDLE hMonitor, LPCTSTR portName, const TXcvPortValues& record);
// ERROR_PRINTER_ALREADY_EXISTS when the port exists, else 0; NULL names no port.
DWORD CheckPortExists(HANDLE hMonitor, LPCTSTR portName);
// The monitor module's full path as UTF-16 with its zero; the needed size is
// set whenever the status is 0 or ERROR_INSUFFICIENT_BUFFER.
DWORD GetMonitorUIName(BYTE* output, DWORD outputSize, DWORD* needed);
// The twelve values of a port key from the record; failed writes are logged.
void WritePortValues(HKEY hKey, const TXcvPortValues& record);
