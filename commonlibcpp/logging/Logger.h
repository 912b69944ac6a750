#pragma once
// The logger of one dotted category: its priority, its additivity and the
// appenders it hands each event to, with the printf-style calls that build the
// events. A call whose level the priority leaves out returns before it
// formats or builds anything, so a disabled line costs a comparison whether
// or not its call site tests the level first.
#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <vector>

#include "logging/AppenderSkeleton.h"
#include "logging/LogLevel.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The text before the last "." of a category, or the empty text without one.
CString GetParentCategory(LPCTSTR name);

class CLogger
{
public:
    // Empty name, priority 600, additive.
    CLogger();
    // Priority, additivity and the appenders of the template at this moment.
    CLogger(LPCTSTR name, const CLogger& templateLogger);
    CLogger(LPCTSTR name, int priority, BOOL additivity);
    virtual ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Name, priority, additivity and start tick anew; the appenders stay. The
    // name must not change while other threads log through the logger.
    void Init(LPCTSTR name, int priority, BOOL additivity);

    int GetPriority() const { return m_priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) { m_priority.store(priority, std::memory_order_relaxed); }
    LPCTSTR GetPriorityText() const { return GetPriorityName(GetPriority()); }
    BOOL GetAdditivity() const { return m_additivity.load(std::memory_order_relaxed); }
    void SetAdditivity(BOOL additivity) { m_additivity.store(additivity ? TRUE : FALSE, std::memory_order_relaxed); }
    const CString& GetName() const { return m_name; }
    BOOL IsNamed(LPCTSTR name) const { return m_name.CompareNoCase(name) == 0; }

    // Hands the event to each active appender that lets it through; Force
    // (9998) and above pass every priority and threshold. Always TRUE.
    BOOL Log(int level, LPCTSTR text);
    BOOL LogFatal(LPCTSTR text) { return Log(LogLevelFatal, text); }
    BOOL LogError(LPCTSTR text) { return Log(LogLevelError, text); }
    BOOL LogWarn(LPCTSTR text) { return Log(LogLevelWarn, text); }
    BOOL LogNotice(LPCTSTR text) { return Log(LogLevelNotice, text); }
    BOOL LogInfo(LPCTSTR text) { return Log(LogLevelInfo, text); }
    BOOL LogDebug(LPCTSTR text) { return Log(LogLevelDebug, text); }
    BOOL LogTrace(LPCTSTR text) { return Log(LogLevelTrace, text); }
    BOOL LogForce(LPCTSTR text) { return Log(LogLevelForce, text); }

    // Formatted once, whatever its length.
    BOOL Fatal(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL Error(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL Warn(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL Notice(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL Info(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL Debug(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL Trace(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL Force(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    BOOL LogFormat(int level, LPCTSTR format, ...) __attribute__((format(printf, 3, 4)));

    // A title line, then one line per 16 bytes: offset, hex and characters.
    BOOL Dump(int level, LPCTSTR title, const void* buffer, DWORD count);
    // A title line, then one line of "0x%02X, " per 16 bytes.
    BOOL DumpAsArray(int level, LPCTSTR title, const void* buffer, DWORD count);

    // Not owned; the same appender may stand in the list more than once.
    BOOL AddAppender(CAppenderSkeleton* appender);
    int GetAppenderCount() const { return (int)Appenders().size(); }
    CAppenderSkeleton* GetAppender(int index) const;
    LPCTSTR GetAppenderName(int index) const;
    LPCTSTR GetAppenderClassName(int index) const;
    LPCTSTR GetAppenderLayoutName(int index) const;
    CString GetAppenderParamsText(int index) const;

    CString GetDescription() const;

private:
    typedef std::vector<CAppenderSkeleton*> AppenderList;

    // Log calls read the list without a lock: AddAppender publishes a new
    // list and keeps the old ones until the logger goes.
    const AppenderList& Appenders() const { return *m_appenders.load(std::memory_order_acquire); }
    // The rule of Log for the logger's part: an appender may still refuse.
    bool Admits(int level) const { return level >= LogLevelForce || level <= GetPriority(); }
    BOOL LogV(int level, LPCTSTR format, va_list args);
    void Publish(const AppenderList& list);

    std::atomic<DWORD> m_startTick;
    std::atomic<int> m_priority;
    std::atomic<BOOL> m_additivity;
    CString m_name;
    std::atomic<const AppenderList*> m_appenders;
    std::vector<std::unique_ptr<AppenderList>> m_lists;
    std::mutex m_listLock;
};
