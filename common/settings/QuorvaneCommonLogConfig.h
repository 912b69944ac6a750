#pragma once
// The built-in logging configurations of the programs, taken when a program
// finds no configuration file of its own, and the search for that file. A
// "File" of "*[NoFileNameSet]*" is for the program to set at start-up.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// QuorvaneUsr: its engine page's edit window and a rolling file.
CString GetUsrDefaultLogConfig();
// QuorvaneSendTo: a rolling file.
CString GetDefaultRollingLogConfig();
// QuorvaneMonMngr: the console.
CString GetMonMngrDefaultLogConfig();
// QuorvaneUtil: the console, and a file appender a configuration may start.
CString GetUtilDefaultLogConfig();
// QuorvaneMon: a rolling file, and the statistics lines in a CSV file a month.
CString GetMonitorDefaultLogConfig();

// "<program>.qorlog.xml" from the folder of USERPROFILE, else from the
// machine's installation folder; FALSE, and configText empty, when neither
// can be read.
BOOL FindLogConfigFile(LPCTSTR programName, CString& configText);

} // namespace CQuorvaneCommon
