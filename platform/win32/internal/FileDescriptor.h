#pragma once
// The host descriptor behind a file handle, for the stand-ins that work on
// the open file itself (file mappings).
#include "platform/win32/Types.h"

// -1 with ERROR_INVALID_HANDLE for a handle that is no file.
int QvFileDescriptor(HANDLE file);
