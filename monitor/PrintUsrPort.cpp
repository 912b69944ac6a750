// The transport to the user agent of the job's session: the agent listens on
// the loopback interface on the port QuorvanePortMonUsrBase + session id. A
// job is the header record, then the raw data, ended by the close.
//
// The hand-over carries no length, so how the connection ends tells the
// agent whether the job is whole: the orderly close at the job's end, a reset
// for anything else. From its opening the connection lingers with a zero
// time-out, so any close resets it, also the system's close of the ends of a
// spooler that died mid-job; only the job's end turns that off before it
// shuts the sending side down.
#include <vector>

#include "MonitorLog.h"
#include "PortData.h"
#include "PortTransports.h"
#include "UsrCloser.h"
#include "channels/WtsApi.h"
#include "network/LoopbackOwner.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"
#include "printconfig/MonitorUtilities.h"
#include "settings/QuorvaneSettings.h"
#include "usrheader/UsrHeaderInfos.h"

namespace {

const TCHAR UsrName[] = "QuorvaneUSR";
// Data go to the agent in pieces of at most this many bytes.
const DWORD UsrPieceSize = 65536;

CLogger& Log()
{
    return MonitorLog::MonitorQuorvane();
}

// Whether the session's user is the job's user, letter case counting.
BOOL VerifyUserNameFromSessionId(DWORD sequence, DWORD sessionId, const CString& userName)
{
    CLogger& log = MonitorLog::Monitor();
    QV_LOG_CONN(log, LogLevelInfo, sequence, "Verifying if user name:'%s' with session id:%u matches...",
                (LPCTSTR)userName, (unsigned)sessionId);
    if (sessionId == 0) {
        log.Error("Session id is 0. Unable to retrieve a remote associated user name.");
        return FALSE;
    }
    CWtsApi sessions;
    BOOL matches = FALSE;
    DWORD state = 0;
    CString sessionUser;
    if (!sessions.GetConnectState(state, sessionId)) {
        QV_LOG_CONN(log, LogLevelError, sequence, "Unable to get connection state for session id:'%u' (%s)",
                    (unsigned)sessionId, (LPCTSTR)GetErrorCodeText(GetLastError()));
    } else {
        QV_LOG_CONN(log, LogLevelDebug, sequence, "connection state: %u", (unsigned)state);
        if (!sessions.GetUserName(sessionUser, sessionId)) {
            QV_LOG_CONN(log, LogLevelError, sequence, "Unable to get username for session id:'%u' (%s)",
                        (unsigned)sessionId, (LPCTSTR)GetErrorCodeText(GetLastError()));
        } else {
            QV_LOG(log, LogLevelDebug, "%d returned, UserName:'%s'", TRUE, (LPCTSTR)sessionUser);
            QV_LOG_CONN(log, LogLevelDebug, sequence, "current user name:'%s' for session id:%u", (LPCTSTR)sessionUser,
                        (unsigned)sessionId);
            matches = sessionUser == userName;
            if (matches)
                QV_LOG_CONN(log, LogLevelDebug, sequence, "infos username:'%s' and sessionid:'%u' matches.",
                            (LPCTSTR)userName, (unsigned)sessionId);
            else
                QV_LOG_CONN(log, LogLevelWarn, sequence,
                            "user name:'%s' and session id:'%u' doesn't match. for this session id, current "
                            "user name is '%s'.",
                            (LPCTSTR)userName, (unsigned)sessionId, (LPCTSTR)sessionUser);
        }
    }
    QV_LOG_CONN(log, LogLevelDebug, sequence, "End of VerifyUserNameFromSessionId.");
    return matches;
}

// The job's header record. The document name was cut at its last point when
// the job started; a second cut would take more of a name such as a.b.c.
UsrHeaderInfos BuildHeader(const CPortData& port)
{
    UsrHeaderInfos header = UsrEmptyHeader();
    const PortType type = port.m_portConfig.GetPortType();
    header.RecordSize = USR_HEADER_SIZE;
    UsrSetHeaderText(header.DocName, port.m_docName);
    UsrSetHeaderText(header.UserName, port.m_userName);
    UsrSetHeaderText(header.PrinterName, port.m_printerName);
    if (type == PortTypeQuorvaneS || type == PortTypeQuorvaneChannel) {
        UsrSetHeaderText(header.RemoteHost, port.GetCurrentRemoteHost());
        UsrSetHeaderText(header.RemotePrinter, port.GetRemotePrinter());
    } else if (type == PortTypeQuorvaneThinDirect || type == PortTypeQuorvaneThinMappingDirect) {
        UsrSetHeaderText(header.RemotePrinter, "[PrinterDirect]");
    }
    header.PortType = (DWORD)type;
    header.DirectPrinting = port.m_directPrinting;
    header.IsDirectNetUSB = port.m_isDirectNetUSB;
    if (port.m_portConfig.GetArchived() != 0)
        header.Flags |= USR_FLAG_ARCHIVED;
    if (type == PortTypeQuorvaneArchive)
        header.Flags |= USR_FLAG_NOTIFY_USER;
    return header;
}

// Sends the header on the connected socket; on failure the job is cancelled
// and the socket closed.
DWORD SendHeader(CPortData& port, BOOL& cancel, CString& message)
{
    const unsigned sequence = port.m_jobSequence;
    const UsrHeaderInfos header = BuildHeader(port);
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Sending header infos (%zd bytes) to USR...", (ssize_t)USR_HEADER_SIZE);
    QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                "header infos-DocName:%s, UserName:%s, PrinterName:%s, PortType:%s, RemoteHost:%s, "
                "RemotePrinter:%s, DirectPrinting:%d, Archived:%d, NotifyUser:%d",
                header.DocName, header.UserName, header.PrinterName, port.m_portConfig.GetPortTypeName(),
                (LPCTSTR)port.GetCurrentRemoteHost(), (LPCTSTR)port.GetRemotePrinter(), (int)header.DirectPrinting,
                (header.Flags & USR_FLAG_ARCHIVED) ? 1 : 0, (header.Flags & USR_FLAG_NOTIFY_USER) ? 1 : 0);
    BYTE bytes[USR_HEADER_SIZE];
    UsrEncodeHeader(header, bytes);
    if (port.m_usrSocket.SendData(bytes, (int)USR_HEADER_SIZE)) {
        port.m_spoolSize += USR_HEADER_SIZE;
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Header infos sent.");
        return ERROR_SUCCESS;
    }
    const DWORD result = GetLastError();
    cancel = TRUE;
    message.Format("Unable to write to socket (%s)", (LPCTSTR)port.m_usrSocket.GetLastErrorText());
    QV_LOG_CONN(Log(), LogLevelError, sequence, "%s", (LPCTSTR)message);
    port.m_usrSocket.Close();
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "socket closed.");
    return result;
}

// Any local user may listen on the agent's port: the job goes only to a
// listener of the job's user in the job's session.
BOOL ListenerIsUsersAgent(const CPortData& port, DWORD portNumber, CString& error)
{
    CLoopbackOwner owners;
    TLoopbackOwner owner;
    if (!owners.FindListener((u_short)portNumber, owner)) {
        error = owners.GetLastErrorText();
        return FALSE;
    }
    if (owner.sessionId != port.m_sessionId || owner.account != port.m_userName) {
        error.Format("the listener is process %u of user '%s' in session %u, not the agent of the job's user",
                     (unsigned)owner.processId, (LPCTSTR)owner.account, (unsigned)owner.sessionId);
        return FALSE;
    }
    return TRUE;
}

// The agent's end went away mid-job (the agent ended, or reset the
// connection): the rest of the job has nowhere to go, and the spooler, which
// offers a failed write's data again, would hold the port with it for ever.
// The connection is reset, so the agent drops the part it has, and the job
// starts again from its beginning for the session's next agent; a job whose
// connections keep breaking is cancelled as one that finds no agent is.
void RestartLostJob(CPortData& port)
{
    port.m_usrSocket.Close();
    QV_LOG_CONN(Log(), LogLevelInfo, port.m_jobSequence, "socket closed.");
    port.m_releaseAtEnd = FALSE;
    if (++port.m_lostHandOvers < port.m_maxConnectRetries
        && port.RestartJob("the connection to QuorvaneUSR was broken before the job's end"))
        return;
    port.m_lostHandOvers = 0;
    port.CancelJob("Max connections retry reached");
}

// Whether the spooler still has the job to give whole: a job cancelled or
// restarted while it was handed over has not reached its end.
BOOL JobReachedItsEnd(const CPortData& port)
{
    HANDLE printer = NULL;
    if (!OpenPrinterEx(port.m_printerName, &printer, NULL))
        return TRUE;
    DWORD needed = 0;
    GetJob(printer, port.m_jobId, 1, NULL, 0, &needed);
    BOOL whole = TRUE;
    if (needed > 0) {
        std::vector<BYTE> buffer(needed);
        if (GetJob(printer, port.m_jobId, 1, buffer.data(), needed, &needed)) {
            const JOB_INFO_1* job = reinterpret_cast<const JOB_INFO_1*>(buffer.data());
            whole = (job->Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED | JOB_STATUS_RESTART)) == 0;
        }
    }
    ClosePrinter(printer);
    return whole;
}

} // namespace

DWORD OpenPrintUsrPort(CPortData& port, BOOL& cancel, CString& message)
{
    const unsigned sequence = port.m_jobSequence;
    QV_LOG_CONN(Log(), LogLevelDebug, sequence, "<Entering OpenPrintUsrPort...");
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Opening %s port (type:%s)...", UsrName,
                port.m_portConfig.GetPortTypeName());
    DWORD result = ERROR_INTERNAL_ERROR;
    if (!VerifyUserNameFromSessionId(sequence, port.m_sessionId, port.m_userName)) {
        QV_LOG_CONN(Log(), LogLevelWarn, sequence, "User name '%s' and session id '%u' doesn't match. Canceling job...",
                    (LPCTSTR)port.m_userName, (unsigned)port.m_sessionId);
        cancel = TRUE;
        message = "UserName and SessionID doesn't match";
    } else {
        const DWORD portNumber = CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase() + port.m_sessionId;
        CString portText;
        portText.Format("%u", (unsigned)portNumber);
        QV_LOG_CONN(Log(), LogLevelDebug, sequence, "Sock port:%s (session id:%u)", (LPCTSTR)portText,
                    (unsigned)port.m_sessionId);
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Opening socket on '%s:%s' (session id:%u)...", "localhost",
                    (LPCTSTR)portText, (unsigned)port.m_sessionId);
        const CSockAddressList addresses("localhost");
        CString error;
        BOOL connected = ListenerIsUsersAgent(port, portNumber, error);
        if (connected && !port.m_usrSocket.Connect(addresses, CSockPort(portText))) {
            error = port.m_usrSocket.GetLastErrorText();
            connected = FALSE;
        }
        if (!connected) {
            ++port.m_connectRetries;
            QV_LOG_CONN(Log(), LogLevelError, sequence, "Unable to open connection to '%s:%s' (retry:%d/%d) (%s)",
                        "localhost", (LPCTSTR)portText, (int)port.m_connectRetries, (int)port.m_maxConnectRetries,
                        (LPCTSTR)error);
            if (port.m_connectRetries >= port.m_maxConnectRetries) {
                cancel = TRUE;
                message = "Max connections retry reached";
                port.m_connectRetries = 0;
            } else {
                QV_LOG_CONN(Log(), LogLevelError, sequence, "Check if %s is started in the user's session !!!!",
                            UsrName);
            }
        } else {
            port.m_connectRetries = 0;
            QV_LOG_CONN(Log(), LogLevelInfo, sequence, "socket connected on '%s:%s' opened.", "localhost",
                        (LPCTSTR)portText);
            if (!port.m_usrSocket.SetLinger(TRUE, 0))
                QV_LOG_CONN(Log(), LogLevelWarn, sequence,
                            "Unable to make the socket reset when it is not closed at the job's end (%s)",
                            (LPCTSTR)port.m_usrSocket.GetLastErrorText());
            result = SendHeader(port, cancel, message);
        }
    }
    QV_LOG_CONN(Log(), LogLevelDebug, sequence, ">Exiting OpenPrintUsrPort.");
    return result;
}

DWORD WritePrintUsrPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written)
{
    const unsigned sequence = port.m_jobSequence;
    written = length;
    if (!port.m_usrSocket.HasSocket()) {
        QV_LOG_CONN(Log(), LogLevelError, sequence, "socket '%s' not connected.", (LPCTSTR)port.m_usrSocket.GetName());
        return ERROR_INTERNAL_ERROR;
    }
    for (DWORD offset = 0; offset < length;) {
        const DWORD piece = length - offset < UsrPieceSize ? length - offset : UsrPieceSize;
        QV_LOG_CONN(Log(), LogLevelDebug, sequence, "writting %d bytes to PrintUsr port...", (int)piece);
        if (!port.m_usrSocket.SendData(data + offset, (int)piece)) {
            QV_LOG_CONN(Log(), LogLevelError, sequence, "Unable to write to PrintUsr port (%s)",
                        (LPCTSTR)port.m_usrSocket.GetLastErrorText());
            RestartLostJob(port);
            return ERROR_INTERNAL_ERROR;
        }
        offset += piece;
    }
    return ERROR_SUCCESS;
}

DWORD ClosePrintUsrPort(CPortData& port)
{
    const unsigned sequence = port.m_jobSequence;
    QV_LOG_CONN(Log(), LogLevelDebug, sequence, "<Entering ClosePrintUsrPort...");
    DWORD result = ERROR_SUCCESS;
    const CString name = port.m_usrSocket.GetName();
    if (!port.m_usrSocket.HasSocket()) {
        QV_LOG_CONN(Log(), LogLevelError, sequence, "socket '%s' not connected.", (LPCTSTR)name);
        result = ERROR_INTERNAL_ERROR;
    } else {
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Closing PrintUsr port...");
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Closing socket '%s'...", (LPCTSTR)name);
        if (JobReachedItsEnd(port)) {
            port.m_lostHandOvers = 0;
            // The orderly end tells the agent the job is whole; the agent
            // closes its end once it has the job, which the closer waits for.
            SOCKET socket = INVALID_SOCKET;
            if (port.m_usrSocket.SetLinger(FALSE, 0) && port.m_usrSocket.Shutdown(SD_SEND)
                && port.m_usrSocket.Detach(socket))
                CUsrCloser::Get().Add(socket, sequence, name);
        } else {
            QV_LOG_CONN(Log(), LogLevelWarn, sequence, "Job id '%u' did not reach its end: resetting the connection",
                        (unsigned)port.m_jobId);
        }
        // Whatever is still held resets the connection.
        if (port.m_usrSocket.HasSocket()) {
            port.m_usrSocket.Close();
            QV_LOG_CONN(Log(), LogLevelInfo, sequence, "socket '%s' closed.", (LPCTSTR)name);
        }
        port.m_uncompressedSize = port.m_compressedSpoolSize = port.m_spoolSize;
    }
    QV_LOG_CONN(Log(), LogLevelDebug, sequence, ">Exiting ClosePrintUsrPort.");
    return result;
}
