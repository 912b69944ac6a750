// The monitor manager's monitor and printer commands.
#include "MonitorManager.h"

#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/SystemMessage.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/PortAdministration.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/PrinterCreation.h"
#include "printconfig/SpoolerInfo.h"

namespace {

// The system's text is built in a buffer of this size.
const DWORD ErrorTextBufferSize = 2048;
// The printer deletion's checks of the queue, deleting also a busy printer.
const DWORD DeletionAttempts = 10;

// Returns text's own buffer, so the string passed in must outlive the use of the result.
LPCTSTR OrNotSpecified(const CString& text)
{
    return text.IsEmpty() ? "[NotSpecified]" : (LPCTSTR)text;
}

// Covers null as well as empty, because the spooler's structures may hold null strings and a null
// must not reach a "%s".
LPCTSTR OrNotAvailable(LPCTSTR text)
{
    return text && *text ? text : "[N/A]";
}

// The fallback serves only for an argument that is not there; one given as an empty string is
// returned empty.
CString Arg(const TMonMngrArgs& args, size_t index, LPCTSTR fallback)
{
    return index < args.size() ? args[index] : CString(fallback);
}

// The failure text of the current last error, the error kept.
CString LastErrorText()
{
    const DWORD error = GetLastError();
    CString text = GetMonMngrErrorText(error);
    SetLastError(error);
    return text;
}

} // namespace

// Joins the system's message and the code in hexadecimal: code 5 on an English system gives
// "Access is denied. (00000005h)". A code for which FormatMessage finds no text gives the "Error
// code" form with the decimal number instead.
CString GetMonMngrErrorText(DWORD code)
{
    char buffer[ErrorTextBufferSize] = {};
    CString text;
    // Inserts are ignored because no arguments are passed for messages that contain placeholders
    // such as %1.
    if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, buffer,
                      sizeof(buffer), NULL)
        == 0) {
        text.Format("Error code %u (%s)", (unsigned)code, GetSystemErrorText(code));
        return text;
    }
    CString message = buffer;
    // System messages end with a line break, which would split the log line before the code in
    // brackets.
    message.TrimRight("\r\n");
    text.Format("%s (%08lXh)", (LPCTSTR)message, (unsigned long)code);
    return text;
}

CMonitorManager::CMonitorManager()
    : m_log(CLogFactory::Get().GetLogger("qorlog.Quorvane.MonitorManager"))
{
}

BOOL CMonitorManager::InstallMonitor(const TMonMngrArgs& args)
{
    const CString name = Arg(args, 0, MonMngrDefaultMonitor), dll = Arg(args, 1, MonMngrDefaultMonitorDll);
    QV_LOG(m_log, LogLevelInfo, "installing monitor '%s' with dll '%s'...", (LPCTSTR)name, (LPCTSTR)dll);
    // The structure only borrows the buffers of name and dll, so both strings must live until
    // AddMonitor has returned.
    MONITOR_INFO_2 info = {const_cast<LPSTR>((LPCTSTR)name), NULL, const_cast<LPSTR>((LPCTSTR)dll)};
    if (!::AddMonitor(NULL, 2, (LPBYTE)&info)) {
        QV_LOG(m_log, LogLevelError, "unable to install monitor '%s' (%s)", (LPCTSTR)name, (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "monitor '%s' successfully installed.", (LPCTSTR)name);
    return TRUE;
}

// The last step of both uninstall commands. It removes the monitor alone and leaves printers and
// ports to the caller.
BOOL CMonitorManager::RemoveMonitorNamed(LPCTSTR monitorName)
{
    QV_LOG(m_log, LogLevelInfo, "uninstalling monitor '%s'...", monitorName);
    if (!::DeleteMonitor(NULL, NULL, monitorName)) {
        QV_LOG(m_log, LogLevelError, "unable to uninstall monitor '%s' (%s)", monitorName, (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "monitor '%s' successfully uninstalled.", monitorName);
    return TRUE;
}

BOOL CMonitorManager::UninstallMonitor(const TMonMngrArgs& args)
{
    // The temporary string lives until the call has returned, so passing its buffer on is valid.
    return RemoveMonitorNamed(Arg(args, 0, MonMngrDefaultMonitor));
}

// Clears the way for the monitor's removal in the order of dependence: printers use ports, and
// ports belong to the monitor. The first failure that counts ends the command, and what was
// removed until then stays removed.
BOOL CMonitorManager::UninstallMonitorForced(const TMonMngrArgs& args)
{
    const CString name = Arg(args, 0, MonMngrDefaultMonitor);
    QV_LOG(m_log, LogLevelInfo, "uninstalling monitor '%s' (force mode)...", (LPCTSTR)name);
    CStringArray printers;
    // Only local printers are looked up; connections to printers of other machines are left alone.
    if (!GetPrinterNamesForMonitor(printers, name, PRINTER_ENUM_LOCAL)) {
        QV_LOG(m_log, LogLevelError, "Unable to enum printers (%s)", GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        QV_LOG(m_log, LogLevelInfo, "Removing printer '%s'...", (LPCTSTR)printers[i]);
        // A printer that fails with ERROR_BUSY is passed over and the loop goes on. Any other
        // error ends the command before a port or the monitor is touched.
        if (!DeletePrinterWhenIdle(printers[i], DeletionAttempts, TRUE) && GetLastError() != ERROR_BUSY) {
            QV_LOG(m_log, LogLevelError, "Unable to remove printer '%s' (%s)", (LPCTSTR)printers[i],
                   GetSystemErrorText(GetLastError()));
            return FALSE;
        }
    }
    CStringArray ports;
    if (!EnumMonitorPortNames(ports, name)) {
        QV_LOG(m_log, LogLevelError, "Unable to enum ports (%s)", GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
        QV_LOG(m_log, LogLevelInfo, "Removing port '%s'...", (LPCTSTR)ports[i]);
        // Unlike the printers above, no error is tolerated here: one port that stays means the
        // monitor is not removed.
        if (!DeleteMonitorPort(ports[i])) {
            QV_LOG(m_log, LogLevelError, "Unable to remove port '%s' (%s)", (LPCTSTR)ports[i],
                   GetSystemErrorText(GetLastError()));
            return FALSE;
        }
    }
    return RemoveMonitorNamed(name);
}

BOOL CMonitorManager::ListMonitors(const TMonMngrArgs&)
{
    QV_LOG(m_log, LogLevelInfo, "enumerating monitors...");
    std::vector<BYTE> buffer;
    DWORD count = 0;
    // The lambda fixes the server and the level and leaves buffer and sizes to the helper. Level 2
    // must match the MONITOR_INFO_2 cast below. A result other than None is treated as a failed
    // enumeration.
    if (ReadSpoolerEnumeration(buffer, count, [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
            return ::EnumMonitors(NULL, 2, data, size, needed, returned);
        }) != SpoolerReadStep::None) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate monitors (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Total number of monitors: %d", (int)count);
    // The entries and the strings they point to lie in buffer, which must stay unchanged until the
    // loop is done.
    const MONITOR_INFO_2* monitors = reinterpret_cast<const MONITOR_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        QV_LOG(m_log, LogLevelInfo, "Monitor name    : %s", OrNotAvailable(monitors[i].pName));
        QV_LOG(m_log, LogLevelInfo, "%s", (LPCTSTR)CString('-', 39));
        QV_LOG(m_log, LogLevelInfo, "Environment name: %s", OrNotAvailable(monitors[i].pEnvironment));
        QV_LOG(m_log, LogLevelInfo, "DLL name        : %s", OrNotAvailable(monitors[i].pDLLName));
        QV_LOG(m_log, LogLevelInfo, "%s", "");
    }
    return TRUE;
}

// Reads the words from index first on as options, a dash and a capital letter with the value
// directly behind: "-CFront desk" sets Comment to "Front desk". A repeated option overwrites the
// earlier one, and a bare "-P" gives an empty value, which later counts as not given. On FALSE the
// options before the bad word are already set, so the callers drop them.
BOOL CMonitorManager::ParsePrinterOptions(const TMonMngrArgs& args, size_t first, TPrinterOptions& options)
{
    for (size_t i = first; i < args.size(); ++i) {
        const CString& word = args[i];
        // The length check comes first so that word[1] below exists; a lone "-" is refused here.
        if (word.GetLength() < 2 || word[0] != '-') {
            QV_LOG(m_log, LogLevelError, "not a valid argument '%s'.", (LPCTSTR)word);
            return FALSE;
        }
        const CString value = word.Mid(2);
        switch (word[1]) {
        case 'P': options.PrintProcessor = value; break;
        case 'C': options.Comment = value; break;
        case 'L': options.Location = value; break;
        case 'M': options.MonitorName = value; break;
        default:
            QV_LOG(m_log, LogLevelError, "not a valid option argument '%c'.", word[1]);
            return FALSE;
        }
    }
    return TRUE;
}

// Builds the level 2 description and adds the printer on the local spooler. withDataType asks for
// the data type RAW, which takes effect only before version 6, and selects the trace text that
// names the data type. The port and the driver are passed by name, so both must exist already.
BOOL CMonitorManager::AddSpoolerPrinter(LPCTSTR printerName, LPCTSTR portName, LPCTSTR driverName,
                                        const TPrinterOptions& options, BOOL withDataType)
{
    PRINTER_INFO_2 info = {};
    info.pPrinterName = const_cast<LPSTR>(printerName);
    info.pPortName = const_cast<LPSTR>(portName);
    info.pDriverName = const_cast<LPSTR>(driverName);
    // An empty option is passed as null, meaning not specified, and not as an empty string.
    info.pComment = options.Comment.IsEmpty() ? NULL : const_cast<LPSTR>((LPCTSTR)options.Comment);
    info.pLocation = options.Location.IsEmpty() ? NULL : const_cast<LPSTR>((LPCTSTR)options.Location);
    // From version 6 on the spooler chooses the print processor and the data
    // type itself.
    const CString processor = options.PrintProcessor.IsEmpty() ? CString(MonMngrPrintProcessor)
                                                               : options.PrintProcessor;
    // Declared outside the block, like processor, because info may point into its buffer until
    // AddPrinter has returned. On version 5 without "-P" the call gets MonMngrPrintProcessor; on
    // version 6 both fields stay null, even when "-P" was given.
    CString dataType;
    if (GetOSMajorVersion() < 6) {
        info.pPrintProcessor = const_cast<LPSTR>((LPCTSTR)processor);
        if (withDataType) {
            dataType = "RAW";
            info.pDatatype = const_cast<LPSTR>((LPCTSTR)dataType);
        }
    }
    // The trace shows what the call really gets, so from version 6 on it says "[NotSpecified]"
    // whatever the options were.
    const CString shownProcessor = info.pPrintProcessor ? processor : CString();
    if (withDataType)
        QV_LOG(m_log, LogLevelTrace,
               "Calling AddPrinter (pi2.pPrinterName:%s, pi2.pPortName:%s, pi2.pDriverName:%s, pi2.pPrintProcessor:%s, "
               "pi2.pDataType:%s, pi2.pLocation:%s, pi2.pComment:%s...",
               printerName, portName, driverName, OrNotSpecified(shownProcessor), OrNotSpecified(dataType),
               OrNotSpecified(options.Location), OrNotSpecified(options.Comment));
    else
        QV_LOG(m_log, LogLevelTrace,
               "Calling AddPrinter (pi2.pPrinterName:%s, pi2.pPortName:%s, pi2.pDriverName:%s, pi2.pPrintProcessor:%s, "
               "pi2.pLocation:%s, pi2.pComment:%s...",
               printerName, portName, driverName, OrNotSpecified(shownProcessor), OrNotSpecified(options.Location),
               OrNotSpecified(options.Comment));
    HANDLE printer = ::AddPrinter(NULL, 2, (LPBYTE)&info);
    // Kept before the trace line below, since logging may change the last error.
    const DWORD error = GetLastError();
    QV_LOG(m_log, LogLevelTrace, "AddPrinter call returns %u.", printer ? 1u : 0u);
    if (!printer) {
        QV_LOG(m_log, LogLevelError, "unable to add printer '%s' (%s)", printerName,
               (LPCTSTR)GetMonMngrErrorText(error));
        return FALSE;
    }
    // The printer stays after its handle is closed; the handle is not needed any further.
    ClosePrinter(printer);
    QV_LOG(m_log, LogLevelInfo, "printer '%s' successfully added.", printerName);
    return TRUE;
}

// Expects printer, port and driver name in args[0] to args[2] and options from index 3. The three
// are read without a check of the count, so the caller must make sure they are there. A "-M" is
// accepted but has no effect, as the port is already chosen.
BOOL CMonitorManager::AddPrinterOnPort(const TMonMngrArgs& args)
{
    QV_LOG(m_log, LogLevelInfo, "adding printer '%s', port name '%s', driver name '%s'...", (LPCTSTR)args[0],
           (LPCTSTR)args[1], (LPCTSTR)args[2]);
    TPrinterOptions options;
    if (!ParsePrinterOptions(args, 3, options))
        return FALSE;
    return AddSpoolerPrinter(args[0], args[1], args[2], options, TRUE);
}

// Expects printer and driver name, then options from index 2. The options are parsed before the
// port is added, so a bad word leaves no new port behind. The port comes before the printer
// because the printer needs the name that AddPortOfMonitor returns.
BOOL CMonitorManager::AddPrinterAndPort(const TMonMngrArgs& args)
{
    TPrinterOptions options;
    if (!ParsePrinterOptions(args, 2, options))
        return FALSE;
    const CString monitor = options.MonitorName.IsEmpty() ? CString(MonMngrDefaultMonitor) : options.MonitorName;
    QV_LOG(m_log, LogLevelInfo, "adding port monitor name '%s'...", (LPCTSTR)monitor);
    CString portName, errorText;
    // The null stands where AddPrinterWithSpoolProgram passes its spool program.
    if (!AddPortOfMonitor(monitor, NULL, portName, errorText)) {
        QV_LOG(m_log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    // Worked out here for the log line only; AddSpoolerPrinter applies the same fallback itself.
    const CString processor = options.PrintProcessor.IsEmpty() ? CString(MonMngrPrintProcessor)
                                                               : options.PrintProcessor;
    QV_LOG(m_log, LogLevelInfo, "adding printer '%s', port name '%s', driver name '%s', print processor '%s'...",
           (LPCTSTR)args[0], (LPCTSTR)portName, (LPCTSTR)args[1], (LPCTSTR)processor);
    return AddSpoolerPrinter(args[0], portName, args[1], options, FALSE);
}

// Expects printer name, driver name and spool program in args[0] to args[2]; further words are not
// read. The program goes to the new port, not to the printer, and the monitor is fixed.
BOOL CMonitorManager::AddPrinterWithSpoolProgram(const TMonMngrArgs& args)
{
    CString portName, errorText;
    if (!AddPortOfMonitor(MonMngrSpoolProgramMonitor, args[2], portName, errorText)) {
        QV_LOG(m_log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo,
           "adding printer '%s', port name '%s', driver name '%s', spool program '%s', print processor '%s'...",
           (LPCTSTR)args[0], (LPCTSTR)portName, (LPCTSTR)args[1], (LPCTSTR)args[2], MonMngrPrintProcessor);
    TPrinterOptions options;
    options.PrintProcessor = MonMngrPrintProcessor;
    return AddSpoolerPrinter(args[0], portName, args[1], options, FALSE);
}

// Expects printer name, port type and driver name, then four driver files in args[3] to args[6]
// and an optional eighth argument. It runs from the type check through port and driver to the
// printer, and takes a port or driver that is already there instead of adding another. So a run
// after a failure can use what the earlier one left. The files are read only when the driver is
// missing.
BOOL CMonitorManager::AddProductPrinterOfType(const TMonMngrArgs& args)
{
    static const struct {
        LPCTSTR Name;
        PortType Type;
    } kTypes[] = {{"Thin", PortTypeQuorvaneThin},
                  {"PDF", PortTypeQuorvanePDF},
                  {"Archive", PortTypeQuorvaneArchive},
                  {"ThinDirect", PortTypeQuorvaneThinDirect},
                  {"ThinMappingDirect", PortTypeQuorvaneThinMappingDirect}};
    const CString &printerName = args[0], &typeName = args[1], &driverName = args[2];
    QV_LOG(m_log, LogLevelInfo, "Creating Quorvane printer:'%s', port type:'%s', Driver name:'%s'...",
           (LPCTSTR)printerName, (LPCTSTR)typeName, (LPCTSTR)driverName);
    QV_LOG(m_log, LogLevelDebug, "Checking for syntax port type...");
    // PortTypeQuorvaneNull is not in the table, so it still being set after the loop means an
    // unknown name. Case does not matter: "pdf" finds "PDF".
    PortType portType = PortTypeQuorvaneNull;
    for (const auto& row : kTypes)
        if (typeName.CompareNoCase(row.Name) == 0)
            portType = row.Type;
    if (portType == PortTypeQuorvaneNull) {
        QV_LOG(m_log, LogLevelError, "Unsupported port type: '%s'", (LPCTSTR)typeName);
        return FALSE;
    }

    QV_LOG(m_log, LogLevelInfo, "Checking if printer '%s' already exists...", (LPCTSTR)printerName);
    HANDLE existing = NULL;
    // Opening serves as the test for existence, and the handle is closed at once. An existing
    // printer counts as success, without a comparison of its port or driver with the arguments.
    if (OpenPrinter(printerName, &existing, NULL)) {
        ClosePrinter(existing);
        QV_LOG(m_log, LogLevelWarn, "Printer '%s' already exists, nothing will be done.", (LPCTSTR)printerName);
        return TRUE;
    }

    QV_LOG(m_log, LogLevelInfo, "Checking if a port of type '%s' already exists...", (LPCTSTR)typeName);
    CString portName;
    // Both branches leave the port's name in portName, which the printer is created on below.
    if (FindProductPortOfType(portName, portType)) {
        QV_LOG(m_log, LogLevelInfo, "A port of this type already exists: '%s'", (LPCTSTR)portName);
    } else {
        QV_LOG(m_log, LogLevelInfo, "Port of type '%s' doesn't exist, creating...", (LPCTSTR)typeName);
        if (!AddMonitorPort(portName, MonMngrDefaultMonitor)) {
            QV_LOG(m_log, LogLevelError, "unable to add port (%s)", GetSystemErrorText(GetLastError()));
            return FALSE;
        }
        if (portName == "[NotFoundInArray]") {
            // No new port showed: a configuration written under that name
            // would make a port key that no printer can use.
            QV_LOG(m_log, LogLevelError, "unable to add port (%s)", GetSystemErrorText(ERROR_UNKNOWN_PORT));
            return FALSE;
        }
        QV_LOG(m_log, LogLevelDebug, "Setting port config for '%s'...", (LPCTSTR)portName);
        // AddMonitorPort was told only the monitor, so the port gets its type here. This must
        // succeed before the printer is added to it.
        if (!WritePortConfig(portName, portType, "Quorvane auto created port", 0, 0, 0, "", "", 0, 0, 0, "", 0)) {
            QV_LOG(m_log, LogLevelError, "Unable to change port configuration for port '%s' (%s)", (LPCTSTR)portName,
                   GetSystemErrorText(GetLastError()));
            return FALSE;
        }
        QV_LOG(m_log, LogLevelInfo, "New created port:'%s'.", (LPCTSTR)portName);
    }

    QV_LOG(m_log, LogLevelInfo, "Checking if driver '%s' already exists...", (LPCTSTR)driverName);
    if (IsDriverInstalled(driverName)) {
        QV_LOG(m_log, LogLevelInfo, "Driver name '%s' already installed.", (LPCTSTR)driverName);
    } else {
        QV_LOG(m_log, LogLevelInfo, "Adding driver name '%s'...", (LPCTSTR)driverName);
        // Copied into an array because AddDriverFiles takes the four files together; the eighth
        // argument is passed by pointer, null when it was not given.
        const CString files[4] = {args[3], args[4], args[5], args[6]};
        if (!AddDriverFiles(driverName, files, args.size() > 7 ? &args[7] : nullptr))
            return FALSE;
    }

    QV_LOG(m_log, LogLevelInfo, "Adding printer '%s'...", (LPCTSTR)printerName);
    if (!AddProductPrinter(printerName, "", "", portName, driverName, "", 0, 0, "",
                           "Quorvane Monitor Manager auto created printer")) {
        QV_LOG(m_log, LogLevelError, "Unable to add printer '%s' (%s)", (LPCTSTR)printerName,
               GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Printer '%s' successfully added.", (LPCTSTR)printerName);
    return TRUE;
}

BOOL CMonitorManager::RemovePrinter(const TMonMngrArgs& args)
{
    const CString& name = args[0];
    QV_LOG(m_log, LogLevelInfo, "removing printer '%s'...", (LPCTSTR)name);
    // Deleting needs more than the plain use access that OpenPrinter grants without defaults, so
    // full access is asked for here. A user without that right already fails at the opening.
    PRINTER_DEFAULTS defaults = {NULL, NULL, PRINTER_ALL_ACCESS};
    HANDLE printer = NULL;
    if (!OpenPrinter(name, &printer, &defaults)) {
        QV_LOG(m_log, LogLevelError, "unable to open printer '%s' (%s)", (LPCTSTR)name, (LPCTSTR)LastErrorText());
        return FALSE;
    }
    // DeletePrinter marks the printer for deletion; with jobs still in its queue it goes only
    // after they are done. The handle has to be closed in either case, and the error is kept first
    // because closing may change it.
    const BOOL deleted = DeletePrinter(printer);
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!deleted) {
        QV_LOG(m_log, LogLevelError, "unable to remove printer '%s' (%s)", (LPCTSTR)name,
               (LPCTSTR)GetMonMngrErrorText(error));
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "printer '%s' successfully removed.", (LPCTSTR)name);
    return TRUE;
}

// Without an argument, or with an empty one, all enumerated printers are listed; otherwise those
// whose port belongs to the named monitor, regardless of case.
BOOL CMonitorManager::ListPrinters(const TMonMngrArgs& args)
{
    const CString filter = Arg(args, 0, "");
    QV_LOG(m_log, LogLevelInfo, "enumerating printers%s%s...", filter.IsEmpty() ? "" : " with monitor name:",
           (LPCTSTR)filter);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    // Connections are included here, unlike in UninstallMonitorForced, which looks at local
    // printers only.
    if (ReadPrinterEnumeration(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, buffer, count)
        != SpoolerReadStep::None) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate printers (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    const PRINTER_INFO_2* printers = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    // Collected before anything is shown so that the total counts the matches: with 5 printers of
    // which 2 match, it says 2. The pointers lead into buffer, which must not change while this
    // list is used.
    std::vector<std::pair<const PRINTER_INFO_2*, CString>> shown;
    for (DWORD i = 0; i < count; ++i) {
        // The lookup's result is not tested: this text is shown and compared with the filter
        // whenever the lookup leaves it as it is.
        CString monitor = "[NoMonitorName]";
        GetPortMonitorName(printers[i].pPortName, monitor);
        if (filter.IsEmpty() || monitor.CompareNoCase(filter) == 0)
            shown.emplace_back(&printers[i], monitor);
    }
    QV_LOG(m_log, LogLevelInfo, "Total number of printers: %d", (int)shown.size());
    for (const auto& [printer, monitor] : shown) {
        QV_LOG(m_log, LogLevelInfo, "Printer name    : %s", OrNotAvailable(printer->pPrinterName));
        QV_LOG(m_log, LogLevelInfo, "%s", (LPCTSTR)CString('-', 35));
        QV_LOG(m_log, LogLevelInfo, "Port name       : %s", OrNotAvailable(printer->pPortName));
        QV_LOG(m_log, LogLevelInfo, "Monitor name    : %s", (LPCTSTR)monitor);
        QV_LOG(m_log, LogLevelInfo, "Share name      : %s", OrNotAvailable(printer->pShareName));
        QV_LOG(m_log, LogLevelInfo, "Driver name     : %s", OrNotAvailable(printer->pDriverName));
        QV_LOG(m_log, LogLevelInfo, "Comment         : %s", OrNotAvailable(printer->pComment));
        QV_LOG(m_log, LogLevelInfo, "Location        : %s", OrNotAvailable(printer->pLocation));
        QV_LOG(m_log, LogLevelInfo, "Print processor : %s", OrNotAvailable(printer->pPrintProcessor));
        QV_LOG(m_log, LogLevelInfo, "Data type       : %s", OrNotAvailable(printer->pDatatype));
        // The raw bits follow the text in hexadecimal, so a paused printer with no other status
        // ends in [00000001].
        QV_LOG(m_log, LogLevelInfo, "Status          : %s [%08lX]", (LPCTSTR)GetPrinterStatusText(printer->Status),
               (unsigned long)printer->Status);
        QV_LOG(m_log, LogLevelInfo, "Jobs            : %u", (unsigned)printer->cJobs);
    }
    return TRUE;
}
