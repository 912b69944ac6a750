/*
 * Turns a failure to reach a port's remote host into the job's outcome: an error code for the
 * caller, plus a cancel flag and a message once another start is pointless. Both functions share
 * the retry counter kept in the port and set it back to zero whenever they cancel.
 */
#include "TransportConnect.h"

#include "MonitorLog.h"
#include "PortData.h"

namespace {

CLogger& Log() { static CLogger& logger = MonitorLog::MonitorQuorvane(); return logger; }

} // namespace

DWORD RefuseMissingRemoteHost(CPortData& port, BOOL& cancel, CString& message)
{
    QV_LOG(Log(), LogLevelError, "No remote host defined for port '%s'.", (LPCTSTR)port.GetPortName());
    cancel = TRUE;
    message = "No remote host defined";
    port.m_connectRetries = 0;
    return ERROR_INTERNAL_ERROR;
}

DWORD FailConnectAttempt(CPortData& port, const CString& host, const CString& service, const CString& errorText,
                         const CString& hint, BOOL& cancel, CString& message)
{
    const DWORD job = port.m_jobSequence;
    port.SetRemoteHostDown();
    ++port.m_connectRetries;
    QV_LOG_CONN(Log(), LogLevelError, job, "Unable to open connection to '%s:%s' (retry:%d/%d) (%s)", (LPCTSTR)host,
                (LPCTSTR)service, (int)port.m_connectRetries, (int)port.m_maxConnectRetries, (LPCTSTR)errorText);
    // The count already includes this attempt: with a limit of 3, the failure that raises it to 3
    // cancels.
    if (port.m_connectRetries >= port.m_maxConnectRetries) {
        cancel = TRUE;
        message = "Max connections retry reached";
        port.m_connectRetries = 0;
    } else {
        // Below the limit, cancel and message keep the values the caller gave them.
        QV_LOG_CONN(Log(), LogLevelError, job, "%s", (LPCTSTR)hint);
    }
    return ERROR_INTERNAL_ERROR;
}
