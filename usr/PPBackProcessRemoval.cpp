// The removal of the printers and ports that the agent had the local print
// service create for the session, at the agent's start and end, and the
// clean-up of the user's registry entries of printers that no longer exist.
#include "PPBackProcess.h"

#include "logging/LogIf.h"
#include "platform/win32/Process.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/Registry.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "messages/MessageText.h"
#include "platform/spooler/WinSpool.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/QuorvaneCommonNetwork.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

CLogger& Log()
{
    // The reference is bound on the first call, so the logger factory is not needed before
    // something is logged.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return logger;
}

const char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
const char kPrinterPortsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts";

// The names of a "," list; none when its first part is empty.
void SplitList(const CString& text, CStringArray& names)
{
    const CStringSplitter parts(text, ',');
    if (parts.GetSize() == 0 || parts.GetAt(0).IsEmpty())
        return;
    // Empty parts after the first are skipped, so "a,,b" yields "a" and "b".
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        if (!parts.GetAt(i).IsEmpty())
            names.Add(parts.GetAt(i));
}

// The inverse of SplitList. An empty array gives an empty text, which SplitList reads back as no
// names; DestroyUserPrinters relies on this to record that nothing is left to remove.
CString JoinList(const CStringArray& names)
{
    CString text;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (i)
            text += ",";
        text += names[i];
    }
    return text;
}

} // namespace

// Works from two lists recorded in the user's registry: ports, whose printers go with one request
// per port, and printers, which are removed by name. An entry whose request fails is written back
// at the end, so the method can be run again and then takes up only what is left. The page's
// OnDestroy calls it.
void CPPBackProcess::DestroyUserPrinters()
{
    CStringArray ports, printers;
    SplitList(RegGetHKCUQuorvaneUSRCreatedPortsList(), ports);
    SplitList(RegGetHKCUQuorvaneUSRAutoCreatedQTPrintersList(), printers);
    if (printers.GetSize() == 0)
        Log().Debug("No autocreated user's QT printers to destroy.");
    if (ports.GetSize() == 0)
        Log().Debug("No Ports created.");
    if (ports.GetSize() == 0 && printers.GetSize() == 0)
        return;

    Log().Info("Destroying all autocreated user's printers...");
    // Read and saved before the first removal, because the default may itself be one of the
    // printers about to go. When there is no default, GetDefaultPrinterName supplies
    // "[NoDefaultPrinter]", and that text is what gets stored.
    const CString defaultPrinter = GetDefaultPrinterName();
    QV_LOG(Log(), LogLevelDebug, "Saving current default printer '%s'...", (LPCTSTR)defaultPrinter);
    RegSetHKCUQuorvaneUSRDefaultSystemPrinterName(defaultPrinter);

    CString host, port;
    GetLocalSvcListenAddress(&Log(), host, port);
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_CONNECTING_QUORVANE_SERVER, (LPCTSTR)host, (LPCTSTR)port);
    CPrintSvcClient client;
    if (!ConnectService(client, host, port)) {
        ReportServiceError(ALERT_PRINTERS_CREATION, RegGetHKLMQuorvaneUSRAlertFinalUsers(),
                           MSG_USR_UNABLE_CONNECT_QUORVANE_SERVER, (LPCTSTR)host, (LPCTSTR)port,
                           (LPCTSTR)client.GetLastErrorText());
        // Nothing was removed: the lists stay for the next start to try again.
        Log().Debug("End of destroying user's printers.");
        return;
    }

    const CString clientName = RegGetHKCUQuorvaneUSRClientName();
    const DWORD maxWait = (DWORD)SessionValueQuorvaneUSRMaxWaitTimeForCancelJob();
    const DWORD force = SessionValueQuorvaneUSRForcePrinterDeletion() ? 1 : 0;
    const DWORD backup = SessionValueQuorvaneUSRSavePrinterParameters() ? 1 : 0;
    // Variables in the path are expanded here, in the agent's own environment; the service gets
    // the finished text and may run with other values.
    const CString backupDirectory = ExpandEnvironmentVars(SessionValueQuorvaneUSRPrinterParametersDir());
    const CString user = GetAccountUserName();

    // A refused port does not stop the loop. With P1, P2 and P3 recorded and only P2 failing,
    // portsLeft ends as P2 alone and the list written back is "P2".
    CStringArray portsLeft;
    for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
        ReportText(ALERT_NONE, REPORT_INFO,
                   "Requesting for destroying autocreated printers for port '%s' (ClientName:%s, "
                   "SavePrinterParameters;%u, PrinterParametersDir:'%s')...",
                   (LPCTSTR)ports[i], (LPCTSTR)clientName, (unsigned)backup, (LPCTSTR)backupDirectory);
        CString infos;
        if (client.DestroyUserPrinters(user, clientName, GetAgentSessionId(), "", maxWait, force, ports[i], backup,
                                       backupDirectory, infos)) {
            ReportText(ALERT_NONE, REPORT_INFO, "Autocreated printers successfully destroyed for '%s/%s/%s' (%s).",
                       (LPCTSTR)user, (LPCTSTR)ports[i], "", (LPCTSTR)infos);
        } else {
            ReportText(ALERT_PRINTERS_CREATION, REPORT_ERROR, "Unable to destroy user's printers for '%s/%s/%s' (%s)",
                       (LPCTSTR)user, (LPCTSTR)ports[i], "", (LPCTSTR)client.GetLastErrorText());
            portsLeft.Add(ports[i]);
        }
    }
    // The same scheme for printers recorded by name, independent of how the ports fared. The error
    // text is read straight after the failed call, before the client is used again.
    CStringArray printersLeft;
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        ReportText(ALERT_NONE, REPORT_INFO, "Requesting for destroying autocreated user's printer '%s'...",
                   (LPCTSTR)printers[i]);
        CString infos;
        if (client.DestroyUserPrinter(user, clientName, printers[i], maxWait, force, backup, backupDirectory,
                                      infos)) {
            ReportText(ALERT_NONE, REPORT_INFO, "User's printer '%s' successfully destroyed.", (LPCTSTR)printers[i]);
        } else {
            ReportText(ALERT_PRINTERS_CREATION, REPORT_ERROR, "Unable to destroy user's printer '%s' (%s)",
                       (LPCTSTR)printers[i], (LPCTSTR)client.GetLastErrorText());
            printersLeft.Add(printers[i]);
        }
    }
    client.Close();

    // What could not be removed stays recorded, so that a later start tries
    // again instead of leaving it behind for good.
    RegSetHKCUQuorvaneUSRAutoCreatedQTPrintersList(JoinList(printersLeft));
    RegSetHKCUQuorvaneUSRCreatedPortsList(JoinList(portsLeft));
    // The client name is an argument of each removal request, so it must survive while either list
    // still has an entry; a retry reads it back from the registry. Both values are cleared only
    // once nothing is left.
    if (portsLeft.GetSize() == 0 && printersLeft.GetSize() == 0) {
        RegSetHKCUQuorvaneUSRQuorvaneSServersList("");
        RegSetHKCUQuorvaneUSRClientName("");
    }
    Log().Debug("End of destroying user's printers.");
}

// Compares the printers that exist now with the user's two registry lists of printers and drops
// the entries without a printer. DumpDiagnostics runs it from the timer when the session setting
// asks for it. In simulation mode the entries are only logged.
void DeleteNonUserPrintersInRegistry(CPPBackProcess* engine)
{
    const BOOL simulation = RegGetHKLMQuorvaneUSRDeleteNonUserPrintersSimulation() ? TRUE : FALSE;
    QV_LOG(Log(), LogLevelTrace, "Deleting non user's printers in registry [SimulationMode:%s]...",
           simulation ? "Yes" : "No");
    CStringArray present;
    CString error;
    if (!EnumPrinterNames(present, TRUE, &error, PRINTER_ENUM_LOCAL | PRINTER_ENUM_NETWORK)) {
        // Without the present printers every entry would look unused.
        QV_LOG(Log(), LogLevelError, "Unable to enumerate printers (%s): registry entries left as they are",
               (LPCTSTR)error);
        return;
    }
    QV_LOG(Log(), LogLevelTrace, "Current printers are (method-0): %s", (LPCTSTR)JoinList(present));
    QV_LOG(Log(), LogLevelTrace, "Current printers are (method-1): %s", (LPCTSTR)FormatLocalPrintersList(TRUE, ','));
    // The default printer's entry stays even when the enumeration missed it.
    const CString defaultPrinter = GetCurrentDefaultPrinter();
    if (!defaultPrinter.IsEmpty())
        present.Add(defaultPrinter);
    // Both keys are checked against the same list, so they keep matching sets of printers.
    DeleteUnusedPrinterEntries(engine, present, kDevicesKey, simulation);
    DeleteUnusedPrinterEntries(engine, present, kPrinterPortsKey, simulation);
}

// Each value name under the key is taken as a printer name, and a value whose name is not in
// presentPrinters is deleted. An incomplete list would therefore cost the user valid entries, so
// the caller must pass one that was read successfully.
void DeleteUnusedPrinterEntries(CPPBackProcess* /*engine*/, const CStringArray& presentPrinters, LPCTSTR keyPath,
                                BOOL simulation)
{
    CRegistry key(HKEY_CURRENT_USER, keyPath, NULL, KEY_ALL_ACCESS);
    if (!key.Open())
        return;
    // Runs from the last value down, because deleting a value moves those behind it. With three
    // values the indexes are 2, 1, 0, and deleting 1 leaves 0 where it was. The comparison comes
    // before the decrement, so a count of 0 ends the loop at once although index is unsigned.
    for (DWORD index = key.GetValueCount(); index-- > 0;) {
        char name[4096] = "";
        // A value that cannot be read ends the pass; entries not yet visited stay.
        if (!key.EnumValue(index, name, sizeof(name)))
            break;
        // Windows treats printer names without regard to case, so an entry that differs only in
        // case still counts as used.
        BOOL used = FALSE;
        for (INT_PTR i = 0; i < presentPrinters.GetSize() && !used; ++i)
            used = presentPrinters[i].CompareNoCase(name) == 0;
        if (used)
            continue;
        if (simulation) {
            QV_LOG(Log(), LogLevelTrace, "Registry entry '%s' in '%s' should be deleted.", name, keyPath);
            continue;
        }
        QV_LOG(Log(), LogLevelInfo, "Deleting unused registry entry '%s' in '%s'...", name, keyPath);
        // A failed deletion is logged and the loop goes on with the next lower index.
        if (!key.DeleteValue(name))
            QV_LOG(Log(), LogLevelError, "Unable to delete registry entry '%s' in '%s' (%s)", name, keyPath,
                   (LPCTSTR)key.GetLastErrorText());
    }
    key.Close();
}
