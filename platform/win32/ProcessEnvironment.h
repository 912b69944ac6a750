#pragma once
// The environment another process started with, as the host shows it: where
// the platform keeps a process's session and account. For the platform's
// stand-ins, not exported.
#include <string>
#include "platform/win32/Types.h"

// The variable's value in the process's start environment, empty when it has
// none. False with ERROR_INVALID_PARAMETER when no process has that id,
// ERROR_ACCESS_DENIED when the host does not show its environment.
bool QvProcessStartVariable(DWORD processId, const char* name, std::string* value);
