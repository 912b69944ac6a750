/*
 * Answers the spooler's calls for listing, opening, closing and adding ports. Such an entry logs
 * its arguments, hands the work to a function that returns a Win32 status, logs the outcome and
 * lets Result() turn the status into a BOOL and the thread's last error. The entries without an
 * implementation take their status from NotImplementedStatus() instead. A port handle given out by
 * OpenPort is a CPortData object, which ClosePort relies on.
 */
#include "Monitor2.h"

#include "MonitorCommon.h"
#include "MonitorLog.h"
#include "MonitorWideText.h"
#include "PortData.h"

// The client API's name of the spooler call, which the print-service client's
// header brings along, not the monitor's entry point.
#undef AddPortEx

namespace {

const TCHAR NotImplemented[] = "##### NOT IMPLEMENTED ##### ";

CLogger& Log()
{
    return MonitorLog::Monitor2();
}

// The entry point's result: the status as the thread's last error, TRUE for 0.
BOOL Result(DWORD status)
{
    // Set as the last step of an entry, since the log and trace calls before it could overwrite
    // the value.
    SetLastError(status);
    return status == ERROR_SUCCESS;
}

// An entry point the monitor does not implement: its three lines and 1359.
DWORD NotImplementedStatus(LPCTSTR shortName)
{
    // The same status for each such entry. The middle line is logged as an error, so it is seen
    // even when the debug lines around it are filtered out.
    const DWORD status = ERROR_INTERNAL_ERROR;
    QV_LOG(Log(), LogLevelDebug, "<m2.%s ('%s')", shortName, NotImplemented);
    QV_LOG(Log(), LogLevelError, "m2.%s error %s", shortName, (LPCTSTR)GetErrorCodeText(status));
    QV_LOG(Log(), LogLevelDebug, ">m2.%s (msg:%s returns:%s) ended.", shortName, (LPCTSTR)GetErrorCodeText(status),
           GetResultText(FALSE));
    return status;
}

} // namespace

// The buffer is usually sized in two calls: with cbBuf 0 and ports to list, the first fails with
// ERROR_INSUFFICIENT_BUFFER and the needed size, and the second brings a buffer of that size.
BOOL WINAPI CMonitor2::EnumPortsW(HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    EnterTrace("CMonitor2::EnumPortsW");
    const CString server = MonitorText::OrNotGiven(pName);
    QV_LOG(Log(), LogLevelDebug, "<m2.EnumPorts(ServerName:%s, level:%d, bufsize:%u)", (LPCTSTR)server, (int)Level,
           (unsigned)cbBuf);
    const DWORD status = monitorEnumPorts(hMonitor, Level, pPorts, cbBuf, pcbNeeded, pcReturned);
    // A buffer that is too small is a normal answer and gets no error line, but the caller still
    // receives FALSE and the status as last error.
    if (status != ERROR_SUCCESS && status != ERROR_INSUFFICIENT_BUFFER)
        QV_LOG(Log(), LogLevelError, "m2.EnumPorts error %s", (LPCTSTR)GetErrorCodeText(status));
    // The two counts are optional in this line only: a NULL pointer is shown as 0.
    QV_LOG(Log(), LogLevelDebug,
           ">m2.EnumPorts(ServerName:%s, level:%d) needed:%u PortsCount:%u (msg:%s returns:%s) ended.", (LPCTSTR)server,
           (int)Level, pcbNeeded ? (unsigned)*pcbNeeded : 0u, pcReturned ? (unsigned)*pcReturned : 0u,
           (LPCTSTR)GetErrorCodeText(status), GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitor2::EnumPortsW");
    return Result(status);
}

// The monitor handle is not used; the port is looked up by its name alone. The readable form of
// the name serves the log, while the spooler's own pointer is what is passed on.
BOOL WINAPI CMonitor2::OpenPort(HANDLE, LPWSTR pName, PHANDLE pHandle)
{
    EnterTrace("CMonitor2::OpenPort");
    const CString port = MonitorText::OrNotGiven(pName);
    QV_LOG(Log(), LogLevelDebug, "<m2.OpenPort PortName:'%s'", (LPCTSTR)port);
    const DWORD status = monitorOpenPort(pName, pHandle);
    if (status == ERROR_SUCCESS)
        QV_LOG(Log(), LogLevelInfo, "Port '%s' opened (OpenPort).", (LPCTSTR)port);
    else
        QV_LOG(Log(), LogLevelError, "m2.OpenPort error %s", (LPCTSTR)GetErrorCodeText(status));
    QV_LOG(Log(), LogLevelDebug, ">m2.OpenPort PortName:'%s' (msg:%s returns:%s)", (LPCTSTR)port,
           (LPCTSTR)GetErrorCodeText(status), GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitor2::OpenPort");
    return Result(status);
}

// Clears the caller's handle before failing, so that no uninitialized value can be mistaken for an
// open port.
BOOL WINAPI CMonitor2::OpenPortEx(HANDLE, HANDLE, LPWSTR, LPWSTR, PHANDLE pHandle, MONITOR2*)
{
    EnterTrace("CMonitor2::OpenPortEx");
    if (pHandle)
        *pHandle = NULL;
    const DWORD status = NotImplementedStatus("OpenPortEx");
    LeaveTrace("CMonitor2::OpenPortEx");
    return Result(status);
}

// Ends the life of a handle from OpenPort, which must not be used afterwards. The handle is cast
// without a check, so it has to be one of those or NULL; for NULL a fixed text stands for the name
// and monitorClosePort still decides the status.
BOOL WINAPI CMonitor2::ClosePort(HANDLE hPort)
{
    EnterTrace("CMonitor2::ClosePort");
    // The name is taken before the object goes.
    const CString port = hPort ? ((CPortData*)hPort)->GetPortName() : CString("[N/A]");
    QV_LOG(Log(), LogLevelDebug, "<m2.ClosePort PortName:'%s'", (LPCTSTR)port);
    QV_LOG(Log(), LogLevelInfo, "Port '%s' closed (ClosePort).", (LPCTSTR)port);
    const DWORD status = monitorClosePort(hPort);
    if (status != ERROR_SUCCESS)
        QV_LOG(Log(), LogLevelError, "m2.ClosePort error %s", (LPCTSTR)GetErrorCodeText(status));
    QV_LOG(Log(), LogLevelDebug, ">m2.ClosePort PortName:'%s' (msg:%s returns:%s)", (LPCTSTR)port,
           (LPCTSTR)GetErrorCodeText(status), GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitor2::ClosePort");
    return Result(status);
}

BOOL WINAPI CMonitor2::AddPortW(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pMonitorName)
{
    EnterTrace("CMonitor2::AddPortW");
    // Despite its name, the first text holds pName, and the lines below log it as the port name.
    // Both texts are for the log; the call gets the original pointers.
    const CString server = MonitorText::OrNotGiven(pName), monitor = MonitorText::OrNotGiven(pMonitorName);
    QV_LOG(Log(), LogLevelDebug, "<m2.AddPort (PortName=%s Monitor name=%s)", (LPCTSTR)server, (LPCTSTR)monitor);
    const DWORD status = AddPortUniqueName(hMonitor, pName, hWnd, pMonitorName);
    if (status == ERROR_SUCCESS)
        QV_LOG(Log(), LogLevelInfo, "Port '%s' added (AddPort).", (LPCTSTR)server);
    else
        QV_LOG(Log(), LogLevelError, "m2.AddPort error %s", (LPCTSTR)GetErrorCodeText(status));
    QV_LOG(Log(), LogLevelDebug, ">m2.AddPort (PortName=%s Monitor name=%s) (msg:%s returns:%s) ended.",
           (LPCTSTR)server, (LPCTSTR)monitor, (LPCTSTR)GetErrorCodeText(status),
           GetResultText(status == ERROR_SUCCESS));
    LeaveTrace("CMonitor2::AddPortW");
    return Result(status);
}

// Uses none of its arguments, so nothing is added and the caller's buffer is not read.
BOOL WINAPI CMonitor2::AddPortEx(HANDLE, LPWSTR, DWORD, LPBYTE, LPWSTR)
{
    EnterTrace("CMonitor2::AddPortEx");
    const DWORD status = NotImplementedStatus("AddPortEx");
    LeaveTrace("CMonitor2::AddPortEx");
    return Result(status);
}

// Opens no dialog and changes no port; the caller gets FALSE and the reason as last error.
BOOL WINAPI CMonitor2::ConfigurePortW(HANDLE, LPWSTR, HWND, LPWSTR)
{
    EnterTrace("CMonitor2::ConfigurePortW");
    const DWORD status = NotImplementedStatus("ConfigurePort");
    LeaveTrace("CMonitor2::ConfigurePortW");
    return Result(status);
}

BOOL WINAPI CMonitor2::DeletePortW(HANDLE, LPWSTR, HWND, LPWSTR)
{
    // Ports are deleted through the Xcv command "DeletePort".
    EnterTrace("CMonitor2::DeletePortW");
    const DWORD status = NotImplementedStatus("DeletePort");
    LeaveTrace("CMonitor2::DeletePortW");
    return Result(status);
}

VOID WINAPI CMonitor2::Shutdown(HANDLE)
{
    EnterTrace("CMonitor2::Shutdown");
    // There is no return value, so the status can only be left as the thread's last error. No port
    // or monitor data is released here.
    SetLastError(NotImplementedStatus("Shutdown"));
    LeaveTrace("CMonitor2::Shutdown");
}
