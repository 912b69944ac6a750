#include "MonitorXcv.h"

#include "MonitorLog.h"
#include "MonitorRegistry.h"
#include "foundation/ErrorText.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

CLogger& Log()
{
    return MonitorLog::MonitorCommon();
}

// Taken at once: the foundation's text buffer is shared by every thread.
CString ErrorText(DWORD code)
{
    return CString(GetSystemErrorText(code));
}

// A failing store call leaves its code as the last error; never report
// success for a failure that left none.
DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

} // namespace

DWORD AddPortByName(HANDLE hMonitor, LPCTSTR portName)
{
    const CString name(portName);
    QV_LOG(Log(), LogLevelInfo, "Adding port name: '%s'...", (LPCTSTR)name);
    {
        CMonregKey ports(hMonitor, monregOpenPortsRd(hMonitor));
        if (ports) {
            CString existing;
            for (DWORD index = 0; monregEnumPorts(hMonitor, ports.Get(), index, existing); ++index) {
                if (existing.CompareNoCase(name) == 0) {
                    QV_LOG(Log(), LogLevelError, "Port name: '%s' already exist (%s).", (LPCTSTR)name,
                           (LPCTSTR)ErrorText(ERROR_ALREADY_EXISTS));
                    return ERROR_ALREADY_EXISTS;
                }
            }
        }
    }
    CMonregKey port(hMonitor, monregCreatePort(hMonitor, name));
    if (!port) {
        const DWORD error = LastErrorOr(ERROR_GEN_FAILURE);
        QV_LOG(Log(), LogLevelError, "Unable to add port name: '%s' (%s).", (LPCTSTR)name, (LPCTSTR)ErrorText(error));
        return error;
    }
    port.Close();
    QV_LOG(Log(), LogLevelInfo, "Port name: '%s' added successfully.", (LPCTSTR)name);
    return ERROR_SUCCESS;
}

DWORD DeletePortByName(HANDLE hMonitor, LPCTSTR portName, BOOL fromRecord)
{
    const CString name(portName);
    if (fromRecord)
        QV_LOG(Log(), LogLevelInfo, "Deleting port name: '%s' (QVD1)...", (LPCTSTR)name);
    else
        QV_LOG(Log(), LogLevelInfo, "Deleting port name: '%s'...", (LPCTSTR)name);
    if (!monregDeletePort(hMonitor, name)) {
        const DWORD error = LastErrorOr(ERROR_GEN_FAILURE);
        QV_LOG(Log(), LogLevelError, "Unable to delete port name: '%s' (%s).", (LPCTSTR)name,
               (LPCTSTR)ErrorText(error));
        return error;
    }
    QV_LOG(Log(), LogLevelInfo, "Port name: '%s' deleted successfully.", (LPCTSTR)name);
    return ERROR_SUCCESS;
}
