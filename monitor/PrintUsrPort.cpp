// The transport to the user agent of the job's session: the agent listens on
// the loopback interface on the port QuorvanePortMonUsrBase + session id. A
// job is the header record, then the raw data, ended by the close.
#include "MonitorLog.h"
#include "PortData.h"
#include "PortTransports.h"
#include "channels/WtsApi.h"
#include "network/LoopbackOwner.h"
#include "network/SockAddressList.h"
#include "network/SockError.h"
#include "network/SockPort.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "platform/win32/WinError.h"
#include "settings/QuorvaneSettings.h"
#include "usrheader/UsrHeaderInfos.h"

namespace {

const TCHAR UsrName[] = "QuorvaneUSR";
// Data go to the agent in pieces of at most this many bytes.
const DWORD UsrPieceSize = 65536;
// How long the close waits for the agent to have taken the job. The agent
// knows who sent a job only while the sender still holds its end of the
// connection, and an agent busy with a conversion accepts late.
const DWORD UsrTakeTimeoutMs = 120000;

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
            return ERROR_INTERNAL_ERROR;
        }
        offset += piece;
    }
    return ERROR_SUCCESS;
}

// Waits until the agent has read the job to its end and closed its own end
// of the connection (it sends nothing, so whatever comes is dropped).
void WaitForAgentClose(CPortData& port, unsigned sequence)
{
    const DWORD start = GetTickCount();
    char ignored[256];
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        int received = 0;
        if (elapsed < UsrTakeTimeoutMs
            && port.m_usrSocket.RecvWait(ignored, sizeof(ignored), received, UsrTakeTimeoutMs - elapsed))
            continue;
        const int error = port.m_usrSocket.GetLastErrorCode();
        if (elapsed < UsrTakeTimeoutMs && error == SockErrorClosed)
            return;
        if (elapsed >= UsrTakeTimeoutMs || error == SockErrorTimeout)
            QV_LOG_CONN(Log(), LogLevelWarn, sequence, "%s did not close the connection within %u s", UsrName,
                        (unsigned)(UsrTakeTimeoutMs / 1000));
        else
            QV_LOG_CONN(Log(), LogLevelError, sequence, "%s dropped the connection (%s)", UsrName,
                        (LPCTSTR)port.m_usrSocket.GetLastErrorText());
        return;
    }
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
        // The agent takes the end of the data as the job's end; the
        // connection stays until the agent has taken the job and closed it.
        port.m_usrSocket.Shutdown(SD_SEND);
        WaitForAgentClose(port, sequence);
        port.m_usrSocket.Close();
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "socket '%s' closed.", (LPCTSTR)name);
        port.m_uncompressedSize = port.m_compressedSpoolSize = port.m_spoolSize;
    }
    QV_LOG_CONN(Log(), LogLevelDebug, sequence, ">Exiting ClosePrintUsrPort.");
    return result;
}
