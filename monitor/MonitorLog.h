#pragma once
// The monitor's loggers, the trace lines that bracket its entry points and its
// text of an error code. The spooler calls the entry points on several threads
// at once: nothing here takes a lock.
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace MonitorLog {

CLogger& Monitor();            // banners, entry and exit trace lines
CLogger& Monitor2();           // the entry points of the current interface
CLogger& MonitorEx();          // the entry points of the legacy interface
CLogger& MonitorUI();          // the port user interface
CLogger& MonitorCommon();      // port management, Xcv work, the document entry points
CLogger& MonitorRegistry();    // the port store
CLogger& MonitorQuorvane();    // the transports
// The statistics line's logger; none in a second instance of the module,
// which leaves the statistics to the first.
CLogger* Statistics();

} // namespace MonitorLog

// Written only while the Monitor logger is at Trace; the depth changes only then.
void EnterTrace(LPCTSTR entryName);
void LeaveTrace(LPCTSTR entryName);
// The depth the trace lines print; it serves the log only.
int GetTraceDepth();

// The system's text of the code without its line break, then " [code:<code>]".
CString GetErrorCodeText(DWORD code);
// "true" or "false", as the closing lines of the entry points print a result.
LPCTSTR GetResultText(BOOL result);
