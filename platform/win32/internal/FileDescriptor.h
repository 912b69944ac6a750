#pragma once
// The host descriptor behind a file handle, for the stand-ins that work on
// the open file itself (file mappings), and the hold on a file mapped as an
// image (modules, programs).
#include <string>

#include "platform/win32/Types.h"

// -1 with ERROR_INVALID_HANDLE for a handle that is no file.
int QvFileDescriptor(HANDLE file);

// Holds the host file as an image for every process of the machine: a
// delete fails with ERROR_ACCESS_DENIED, an open for writing with
// ERROR_SHARING_VIOLATION, a rename works. The descriptor to close to let
// it go, or -1 when there is no such file.
int QvHoldImage(const std::string& hostPath);
