#pragma once
// The version block (VS_VERSIONINFO) of a Windows PE file, as install media
// carry them: the first RT_VERSION resource of its resource directory, taken
// through the section table. Every offset, count and length is checked
// against the file before it is used.
#include <vector>

#include "platform/win32/Types.h"

// ERROR_SUCCESS with the block (cut to the length its root node gives),
// ERROR_BAD_EXE_FORMAT for bytes that are no PE file or whose tables do not
// hold together, ERROR_RESOURCE_TYPE_NOT_FOUND for a PE file without one.
QVAPI DWORD QvPeVersionBlock(const std::vector<BYTE>& file, std::vector<BYTE>& block);
