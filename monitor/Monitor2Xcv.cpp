// The Xcv entry points of the current interface: the spooler opens a handle
// on the monitor or on one of its ports, runs commands on it and closes it.
#include <algorithm>
#include <cstdint>
#include <new>

#include "Monitor2.h"
#include "MonitorLog.h"
#include "MonitorXcv.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"
#include "printconfig/WideText.h"

namespace {

// What the input dump shows of the input at most.
const DWORD kMaxInputDump = 256;

CLogger& Log()
{
    return MonitorLog::Monitor2();
}

unsigned long HandleText(const void* handle)
{
    // For log lines only, never turned back into a pointer. unsigned long has 32 bits on Windows,
    // so a 64-bit handle shows its lower half: 0x000001A2B3C4D5E6 is logged as B3C4D5E6. The step
    // through uintptr_t makes the narrowing an ordinary integer conversion.
    return (unsigned long)(uintptr_t)handle;
}

// Statuses that are outcomes a caller asks about, not failures.
bool IsFailure(DWORD status)
{
    // An unknown port or a printer that already exists is left out of the error lines, but the
    // status still reaches the caller unchanged.
    return status != ERROR_SUCCESS && status != ERROR_UNKNOWN_PORT && status != ERROR_PRINTER_ALREADY_EXISTS;
}

} // namespace

// Creates the XcvHandle that the spooler passes back to XcvDataPort and XcvClosePort. It stays
// allocated until XcvClosePort deletes it, so each successful open needs one close. The caller's
// handle is set to NULL first and filled only on success.
BOOL WINAPI CMonitor2::XcvOpenPort(HANDLE hMonitor, LPCWSTR pszObject, ACCESS_MASK GrantedAccess, PHANDLE phXcv)
{
    EnterTrace("CMonitor2::XcvOpenPort");
    const CString object = FromWideText(pszObject, (size_t)-1);
    QV_LOG(Log(), LogLevelDebug, "<m2.XcvOpenPort (ObjectName='%s')", (LPCTSTR)object);
    if (phXcv)
        *phXcv = NULL;
    DWORD status = ERROR_SUCCESS;
    // An empty object name is refused in the same way as a missing place for the handle, and
    // nothing is allocated.
    if (object.IsEmpty() || !phXcv) {
        status = ERROR_INVALID_PARAMETER;
    } else if (XcvHandle* xcv = new (std::nothrow) XcvHandle) {
        // The monitor handle and the granted access are passed in only at the open, so they are
        // kept here for the commands that come later with nothing but this handle.
        xcv->monitor = hMonitor;
        xcv->grantedAccess = GrantedAccess;
        // The stored name is cut to the length allowed for object names; the closing line below
        // still logs the name as it was asked for.
        xcv->objectName = CutToWideLength(object, XCV_OBJECT_NAME_CHARS);
        *phXcv = xcv;
        QV_LOG(Log(), LogLevelInfo, "Port '%s' opened (XcvOpenPort).", (LPCTSTR)xcv->objectName);
    } else {
        QV_LOG(Log(), LogLevelError, "XcvOpenPort memory allocation error");
        // The nothrow form of new gives NULL when memory runs out, so the spooler gets a status
        // and no C++ exception crosses into it.
        status = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (status != ERROR_SUCCESS)
        QV_LOG(Log(), LogLevelError, "m2.XcvOpenPort error %s", (LPCTSTR)GetErrorCodeText(status));
    // The handle shown is the monitor's, not the new one. XcvClosePort logs the same value from
    // the stored field, so the two lines can be matched.
    QV_LOG(Log(), LogLevelDebug, ">m2.XcvOpenPort (ObjectName='%s' [h:%08lXh]) (msg:%s returns:%s) ended.",
           (LPCTSTR)object, HandleText(hMonitor), (LPCTSTR)GetErrorCodeText(status),
           GetResultText(status == ERROR_SUCCESS));
    SetLastError(status);
    LeaveTrace("CMonitor2::XcvOpenPort");
    return status == ERROR_SUCCESS;
}

// Wraps one command in its log lines and leaves the work to DispatchXcvCommand. Unlike the other
// entries it returns the status itself, not a BOOL, and sets the same value as last error.
DWORD WINAPI CMonitor2::XcvDataPort(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                                    PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded)
{
    EnterTrace("CMonitor2::XcvDataPort");
    const XcvHandle* xcv = static_cast<const XcvHandle*>(hXcv);
    const CString object = xcv ? xcv->objectName : CString();
    const CString command = FromWideText(pszDataName, (size_t)-1);
    QV_LOG(Log(), LogLevelDebug, "<m2.XcvDataPort (Object=%s DataName=%s InputData=%08lXh(%d bytes) OutputData=%08lXh(%u bytes))",
           (LPCTSTR)object, (LPCTSTR)command, HandleText(pInputData), (int)cbInputData, HandleText(pOutputData),
           (unsigned)cbOutputData);
    // Dumped only at trace level and cut to 256 bytes: an input of 1000 bytes shows 256, one of 40
    // shows all 40.
    if (pInputData && QvLogPasses(Log(), LogLevelTrace))
        Log().Dump(LogLevelTrace, "XcvDataPort-InputData", pInputData, std::min(cbInputData, kMaxInputDump));
    // Without a handle there is no object to run the command on, so nothing is dispatched and the
    // output buffer and the needed size are left untouched.
    const DWORD status = xcv ? DispatchXcvCommand(*xcv, command, pInputData, cbInputData, pOutputData, cbOutputData,
                                                  pcbOutputNeeded)
                             : (DWORD)ERROR_INVALID_PARAMETER;
    // Fetched once, since both the error line and the closing line print it.
    const CString message = GetErrorCodeText(status);
    if (IsFailure(status))
        QV_LOG(Log(), LogLevelError,
               "<m2.XcvDataPort (Object=%s DataName=%s InputData=%08lXh(%d bytes) OutputData=%08lXh(%u bytes)) error %s",
               (LPCTSTR)object, (LPCTSTR)command, HandleText(pInputData), (int)cbInputData, HandleText(pOutputData),
               (unsigned)cbOutputData, (LPCTSTR)message);
    QV_LOG(Log(), LogLevelDebug,
           ">m2.XcvDataPort (Object=%s DataName=%s InputData=%08lXh(%d bytes) OutputData=%08lXh(%u bytes)) (msg:%s "
           "returns:%s) ended.",
           (LPCTSTR)object, (LPCTSTR)command, HandleText(pInputData), (int)cbInputData, HandleText(pOutputData),
           (unsigned)cbOutputData, (LPCTSTR)message, GetResultText(status == ERROR_SUCCESS));
    SetLastError(status);
    LeaveTrace("CMonitor2::XcvDataPort");
    return status;
}

// Frees what XcvOpenPort allocated; the handle is invalid afterwards, and a second close with it
// would delete the object twice. A NULL handle is answered with ERROR_INVALID_PARAMETER.
BOOL WINAPI CMonitor2::XcvClosePort(HANDLE hXcv)
{
    EnterTrace("CMonitor2::XcvClosePort");
    XcvHandle* xcv = static_cast<XcvHandle*>(hXcv);
    // A copy of the name, because the closing line prints it after the object has been deleted.
    const CString object = xcv ? xcv->objectName : CString();
    QV_LOG(Log(), LogLevelDebug, "<m2.XcvClosePort (ObjectName='%s' [h:%08lXh])", (LPCTSTR)object,
           HandleText(xcv ? xcv->monitor : NULL));
    DWORD status = ERROR_SUCCESS;
    if (!xcv) {
        status = ERROR_INVALID_PARAMETER;
        QV_LOG(Log(), LogLevelError, "m2.XcvClosePort error %s", (LPCTSTR)GetErrorCodeText(status));
    } else {
        QV_LOG(Log(), LogLevelInfo, "Port '%s' closed (XcvClosePort).", (LPCTSTR)object);
        // Only the XcvHandle goes. The monitor handle stored in it was passed in by the spooler
        // and stays valid for other calls.
        delete xcv;
    }
    QV_LOG(Log(), LogLevelDebug, ">m2.XcvClosePort (ObjectName=%s) (msg:%s returns:%s) ended.", (LPCTSTR)object,
           (LPCTSTR)GetErrorCodeText(status), GetResultText(status == ERROR_SUCCESS));
    SetLastError(status);
    LeaveTrace("CMonitor2::XcvClosePort");
    return status == ERROR_SUCCESS;
}
