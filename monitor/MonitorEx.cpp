/*
 * Serves the legacy interface by passing calls on to shared port functions, with NULL as the
 * monitor handle where they take one. Most methods have one frame: a trace line on entry, the work
 * that yields a status, a trace line on exit, and then the conversion of that status to a BOOL and
 * the thread's last error. The data query stands apart: it has no trace lines and sets no last
 * error itself.
 */
#include "MonitorEx.h"

#include "MonitorCommon.h"
#include "MonitorLog.h"
#include "MonitorWideText.h"
#include "MonitorXcv.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"

namespace {

CLogger& Log()
{
    return MonitorLog::MonitorEx();
}

BOOL Result(DWORD status)
{
    // Set for success too, so the last error is then 0. The entry points call this last, after the
    // log and trace calls, which could change the last error on their way.
    SetLastError(status);
    return status == ERROR_SUCCESS;
}

// The port name of a level 1 or 2 record: both begin with it.
LPCWSTR RecordPortName(DWORD level, LPBYTE record)
{
    if (!record || (level != 1 && level != 2))
        return NULL;
    return level == 1 ? ((PORT_INFO_1W*)record)->pName : ((PORT_INFO_2W*)record)->pPortName;
}

} // namespace

BOOL WINAPI CMonitorEx::monexEnumPorts(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                                       LPDWORD pcReturned)
{
    EnterTrace("CMonitorEx::monexEnumPorts");
    const CString server = MonitorText::OrNotGiven(pName);
    QV_LOG(Log(), LogLevelInfo, ">MonitorEx::EnumPorts(ServerName:%s, level:%d, bufsize:%u)", (LPCTSTR)server,
           (int)Level, (unsigned)cbBuf);
    const DWORD status = monitorEnumPorts(NULL, Level, pPorts, cbBuf, pcbNeeded, pcReturned);
    // The counters may be NULL here; monitorEnumPorts has then refused the call, and the line
    // prints 0 for a missing one.
    QV_LOG(Log(), LogLevelInfo,
           "<MonitorEx::EnumPorts(ServerName:%s, level:%d) needed:%u PortsCount:%u (msg:%s returns:%s).",
           (LPCTSTR)server, (int)Level, pcbNeeded ? (unsigned)*pcbNeeded : 0u, pcReturned ? (unsigned)*pcReturned : 0u,
           (LPCTSTR)GetErrorCodeText(status), GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitorEx::monexEnumPorts");
    return Result(status);
}

BOOL WINAPI CMonitorEx::monexOpenPort(LPWSTR pName, PHANDLE pHandle)
{
    EnterTrace("CMonitorEx::monexOpenPort");
    const DWORD status = monitorOpenPort(pName, pHandle);
    LeaveTrace("CMonitorEx::monexOpenPort");
    return Result(status);
}

BOOL WINAPI CMonitorEx::monexClosePort(HANDLE hPort)
{
    EnterTrace("CMonitorEx::monexClosePort");
    // The handle is the object that monexOpenPort gave out; it must not be used after this call.
    const DWORD status = monitorClosePort(hPort);
    LeaveTrace("CMonitorEx::monexClosePort");
    return Result(status);
}

BOOL WINAPI CMonitorEx::monexAddPort(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName)
{
    EnterTrace("CMonitorEx::monexAddPort");
    const CString server = MonitorText::OrNotGiven(pName), monitor = MonitorText::OrNotGiven(pMonitorName);
    QV_LOG(Log(), LogLevelDebug, ">MonitorEx::AddPort (PortName=%s Server name=%s)", (LPCTSTR)server, (LPCTSTR)monitor);
    // Of these arguments only the server name has an effect: one that is not empty gives
    // ERROR_ACCESS_DENIED. AddPortUniqueName ignores the window and the monitor name.
    const DWORD status = AddPortUniqueName(NULL, pName, hWnd, pMonitorName);
    QV_LOG(Log(), LogLevelDebug, "<MonitorEx::AddPort (PortName=%s Server name=%s) (msg:%s returns:%s)",
           (LPCTSTR)server, (LPCTSTR)monitor, (LPCTSTR)GetErrorCodeText(status),
           GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitorEx::monexAddPort");
    return Result(status);
}

BOOL WINAPI CMonitorEx::monexAddPortEx(LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName)
{
    EnterTrace("CMonitorEx::monexAddPortEx");
    // Read before the checks below because the log line needs it; a wrong level gives NULL, not a
    // read of an unknown layout.
    LPCWSTR portName = RecordPortName(Level, lpBuffer);
    const CString port = MonitorText::OrNotGiven(portName), monitor = MonitorText::OrNotGiven(lpMonitorName);
    QV_LOG(Log(), LogLevelDebug, ">MonitorEx::AddPortEx (PortName=%s Monitor name=%s)", (LPCTSTR)port,
           (LPCTSTR)monitor);
    DWORD status = ERROR_SUCCESS;
    // The order decides which error is given. A server name comes first; level 3 with a record
    // gives ERROR_INVALID_LEVEL, while level 3 without one falls through to
    // ERROR_INVALID_PARAMETER because its port name is NULL.
    if (pName && *pName)
        status = ERROR_ACCESS_DENIED;   // as every addition: on the local computer only
    else if (lpBuffer && Level != 1 && Level != 2)
        status = ERROR_INVALID_LEVEL;
    else if (!portName || !*portName)
        status = ERROR_INVALID_PARAMETER;
    else
        status = AddPortByName(NULL, port);
    QV_LOG(Log(), LogLevelDebug, "<MonitorEx::AddPortEx (PortName=%s Monitor name=%s) (msg:%s returns:%s)",
           (LPCTSTR)port, (LPCTSTR)monitor, (LPCTSTR)GetErrorCodeText(status), GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitorEx::monexAddPortEx");
    return Result(status);
}

BOOL WINAPI CMonitorEx::monexConfigurePort(LPWSTR, HWND hWnd, LPWSTR pPortName)
{
    EnterTrace("CMonitorEx::monexConfigurePort");
    const CString port = MonitorText::OrNotGiven(pPortName);
    QV_LOG(Log(), LogLevelInfo, ">ConfigurePort (PortName:%s)", (LPCTSTR)port);
    // The call waits until the user closes the box, so the closing log and trace lines come only
    // after that.
    MessageBoxA(hWnd, "Nothing to configure", QuorvaneMonitorName, MB_OK | MB_ICONWARNING);
    QV_LOG(Log(), LogLevelInfo, "<ConfigurePort (PortName:%s) (msg:%s returns:%s).", (LPCTSTR)port,
           (LPCTSTR)GetErrorCodeText(ERROR_SUCCESS), GetResultText(TRUE));
    LeaveTrace("CMonitorEx::monexConfigurePort");
    return Result(ERROR_SUCCESS);
}

BOOL WINAPI CMonitorEx::monexDeletePort(LPWSTR pName, HWND, LPWSTR pPortName)
{
    EnterTrace("CMonitorEx::monexDeletePort");
    const CString server = MonitorText::OrNotGiven(pName), port = MonitorText::OrNotGiven(pPortName);
    QV_LOG(Log(), LogLevelDebug, ">MonitorEx::DeletePort (PortName=%s Server name=%s)", (LPCTSTR)port, (LPCTSTR)server);
    QV_LOG(Log(), LogLevelDebug, "DeletePort (Port Name:%s) hMonitor=%08X", (LPCTSTR)port, 0u);
    // The raw pointer is tested, not port, which holds the text made for the log. A missing or
    // empty name never reaches DeletePortByName.
    const DWORD status = pPortName && *pPortName ? DeletePortByName(NULL, port) : (DWORD)ERROR_INVALID_PARAMETER;
    QV_LOG(Log(), LogLevelDebug, "<MonitorEx::DeletePort (PortName=%s Server name=%s) (msg:%s returns:%s)",
           (LPCTSTR)port, (LPCTSTR)server, (LPCTSTR)GetErrorCodeText(status), GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitorEx::monexDeletePort");
    return Result(status);
}

BOOL WINAPI CMonitorEx::monexGetPrinterDataFromPort(HANDLE hPort, DWORD, LPWSTR, LPWSTR, DWORD, LPWSTR, DWORD,
                                                    LPDWORD lpcbReturned)
{
    QV_LOG(Log(), LogLevelDebug, "GetPrinterDataFromPort(hPort=%08X)", (unsigned)(UINT_PTR)hPort);
    // Zero bytes returned together with TRUE tells the caller that the call worked and that there
    // is no data.
    if (lpcbReturned)
        *lpcbReturned = 0;
    return TRUE;
}
