/*
 * Holds the static function tables handed to the spooler and adjusts what depends on the running
 * system. Callers get pointers to these tables themselves, so they must not free them. The current
 * and the legacy table share the document functions and the timeouts of CMonitorCommon but have
 * their own functions for opening, closing and managing ports.
 */
#include "MonitorTables.h"

#include "Monitor2.h"
#include "MonitorCommon.h"
#include "MonitorEx.h"
#include "MonitorLog.h"
#include "MonitorProcess.h"
#include "MonitorUI.h"
#include "MonitorWideText.h"
#include "platform/win32/SystemVersion.h"

namespace {

// The entries are matched by position, so they must keep the order of the MONITOR2 fields; NULL
// marks a slot without a function. The table is not const because cbSize is set again at each
// initialisation.
MONITOR2 s_monitor2 = {
    sizeof(MONITOR2),
    CMonitor2::EnumPortsW,
    CMonitor2::OpenPort,
    CMonitor2::OpenPortEx,
    CMonitorCommon::monStartDocPort,
    CMonitorCommon::monWritePort,
    CMonitorCommon::monReadPort,
    CMonitorCommon::monEndDocPort,
    CMonitor2::ClosePort,
    CMonitor2::AddPortW,
    CMonitor2::AddPortEx,
    CMonitor2::ConfigurePortW,
    CMonitor2::DeletePortW,
    NULL,
    CMonitorCommon::monSetPortTimeOuts,
    CMonitor2::XcvOpenPort,
    CMonitor2::XcvDataPort,
    CMonitor2::XcvClosePort,
    CMonitor2::Shutdown,
    NULL,
};

// The size given excludes the Xcv slots, in line with the three NULL entries at the end.
MONITOREX s_monitorEx = {
    MONITOR_SIZE_NO_XCV,
    {
        CMonitorEx::monexEnumPorts,
        CMonitorEx::monexOpenPort,
        NULL,
        CMonitorCommon::monStartDocPort,
        CMonitorCommon::monWritePort,
        CMonitorCommon::monReadPort,
        CMonitorCommon::monEndDocPort,
        CMonitorEx::monexClosePort,
        CMonitorEx::monexAddPort,
        CMonitorEx::monexAddPortEx,
        CMonitorEx::monexConfigurePort,
        CMonitorEx::monexDeletePort,
        CMonitorEx::monexGetPrinterDataFromPort,
        CMonitorCommon::monSetPortTimeOuts,
        NULL,
        NULL,
        NULL,
    },
};

MONITORUI s_monitorUI = {
    sizeof(MONITORUI),
    CMonitorUI::muiAddPortUI,
    CMonitorUI::muiConfigurePortUI,
    CMonitorUI::muiDeletePortUI,
};

} // namespace

BOOL IsWindows2000()
{
    OSVERSIONINFOEXA version = {};
    // GetVersionExA needs the structure's size set beforehand. If it fails, the answer is FALSE
    // and the full table size is used.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA((LPOSVERSIONINFOA)&version))
        return FALSE;
    return version.dwMajorVersion == 5 && version.dwMinorVersion == 0;
}

LPMONITOR2 InitializeMonitor2Table(PMONITORINIT monitorInit, PHANDLE monitor)
{
    // Just the pointer is handed on, so the record must outlive every use of the handle.
    if (monitor)
        *monitor = (HANDLE)monitorInit;
    CLogger& log = MonitorLog::Monitor2();
    const BOOL windows2000 = IsWindows2000();
    QV_LOG(log, LogLevelInfo, "Initialize Print Monitor 2 - ServerName:%s ([h:%08lXh] OSW2K:%d)",
           (LPCTSTR)MonitorText::OrNotGiven(monitorInit ? monitorInit->pszServerName : NULL),
           (unsigned long)(DWORD)(UINT_PTR)monitorInit, windows2000 ? 1 : 0);
    // The size tells the spooler how many slots it may read, so it has to be right before the
    // table is returned.
    s_monitor2.cbSize = windows2000 ? MONITOR2_SIZE_WIN2K : sizeof(MONITOR2);
    QV_LOG(log, LogLevelDebug, "MONITOR2 structure size:%d", (int)s_monitor2.cbSize);
    return &s_monitor2;
}

LPMONITOREX InitializeMonitorExTable(LPWSTR registryRoot)
{
    const CString root = MonitorText::FromWide(registryRoot);
    QV_LOG(MonitorLog::MonitorEx(), LogLevelDebug, "InitializePrintMonitor root=%s", (LPCTSTR)root);
    SetLegacyRegistryRoot(root);
    return &s_monitorEx;
}

PMONITORUI InitializeMonitorUITable()
{
    MonitorLog::MonitorUI().Debug("InitializePrintMonitorUI");
    return &s_monitorUI;
}
