#pragma once
// The moves and deletes that MoveFileEx's MOVEFILE_DELAY_UNTIL_REBOOT has
// left for the machine's next restart, in the order they were asked for.
#include <string>
#include <vector>

#include "platform/win32/Types.h"

struct TPendingFileRename {
    std::string existing;  // full Windows path
    std::string newName;   // full Windows path, empty for a delete
};

// The pending list as it stands; a Windows error code.
QVAPI DWORD QvPendingFileRenames(std::vector<TPendingFileRename>& renames);
// The pending list, emptied in the same step so that no pair is carried out
// twice; administrators only (ERROR_ACCESS_DENIED otherwise).
QVAPI DWORD QvTakePendingFileRenames(std::vector<TPendingFileRename>& renames);
