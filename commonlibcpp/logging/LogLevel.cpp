#include "logging/LogLevel.h"

#include <cstdio>
#include <mutex>

#include "platform/win32/Thread.h"

namespace {

struct LevelName {
    LPCTSTR name;
    int level;
};

// In the order names are tried; "Critic" is accepted beside "Critical".
const LevelName kParsedNames[] = {
    {"Off", LogLevelOff},       {"Force", LogLevelForce},   {"Fatal", LogLevelFatal},
    {"Alert", LogLevelAlert},   {"Critic", LogLevelCritical}, {"Critical", LogLevelCritical},
    {"Error", LogLevelError},   {"Warn", LogLevelWarn},     {"Notice", LogLevelNotice},
    {"Info", LogLevelInfo},     {"Debug", LogLevelDebug},   {"Trace", LogLevelTrace},
    {"NotSet", LogLevelNotSet}, {"All", LogLevelAll},
};

std::mutex& PrefixLock()
{
    static std::mutex lock;
    return lock;
}

CString& Prefix()
{
    static CString prefix;
    return prefix;
}

} // namespace

LPCTSTR GetPriorityName(int level)
{
    switch (level) {
    case LogLevelUndefined: return "UNDEFINED";
    case LogLevelOff: return "OFF";
    case LogLevelFatal: return "FATAL";
    case LogLevelAlert: return "ALERT";
    case LogLevelCritical: return "CRITICAL";
    case LogLevelError: return "ERROR";
    case LogLevelWarn: return "WARN";
    case LogLevelNotice: return "NOTICE";
    case LogLevelInfo: return "INFO";
    case LogLevelDebug: return "DEBUG";
    case LogLevelTrace: return "TRACE";
    case LogLevelNotSet: return "NOTSET";
    case LogLevelAll: return "ALL";
    case LogLevelForce: return "";
    default: return "Unconditional";
    }
}

int ParsePriority(LPCTSTR name)
{
    if (!name)
        return LogLevelUndefined;
    CString text(name);
    for (const LevelName& entry : kParsedNames) {
        if (text.CompareNoCase(entry.name) == 0)
            return entry.level;
    }
    return LogLevelUndefined;
}

LPCTSTR GetCurrentThreadText()
{
    // Each thread keeps its own text: every log call asks for it, and a buffer
    // shared by the threads would hand one thread's number to another.
    thread_local char text[24] = {};
    if (!text[0])
        std::snprintf(text, sizeof(text), "%lu", (unsigned long)GetCurrentThreadId());
    return text;
}

void SetEventLogSourcePrefix(LPCTSTR prefix)
{
    std::lock_guard<std::mutex> guard(PrefixLock());
    Prefix() = prefix;
}

CString GetEventLogSourcePrefix()
{
    std::lock_guard<std::mutex> guard(PrefixLock());
    return Prefix();
}
