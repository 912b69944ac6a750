#pragma once
// The base of all appenders: name, threshold, layout and flags, the parameter
// interface by name through which the configuration sets an appender up, and
// the common sequence of appending (lock, format with the layout, write). The
// base itself writes nothing.
#include <atomic>

#include "logging/LayoutSkeleton.h"
#include "logging/LoggingEvent.h"
#include "platform/mfc/String.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Types.h"

// The fixed number each appender class passes to the base.
enum EAppenderKind : int {
    AppenderKindSkeleton = 0,
    AppenderKindConsole = 1,
    AppenderKindFile = 2,
    AppenderKindUDPConsole = 3,
    AppenderKindEventLog = 4,
    AppenderKindEditWindow = 5,
    AppenderKindWin32Debug = 6,
    AppenderKindNull = 8,
};

class CAppenderSkeleton
{
public:
    // "[NoAppenderName]", threshold 900, kind 0.
    CAppenderSkeleton();
    CAppenderSkeleton(LPCTSTR name, int threshold, int kind);
    virtual ~CAppenderSkeleton();
    CAppenderSkeleton(const CAppenderSkeleton&) = delete;
    CAppenderSkeleton& operator=(const CAppenderSkeleton&) = delete;

    virtual LPCTSTR GetClassName() const;
    // One line of the class's own parameters, for the configuration dump.
    virtual CString GetParamsText() const;
    // Threshold, Active and AutoStart here; a subclass offers each name to its
    // base first and handles it only when the base does not know it. FALSE for
    // an unknown name and for a Threshold that names no level.
    virtual BOOL SetParam(LPCTSTR name, LPCTSTR value);
    // The base answers nothing (empty text); a subclass asks its base first.
    virtual CString GetParam(LPCTSTR name) const;
    // The base writes the layout's header (footer), when there is one, and
    // succeeds; errorText receives the reason of a failure.
    virtual BOOL Open(CString& errorText);
    virtual BOOL Close(CString& errorText);
    // event is NULL for header and footer texts.
    virtual void Write(const CString& text, const CLoggingEvent* event);
    virtual void Flush();
    // FALSE while not started; the base then takes and releases its lock and
    // writes nothing.
    virtual BOOL DoAppend(const CLoggingEvent& event);
    virtual BOOL RequiresLayout() const;

    // The factory's operations: Start keeps the result of Open as the started
    // flag; Stop closes, stays started when the close failed, and returns
    // whether it succeeded.
    BOOL Start(CString& errorText);
    BOOL Stop(CString& errorText);
    // Name equality without regard to letter case.
    BOOL IsNamed(LPCTSTR name) const;

    const CString& GetName() const { return m_name; }
    int GetThreshold() const { return m_threshold.load(std::memory_order_relaxed); }
    void SetThreshold(int threshold) { m_threshold.store(threshold, std::memory_order_relaxed); }
    // The layout belongs to the factory; the appender never deletes it.
    CLayoutSkeleton* GetLayout() const { return m_layout; }
    void SetLayout(CLayoutSkeleton* layout) { m_layout = layout; }
    BOOL IsActive() const { return m_active.load(std::memory_order_relaxed); }
    void SetActive(BOOL active) { m_active.store(active ? TRUE : FALSE, std::memory_order_relaxed); }
    BOOL IsStarted() const { return m_started.load(std::memory_order_acquire); }
    BOOL IsAutoStart() const { return m_autoStart; }
    void SetAutoStart(BOOL autoStart) { m_autoStart = autoStart ? TRUE : FALSE; }
    // Set by the factory on the appenders it creates, which it alone destroys.
    BOOL IsOwned() const { return m_owned; }
    void SetOwned(BOOL owned) { m_owned = owned ? TRUE : FALSE; }
    int GetKind() const { return m_kind; }

protected:
    // Holds the appender's lock (recursive) for its lifetime.
    class CGuard
    {
    public:
        explicit CGuard(CAppenderSkeleton& appender) : m_section(appender.m_lock) { EnterCriticalSection(&m_section); }
        ~CGuard() { LeaveCriticalSection(&m_section); }
        CGuard(const CGuard&) = delete;
        CGuard& operator=(const CGuard&) = delete;

    private:
        CRITICAL_SECTION& m_section;
    };

    // The text of an event: the bare message at level 9999; else the layout's
    // result; without a layout the message and a line feed, unless the class
    // requires a layout. FALSE when nothing is to be written.
    BOOL FormatEvent(const CLoggingEvent& event, CString& text);
    // The common appending sequence: FALSE while not started; under the lock,
    // format the event and write it; TRUE when it was written.
    BOOL AppendEvent(const CLoggingEvent& event);
    // The layout's header (footer) through Write, when there is one.
    void WriteHeader();
    void WriteFooter();
    void SetStarted(BOOL started) { m_started.store(started ? TRUE : FALSE, std::memory_order_release); }

private:
    CRITICAL_SECTION m_lock;
    CString m_name;
    std::atomic<int> m_threshold;
    CLayoutSkeleton* m_layout = NULL;
    std::atomic<BOOL> m_active{TRUE};
    std::atomic<BOOL> m_started{FALSE};
    BOOL m_autoStart = TRUE;
    BOOL m_owned = FALSE;
    int m_kind;
};
