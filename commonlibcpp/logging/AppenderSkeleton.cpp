#include "logging/AppenderSkeleton.h"

#include "logging/LoggerUtility.h"

CAppenderSkeleton::CAppenderSkeleton() : CAppenderSkeleton("[NoAppenderName]", LogLevelNotSet, AppenderKindSkeleton)
{
}

CAppenderSkeleton::CAppenderSkeleton(LPCTSTR name, int threshold, int kind)
    : m_name(name), m_threshold(threshold), m_kind(kind)
{
    InitializeCriticalSection(&m_lock);
}

CAppenderSkeleton::~CAppenderSkeleton()
{
    DeleteCriticalSection(&m_lock);
}

LPCTSTR CAppenderSkeleton::GetClassName() const
{
    return "SkeletonAppender";
}

CString CAppenderSkeleton::GetParamsText() const
{
    return "[GetAppenderParams not overloaded]";
}

BOOL CAppenderSkeleton::SetParam(LPCTSTR name, LPCTSTR value)
{
    CString param(name);
    if (param.CompareNoCase("Threshold") == 0) {
        int level = ParsePriority(value);
        if (level == LogLevelUndefined)
            return FALSE;
        SetThreshold(level);
        return TRUE;
    }
    if (param.CompareNoCase("Active") == 0) {
        SetActive(CLoggerUtility::TextToBool(value));
        return TRUE;
    }
    if (param.CompareNoCase("AutoStart") == 0) {
        SetAutoStart(CLoggerUtility::TextToBool(value));
        return TRUE;
    }
    return FALSE;
}

CString CAppenderSkeleton::GetParam(LPCTSTR) const
{
    return CString();
}

BOOL CAppenderSkeleton::Open(CString&)
{
    WriteHeader();
    return TRUE;
}

BOOL CAppenderSkeleton::Close(CString&)
{
    WriteFooter();
    return TRUE;
}

void CAppenderSkeleton::Write(const CString&, const CLoggingEvent*)
{
}

void CAppenderSkeleton::Flush()
{
}

BOOL CAppenderSkeleton::DoAppend(const CLoggingEvent&)
{
    if (!IsStarted())
        return FALSE;
    CGuard guard(*this);
    return TRUE;
}

BOOL CAppenderSkeleton::RequiresLayout() const
{
    return FALSE;
}

BOOL CAppenderSkeleton::Start(CString& errorText)
{
    BOOL opened = Open(errorText);
    SetStarted(opened);
    return opened;
}

BOOL CAppenderSkeleton::Stop(CString& errorText)
{
    BOOL closed = Close(errorText);
    SetStarted(!closed);
    return closed;
}

BOOL CAppenderSkeleton::IsNamed(LPCTSTR name) const
{
    return m_name.CompareNoCase(name ? name : "") == 0;
}

BOOL CAppenderSkeleton::FormatEvent(const CLoggingEvent& event, CString& text)
{
    if (event.m_level == LogLevelUnformatted) {
        text = event.m_message;
        return TRUE;
    }
    if (m_layout)
        return m_layout->Format(event, text);
    if (RequiresLayout())
        return FALSE;
    text = event.m_message;
    text += '\n';
    return TRUE;
}

BOOL CAppenderSkeleton::AppendEvent(const CLoggingEvent& event)
{
    if (!IsStarted())
        return FALSE;
    CGuard guard(*this);
    CString text;
    if (!FormatEvent(event, text))
        return FALSE;
    Write(text, &event);
    return TRUE;
}

void CAppenderSkeleton::WriteHeader()
{
    CString text;
    if (m_layout && m_layout->GetHeader(text, GetClassName(), m_name))
        Write(text, NULL);
}

void CAppenderSkeleton::WriteFooter()
{
    CString text;
    if (m_layout && m_layout->GetFooter(text, GetClassName(), m_name))
        Write(text, NULL);
}
