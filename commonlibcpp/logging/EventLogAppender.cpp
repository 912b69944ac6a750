#include "logging/EventLogAppender.h"

#include "logging/LoggerUtility.h"
#include "platform/win32/EventLog.h"

namespace {

const WORD kCategory = 100;

WORD EntryType(const CLoggingEvent* event)
{
    if (!event)
        return EVENTLOG_INFORMATION_TYPE;
    if (event->m_level <= LogLevelError)
        return EVENTLOG_ERROR_TYPE;
    if (event->m_level < LogLevelInfo)
        return EVENTLOG_WARNING_TYPE;
    return EVENTLOG_INFORMATION_TYPE;
}

} // namespace

CEventLogAppender::CEventLogAppender(LPCTSTR name, int threshold)
    : CAppenderSkeleton(name, threshold, AppenderKindEventLog)
{
}

CEventLogAppender::~CEventLogAppender()
{
    if (m_source) {
        CString ignored;
        Close(ignored);
    }
}

LPCTSTR CEventLogAppender::GetClassName() const
{
    return "EventLogAppender";
}

CString CEventLogAppender::GetParamsText() const
{
    return CString();
}

BOOL CEventLogAppender::Open(CString& errorText)
{
    if (m_source)
        return TRUE;
    m_source = RegisterEventSource(NULL, GetName());
    if (!m_source) {
        errorText.Format("unable to register event source:%s", (LPCTSTR)CLoggerUtility::GetLastErrorCodeText());
        return FALSE;
    }
    WriteHeader();
    return TRUE;
}

BOOL CEventLogAppender::Close(CString& errorText)
{
    if (!m_source)
        return TRUE;
    WriteFooter();
    const BOOL deregistered = DeregisterEventSource(m_source);
    m_source = NULL;
    if (!deregistered) {
        errorText.Format("unable to deregister event source:%s", (LPCTSTR)CLoggerUtility::GetLastErrorCodeText());
        return FALSE;
    }
    return TRUE;
}

void CEventLogAppender::Write(const CString& text, const CLoggingEvent* event)
{
    if (!m_source)
        return;
    LPCTSTR strings[1] = {text};
    ReportEvent(m_source, EntryType(event), kCategory, 0, NULL, 1, 0, strings, NULL);
}

BOOL CEventLogAppender::DoAppend(const CLoggingEvent& event)
{
    return AppendEvent(event);
}
