#pragma once
// The file work of the machine's restart: deletes and renames of Windows
// paths that stay inside the machine folder, walk to each name without
// following a link (openat with O_NOFOLLOW, unlinkat, renameat) and leave the
// machine's protected folders alone: drive roots, the Windows, system, INF,
// fonts, driver and program-files folders themselves and the profile roots.
// Whatever lies inside those folders may go.
#include <string>

#include "platform/win32/Types.h"

// Removes the file, or the folder when it is empty; a Windows error code
// (ERROR_ACCESS_DENIED for a protected or outside path or one through a link).
DWORD QvRestartDelete(const std::string& windowsPath);
// Moves existing to newName, replacing a file there, as the restart's
// replacement of a file in use expects.
DWORD QvRestartRename(const std::string& existing, const std::string& newName);
