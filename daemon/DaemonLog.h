#pragma once
#include "logging/LogLevel.h"
#include "logging/Logger.h"
#include "platform/mfc/String.h"

// Formats only when the logger admits the level.
#define DAEMON_LOG(logger, level, ...)                  \
    do {                                                \
        CLogger& daemonLogger_ = (logger);              \
        if (daemonLogger_.GetPriority() >= (level))     \
            daemonLogger_.LogFormat((level), __VA_ARGS__); \
    } while (0)

// Text a peer sent, as it may go into a log line: control characters become
// "\xNN", so a peer cannot end the line and write one that looks like the
// daemon's own.
CString LogSafeText(LPCTSTR text);
