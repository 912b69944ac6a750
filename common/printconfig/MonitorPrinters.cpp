#include "MonitorPrinters.h"

#include <vector>

#include "foundation/OrEmpty.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/spooler/WinSpool.h"

namespace {

CLogger& PortLog()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.PortConfig");
    return logger;
}

CLogger& PrinterLog()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.PrinterConfig");
    return logger;
}

bool IsEmpty(LPCTSTR text)
{
    return !text || !*text;
}

// An enumeration of the spooler: a size query, then the read into a buffer
// of that size. The entries of a record point into the buffer.
template<typename Enumerate>
bool ReadEnumeration(std::vector<BYTE>& buffer, DWORD& returned, Enumerate enumerate)
{
    DWORD needed = 0;
    returned = 0;
    if (!enumerate(nullptr, 0, &needed, &returned)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
    } else if (needed == 0) {
        return true;
    }
    buffer.assign(needed, 0);
    return enumerate(buffer.data(), needed, &needed, &returned);
}

bool ContainsNoCase(const CStringArray& names, LPCTSTR name)
{
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        if (names[i].CompareNoCase(name) == 0)
            return true;
    return false;
}

} // namespace

BOOL EnumMonitorPortNames(CStringArray& portNames, LPCTSTR monitorName)
{
    portNames.RemoveAll();
    QV_LOG(PortLog(), LogLevelDebug, "EnumPorts for monitor name:%s", OrEmpty(monitorName));
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!ReadEnumeration(buffer, count, [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
            return ::EnumPorts(nullptr, 2, data, size, needed, returned);
        }))
        return FALSE;
    const auto* ports = reinterpret_cast<const PORT_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const PORT_INFO_2& port = ports[i];
        if (IsEmpty(port.pMonitorName) || !port.pPortName)
            continue;
        if (IsEmpty(monitorName) || CString(port.pMonitorName).CompareNoCase(monitorName) == 0)
            portNames.Add(port.pPortName);
    }
    return TRUE;
}

BOOL GetPrinterNamesForMonitor(CStringArray& printerNames, LPCTSTR monitorName, DWORD enumFlags)
{
    printerNames.RemoveAll();
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!ReadEnumeration(buffer, count, [enumFlags](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
            return ::EnumPrinters(enumFlags, nullptr, 2, data, size, needed, returned);
        }))
        return FALSE;
    const bool filtered = !IsEmpty(monitorName);
    CStringArray portNames;
    if (filtered && !EnumMonitorPortNames(portNames, monitorName))
        return FALSE;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2& printer = printers[i];
        LPCTSTR port = printer.pPortName ? printer.pPortName : "";
        QV_LOG(PrinterLog(), LogLevelDebug, "Enumerating printer:'%s', port:'%s'", printer.pPrinterName, port);
        if (!filtered || ContainsNoCase(portNames, port))
            printerNames.Add(printer.pPrinterName);
    }
    return TRUE;
}
