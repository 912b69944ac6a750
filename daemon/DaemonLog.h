#pragma once
#include "logging/LogLevel.h"
#include "logging/Logger.h"

// Formats only when the logger admits the level.
#define DAEMON_LOG(logger, level, ...)                  \
    do {                                                \
        CLogger& daemonLogger_ = (logger);              \
        if (daemonLogger_.GetPriority() >= (level))     \
            daemonLogger_.LogFormat((level), __VA_ARGS__); \
    } while (0)
