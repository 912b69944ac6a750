#pragma once
// The socket wrapper's one logger, shared by its source files: made by the
// first CSock of the process, so that what runs before logs nothing.
#include "logging/LogLevel.h"
#include "logging/Logger.h"

CLogger* GetSockLogger();

// Formats only when the logger exists and admits the level.
#define SOCK_LOG(level, method, ...)                                \
    do {                                                            \
        CLogger* sockLogger_ = GetSockLogger();                     \
        if (sockLogger_ && sockLogger_->GetPriority() >= (level))   \
            sockLogger_->method(__VA_ARGS__);                       \
    } while (0)
#define LOG_TRACE(...) SOCK_LOG(LogLevelTrace, Trace, __VA_ARGS__)
#define LOG_DEBUG(...) SOCK_LOG(LogLevelDebug, Debug, __VA_ARGS__)
#define LOG_INFO(...) SOCK_LOG(LogLevelInfo, Info, __VA_ARGS__)
#define LOG_WARN(...) SOCK_LOG(LogLevelWarn, Warn, __VA_ARGS__)
#define LOG_ERROR(...) SOCK_LOG(LogLevelError, Error, __VA_ARGS__)
#define SOCK_LOG_PASSES(level) (GetSockLogger() && GetSockLogger()->GetPriority() >= (level))
