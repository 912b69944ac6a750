#include "TransportConnect.h"

#include "MonitorLog.h"
#include "PortData.h"

namespace {

CLogger& Log() { static CLogger& logger = MonitorLog::MonitorQuorvane(); return logger; }

} // namespace

DWORD RefuseMissingRemoteHost(CPortData& port, BOOL& cancel, CString& message)
{
    Log().Error("No remote host defined for port '%s'.", (LPCTSTR)port.GetPortName());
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
    Log().Error("[%u] Unable to open connection to '%s:%s' (retry:%d/%d) (%s)", (unsigned)job, (LPCTSTR)host,
                (LPCTSTR)service, (int)port.m_connectRetries, (int)port.m_maxConnectRetries, (LPCTSTR)errorText);
    if (port.m_connectRetries >= port.m_maxConnectRetries) {
        cancel = TRUE;
        message = "Max connections retry reached";
        port.m_connectRetries = 0;
    } else {
        Log().Error("[%u] %s", (unsigned)job, (LPCTSTR)hint);
    }
    return ERROR_INTERNAL_ERROR;
}
