/*
 * Answers which ports and printers belong to a port monitor. The spooler's printer records name a
 * port but no monitor, so GetPrinterNamesForMonitor first collects the monitor's port names and
 * then keeps the printers whose port is among them. Each query reads the spooler anew into a local
 * buffer and copies the names out. IsPrinterOfMonitor searches the list made that way.
 */
#include "MonitorPrinters.h"

#include <vector>

#include "foundation/OrEmpty.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/spooler/WinSpool.h"
#include "printconfig/SpoolerInfo.h"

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
    if (ReadPortEnumeration(buffer, count) != SpoolerReadStep::None)
        return FALSE;
    // The records' texts are pointers into the same buffer, so it has to live until the names are
    // copied into the array.
    const auto* ports = reinterpret_cast<const PORT_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const PORT_INFO_2& port = ports[i];
        // Holds without a filter too: a port that names no monitor is left out even when every
        // monitor is wanted.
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
    if (ReadPrinterEnumeration(enumFlags, buffer, count) != SpoolerReadStep::None)
        return FALSE;
    // Without a monitor name the ports are not read at all, so a failing port enumeration cannot
    // fail the query and printers on ports without a monitor are listed too.
    const bool filtered = !IsEmpty(monitorName);
    CStringArray portNames;
    if (filtered && !EnumMonitorPortNames(portNames, monitorName))
        return FALSE;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2& printer = printers[i];
        // A null port is taken as an empty one, for the log line and the comparison alike.
        LPCTSTR port = printer.pPortName ? printer.pPortName : "";
        QV_LOG(PrinterLog(), LogLevelDebug, "Enumerating printer:'%s', port:'%s'", printer.pPrinterName, port);
        if (!filtered || ContainsNoCase(portNames, port))
            printerNames.Add(printer.pPrinterName);
    }
    return TRUE;
}

BOOL GetPrinterNamesOnPort(CStringArray& printerNames, LPCTSTR portName, DWORD enumFlags)
{
    printerNames.RemoveAll();
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (ReadPrinterEnumeration(enumFlags, buffer, count) != SpoolerReadStep::None)
        return FALSE;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2& printer = printers[i];
        // A null portName counts as empty, but a printer whose own port is null does not match
        // even that.
        if (printer.pPortName && CString(printer.pPortName).CompareNoCase(OrEmpty(portName)) == 0)
            printerNames.Add(printer.pPrinterName);
    }
    return TRUE;
}

BOOL IsPrinterOfMonitor(LPCTSTR printerName, LPCTSTR monitorName)
{
    CStringArray names;
    if (!GetPrinterNamesForMonitor(names, monitorName, PRINTER_ENUM_LOCAL))
        return FALSE;
    return ContainsNoCase(names, OrEmpty(printerName));
}
