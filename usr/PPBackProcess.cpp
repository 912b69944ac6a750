/*
 * Receives print jobs and requests over local connections and keeps a record of each in m_jobs,
 * driven by window messages. TakeConnections adds a record and a header deadline for each socket
 * the listener hands over; OnRead and OnClose read from it and pass the bytes to TakeBytes, which
 * collects the header, has StartJob check the sender and open the spool file, and writes the rest
 * there. A completed job ends with Ready set, a failed one in FailJob, after which its record must
 * not be used. Report boxes run a message loop, so these methods can be entered again meanwhile.
 */
#include "PPBackProcess.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "WndTip.h"
#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LogSafeText.h"
#include "messages/MessageIds.h"
#include "network/SockError.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/service/WinSvc.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "settings/QuorvaneSettings.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess"); return logger; }

const int kDataPiece = 65536;

// Until the header is whole only its own bytes are read, so that the job's
// never go into it.
int ReadSize(const CPrintDatasUSR& record)
{
    // With 100 header bytes still missing, 100 are asked for even if more have arrived.
    return record.HeaderReceived ? kDataPiece : (int)(USR_HEADER_SIZE - record.HeaderBytes());
}

const char* EventName(WORD event)
{
    switch (event) {
    case FD_READ: return "FD_READ";
    case FD_WRITE: return "FD_WRITE";
    case FD_OOB: return "FD_OOB";
    case FD_ACCEPT: return "FD_ACCEPT";
    case FD_CONNECT: return "FD_CONNECT";
    case FD_CLOSE: return "FD_CLOSE";
    default: return "[Unknwon WSA Event]";
    }
}

// A handle of the service control manager, closed with its owner.
class CServiceHandle
{
public:
    explicit CServiceHandle(SC_HANDLE handle) : m_handle(handle) {}
    ~CServiceHandle()
    {
        if (m_handle)
            CloseServiceHandle(m_handle);
    }
    // A copy would close the same handle a second time.
    CServiceHandle(const CServiceHandle&) = delete;
    CServiceHandle& operator=(const CServiceHandle&) = delete;
    operator SC_HANDLE() const { return m_handle; }

private:
    SC_HANDLE m_handle;
};

// The process of the running "Spooler" service; 0 when none runs.
DWORD SpoolerProcessId()
{
    CServiceHandle manager(OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT));
    if (!manager)
        return 0;
    CServiceHandle service(OpenServiceA(manager, "Spooler", SERVICE_QUERY_STATUS));
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!service
        || !QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof(status),
                                 &needed)
        || status.dwCurrentState != SERVICE_RUNNING)
        return 0;
    return status.dwProcessId;
}

// A send-to request names a file of its user's: it goes on only as a PDF of
// the file system that the user can read, never as a device or a pipe that
// its delivery would read without end.
BOOL IsReadablePdfFile(LPCTSTR path, CString& error)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error.Format("unable to read it (%s)", (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    BOOL pdf = FALSE;
    // The type is asked before the first read, since reading a pipe or a device could block the
    // page's thread.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        error = "it is no file";
    } else {
        char head[5] = {};
        DWORD read = 0;
        // A file shorter than five bytes fails on the count: of a 3 byte file, read is 3, not 5.
        pdf = ReadFile(file, head, sizeof(head), &read, nullptr) && read == sizeof(head)
              && std::memcmp(head, "%PDF-", sizeof(head)) == 0;
        if (!pdf)
            error = "it is no PDF file";
    }
    CloseHandle(file);
    return pdf;
}
}

CPPBackProcess::~CPPBackProcess()
{
    // The listener goes first, so that its thread adds no connection while the rest is taken down.
    // The jobs still held then have their sockets closed, and their spool files are closed, not
    // discarded as in FailJob.
    m_listener.Stop();
    CPrintDatasUSR record;
    while (m_jobs.TakeFirst(record)) {
        if (record.socketId != INVALID_SOCKET)
            closesocket(record.socketId);
        record.CloseSpoolFile();
    }
}

BOOL CPPBackProcess::CreateJobListener()
{
    // The port depends on the session, so that agents of several sessions on one machine do not
    // meet: base 5000 and session 2 give 5002.
    const DWORD port = CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase() + GetAgentSessionId();
    if (m_listener.Start(port, m_hWnd, WM_QV_JOB_CONNECTION))
        return TRUE;
    m_lastError = m_listener.GetLastErrorText();
    return FALSE;
}

void CPPBackProcess::OnSocketEvent(SOCKET socket, LPARAM lParam)
{
    const WORD event = WSAGETSELECTEVENT(lParam);
    const WORD error = WSAGETSELECTERROR(lParam);
    if (error != 0) {
        QV_LOG(Log(), LogLevelError, "Comm event error in id:%d (%s)", (int)socket, (LPCTSTR)GetSockErrorText(error));
        CPrintDatasUSR* record = m_jobs.Find(socket);
        if (record) {
            ReportLostJob(*record, GetSockErrorText(error));
            FailJob(record);
        } else {
            closesocket(socket);
        }
        return;
    }
    QV_LOG(Log(), LogLevelDebug, "Event %s (id:%08x)", EventName(event), (unsigned)event);
    switch (event) {
    case FD_READ: OnRead(socket); break;
    case FD_CLOSE: OnClose(socket); break;
    case FD_WRITE:
        QV_LOG(Log(), LogLevelDebug, "FD_WRITE: ready to write socket id:%d", (int)socket);
        break;
    default: break;
    }
}

void CPPBackProcess::TakeConnections()
{
    TJobConnection connection;
    // The queue is emptied at each message, so one message may serve several connections and a
    // later one find none.
    while (m_listener.TakeConnection(connection)) {
        if (connection.socket == INVALID_SOCKET) {
            ReportLostJob(connection.lostReason);
            continue;
        }
        Log().Debug("Adding a new printing datas object");
        CPrintDatasUSR record;
        record.socketId = connection.socket;
        record.senderAccount = connection.senderAccount;
        m_jobs.Add(record);
        // Overwrites a deadline left under the same number, as the system reuses the values of
        // closed sockets.
        m_headerDeadlines[connection.socket] = GetTickCount() + JOB_HEADER_TIMEOUT;
        // Also makes the socket non-blocking, on which the WSAEWOULDBLOCK tests in OnRead and
        // OnClose rely. Data that came before this call still raise FD_READ.
        if (WSAAsyncSelect(connection.socket, m_hWnd, WM_QV_SOCKET_EVENT, FD_READ | FD_WRITE | FD_OOB | FD_CLOSE)
            != 0) {
            CString reason;
            reason.Format("connection closed (socket id:%d): unable to set asynchrone select option (%s)",
                          (int)connection.socket, (LPCTSTR)GetLastSockErrorText());
            // Removed before the report, whose box lets other messages in.
            FailJob(m_jobs.Find(connection.socket));
            ReportLostJob(reason);
        }
    }
}

void CPPBackProcess::CloseIdleConnections()
{
    const DWORD now = GetTickCount();
    std::vector<SOCKET> overdue;
    for (auto it = m_headerDeadlines.begin(); it != m_headerDeadlines.end();) {
        const CPrintDatasUSR* record = m_jobs.Find(it->first);
        if (!record || record->HeaderReceived) {
            it = m_headerDeadlines.erase(it);
            continue;
        }
        // The signed difference survives the tick count's return to zero: at 0xFFFFFFF0 a deadline
        // of 0x00000010 gives -32, not yet due, where a plain comparison would call it overdue.
        if ((LONG)(now - it->second) >= 0)
            overdue.push_back(it->first);
        ++it;
    }
    // The report's box runs a message loop that may come back here: the
    // list of deadlines is not walked meanwhile.
    for (SOCKET socket : overdue) {
        m_headerDeadlines.erase(socket);
        // A page busy converting reads late: what came meanwhile counts.
        OnRead(socket);
        // Looked up anew, since OnRead may have failed the job and removed its record.
        CPrintDatasUSR* record = m_jobs.Find(socket);
        if (!record || record->HeaderReceived)
            continue;
        CString reason;
        reason.Format("connection closed (socket id:%d): no whole header within %u ms (%d bytes)", (int)socket,
                      (unsigned)JOB_HEADER_TIMEOUT, (int)record->HeaderBytes());
        FailJob(record);
        ReportLostJob(reason);
    }
}

void CPPBackProcess::ReportLostJob(const CString& reason)
{
    CString text;
    text.Format("Print job lost: %s", (LPCTSTR)reason);
    // Goes through %s so that a percent sign in the reason is not taken for a format.
    ReportText(ALERT_MISC, REPORT_ERROR, "%s", (LPCTSTR)text);
    // Any local process can make connections fail: the boxes of a burst of
    // them must not pile up one inside the other's message loop.
    if (!CQuorvaneCommon::RegGetHKLMQuorvaneUSRAlertFinalUsers() || m_showingLostJob)
        return;
    // The flag spans the whole time of the box: a loss reported from within its message loop goes
    // to ReportText but opens no second box here.
    m_showingLostJob = TRUE;
    ShowError(text);
    m_showingLostJob = FALSE;
}

void CPPBackProcess::OnRead(SOCKET socket)
{
    CPrintDatasUSR* record = m_jobs.Find(socket);
    if (!record) {
        QV_LOG(Log(), LogLevelWarn,
               "FD_READ: unable to retrieve associated print datas object for socket id:%d (maybe already ended)",
               (int)socket);
        m_jobs.Dump();
        closesocket(socket);
        return;
    }
    BYTE buffer[kDataPiece];
    // One recv for each FD_READ is enough: the call makes Winsock post the message again if data
    // remain.
    const int received = recv(socket, reinterpret_cast<char*>(buffer), ReadSize(*record), 0);
    // The data may have been read already, by CloseIdleConnections for one, before this message
    // was handled.
    if (received < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
        return;
    if (received < 0) {
        const CString error = GetLastSockErrorText();
        if (record->HeaderReceived)
            QV_LOG(Log(), LogLevelError, "FD_READ: '%s' socket read error %s", (LPCTSTR)record->spoolFileName,
                   (LPCTSTR)error);
        else
            QV_LOG(Log(), LogLevelError, "FD_READ: socket read error %s", (LPCTSTR)error);
        ReportLostJob(*record, error);
        FailJob(record);
        return;
    }
    // FALSE means that the job has failed and its record is gone, so nothing below may touch it.
    if (!TakeBytes(socket, record, buffer, received))
        return;
    QV_LOG(Log(), LogLevelDebug, "FD_READ: Communication :%d bytes read (id:%d)", received, (int)socket);
}

// Takes one piece of a connection, the header's bytes or the job's but never both, as ReadSize
// stops at the header's end. On TRUE the connection goes on; on FALSE FailJob has closed it and
// removed the record, and the caller must return at once.
BOOL CPPBackProcess::TakeBytes(SOCKET socket, CPrintDatasUSR* record, const BYTE* bytes, int count)
{
    if (record->HeaderReceived) {
        if (record->WriteData(bytes, (size_t)count))
            return TRUE;
        FailJob(record);
        return FALSE;
    }
    record->TakeHeaderBytes(bytes, (size_t)count);
    if (!record->HeaderComplete())
        return TRUE;
    // Set before StartJob, whose report may run a message loop: CloseIdleConnections then no
    // longer counts this connection as waiting for its header.
    record->HeaderReceived = 1;
    if (StartJob(*record))
        return TRUE;
    // Searched for again rather than reused, since messages handled during StartJob's report may
    // have removed the record; FailJob accepts null.
    FailJob(m_jobs.Find(socket));
    return FALSE;
}

// Asked anew at each call, so a restarted spooler counts with its present process. The result is
// empty when the account cannot be found, which MayHandOverJobs takes as no match.
CString CPPBackProcess::GetSpoolerAccount()
{
    std::string account;
    if (const DWORD spooler = SpoolerProcessId()) {
        if (QvProcessAccountName(spooler, &account))
            return account.c_str();
        QV_LOG(Log(), LogLevelError, "Unable to get the account of the spooler's process %u (%s)", (unsigned)spooler,
               ::GetLastErrorText());
        return CString();
    }
    // The spooler linked into a process of its own runs as the machine's
    // services do: as the host user, whichever user that process plays.
    if (QvProcessHostAccountName(GetCurrentProcessId(), &account))
        return account.c_str();
    QV_LOG(Log(), LogLevelError, "Unable to get the account of the machine's services (%s)", ::GetLastErrorText());
    return CString();
}

// Another user's process would have its data printed as this user's; the
// spooler, an administrator and the user's own programs (the utility's file
// command) may hand jobs over.
BOOL CPPBackProcess::MayHandOverJobs(const CString& account)
{
    // An unknown sender is refused before the comparison, as m_ownAccount can be empty too and the
    // two would then match.
    if (account.IsEmpty())
        return FALSE;
    if (account == m_ownAccount)
        return TRUE;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    // A failed lookup does not refuse yet: the spooler's account is still compared below.
    if (LookupAccountNameA(NULL, account, sid, &sidLength, domain, &domainLength, &use) && QvSidIsAdministrator(sid))
        return TRUE;
    const CString spooler = GetSpoolerAccount();
    return !spooler.IsEmpty() && account == spooler;
}

// Runs once for a connection, when its header is whole: decodes it, checks the sender, then closes
// the agent, takes over a PDF or creates the spool file of a job. FALSE makes TakeBytes fail the
// connection.
BOOL CPPBackProcess::StartJob(CPrintDatasUSR& record)
{
    if (!record.DecodeHeader()) {
        QV_LOG(Log(), LogLevelError, "FD_READ: invalid header on socket id:%d (%s)", (int)record.socketId,
               (LPCTSTR)record.GetLastErrorText());
        return FALSE;
    }
    const BOOL request = record.Header.PortType == USR_REQUEST_CLOSE || record.Header.PortType == USR_REQUEST_SENDTO;
    // Requests are held to a stricter rule than jobs: an administrator with another account may
    // send a job but not close the agent. With the own account unknown, every request is refused.
    if (request && (m_ownAccount.IsEmpty() || record.senderAccount != m_ownAccount)) {
        QV_LOG(Log(), LogLevelWarn, "Request %u refused: sent by user '%s', not by '%s'",
               (unsigned)record.Header.PortType, (LPCTSTR)record.senderAccount, (LPCTSTR)m_ownAccount);
        return FALSE;
    }
    if (!request && !MayHandOverJobs(record.senderAccount)) {
        CString reason;
        reason.Format("'%s' refused: sent by user '%s', neither the spooler's account, an administrator nor '%s'",
                      (LPCTSTR)LogSafeText(record.Header.DocName), (LPCTSTR)record.senderAccount, (LPCTSTR)m_ownAccount);
        ReportLostJob(reason);
        return FALSE;
    }
    if (record.Header.PortType == USR_REQUEST_CLOSE) {
        Log().Info("QuorvaneUSR requested to be closed.");
        if (m_onCloseRequest)
            m_onCloseRequest();
        else if (CPropertySheet* sheet = GetSheet())
            sheet->EndDialog(IDOK);
        return TRUE;
    }
    if (record.Header.PortType == USR_REQUEST_SENDTO) {
        CString refusal;
        if (!IsReadablePdfFile(record.Header.DocName, refusal)) {
            QV_LOG(Log(), LogLevelWarn, "SendTo file request refused (PDFFile:%s): %s",
                   (LPCTSTR)LogSafeText(record.Header.DocName), (LPCTSTR)refusal);
            return FALSE;
        }
        ReportText(ALERT_NONE, REPORT_INFO, "SendTo file request received (PDFFile:%s).",
                   (LPCTSTR)LogSafeText(record.Header.DocName));
        // No copy is made: the record names the user's own file, and IsSendTo tells it from a
        // spool file.
        record.spoolFileName = record.Header.DocName;
        record.IsSendTo = 1;
        return TRUE;
    }
    // The number rises even if the file cannot be created, so two jobs with one document name pass
    // different numbers.
    const CString path =
        CPrintDatasUSR::JobFilePath(CQuorvaneCommon::GetUsrWorkDir(), record.Header.DocName, m_jobNumber++);
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_CREATING_FILE, (LPCTSTR)path);
    if (!record.CreateSpoolFile(path)) {
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_UNABLE_CREATE_FILE, (LPCTSTR)path,
                      (LPCTSTR)record.GetLastErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "file %s created", (LPCTSTR)path);
    return TRUE;
}

void CPPBackProcess::OnClose(SOCKET socket)
{
    QV_LOG(Log(), LogLevelDebug, "FD_CLOSE: Closing socket id:%d", (int)socket);
    QV_LOG(Log(), LogLevelInfo, "Closing connection (socket id:%d)", (int)socket);
    CPrintDatasUSR* record = m_jobs.Find(socket);
    if (!record) {
        QV_LOG(Log(), LogLevelError, "FD_CLOSE: unable to retrieve associated print datas object for socket id:%d",
               (int)socket);
        m_jobs.Dump();
        closesocket(socket);
        return;
    }
    QV_LOG(Log(), LogLevelDebug, "Checking if no more datas are available for id:%d...", (int)socket);
    // The close may come before the last data were read: the connection is
    // read to its end, header bytes included.
    BYTE buffer[kDataPiece];
    // No further message will fetch what is left, so all of it is read here: 150000 bytes take at
    // least three rounds, of 65536, 65536 and 18928.
    for (;;) {
        const int received = recv(socket, reinterpret_cast<char*>(buffer), ReadSize(*record), 0);
        if (received == 0)
            break;
        if (received < 0) {
            if (WSAGetLastError() == WSAEWOULDBLOCK)
                break;
            // A sender that ends its job closes the connection; one that
            // resets it (a spooler that died, a job cut short) never sent
            // the job's end, so what came is not the job.
            const CString error = GetLastSockErrorText();
            QV_LOG(Log(), LogLevelError, "FD_CLOSE: socket read error %s", (LPCTSTR)error);
            ReportLostJob(*record, error);
            FailJob(record);
            return;
        }
        if (!TakeBytes(socket, record, buffer, received))
            return;
    }
    if (!record->HeaderReceived && record->HeaderBytes() > 0) {
        QV_LOG(Log(), LogLevelError, "FD_CLOSE: header cut off after %d bytes (id:%d)", (int)record->HeaderBytes(),
               (int)socket);
        CString reason;
        reason.Format("connection closed (socket id:%d): header cut off after %d bytes", (int)socket,
                      (int)record->HeaderBytes());
        FailJob(record);
        ReportLostJob(reason);
        return;
    }
    closesocket(socket);
    // From here the socket's value may be given to a new connection, so the record must not keep
    // it.
    record->socketId = INVALID_SOCKET;
    record->CloseSpoolFile();
    QV_LOG(Log(), LogLevelInfo, "Bytes written to '%s' (DocName:%s): %u. Now ready for printing.",
           (LPCTSTR)record->spoolFileName, (LPCTSTR)LogSafeText(record->Header.DocName), (unsigned)record->TotalBytes);
    QV_LOG(Log(), LogLevelDebug, "Print datas objects count:%d", m_jobs.GetCount());
    // Set last, when the socket and the spool file are closed and the record is complete.
    record->Ready = 1;
}

void CPPBackProcess::ReportLostJob(const CPrintDatasUSR& record, const CString& error)
{
    // Speaks only for a job with a spool file: a connection still in its header and a send-to
    // request are passed over, as no print data were lost.
    if (!record.HeaderReceived || record.IsSendTo || record.spoolFileName.IsEmpty())
        return;
    CString reason;
    reason.Format("'%s' of printer '%s': its connection was broken after %d bytes (%s). Nothing is printed.",
                  (LPCTSTR)LogSafeText(record.Header.DocName), (LPCTSTR)LogSafeText(record.Header.PrinterName),
                  record.TotalBytes, (LPCTSTR)error);
    ReportLostJob(reason);
}

void CPPBackProcess::FailJob(CPrintDatasUSR* record)
{
    if (!record)
        return;
    if (record->socketId != INVALID_SOCKET)
        closesocket(record->socketId);
    record->socketId = INVALID_SOCKET;
    record->DiscardSpoolFile();
    record->Ready = 1;
    m_jobs.Remove(record);
}

LRESULT CPPBackProcess::OnSocketMessage(WPARAM wParam, LPARAM lParam)
{
    OnSocketEvent((SOCKET)wParam, lParam);
    return 0;
}

// The parameters are not used: the message only says that the queue may hold something.
LRESULT CPPBackProcess::OnJobConnectionMessage(WPARAM, LPARAM)
{
    TakeConnections();
    return 0;
}
