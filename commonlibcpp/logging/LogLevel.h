#pragma once
// The log levels, their printed and parsed names, the calling thread's text
// and the process-wide event-source prefix.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Levels, priorities and thresholds are signed 32-bit numbers; a smaller number
// is more severe, and an event of level L passes a priority P when L <= P.
enum ELogLevel : int {
    LogLevelUndefined = -3,     // what ParsePriority gives for a name it does not know
    LogLevelOff = -2,
    LogLevelFatal = 0,
    LogLevelAlert = 100,
    LogLevelCritical = 200,
    LogLevelError = 300,
    LogLevelWarn = 400,
    LogLevelNotice = 500,
    LogLevelInfo = 600,
    LogLevelDebug = 700,
    LogLevelTrace = 800,
    LogLevelNotSet = 900,
    LogLevelAll = 1000,
    LogLevelForce = 9998,       // passes every priority and threshold
    LogLevelUnformatted = 9999, // written as the bare message, without layout or line end
};

// The printed name of a level: "INFO", "ERROR", ...; the empty text for the
// Force level and "Unconditional" for a number that names no level.
LPCTSTR GetPriorityName(int level);
// The level of a name in any letter case ("info", "Critic", "Force"), or
// LogLevelUndefined; numbers are not accepted.
int ParsePriority(LPCTSTR name);
// The calling thread's identifier in decimal. The text lives in a buffer of the
// calling thread, valid until the thread ends.
LPCTSTR GetCurrentThreadText();

// Put in front of the appender name of every event source the library reports
// under; empty unless a program sets it.
void SetEventLogSourcePrefix(LPCTSTR prefix);
CString GetEventLogSourcePrefix();
