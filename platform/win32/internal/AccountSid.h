#pragma once
// The binary SID of a local account of the stand-in machine, for the
// stand-ins that name an account the lookups may not know (a host user
// without a passwd entry owns files too).
#include <string>
#include <vector>

#include "platform/win32/Types.h"

// The SID of QvAccountSid (platform/win32/Machine.h) in the Windows layout.
std::vector<BYTE> QvAccountSidBytes(const std::string& accountName);
