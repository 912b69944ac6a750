#include "PPBackProcess.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "WndTip.h"
#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LogSafeText.h"
#include "messages/MessageIds.h"
#include "network/LoopbackOwner.h"
#include "network/SockError.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/service/WinSvc.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "settings/QuorvaneSettings.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess"); return logger; }

const char kAddress[] = "127.0.0.1";
const int kDataPiece = 65536;

// Until the header is whole only its own bytes are read, so that the job's
// never go into it.
int ReadSize(const CPrintDatasUSR& record)
{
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
    if (GetFileType(file) != FILE_TYPE_DISK) {
        error = "it is no file";
    } else {
        char head[5] = {};
        DWORD read = 0;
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
    if (m_listener != INVALID_SOCKET)
        closesocket(m_listener);
    CPrintDatasUSR record;
    while (m_jobs.TakeFirst(record)) {
        if (record.socketId != INVALID_SOCKET)
            closesocket(record.socketId);
        record.CloseSpoolFile();
    }
}

BOOL CPPBackProcess::FailListener(const CString& error)
{
    m_lastError = error;
    QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)error);
    if (m_listener != INVALID_SOCKET)
        closesocket(m_listener);
    m_listener = INVALID_SOCKET;
    return FALSE;
}

BOOL CPPBackProcess::CreateJobListener()
{
    const DWORD portNumber = CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase() + GetAgentSessionId();
    CString port;
    port.Format("%u", (unsigned)portNumber);
    QV_LOG(Log(), LogLevelInfo, "Creating listener on '%s:%s'...", kAddress, (LPCTSTR)port);
    Log().Debug("Creating listening socket...");
    CString error;
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listener == INVALID_SOCKET) {
        error.Format("Unable to create listening socket (%s)", (LPCTSTR)GetLastSockErrorText());
        return FailListener(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket created (ID:%d)", (int)m_listener);
    u_long nonBlocking = 1;
    if (ioctlsocket(m_listener, FIONBIO, &nonBlocking) != 0) {
        error.Format("Unable to set socket option FIONBIO (%s)", (LPCTSTR)GetLastSockErrorText());
        return FailListener(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket option FIONBIO set (ID:%d)", (int)m_listener);
    if (WSAAsyncSelect(m_listener, m_hWnd, WM_QV_SOCKET_EVENT, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CLOSE)
        != 0) {
        error.Format("Unable to set asynchrone select option (%s)", (LPCTSTR)GetLastSockErrorText());
        return FailListener(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket option asynchrone select set (ID:%d)", (int)m_listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)portNumber);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (portNumber > 65535 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        error.Format("Unable to bind socket to %s:%s (%s)", kAddress, (LPCTSTR)port,
                     (LPCTSTR)GetLastSockErrorText());
        return FailListener(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket bind to %s:%s", kAddress, (LPCTSTR)port);
    if (listen(m_listener, 5) != 0) {
        error.Format("Unable to listen on %s:%s (%s)", kAddress, (LPCTSTR)port, (LPCTSTR)GetLastSockErrorText());
        return FailListener(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Socket '%d' in now listening.", (int)m_listener);
    QV_LOG(Log(), LogLevelInfo, "Now listening on '%s:%s'", kAddress, (LPCTSTR)port);
    return TRUE;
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
        } else if (socket != m_listener) {
            closesocket(socket);
        }
        return;
    }
    QV_LOG(Log(), LogLevelDebug, "Event %s (id:%08x)", EventName(event), (unsigned)event);
    switch (event) {
    case FD_ACCEPT: OnAccept(); break;
    case FD_READ: OnRead(socket); break;
    case FD_CLOSE: OnClose(socket); break;
    case FD_WRITE:
        QV_LOG(Log(), LogLevelDebug, "FD_WRITE: ready to write socket id:%d", (int)socket);
        break;
    default: break;
    }
}

void CPPBackProcess::OnAccept()
{
    Log().Debug("FD_ACCEPT: Accepting a new connection...");
    Log().Info("Accepting a new connection on socket...");
    SOCKET accepted = accept(m_listener, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) {
        QV_LOG(Log(), LogLevelError, "Error on accept (%s)", (LPCTSTR)GetLastSockErrorText());
        return;
    }
    QV_LOG(Log(), LogLevelDebug, "Accept socket id:%d", (int)accepted);
    // Any local process may connect to the port: what a job may ask for
    // depends on who sent it.
    CLoopbackOwner owners;
    TLoopbackOwner sender;
    if (!owners.FindPeer(accepted, sender)) {
        QV_LOG(Log(), LogLevelError, "Connection refused (socket id:%d): its sender is unknown (%s)", (int)accepted,
               (LPCTSTR)owners.GetLastErrorText());
        closesocket(accepted);
        return;
    }
    Log().Debug("Adding a new printing datas object");
    CPrintDatasUSR record;
    record.socketId = accepted;
    record.senderAccount = sender.account;
    m_jobs.Add(record);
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
    const int received = recv(socket, reinterpret_cast<char*>(buffer), ReadSize(*record), 0);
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
    if (!TakeBytes(socket, record, buffer, received))
        return;
    QV_LOG(Log(), LogLevelDebug, "FD_READ: Communication :%d bytes read (id:%d)", received, (int)socket);
}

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
    record->HeaderReceived = 1;
    if (StartJob(*record))
        return TRUE;
    FailJob(m_jobs.Find(socket));
    return FALSE;
}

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

BOOL CPPBackProcess::StartJob(CPrintDatasUSR& record)
{
    if (!record.DecodeHeader()) {
        QV_LOG(Log(), LogLevelError, "FD_READ: invalid header on socket id:%d (%s)", (int)record.socketId,
               (LPCTSTR)record.GetLastErrorText());
        return FALSE;
    }
    const BOOL request = record.Header.PortType == USR_REQUEST_CLOSE || record.Header.PortType == USR_REQUEST_SENDTO;
    if (request && (m_ownAccount.IsEmpty() || record.senderAccount != m_ownAccount)) {
        QV_LOG(Log(), LogLevelWarn, "Request %u refused: sent by user '%s', not by '%s'",
               (unsigned)record.Header.PortType, (LPCTSTR)record.senderAccount, (LPCTSTR)m_ownAccount);
        return FALSE;
    }
    if (!request) {
        // Only the spooler hands over print jobs: another user's process
        // would have its data printed as this user's.
        const CString spooler = GetSpoolerAccount();
        if (spooler.IsEmpty() || record.senderAccount != spooler) {
            QV_LOG(Log(), LogLevelWarn, "Print job '%s' refused: sent by user '%s', not by the spooler's account '%s'",
                   (LPCTSTR)LogSafeText(record.Header.DocName), (LPCTSTR)record.senderAccount, (LPCTSTR)spooler);
            return FALSE;
        }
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
        record.spoolFileName = record.Header.DocName;
        record.IsSendTo = 1;
        return TRUE;
    }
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
        FailJob(record);
        return;
    }
    closesocket(socket);
    record->socketId = INVALID_SOCKET;
    record->CloseSpoolFile();
    QV_LOG(Log(), LogLevelInfo, "Bytes written to '%s' (DocName:%s): %u. Now ready for printing.",
           (LPCTSTR)record->spoolFileName, (LPCTSTR)LogSafeText(record->Header.DocName), (unsigned)record->TotalBytes);
    QV_LOG(Log(), LogLevelDebug, "Print datas objects count:%d", m_jobs.GetCount());
    record->Ready = 1;
}

void CPPBackProcess::ReportLostJob(const CPrintDatasUSR& record, const CString& error)
{
    if (!record.HeaderReceived || record.IsSendTo || record.spoolFileName.IsEmpty())
        return;
    ReportText(ALERT_MISC, REPORT_ERROR,
               "Print job '%s' of printer '%s' lost: its connection was broken after %d bytes (%s). Nothing is printed.",
               (LPCTSTR)LogSafeText(record.Header.DocName), (LPCTSTR)LogSafeText(record.Header.PrinterName),
               record.TotalBytes, (LPCTSTR)error);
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
