#pragma once
// One log call's record, handed by a logger to each appender that takes it. It
// lives on the caller's stack for that call; appenders and layouts only read it.
#include "logging/LogLevel.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLoggingEvent
{
public:
    CLoggingEvent() = default;
    CLoggingEvent(LPCTSTR category, LPCTSTR message, int level, LONG elapsed, LPCTSTR thread)
        : m_message(message), m_category(category), m_thread(thread), m_level(level), m_elapsed(elapsed)
    {
    }
    virtual ~CLoggingEvent() = default;

    CString m_message = "[MessageNotSet]";
    CString m_category = "[CategoryNotSet]";  // the logger's dotted name
    CString m_thread = "[ThreadNameNotSet]";  // GetCurrentThreadText of the calling thread
    int m_level = LogLevelNotSet;
    LONG m_elapsed = 0;                       // milliseconds since the logger's start tick
    // Filled in by the logger just before it hands the event to an appender.
    CString m_appenderName;
    CString m_appenderClass;
};
