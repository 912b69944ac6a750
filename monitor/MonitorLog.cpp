/*
 * Finds the monitor's loggers by category name, writes trace lines around the entry points and
 * turns error codes into text. The trace lines share one atomic counter across all threads, raised
 * on entry and lowered on exit while tracing is on. The other functions keep no state of their own
 * between calls.
 */
#include "MonitorLog.h"

#include <atomic>

#include "logging/LogFactory.h"
#include "platform/win32/SystemMessage.h"

namespace {

// Counts the traced calls in progress on all threads together: two threads inside at once print 01
// and 02.
std::atomic<int> s_traceDepth{0};

CLogger& Named(LPCTSTR category)
{
    return CLogFactory::Get().GetLogger(category);
}

} // namespace

CLogger& MonitorLog::Monitor() { return Named("qorlog.Quorvane.QuorvaneMon.Monitor"); }
CLogger& MonitorLog::Monitor2() { return Named("qorlog.Quorvane.QuorvaneMon.Monitor2"); }
CLogger& MonitorLog::MonitorEx() { return Named("qorlog.Quorvane.QuorvaneMon.MonitorEx"); }
CLogger& MonitorLog::MonitorUI() { return Named("qorlog.Quorvane.QuorvaneMon.MonitorUI"); }
CLogger& MonitorLog::MonitorCommon() { return Named("qorlog.Quorvane.QuorvaneMon.MonitorCommon"); }
CLogger& MonitorLog::MonitorRegistry() { return Named("qorlog.Quorvane.QuorvaneMon.MonitorRegistry"); }
CLogger& MonitorLog::MonitorQuorvane() { return Named("qorlog.Quorvane.QuorvaneMon.MonitorQuorvane"); }
// Unlike the others this may give NULL, so callers must test the pointer.
CLogger* MonitorLog::Statistics() { return CLogFactory::Get().FindLogger("qorlog.Quorvane.QuorvaneMon.Statistics"); }

void EnterTrace(LPCTSTR entryName)
{
    CLogger& log = MonitorLog::Monitor();
    if (log.GetPriority() < LogLevelTrace)
        return;
    // The result of the increment itself is printed; a second read could show another thread's
    // change.
    const int depth = ++s_traceDepth;
    QV_LOG(log, LogLevelTrace, "<cs for %s (%02u).", entryName, (unsigned)depth);
}

void LeaveTrace(LPCTSTR entryName)
{
    CLogger& log = MonitorLog::Monitor();
    if (log.GetPriority() < LogLevelTrace)
        return;
    const int depth = --s_traceDepth;
    QV_LOG(log, LogLevelTrace, ">cs for %s (%02u).", entryName, (unsigned)depth);
}

int GetTraceDepth()
{
    return s_traceDepth.load();
}

CString GetErrorCodeText(DWORD code)
{
    // Built for each call: entry points on other threads format their own.
    char buffer[1024] = "";
    // No arguments are passed, so inserts such as %1 in a message must stay as text.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, buffer,
                                  sizeof(buffer), NULL);
    // "Access is denied." followed by a line break becomes "Access is denied. [code:5]".
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        buffer[--length] = '\0';
    CString text;
    if (length == 0)
        text.Format("Unknown error [code:%u]", (unsigned)code);
    else
        text.Format("%s [code:%u]", buffer, (unsigned)code);
    return text;
}

LPCTSTR GetResultText(BOOL result)
{
    return result ? "true" : "false";
}
