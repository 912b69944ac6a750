#include "logging/SlowResAppender.h"

#include <cstdlib>

#include "platform/win32/Time.h"

CSlowResAppender::CSlowResAppender(LPCTSTR name, int threshold) : CConsoleAppender(name, threshold)
{
}

LPCTSTR CSlowResAppender::GetClassName() const
{
    return "SlowResourceAppender";
}

CString CSlowResAppender::GetParamsText() const
{
    CString text;
    text.Format("TimeOut:%u", (UINT)m_timeOut);
    return text;
}

BOOL CSlowResAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CConsoleAppender::SetParam(name, value))
        return TRUE;
    if (CString(name).CompareNoCase("TimeOut") == 0) {
        m_timeOut = (int)std::strtol(value ? value : "", nullptr, 10);
        return TRUE;
    }
    return FALSE;
}

CString CSlowResAppender::GetParam(LPCTSTR name) const
{
    CString value = CConsoleAppender::GetParam(name);
    if (!value.IsEmpty())
        return value;
    if (CString(name).CompareNoCase("TimeOut") == 0)
        value.Format("%d", m_timeOut);
    return value;
}

BOOL CSlowResAppender::DoAppend(const CLoggingEvent& event)
{
    if (!IsStarted())
        return FALSE;
    CGuard guard(*this);
    // A negative time-out would be a wait of weeks once taken as a DWORD.
    const DWORD half = m_timeOut > 0 ? DWORD(m_timeOut / 2) : 0;
    Wait(half);
    // The appender may have been closed on another thread meanwhile.
    if (IsStarted()) {
        CString text;
        if (FormatEvent(event, text))
            Write(text, &event);
    }
    Wait(half);
    return TRUE;
}

void CSlowResAppender::Wait(DWORD milliseconds)
{
    Sleep(milliseconds);
}
