// The monitor module: its application object and its three exports, the only
// symbols it shows the spooler.
#include "MonitorTables.h"
#include "QuorvaneMonApp.h"

#define QV_MONITOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

CQuorvaneMonApp theApp;
CWinAppModule theModule(theApp);

} // namespace

QV_MONITOR_EXPORT LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor)
{
    return InitializeMonitor2Table(pMonitorInit, phMonitor);
}

QV_MONITOR_EXPORT PMONITORUI WINAPI InitializePrintMonitorUI(VOID)
{
    return InitializeMonitorUITable();
}

QV_MONITOR_EXPORT LPMONITOREX WINAPI InitializePrintMonitor(LPWSTR pRegistryRoot)
{
    return InitializeMonitorExTable(pRegistryRoot);
}
