#pragma once
// What the built-in monitors share: packing their port lists into the
// caller's buffer, Xcv handles, and reading a port name from Xcv input.
#include <string>
#include <vector>

#include "platform/spooler/SpoolerEngine.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

struct QvXcvHandle {
    std::string object;
    ACCESS_MASK granted = 0;
    HKEY root = nullptr;  // the monitor's key
};

// Packs PORT_INFO_1W or PORT_INFO_2W records as a monitor's EnumPorts gives
// them; FALSE with the last error for a short buffer or another level.
BOOL QvPackMonitorPorts(const std::vector<QvPortState>& ports, DWORD level, LPBYTE buffer, DWORD size,
                        LPDWORD needed, LPDWORD returned);

// The UTF-16 text of an Xcv input up to its zero or its end.
std::string QvXcvText(const BYTE* data, DWORD size);
