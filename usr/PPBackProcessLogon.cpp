// What the agent does once after its start to make the session's printing
// ready: the workstation's greeting, the send-to shortcut, the user's
// printers and the default printer, asked for or restored.
#include "PPBackProcess.h"

#include <cstring>

#include "PPUserCustomizedOptions.h"
#include "PSQuorvaneUSR.h"
#include "PrintersChoiceDlg.h"
#include "WndTip.h"
#include "foundation/ErrorText.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "foundation/ShellLink.h"
#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/shell/Shell.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Dialog.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/SystemVersion.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/PrinterConfig.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

CLogger& Log()
{
    // The reference is bound at the first call and kept for the life of the process, so code that
    // runs early can log without depending on the order in which source files are initialised.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return logger;
}

constexpr int kGreetingLogLevel = 600;
const char kProductPrinterPrefix[] = "QV-";
const char kFromMark[] = "(from ";
const char kSystemPrinterMark[] = "[DefaultSystemPrinter]";

// Every local printer and printer connection, for the default-printer question.
void CollectAllPrinters(TPrinterArray& printers)
{
    // Only PrinterName is filled in. The choice dialog's index is later used on this same array,
    // so the entries must keep their order until the answer has been read.
    CStringArray names;
    EnumPrinterNames(names, TRUE);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        TPrinter printer;
        printer.PrinterName = names[i];
        printers.Add(printer);
    }
}

} // namespace

// Names without the product prefix come back unchanged in both modes. Mode 1 turns "QV-Laser (from
// PC12)" into "QV-Laser"; mode 0 turns "QV-Laser" back into the first matching local printer,
// perhaps "QV-Laser (from PC07)". A printer remembered in one session can so be found in a later
// one from another workstation.
CString NormalizeDefaultPrinterName(LPCTSTR name, int mode)
{
    const CString text = name ? name : "";
    // A null name has become empty text by now. Lacking the prefix, it is returned empty, which
    // PostInitTasks takes as nothing to restore.
    if (text.Left((int)strlen(kProductPrinterPrefix)) != kProductPrinterPrefix)
        return text;
    if (mode == 1) {
        const int from = text.Find(kFromMark);
        // In "QV-Laser (from PC12)" the mark is found at 9, so 8 characters stay and the space
        // before the mark goes too. A name without the mark is kept whole.
        return from < 0 ? text : text.Left(from > 0 ? from - 1 : 0);
    }
    CStringArray printers;
    GetPrinterNamesForMonitor(printers, "Quorvane Monitor", PRINTER_ENUM_LOCAL);
    // The remembered text has to be the beginning of the printer's name, in any letter case. When
    // several printers begin with it, the order of the enumeration decides; when none does, the
    // caller gets the remembered text itself.
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        if (printers[i].Left(text.GetLength()).CompareNoCase(text) == 0)
            return printers[i];
    return text;
}

LRESULT CPPBackProcess::OnPostInitMessage(WPARAM, LPARAM)
{
    return PostInitTasks();
}

// The order of the steps matters: the printers are created before the default printer is asked for
// or restored, because either may name a printer that did not exist before. Failures along the way
// are logged, and the tasks go on; the result is 0 in every case.
LRESULT CPPBackProcess::PostInitTasks()
{
    const BOOL alertUsers = RegGetHKLMQuorvaneUSRAlertFinalUsers() ? TRUE : FALSE;
    Log().Debug("Post initialisation tasks...");

    if (SessionValueQuorvaneUSRClientCompatibility() == 3) {
        Log().Info("Sending a message to client through the VC...");
        CString greeting;
        greeting.Format("Quorvane client connected to server : %s", (LPCTSTR)GetComputerNameString());
        // A greeting that cannot be sent costs only a warning. The channel name is looked at
        // afterwards in both cases.
        if (!m_channel.WriteClientLog(kGreetingLogLevel, greeting))
            QV_LOG(Log(), LogLevelWarn, "Unable to send a message to client (%s)",
                   (LPCTSTR)m_channel.GetLastErrorText());
        // An old client answers on the fallback channel and knows its work
        // directory by the old name.
        if (m_channel.GetChannelName() != "QORPRT")
            SetStationWorkDirVariable("QOROLDWORKDIR");
    }

    CreateSendToLink();

    if (SessionValueQuorvaneUSRDisplayWaitingForPrintersCreationMessage()) {
        Log().Info("Displaying waiting message...");
        // The tip is held by the page and not by this method, so that HideWaitingMessage can reach
        // it. If its window cannot be created, the printers are created without a message.
        m_waitingTip = std::make_unique<CWndTip>();
        m_waitingTip->m_backgroundColour = RGB(255, 0, 0);
        if (m_waitingTip->Create(nullptr)) {
            m_waitingTip->SetMargins(4, 4);
            m_waitingTip->SetPositionMode(5);
            m_waitingTip->SetText(FormatPlainMessageText(GetLanguage(), MSG_USR_WAITING_PRINTERS_CREATION));
            m_waitingTip->Show(TRUE, 0);
        }
    }

    // Both calls are given the same list of printer names, but only CreateUserPrinters can set
    // creationStarted. Terminal printers of a Linux client alone therefore do not lead to the
    // question about the default printer below.
    CString printersCreated, portsCreated;
    BOOL creationStarted = FALSE;
    CreateLinuxClientPrinters(alertUsers, printersCreated);
    CreateUserPrinters(creationStarted, alertUsers, printersCreated, portsCreated);
    QV_LOG(Log(), LogLevelInfo, "Printers created: '%s'", (LPCTSTR)printersCreated);
    QV_LOG(Log(), LogLevelInfo, "Ports created: '%s'", (LPCTSTR)portsCreated);

    // The tip has to go before the modal dialog below, which would otherwise come up while the
    // user is still told to wait.
    HideWaitingMessage();

    // The question needs all three conditions: a creation that was started, the machine's setting,
    // and a user who has not declined it. Once it is asked, the configured default printer in the
    // other branch is not applied, even if the user cancels; the current default printer then
    // stays.
    if (creationStarted && RegGetHKLMQuorvaneUSRAskForChooseDefaultPrinter() &&
        !RegGetHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser()) {
        TPrinterArray printers;
        CollectAllPrinters(printers);
        CPrintersChoiceDlg choice(&printers, (short)GetLanguage(), this);
        choice.m_caption = FormatPlainMessageText(GetLanguage(), MSG_QUORVANE_CHOOSE_DEFAULT_PRINTER);
        choice.m_preselected = GetDefaultPrinterName();
        choice.m_showDontAsk = 1;
        // OK alone is not enough: the index must also lie within the array, since it is used on it
        // below. "Don't ask again" counts only together with a valid choice, so cancelling the
        // dialog never switches the question off.
        if (choice.DoModal() == IDOK && choice.m_chosenIndex >= 0 && choice.m_chosenIndex < printers.GetSize()) {
            if (choice.m_dontAskAgain) {
                Log().Info("'Don't ask me again' option is checked.");
                RegSetHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser(1);
                if (m_sheet) {
                    CPPUserCustomizedOptions& options = m_sheet->GetCustomizedOptionsPage();
                    // A property page has a window only once it has been shown. Without one there
                    // is no box to tick, and the registry value written above is enough.
                    if (options.m_hWnd)
                        CheckDlgButton(options.m_hWnd, IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER, BST_CHECKED);
                }
            }
            const CString chosen = printers[choice.m_chosenIndex].PrinterName;
            QV_LOG(Log(), LogLevelInfo, "Default printer choosen: '%s'", (LPCTSTR)chosen);
            // Two forms of the name are in use here: the registry gets the one without the
            // workstation part, while Windows is given the full name of the printer present now.
            const CString remembered = NormalizeDefaultPrinterName(chosen, 1);
            QV_LOG(Log(), LogLevelInfo, "USR Default system printer name to register: '%s'", (LPCTSTR)remembered);
            RegSetHKCUQuorvaneUSRDefaultSystemPrinterName(remembered);
            QV_LOG(Log(), LogLevelInfo, "Current default printer: '%s'", (LPCTSTR)GetDefaultPrinterName());
            QV_LOG(Log(), LogLevelInfo, "Setting default printer: '%s'...", (LPCTSTR)chosen);
            // The choice is already in the registry at this point, so a failure here does not lose
            // it for the next start.
            if (!SetDefaultPrinterA(chosen))
                QV_LOG(Log(), LogLevelError, "Unable to set default printer '%s' (%s)", (LPCTSTR)chosen,
                       ::GetLastErrorText());
            ReportText(ALERT_NONE, REPORT_INFO, "New default printer: '%s'", (LPCTSTR)GetDefaultPrinterName());
        }
    } else if (SessionValueQuorvaneUSRDefaultPrinter()) {
        Log().Info("'Default printer' option is checked in 'ADM' options.");
        QV_LOG(Log(), LogLevelInfo, "Current default printer: '%s'", (LPCTSTR)GetDefaultPrinterName());
        CString name = SessionValueQuorvaneUSRDefaultPrinterName();
        // The mark stands for the printer remembered by the question above in an earlier session,
        // and is replaced by that name. Any other text is taken as a printer name as it is.
        if (name == kSystemPrinterMark) {
            name = NormalizeDefaultPrinterName(RegGetHKCUQuorvaneUSRDefaultSystemPrinterName(), 0);
            QV_LOG(Log(), LogLevelDebug, "Default printer restored from USR/HKCU : '%s'", (LPCTSTR)name);
        }
        // An empty name, whether configured or remembered, leaves the current default printer
        // alone.
        if (!name.IsEmpty()) {
            ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_SETTING_DEFAULT_PRINTER, (LPCTSTR)name);
            SetDefaultPrinterA(name);
            // Success is judged by reading the default printer back, not by the result of the
            // call.
            const CString current = GetDefaultPrinterName();
            if (current != name)
                QV_LOG(Log(), LogLevelWarn, "Default printer '%s' not properly set", (LPCTSTR)name);
            ReportText(ALERT_NONE, REPORT_INFO, "New default printer: '%s'", (LPCTSTR)current);
        }
    }

    // This runs on every path, after the printers have been created and the default printer has
    // been settled.
    FillDefaultPrinters();
    QV_LOG(Log(), LogLevelInfo, "All printers are '%s'", (LPCTSTR)FormatLocalPrintersList(TRUE, ','));
    QV_LOG(Log(), LogLevelInfo, "Finally, my default printer is '%s'", (LPCTSTR)GetDefaultPrinterName());
    return 0;
}

void CPPBackProcess::HideWaitingMessage()
{
    // The tip is only hidden and the object stays with the page, so calling this again, or without
    // a tip ever made, does no harm.
    if (m_waitingTip && m_waitingTip->m_hWnd) {
        Log().Info("Hiding waiting message...");
        m_waitingTip->Show(FALSE, 0);
    }
}

CString CPPBackProcess::GetSendToLinkPath()
{
    // Creating and removing the link both take the path from here. The link is found again only
    // while the configured label, or the language that supplies the text for an empty one, stays
    // the same. A label "My printer" gives "My printer.lnk" in the user's send-to folder.
    CString label = SessionValueQuorvaneUSRSendToLinkQuorvaneClientPrinterLabel();
    if (label.IsEmpty())
        label = FormatPlainMessageText(GetLanguage(), MSG_QUORVANE_PRINTING_WORKSTATION);
    CString path;
    path.Format("%s\\%s.lnk", (LPCTSTR)GetSpecialFolder(CSIDL_SENDTO), (LPCTSTR)label);
    return path;
}

void CPPBackProcess::CreateSendToLink()
{
    if (!SessionValueQuorvaneUSRSendToLinkQuorvaneClientPrinterCreation())
        return;
    Log().Info("Creating 'Send to' link for Quorvane client printer...");
    const CString linkPath = GetSendToLinkPath();
    CString program;
    program.Format("%s\\%s", (LPCTSTR)GetModuleDirectory(), "QuorvaneSendTo.exe");
    QV_LOG(Log(), LogLevelDebug, "LinkPath:'%s', ProgramToLaunch:'%s'", (LPCTSTR)linkPath, (LPCTSTR)program);
    CShellLink link;
    // Each step runs only if the one before it succeeded, so a link whose properties could not be
    // set is not saved.
    if (link.Create(linkPath) && link.SetProperties(program, "", "-printpdf", "", "", 0, SW_SHOWNORMAL) &&
        link.Save())
        QV_LOG(Log(), LogLevelInfo, "'Send to' link '%s' successfully created.", (LPCTSTR)linkPath);
    else
        QV_LOG(Log(), LogLevelError, "Unable to create 'Send to' link '%s' (%s)", (LPCTSTR)linkPath,
               ::GetLastErrorText());
}

void CPPBackProcess::RemoveSendToLink()
{
    // The same setting governs creation and removal; with it off, a link left from an earlier
    // session is not touched.
    if (!SessionValueQuorvaneUSRSendToLinkQuorvaneClientPrinterCreation())
        return;
    ReportText(ALERT_NONE, REPORT_INFO, "Destroying 'Send to' link for Quorvane client printer...");
    const CString linkPath = GetSendToLinkPath();
    // A link that the user has already deleted also ends in the error branch. ALERT_NONE keeps
    // that report from becoming an alert in spite of its error level.
    if (DeleteFileA(linkPath))
        ReportText(ALERT_NONE, REPORT_INFO, "'Send to' link '%s' successfully removed.", (LPCTSTR)linkPath);
    else
        ReportText(ALERT_NONE, REPORT_ERROR, "Unable to remove 'Send to' link '%s' (%s)", (LPCTSTR)linkPath,
                   ::GetLastErrorText());
}
