#pragma once
// Starting programs and finding running ones.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Starts the command line (program first, quoted as Windows quotes it) with
// the caller's environment, in directory when not NULL, showing its window as
// showCommand asks (0 hides it). With wait, returns when the process has
// ended and sets *exitCode, when given, to its code (0xFFFFFFFF when the code
// cannot be read); without, returns at once and leaves *exitCode untouched.
// TRUE when the process was started.
BOOL RunProcess(LPCTSTR commandLine, LPCTSTR directory, BOOL wait, WORD showCommand, DWORD* exitCode = NULL);

// TRUE when a running process's program has that Windows path, in any letter
// case. Processes that cannot be opened are skipped; at most 4096 are looked at.
BOOL IsProcessRunning(LPCTSTR executablePath);
