#pragma once
// One-line texts of Windows error codes for log lines and messages. Each
// function writes into a process-wide buffer of its own and returns it: the
// next call of the same function overwrites the text, so a caller logs or
// copies it first. The buffers are not guarded; threads share them.
#include "platform/win32/Types.h"

// The system's message for the code, else WinINet's while that library is
// loaded, as "<text> (<decimal>/<8 hex digits>h)"; "Error <decimal>/<hex>h"
// when neither has one.
LPCTSTR GetSystemErrorText(DWORD code);
LPCTSTR GetLastErrorText();

// Texts of the extended errors of the common dialog boxes.
LPCTSTR GetCommonDialogErrorText(DWORD code);
LPCTSTR GetLastCommonDialogErrorText();

// Texts of the errors of the service control manager's functions; other codes
// get the system's text.
LPCTSTR GetServiceErrorText(DWORD code);
LPCTSTR GetLastServiceErrorText();

// Texts of the error values that ShellExecute returns (32 and below).
LPCTSTR GetShellExecuteErrorText(INT_PTR code);
