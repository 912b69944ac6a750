#pragma once
// The monitor's load and unload: Winsock, its directories, its logging and
// statistics, the report to the event log, the banners and the preparation
// of printer opening. The load never fails; what failed is reported and the
// monitor goes on with whatever logging works.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// "4.7.0220", and the build's date and time joined by "-".
LPCTSTR GetMonitorVersionText();
CString GetMonitorBuildStamp();

// The built-in logging configuration, used when no configuration file is found.
CString GetDefaultLogConfiguration();

// "<log directory>\QuorvaneMon.log", and the name of one instance among
// several: "<log directory>\QuorvaneMon-<module handle>.log".
CString GetMainLogFileName();
CString GetInstanceLogFileName(HMODULE module);
// "<log directory>\QuorvaneMon.stat.csv".
CString GetStatisticsFileName();
// "<install directory>\QuorvaneMon.qorlog.xml", the backslash always there.
CString GetLogConfigurationFileName();

// Reason 1 loads, 0 unloads; TRUE whatever the outcome.
BOOL MonitorDllMain(HMODULE module, DWORD reason);
BOOL LoadMonitor();
BOOL UnloadMonitor();
