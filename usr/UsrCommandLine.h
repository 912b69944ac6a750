#pragma once
// The agent's command line: its start options, the value options that write
// the user's settings (so that they outlive the run), the usage text, and the
// display of the logging configuration.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Types.h"

// Reads the application's arguments after its name into the start options.
// FALSE when the agent must end: the usage was asked for, or was shown with
// the reason an argument was refused; options applied before it stay
// applied. -dap ends the reading with TRUE at once.
BOOL ParseUsrCommandLine(const CWinApp& app, DWORD& hideOnStartup, DWORD& startMinimized, DWORD& startInTray,
                         DWORD& destroyPrinters, CStringArray& printerMapping, CString& sites);

// The usage text, preceded by the message when it is not empty.
CString GetUsageText(LPCTSTR message);
// Shows the usage text in the text display, modally.
void ShowUsage(LPCTSTR message);
// Shows the text the logging was configured from and the live loggers and
// appenders in the text display, modally.
void ShowLoggingConfiguration();
