#pragma once
// The port work of the monitor's Xcv commands, which the port entry points
// share: adding a port by its name, deleting one. Each returns the command's
// status, 0 on success, and logs on the MonitorCommon logger.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// A port with its key and no values; 183 when a port of that name in any
// letter case exists.
DWORD AddPortByName(HANDLE hMonitor, LPCTSTR portName);
// 1796 when the port does not exist; fromRecord tells the log line that the
// name came in a deletion record.
DWORD DeletePortByName(HANDLE hMonitor, LPCTSTR portName, BOOL fromRecord = FALSE);
