// The engine's deliveries over the print protocol: jobs for a printer of a
// print server, raw or as a PDF, and documents for the archive; and what
// every print-service connection of the agent shares (its connection number,
// reply time-out and the account it speaks for).
#include "PPBackProcess.h"

#include <cstdarg>
#include <cstdio>

#include "PrintersChoiceDlg.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "printconfig/ArchiveFileInfos.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "printconfig/QuorvaneCommonNetwork.h"
#include "printconfig/QuorvaneCommonText.h"
#include "printconfig/PrintSvcClient.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

// The reference is bound on the first call, so the factory is asked for the logger at first use
// and not during static initialisation.
CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return logger;
}

const char kDefaultServicePort[] = "4558";

} // namespace

// Gives the client its settings, then connects; on FALSE the reason stays in the client, where
// callers read it with GetLastErrorText. A number is used up by each attempt, failed ones
// included.
BOOL CPPBackProcess::ConnectService(CPrintSvcClient& client, const CString& host, const CString& port)
{
    client.SetReplyTimeout(GetServiceReplyTimeout());
    client.SetConnectionNumber((DWORD)NextConnectionNumber());
    return client.Connect(host + ":" + port);
}

// Formats the message for the user's language once, so the report and the optional box show the
// same text. The arguments pass through "...", where a CString object has no conversion: callers
// must cast to LPCTSTR and match the types the message's format expects.
void CPPBackProcess::ReportServiceError(UINT alertType, BOOL showToUser, int messageId, ...)
{
    const CString format = GetMessageText(GetLanguage(), MSG_LEVEL_ERROR, messageId);
    char text[2000];
    va_list args;
    va_start(args, messageId);
    // The buffer holds 1999 characters and the ending zero; longer text is cut, not overrun.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Passing the finished text through "%s" keeps a percent sign in a host name or error text
    // from being read as a second format.
    ReportText(alertType, REPORT_ERROR, "%s", text);
    if (showToUser)
        ShowError(text);
}

// The first call returns 1, the next 2, and so on; the count lives in the process and starts again
// with it. Nothing locks the counter, so a caller on a second thread could draw the same number.
int CPPBackProcess::NextConnectionNumber()
{
    // The agent's connections are all made on its one user-interface thread.
    static int next = 1;
    return next++;
}

DWORD CPPBackProcess::GetServiceReplyTimeout()
{
    const int seconds = RegGetHKLMQuorvaneUSRSocketWaitRecvTimeOut();
    // A negative setting means 60 seconds; 0 and above pass unchanged, so 0 stays 0 and 45 stays
    // 45.
    return seconds < 0 ? 60 : (DWORD)seconds;
}

CString CPPBackProcess::GetAccountUserName()
{
    // Room for the longest Windows user name, 256 characters, and its zero byte. When the call
    // fails the result is an empty string, which GetAccountSidText tests for.
    char name[257] = "";
    DWORD size = sizeof(name);
    return GetUserNameA(name, &size) ? CString(name) : CString();
}

BOOL CPPBackProcess::GetAccountSidText(CString& sidText)
{
    const CString user = GetAccountUserName();
    // An empty name stops here, before the lookup, so a failed user name query is never turned
    // into a SID search for "".
    return !user.IsEmpty() && GetUserSid("", user, sidText);
}

DWORD CPPBackProcess::GetAgentSessionId()
{
    DWORD session = 0;
    // The return value is not checked: on failure session keeps its initial 0, which a caller
    // can't tell from the real session 0.
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return session;
}

// Settles the target first, then the file: a direct job sends the spool as it is, the others go
// through ConvertPSToPDF, and SendToServer gets the result. An empty list, a cancelled dialog or a
// failed conversion ends the job before any connection is made.
void CPPBackProcess::PrintOnServer(LPCTSTR spoolPath, const CPrintDatasUSR& record)
{
    CString server = record.Header.RemoteHost;
    CString printer = record.Header.RemotePrinter;
    BOOL direct = record.Header.DirectPrinting ? TRUE : FALSE;
    QV_LOG(Log(), LogLevelInfo, "Sending spool to '%s' (RemoteHost:'%s', RemotePrinter:'%s', DirectPrinting:%d)",
           record.Header.PrinterName, (LPCTSTR)server, (LPCTSTR)printer, (int)direct);

    // Both names are needed. A record with a server but no printer still opens the dialog, and the
    // choice then replaces server, printer and the direct flag together, so the three come from
    // one entry.
    if (server.IsEmpty() || printer.IsEmpty()) {
        if (m_userPrinters.GetSize() == 0) {
            Log().Warn("No QuorvaneS printer defined.");
            AfxMessageBox("Aucune imprimante QuorvaneS définie.", MB_OK);
            return;
        }
        CPrintersChoiceDlg choice(&m_userPrinters, (short)GetLanguage(), this);
        choice.m_preselected = RegGetHKCUQuorvaneUSRDefaultQVPrinterName();
        choice.m_showDontAsk = 0;
        // The index is checked against the list even after IDOK, because it is used directly as a
        // subscript below.
        if (choice.DoModal() != IDOK || choice.m_chosenIndex < 0 || choice.m_chosenIndex >= m_userPrinters.GetSize()) {
            Log().Debug("Printing canceled by user !!!!!");
            return;
        }
        const TPrinter& chosen = m_userPrinters[choice.m_chosenIndex];
        m_chosenServer = chosen.ServerHost;
        m_chosenPrinter = chosen.PrinterName;
        direct = chosen.DirectPrinting ? TRUE : FALSE;
        QV_LOG(Log(), LogLevelInfo, "Server/Printer choosen: %s@%s(%s), DirectPrinting:%u", (LPCTSTR)chosen.PrinterName,
               (LPCTSTR)chosen.ServerHost, (LPCTSTR)chosen.ServerLabel, (unsigned)direct);
        // Saved only after a confirmed choice, so cancelling leaves the earlier default to be
        // preselected next time.
        RegSetHKCUQuorvaneUSRDefaultQVPrinterName(chosen.PrinterName);
        server = m_chosenServer;
        printer = m_chosenPrinter;
    }

    CString file = spoolPath;
    // Stays 0 for a direct job: RAWPrintFile takes no copy count, and the number only shows up in
    // the messages.
    DWORD copies = 0;
    if (direct) {
        QV_LOG(Log(), LogLevelInfo, "Direct printing set for '%s' (remote:%s).", record.Header.PrinterName,
               (LPCTSTR)printer);
    } else {
        int found = 1;
        if (!ConvertPSToPDF(spoolPath, record, "", file, found))
            return;
        copies = (DWORD)found;
    }
    ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_SENDING_SPOOL_QUORVANES_SERVER_PRINTER_COPY, (LPCTSTR)file,
                  (LPCTSTR)server, (LPCTSTR)printer, (unsigned)copies);
    SendToServer(server, printer, record.Header.DocName, file, direct, copies);
}

// One connection for one job. Failure to connect may be shown to the user, depending on the
// setting; a failed print is only reported. The client's error text is read before Close.
void CPPBackProcess::SendToServer(LPCTSTR server, LPCTSTR printer, LPCTSTR documentName, LPCTSTR filePath,
                                  BOOL direct, DWORD copies)
{
    QV_LOG(Log(), LogLevelDebug, "Sending '%s' [%s] to '%s/%s' for printing (DirectPrinting:%u, Copy(ies):%u)...",
           filePath, documentName, server, printer, (unsigned)direct, (unsigned)copies);
    CString host, port;
    SplitHostPort(server, kDefaultServicePort, host, port);
    ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_CONNECTING_QUORVANE_SERVER, (LPCTSTR)host, (LPCTSTR)port);
    CPrintSvcClient client;
    if (!ConnectService(client, host, port)) {
        ReportServiceError(ALERT_QUORVANES, RegGetHKLMQuorvaneUSRAlertFinalUsers(),
                           MSG_USR_UNABLE_CONNECT_QUORVANE_SERVER, (LPCTSTR)host, (LPCTSTR)port,
                           (LPCTSTR)client.GetLastErrorText());
        return;
    }

    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_PRINTING_FILE, filePath, printer);
    const CString user = GetAccountUserName();
    BOOL printed;
    if (direct) {
        CString jobName;
        // User "anna" printing "Report" gives the job name "anna-Report". Only the raw call takes
        // a job name; the PDF call takes the copy count instead.
        jobName.Format("%s-%s", (LPCTSTR)user, documentName);
        printed = client.RAWPrintFile(user, filePath, printer, jobName);
    } else {
        printed = client.PDFPrintFile(user, filePath, printer, copies);
    }
    if (printed)
        ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_FILE_PRINTED, filePath, printer);
    else
        ReportMessage(ALERT_QUORVANES, REPORT_ERROR, MSG_UNABLE_PRINT_FILE, filePath, printer,
                      (LPCTSTR)client.GetLastErrorText());
    client.Close();
}

void CPPBackProcess::ConvertAndArchive(LPCTSTR spoolPath, const CPrintDatasUSR& record)
{
    QV_LOG(Log(), LogLevelInfo, "Converting and archiving PS file '%s'...", spoolPath);
    // The conversion files an archived job's PDF itself; the archive port's
    // job goes in once all the same.
    CPrintDatasUSR archived = record;
    // Cleared in a copy, so the conversion doesn't archive the PDF a second time while ArchiveFile
    // below still gets the caller's record. The copy count is needed for the call but not used
    // afterwards.
    archived.Header.Flags &= ~USR_FLAG_ARCHIVED;
    CString pdfPath;
    int copies = 1;
    if (!ConvertPSToPDF(spoolPath, archived, "", pdfPath, copies))
        return;
    ArchiveFile(this, pdfPath, record, GetPdfPageCount(pdfPath));
}

// Sends one file with its description to the archive server. The outcome goes to the log alone:
// the function returns nothing, so callers carry on the same way after a failure.
void ArchiveFile(CPPBackProcess* /*engine*/, LPCTSTR filePath, const CPrintDatasUSR& record, DWORD pageCount)
{
    const CString server = RegGetHKLMQuorvaneArcServerHostname();
    QV_LOG(Log(), LogLevelInfo, "Archiving file:%s to %s (%u pages)...", filePath, (LPCTSTR)server,
           (unsigned)pageCount);
    CString host, port;
    SplitHostPort(server, kDefaultServicePort, host, port);
    CPrintSvcClient client;
    if (!CPPBackProcess::ConnectService(client, host, port)) {
        QV_LOG(Log(), LogLevelError, "unable to connect to %s (%s)", (LPCTSTR)server,
               (LPCTSTR)client.GetLastErrorText());
        return;
    }
    const CString user = CPPBackProcess::GetAccountUserName();
    CString sid;
    // The archive entry is filed under the SID, so without one nothing is sent. The connection is
    // already open here and has to be ended on this path too.
    if (!CPPBackProcess::GetAccountSidText(sid)) {
        QV_LOG(Log(), LogLevelError, "Unable to get SID for '%s %s'", (LPCTSTR)GetComputerNameString(), (LPCTSTR)user);
        client.Disconnect();
        return;
    }
    CArchiveFileInfos infos;
    infos.SID = sid;
    infos.Owner = user;
    // The computer the agent runs on, not the archive server.
    infos.Server = GetComputerNameString();
    infos.Printer = record.Header.PrinterName;
    infos.Document = record.Header.DocName;
    infos.OriginalFileName = GetPathPart(filePath, PathPartFileName);
    infos.NotifyUser = (record.Header.Flags & USR_FLAG_NOTIFY_USER) ? 1 : 0;
    infos.PageCount = pageCount;
    if (client.GetArchiveFileName(sid, filePath, infos))
        QV_LOG(Log(), LogLevelInfo, "File %s archived successfully", filePath);
    else
        QV_LOG(Log(), LogLevelError, "error while archiving %s (%s)", filePath, (LPCTSTR)client.GetLastErrorText());
    client.Disconnect();
}
