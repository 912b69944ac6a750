#pragma once
// One guarded log call for every caller: the text is formatted only when the
// logger admits the level, as formatting a trace line nobody reads costs a
// hot path as much as the work it describes. A null logger logs nothing.
#include "logging/LogLevel.h"
#include "logging/Logger.h"

inline CLogger* QvLoggerOf(CLogger& logger) { return &logger; }
inline CLogger* QvLoggerOf(CLogger* logger) { return logger; }

// TRUE when a line at that level would be written: for dumps and for work
// done only to build a line.
inline bool QvLogPasses(CLogger* logger, int level) { return logger && logger->GetPriority() >= level; }
inline bool QvLogPasses(CLogger& logger, int level) { return logger.GetPriority() >= level; }

#define QV_LOG(logger, level, ...)                                        \
    do {                                                                  \
        CLogger* qvLogger_ = QvLoggerOf(logger);                          \
        if (qvLogger_ && qvLogger_->GetPriority() >= (level))             \
            qvLogger_->LogFormat((level), __VA_ARGS__);                   \
    } while (0)

// The same line after a context such as a connection number, "[%u] ".
#define QV_LOG_CONN(logger, level, number, format, ...) \
    QV_LOG(logger, level, "[%u] " format, (unsigned)(number) __VA_OPT__(, ) __VA_ARGS__)
           