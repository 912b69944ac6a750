#pragma once
#include "logging/LogIf.h"
#include "platform/mfc/String.h"

// Text a peer sent, as it may go into a log line: control characters become
// "\xNN", so a peer cannot end the line and write one that looks like the
// daemon's own.
CString LogSafeText(LPCTSTR text);
