#pragma once
// A restart of the stand-in machine, as far as the work Windows does at a
// restart goes: the machine's running services are stopped; the moves and
// deletes MoveFileEx left for the restart (platform/registry/PendingRenames.h)
// are carried out in order, a rename replacing a file at its new name; then
// the [Rename] lines of WinInit.INI in the Windows folder ("new=old",
// "NUL=old" for a delete), which are taken out of the file; then each
// command of HKLM's RunOnce key runs, its value removed before it starts; and
// the services that ran are started again. Every file step stays inside the
// machine folder and keeps to the rules of platform/service/RestartFiles.h.
// Administrators only.
#include <string>
#include <vector>

#include "platform/win32/Types.h"

// How long one RunOnce command may take before the restart goes on without it.
constexpr DWORD kQvRunOnceMilliseconds = 60000;

// TRUE when every step was done; a step that fails is a line of log and the
// rest still runs. FALSE with ERROR_ACCESS_DENIED, and nothing done, for an
// account that is no administrator.
QVAPI BOOL QvRestartMachine(std::vector<std::string>& log);
