// The monitor manager's port commands.
#include <vector>

#include "MonitorManager.h"
#include "foundation/ErrorText.h"
#include "foundation/Registry.h"
#include "logging/LogIf.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/PortAdministration.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/SpoolerInfo.h"

namespace {

// AddSharedPorts builds names from this prefix and RemoveSharedPorts finds them by it. Ports made
// under an old prefix would no longer be removed after a change here.
const TCHAR kSharedPortPrefix[] = "QuorvanePortShare";
// Ends in a backslash because the port's name is appended directly to form the key of that one
// port.
const TCHAR kSpoolProgramPortsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Port Monitor\\Ports\\";
const DWORD DeletionAttempts = 10;

CString LastErrorText()
{
    const DWORD error = GetLastError();
    CString text = GetMonMngrErrorText(error);
    SetLastError(error);
    return text;
}

// The names of the set type bits, in the order the listing gives them.
CString PortTypeText(DWORD type)
{
    // The order of the entries is the order of the output. A port with the read and write bits
    // gives "read,write"; bits outside the table are left out, and a type of 0 gives an empty
    // text.
    static const struct {
        DWORD Bit;
        LPCTSTR Name;
    } kBits[] = {{PORT_TYPE_READ, "read"},
                 {PORT_TYPE_WRITE, "write"},
                 {PORT_TYPE_REDIRECTED, "redirected"},
                 {PORT_TYPE_NET_ATTACHED, "attached"}};
    CString text;
    for (const auto& bit : kBits) {
        if (!(type & bit.Bit))
            continue;
        if (!text.IsEmpty())
            text += ",";
        text += bit.Name;
    }
    return text;
}

} // namespace

// AddPort does not report the name of the port it made, so the port names are read before and
// after the call and compared. The first list must therefore be taken before AddPort. On each
// FALSE, errorText holds the complete message and nothing has been logged, which leaves that to
// the caller.
BOOL CMonitorManager::AddPortOfMonitor(LPCTSTR monitorName, LPCTSTR spoolProgram, CString& portName,
                                       CString& errorText)
{
    CStringArray before, after;
    if (!EnumMonitorPortNames(before, NULL)) {
        errorText.Format("unable to add port (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    if (!::AddPort(NULL, NULL, monitorName)) {
        errorText.Format("unable to add port (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    // From here on the port exists. A failure in this or a later step returns FALSE but leaves the
    // port in place.
    if (!EnumMonitorPortNames(after, NULL)) {
        errorText.Format("unable to add port (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    FindFirstNewName(portName, before, after);
    // Only ports of this monitor get the program stored, the monitor's name being compared without
    // regard to case. For any other monitor a given spoolProgram is ignored and the result is
    // still TRUE.
    if (spoolProgram && CString(monitorName).CompareNoCase(MonMngrSpoolProgramMonitor) == 0) {
        const CString keyPath = CString(kSpoolProgramPortsKey) + portName;
        CRegistry key(HKEY_LOCAL_MACHINE, keyPath);
        if (!key.Open()) {
            // The error comes from the key object, not from LastErrorText: registry functions
            // return their code and do not set the thread's last error.
            errorText.Format("unable to open registry key '%s' (%s)", (LPCTSTR)keyPath,
                             (LPCTSTR)GetMonMngrErrorText(key.GetLastError()));
            return FALSE;
        }
        if (!key.SetValue("Command", spoolProgram)) {
            errorText.Format("unable to set the spool program of port '%s' (%s)", (LPCTSTR)portName,
                             (LPCTSTR)GetMonMngrErrorText(key.GetLastError()));
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CMonitorManager::AddOnePort(const TMonMngrArgs& args)
{
    const CString monitor = args.empty() ? CString(MonMngrDefaultMonitor) : args[0];
    QV_LOG(m_log, LogLevelInfo, "adding port on monitor '%s'...", (LPCTSTR)monitor);
    CString portName, errorText;
    if (!AddPortOfMonitor(monitor, NULL, portName, errorText)) {
        QV_LOG(m_log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "port '%s' successfully added.", (LPCTSTR)portName);
    return TRUE;
}

BOOL ReadSharedPortCount(LPCTSTR text, unsigned& count)
{
    count = 0;
    if (!text || !*text)
        return FALSE;
    // "12" goes through 1 to 12 and is accepted. "1000" reaches 100, then 1000, and is refused;
    // "007" gives 7. "0" passes the loop but fails the final test. After a FALSE, count may hold a
    // partial value and must not be used.
    for (LPCTSTR digit = text; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return FALSE;
        // Stops before a long run of digits could wrap.
        count = count * 10 + unsigned(*digit - '0');
        if (count > MonMngrMaxSharedPorts)
            return FALSE;
    }
    return count >= 1;
}

BOOL CMonitorManager::AddSharedPorts(const TMonMngrArgs& args)
{
    // The command table let only a valid count through.
    unsigned count = 0;
    ReadSharedPortCount(args[0], count);
    QV_LOG(m_log, LogLevelInfo, "Creating shared port (%u ports)...", count);
    for (unsigned i = 1; i <= count; ++i) {
        CString name = kSharedPortPrefix;
        // A single port takes the bare prefix, "QuorvanePortShare". With a count of 3 the names
        // end in 001, 002 and 003; the limit of 999 keeps them all at three digits.
        if (count >= 2)
            name.Format("%s%03u", kSharedPortPrefix, i);
        // A port that cannot be created is logged and the loop goes on with the next, so the
        // result does not tell whether every port was made.
        if (AddQuorvaneDPort(name, "Shared Port Available", 0, "[None]", "[None]"))
            QV_LOG(m_log, LogLevelInfo, "Port '%s' created.", (LPCTSTR)name);
        else
            QV_LOG(m_log, LogLevelError, "Unable to create port '%s' (%s).", (LPCTSTR)name,
                   GetSystemErrorText(GetLastError()));
    }
    return TRUE;
}

BOOL CMonitorManager::DeletePortLogged(LPCTSTR portName)
{
    if (!::DeletePort(NULL, NULL, portName)) {
        QV_LOG(m_log, LogLevelError, "unable to remove port '%s' (%s)", portName, (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "port '%s' successfully removed.", portName);
    return TRUE;
}

BOOL CMonitorManager::RemovePort(const TMonMngrArgs& args)
{
    QV_LOG(m_log, LogLevelInfo, "removing port '%s'...", (LPCTSTR)args[0]);
    return DeletePortLogged(args[0]);
}

BOOL CMonitorManager::RemoveSharedPorts(const TMonMngrArgs&)
{
    QV_LOG(m_log, LogLevelInfo, "Removing shared ports...");
    CStringArray ports;
    if (!EnumMonitorPortNames(ports, MonMngrDefaultMonitor)) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate ports (%s)", GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    const int prefixLength = CString(kSharedPortPrefix).GetLength();
    for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
        // Takes each port of the default monitor whose name begins with the prefix, case included,
        // however many were asked for when they were added. Both the bare name and the numbered
        // ones match.
        if (ports[i].Left(prefixLength) != kSharedPortPrefix)
            continue;
        QV_LOG(m_log, LogLevelInfo, "Trying to remove port '%s'...", (LPCTSTR)ports[i]);
        if (DeleteMonitorPort(ports[i]))
            QV_LOG(m_log, LogLevelInfo, "Port '%s' removed.", (LPCTSTR)ports[i]);
        else
            QV_LOG(m_log, LogLevelError, "Unable to remove port '%s' (%s).", (LPCTSTR)ports[i],
                   GetSystemErrorText(GetLastError()));
    }
    return TRUE;
}

// Printers are dealt with first, because the spooler refuses to delete a port that a printer still
// uses. FALSE means that the printers could not be listed; failed deletions are only logged.
BOOL CMonitorManager::RemovePortAndPrinters(LPCTSTR portName)
{
    QV_LOG(m_log, LogLevelInfo, "removing port '%s' (forced)...", portName);
    CStringArray printers;
    if (!EnumPrinterNames(printers, FALSE)) {
        QV_LOG(m_log, LogLevelError, "Unable to enum printers (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    BOOL used = FALSE;
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        CPrinterConfig printer;
        printer.ReadPrinterConfig(printers[i]);
        QV_LOG(m_log, LogLevelDebug, "Printer:%s - Port:%s", (LPCTSTR)printers[i], (LPCTSTR)printer.GetPortName());
        if (printer.GetPortName() != portName)
            continue;
        used = TRUE;
        if (!DeletePrinterWhenIdle(printers[i], DeletionAttempts, TRUE) && GetLastError() != ERROR_BUSY) {
            QV_LOG(m_log, LogLevelError, "Unable to delete printer '%s'.", (LPCTSTR)printers[i]);
            continue;
        }
        QV_LOG(m_log, LogLevelInfo, "Printer '%s' deleted.", (LPCTSTR)printers[i]);
        DeletePortLogged(portName);
    }
    // Without a printer on the port the loop never reached the deletion, so it is done here.
    if (!used)
        DeletePortLogged(portName);
    return TRUE;
}

BOOL CMonitorManager::RemovePortForced(const TMonMngrArgs& args)
{
    return RemovePortAndPrinters(args[0]);
}

BOOL CMonitorManager::RemoveAllPortsForced(const TMonMngrArgs& args)
{
    const CString monitor = args.empty() ? CString(MonMngrDefaultMonitor) : args[0];
    QV_LOG(m_log, LogLevelInfo, "Removing all ports%s%s...", " with monitor name:", (LPCTSTR)monitor);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (ReadPortEnumeration(buffer, count) != SpoolerReadStep::None) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate ports (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    // The names are copied first: each removal changes the spooler's list.
    CStringArray names;
    const PORT_INFO_2* ports = reinterpret_cast<const PORT_INFO_2*>(buffer.data());
    // The monitor's name must match as a whole, ignoring case. Ports reported without a monitor
    // name are passed over, so they are never removed by this command.
    for (DWORD i = 0; i < count; ++i)
        if (ports[i].pMonitorName && monitor.CompareNoCase(ports[i].pMonitorName) == 0)
            names.Add(ports[i].pPortName);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        RemovePortAndPrinters(names[i]);
    return TRUE;
}

BOOL CMonitorManager::ListPorts(const TMonMngrArgs& args)
{
    const CString filter = args.empty() ? CString() : args[0];
    QV_LOG(m_log, LogLevelInfo, "enumerating ports%s%s...", filter.IsEmpty() ? "" : " with monitor name:",
           (LPCTSTR)filter);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (ReadPortEnumeration(buffer, count) != SpoolerReadStep::None) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate ports (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    const PORT_INFO_2* ports = reinterpret_cast<const PORT_INFO_2*>(buffer.data());
    // Points into buffer, which must stay unchanged until the listing is done. The filter is a
    // whole monitor name, not a part of one as in ListDrivers, and ports without a monitor name
    // appear only when no filter is given.
    std::vector<const PORT_INFO_2*> shown;
    for (DWORD i = 0; i < count; ++i)
        if (filter.IsEmpty() || (ports[i].pMonitorName && filter.CompareNoCase(ports[i].pMonitorName) == 0))
            shown.push_back(&ports[i]);
    QV_LOG(m_log, LogLevelInfo, "Total number of ports: %d", (int)shown.size());
    for (const PORT_INFO_2* port : shown) {
        QV_LOG(m_log, LogLevelInfo, "Port name   : %s", port->pPortName ? port->pPortName : "");
        QV_LOG(m_log, LogLevelInfo, "%s", (LPCTSTR)CString('-', 35));
        QV_LOG(m_log, LogLevelInfo, "Monitor name: %s", port->pMonitorName ? port->pMonitorName : "");
        QV_LOG(m_log, LogLevelInfo, "Description : %s", port->pDescription ? port->pDescription : "");
        QV_LOG(m_log, LogLevelInfo, "Port type   : %s", (LPCTSTR)PortTypeText(port->fPortType));
    }
    return TRUE;
}
