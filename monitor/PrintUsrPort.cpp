// The transport to the user agent of the job's session: the agent listens on
// the loopback interface on the port QuorvanePortMonUsrBase + session id. The
// job's header record is not sent by this build, so a start that reaches the
// agent still fails and leaves the job in the spooler; what is built here is
// the user check, the connection with its retry count and cancellation, and
// the data writes and close on a connected socket.
#include "MonitorLog.h"
#include "PortData.h"
#include "PortTransports.h"
#include "channels/WtsApi.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "platform/win32/WinError.h"
#include "settings/QuorvaneSettings.h"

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
    log.Info("[%u] Verifying if user name:'%s' with session id:%u matches...", (unsigned)sequence,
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
        log.Error("[%u] Unable to get connection state for session id:'%u' (%s)", (unsigned)sequence,
                  (unsigned)sessionId, (LPCTSTR)GetErrorCodeText(GetLastError()));
    } else {
        log.Debug("[%u] connection state: %u", (unsigned)sequence, (unsigned)state);
        if (!sessions.GetUserName(sessionUser, sessionId)) {
            log.Error("[%u] Unable to get username for session id:'%u' (%s)", (unsigned)sequence,
                      (unsigned)sessionId, (LPCTSTR)GetErrorCodeText(GetLastError()));
        } else {
            log.Debug("%d returned, UserName:'%s'", TRUE, (LPCTSTR)sessionUser);
            log.Debug("[%u] current user name:'%s' for session id:%u", (unsigned)sequence, (LPCTSTR)sessionUser,
                      (unsigned)sessionId);
            matches = sessionUser == userName;
            if (matches)
                log.Debug("[%u] infos username:'%s' and sessionid:'%u' matches.", (unsigned)sequence,
                          (LPCTSTR)userName, (unsigned)sessionId);
            else
                log.Warn("[%u] user name:'%s' and session id:'%u' doesn't match. for this session id, current "
                         "user name is '%s'.",
                         (unsigned)sequence, (LPCTSTR)userName, (unsigned)sessionId, (LPCTSTR)sessionUser);
        }
    }
    log.Debug("[%u] End of VerifyUserNameFromSessionId.", (unsigned)sequence);
    return matches;
}

} // namespace

DWORD OpenPrintUsrPort(CPortData& port, BOOL& cancel, CString& message)
{
    const unsigned sequence = port.m_jobSequence;
    Log().Debug("[%u] <Entering OpenPrintUsrPort...", sequence);
    Log().Info("[%u] Opening %s port (type:%s)...", sequence, UsrName, port.m_portConfig.GetPortTypeName());
    DWORD result = ERROR_INTERNAL_ERROR;
    if (!VerifyUserNameFromSessionId(sequence, port.m_sessionId, port.m_userName)) {
        Log().Warn("[%u] User name '%s' and session id '%u' doesn't match. Canceling job...", sequence,
                   (LPCTSTR)port.m_userName, (unsigned)port.m_sessionId);
        cancel = TRUE;
        message = "UserName and SessionID doesn't match";
    } else {
        CString portText;
        portText.Format("%u", (unsigned)(CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase() + port.m_sessionId));
        Log().Debug("[%u] Sock port:%s (session id:%u)", sequence, (LPCTSTR)portText, (unsigned)port.m_sessionId);
        Log().Info("[%u] Opening socket on '%s:%s' (session id:%u)...", sequence, "localhost", (LPCTSTR)portText,
                   (unsigned)port.m_sessionId);
        const CSockAddressList addresses("localhost");
        if (!port.m_usrSocket.Connect(addresses, CSockPort(portText))) {
            ++port.m_connectRetries;
            Log().Error("[%u] Unable to open connection to '%s:%s' (retry:%d/%d) (%s)", sequence, "localhost",
                        (LPCTSTR)portText, (int)port.m_connectRetries, (int)port.m_maxConnectRetries,
                        (LPCTSTR)port.m_usrSocket.GetLastErrorText());
            if (port.m_connectRetries >= port.m_maxConnectRetries) {
                cancel = TRUE;
                message = "Max connections retry reached";
                port.m_connectRetries = 0;
            } else {
                Log().Error("[%u] Check if %s is started in the user's session !!!!", sequence, UsrName);
            }
        } else {
            port.m_connectRetries = 0;
            Log().Info("[%u] socket connected on '%s:%s' opened.", sequence, "localhost", (LPCTSTR)portText);
            // Without its header record the agent could not tell whose job
            // the data are: the job waits in the spooler for a build that
            // sends it.
            Log().Error("[%u] The job header record for %s is not sent by this build: job kept in the spooler",
                        sequence, UsrName);
            port.m_usrSocket.Close();
            Log().Info("[%u] socket closed.", sequence);
        }
    }
    Log().Debug("[%u] >Exiting OpenPrintUsrPort.", sequence);
    return result;
}

DWORD WritePrintUsrPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written)
{
    const unsigned sequence = port.m_jobSequence;
    written = length;
    if (!port.m_usrSocket.HasSocket()) {
        Log().Error("[%u] socket '%s' not connected.", sequence, (LPCTSTR)port.m_usrSocket.GetName());
        return ERROR_INTERNAL_ERROR;
    }
    for (DWORD offset = 0; offset < length;) {
        const DWORD piece = length - offset < UsrPieceSize ? length - offset : UsrPieceSize;
        Log().Debug("[%u] writting %d bytes to PrintUsr port...", sequence, (int)piece);
        if (!port.m_usrSocket.SendData(data + offset, (int)piece)) {
            Log().Error("[%u] Unable to write to PrintUsr port (%s)", sequence,
                        (LPCTSTR)port.m_usrSocket.GetLastErrorText());
            return ERROR_INTERNAL_ERROR;
        }
        offset += piece;
    }
    return ERROR_SUCCESS;
}

DWORD ClosePrintUsrPort(CPortData& port)
{
    const unsigned sequence = port.m_jobSequence;
    Log().Debug("[%u] <Entering ClosePrintUsrPort...", sequence);
    DWORD result = ERROR_SUCCESS;
    const CString name = port.m_usrSocket.GetName();
    if (!port.m_usrSocket.HasSocket()) {
        Log().Error("[%u] socket '%s' not connected.", sequence, (LPCTSTR)name);
        result = ERROR_INTERNAL_ERROR;
    } else {
        Log().Info("[%u] Closing PrintUsr port...", sequence);
        Log().Info("[%u] Closing socket '%s'...", sequence, (LPCTSTR)name);
        // The agent takes the connection's end as the job's end; it gets a
        // moment to read the last data first.
        Sleep(500);
        port.m_usrSocket.Close();
        Log().Info("[%u] socket '%s' closed.", sequence, (LPCTSTR)name);
        port.m_uncompressedSize = port.m_compressedSpoolSize = port.m_spoolSize;
    }
    Log().Debug("[%u] >Exiting ClosePrintUsrPort.", sequence);
    return result;
}
