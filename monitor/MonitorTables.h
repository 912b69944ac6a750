#pragma once
// The three tables of entry points that the monitor's exports return, with
// the exports' own work: their loggers, their log lines and what they keep.
#include "platform/spooler/WinSplp.h"
#include "platform/win32/Types.h"

// Operating-system version 5.0: the current table then has no last slot.
BOOL IsWindows2000();

// The monitor handle out is the spooler's MONITORINIT record itself.
LPMONITOR2 InitializeMonitor2Table(PMONITORINIT monitorInit, PHANDLE monitor);
// Keeps the registry root of the legacy port store.
LPMONITOREX InitializeMonitorExTable(LPWSTR registryRoot);
PMONITORUI InitializeMonitorUITable();
