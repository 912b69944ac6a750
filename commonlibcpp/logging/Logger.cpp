#include "Logger.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/Time.h"

CString GetParentCategory(LPCTSTR name)
{
    const CString category(name);
    const int dot = category.ReverseFind('.');
    return dot < 0 ? CString() : category.Left(dot);
}

CLogger::CLogger() : CLogger("", LogLevelInfo, TRUE)
{
}

CLogger::CLogger(LPCTSTR name, const CLogger& templateLogger)
    : m_startTick(GetTickCount()),
      m_priority(templateLogger.GetPriority()),
      m_additivity(templateLogger.GetAdditivity()),
      m_name(name),
      m_appenders(nullptr)
{
    Publish(templateLogger.Appenders());
}

CLogger::CLogger(LPCTSTR name, int priority, BOOL additivity)
    : m_startTick(GetTickCount()), m_priority(priority), m_additivity(additivity), m_name(name), m_appenders(nullptr)
{
    Publish(AppenderList());
}

CLogger::~CLogger() = default;

void CLogger::Init(LPCTSTR name, int priority, BOOL additivity)
{
    m_name = name;
    SetPriority(priority);
    SetAdditivity(additivity);
    m_startTick.store(GetTickCount(), std::memory_order_relaxed);
}

void CLogger::Publish(const AppenderList& list)
{
    m_lists.push_back(std::make_unique<AppenderList>(list));
    m_appenders.store(m_lists.back().get(), std::memory_order_release);
}

BOOL CLogger::AddAppender(CAppenderSkeleton* appender)
{
    std::lock_guard<std::mutex> guard(m_listLock);
    AppenderList list = Appenders();
    list.push_back(appender);
    Publish(list);
    return TRUE;
}

BOOL CLogger::Log(int level, LPCTSTR text)
{
    if (!Admits(level))
        return TRUE;
    const DWORD elapsed = GetTickCount() - m_startTick.load(std::memory_order_relaxed);
    CLoggingEvent event(m_name, text, level, (LONG)elapsed, GetCurrentThreadText());
    const int priority = GetPriority();
    for (CAppenderSkeleton* appender : Appenders()) {
        if (!appender->IsActive())
            continue;
        if (level >= LogLevelForce || (level <= priority && level <= appender->GetThreshold())) {
            event.m_appenderName = appender->GetName();
            event.m_appenderClass = appender->GetClassName();
            appender->DoAppend(event);
        }
    }
    return TRUE;
}

BOOL CLogger::LogV(int level, LPCTSTR format, va_list args)
{
    // Most lines fit the stack buffer and are formatted once; a longer one is
    // formatted again into a heap buffer of its measured length.
    char line[512];
    va_list first;
    va_copy(first, args);
    const int length = std::vsnprintf(line, sizeof(line), format, first);
    va_end(first);
    // A format the C library cannot apply logs an empty text.
    if (length < 0)
        return Log(level, "");
    if ((size_t)length < sizeof(line))
        return Log(level, line);
    std::unique_ptr<char[]> text(new char[(size_t)length + 1]);
    std::vsnprintf(text.get(), (size_t)length + 1, format, args);
    return Log(level, text.get());
}

#define QV_LOGGER_PRINTF(method, level)                  \
    BOOL CLogger::method(LPCTSTR format, ...)            \
    {                                                    \
        if (!Admits(level))                              \
            return TRUE;                                 \
        va_list args;                                    \
        va_start(args, format);                          \
        const BOOL result = LogV(level, format, args);   \
        va_end(args);                                    \
        return result;                                   \
    }

QV_LOGGER_PRINTF(Fatal, LogLevelFatal)
QV_LOGGER_PRINTF(Error, LogLevelError)
QV_LOGGER_PRINTF(Warn, LogLevelWarn)
QV_LOGGER_PRINTF(Notice, LogLevelNotice)
QV_LOGGER_PRINTF(Info, LogLevelInfo)
QV_LOGGER_PRINTF(Debug, LogLevelDebug)
QV_LOGGER_PRINTF(Trace, LogLevelTrace)
QV_LOGGER_PRINTF(Force, LogLevelForce)

#undef QV_LOGGER_PRINTF

BOOL CLogger::LogFormat(int level, LPCTSTR format, ...)
{
    if (!Admits(level))
        return TRUE;
    va_list args;
    va_start(args, format);
    const BOOL result = LogV(level, format, args);
    va_end(args);
    return result;
}

namespace {

void LogDumpTitle(CLogger& logger, int level, LPCTSTR title, DWORD count)
{
    CString line;
    line.Format("---------  %s's dump (%u/%08lXh bytes) --------", title ? title : "", (unsigned)count,
                (unsigned long)count);
    logger.Log(level, line);
}

} // namespace

BOOL CLogger::Dump(int level, LPCTSTR title, const void* buffer, DWORD count)
{
    if (!Admits(level))
        return TRUE;
    LogDumpTitle(*this, level, title, count);
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    for (DWORD offset = 0; offset < count; offset += 16) {
        CString line;
        line.Format("%04X ", (unsigned)(offset & 0xFFFF));
        for (DWORD column = 0; column < 16; ++column) {
            if (column == 8)
                line += ' ';
            if (offset + column < count)
                line.AppendFormat("%02X ", (unsigned)bytes[offset + column]);
            else
                line += "   ";
        }
        line += " '";
        for (DWORD column = 0; column < 16; ++column) {
            if (column == 8)
                line += ' ';
            if (offset + column < count) {
                const BYTE ch = bytes[offset + column];
                line += (ch >= 32 && ch <= 126) ? (TCHAR)ch : '.';
            } else {
                line += ' ';
            }
        }
        line += '\'';
        Log(level, line);
    }
    return TRUE;
}

BOOL CLogger::DumpAsArray(int level, LPCTSTR title, const void* buffer, DWORD count)
{
    if (!Admits(level))
        return TRUE;
    LogDumpTitle(*this, level, title, count);
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    for (DWORD offset = 0; offset < count; offset += 16) {
        CString line;
        for (DWORD column = 0; column < 16; ++column) {
            if (column == 8)
                line += ' ';
            if (offset + column < count)
                line.AppendFormat("0x%02X, ", (unsigned)bytes[offset + column]);
            else
                line += "   ";
        }
        Log(level, line);
    }
    return TRUE;
}

CAppenderSkeleton* CLogger::GetAppender(int index) const
{
    const AppenderList& list = Appenders();
    return index >= 0 && index < (int)list.size() ? list[(size_t)index] : nullptr;
}

LPCTSTR CLogger::GetAppenderName(int index) const
{
    const CAppenderSkeleton* appender = GetAppender(index);
    return appender ? (LPCTSTR)appender->GetName() : nullptr;
}

LPCTSTR CLogger::GetAppenderClassName(int index) const
{
    const CAppenderSkeleton* appender = GetAppender(index);
    return appender ? appender->GetClassName() : nullptr;
}

LPCTSTR CLogger::GetAppenderLayoutName(int index) const
{
    const CAppenderSkeleton* appender = GetAppender(index);
    if (!appender)
        return nullptr;
    return appender->GetLayout() ? appender->GetLayout()->GetClassName() : "[NoLayout]";
}

CString CLogger::GetAppenderParamsText(int index) const
{
    const CAppenderSkeleton* appender = GetAppender(index);
    return appender ? appender->GetParamsText() : CString();
}

CString CLogger::GetDescription() const
{
    CString text;
    text.Format("Logger:%s, threshold:%s, additivity:%s\r\n", (LPCTSTR)m_name, GetPriorityText(),
                GetAdditivity() ? "yes" : "no");
    const AppenderList& list = Appenders();
    for (size_t i = 0; i < list.size(); ++i) {
        const CAppenderSkeleton* appender = list[i];
        text.AppendFormat("   Appender(%u):%s, class:%s, layout:%s, params:%s\r\n", (unsigned)(i + 1),
                          (LPCTSTR)appender->GetName(), appender->GetClassName(),
                          appender->GetLayout() ? appender->GetLayout()->GetClassName() : "[NoLayout]",
                          (LPCTSTR)appender->GetParamsText());
    }
    return text;
}
