#include "logging/EditWindowAppender.h"

#include <cstdlib>

#include "logging/LoggerUtility.h"
#include "platform/ui/Window.h"
#include "platform/win32/Thread.h"

namespace {

// An edit control breaks its lines at CR LF only; a line end the layout gave
// as CR LF already stays one, as a doubled CR would show an empty line after it.
CString WithCarriageReturns(const CString& text)
{
    CString added;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            added += '\r';
        added += text[i];
    }
    return added;
}

} // namespace

CEditWindowAppender::CEditWindowAppender(LPCTSTR name, int threshold)
    : CAppenderSkeleton(name, threshold, AppenderKindEditWindow)
{
}

LPCTSTR CEditWindowAppender::GetClassName() const
{
    return "EditWindowAppender";
}

CString CEditWindowAppender::GetParamsText() const
{
    CString text;
    text.Format("MaxLines:%u, AutoScroll:%s", (UINT)m_maxLines, CLoggerUtility::BoolToText(m_autoScroll));
    return text;
}

BOOL CEditWindowAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CAppenderSkeleton::SetParam(name, value))
        return TRUE;
    const CString param(name);
    const char* text = value ? value : "";
    if (param.CompareNoCase("HWND") == 0) {
        m_window = reinterpret_cast<HWND>((UINT_PTR)std::strtoull(text, nullptr, 10));
        return TRUE;
    }
    if (param.CompareNoCase("MaxLines") == 0) {
        m_maxLines = (int)std::strtol(text, nullptr, 10);
        return TRUE;
    }
    if (param.CompareNoCase("AutoScroll") == 0) {
        m_autoScroll = CLoggerUtility::TextToBool(value);
        return TRUE;
    }
    return FALSE;
}

CString CEditWindowAppender::GetParam(LPCTSTR name) const
{
    CString value = CAppenderSkeleton::GetParam(name);
    if (!value.IsEmpty())
        return value;
    const CString param(name);
    if (param.CompareNoCase("MaxLines") == 0)
        value.Format("%u", (UINT)m_maxLines);
    else if (param.CompareNoCase("AutoScroll") == 0)
        value = CLoggerUtility::BoolToText(m_autoScroll);
    return value;
}

BOOL CEditWindowAppender::Open(CString&)
{
    return TRUE;
}

void CEditWindowAppender::Write(const CString& text, const CLoggingEvent*)
{
    if (!m_window || !IsWindow(m_window))
        return;
    if (!(GetWindowLong(m_window, GWL_STYLE) & ES_READONLY))
        SendMessage(m_window, EM_SETREADONLY, TRUE, 0);

    CString content;
    const int length = (int)SendMessage(m_window, WM_GETTEXTLENGTH, 0, 0);
    const int copied = (int)SendMessage(m_window, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)content.GetBuffer(length));
    content.ReleaseBuffer(copied);

    // At most the oldest line goes, so one line per event keeps the count.
    if (m_maxLines != -1 && (int)SendMessage(m_window, EM_GETLINECOUNT, 0, 0) >= m_maxLines) {
        const int lineEnd = content.Find('\n');
        if (lineEnd >= 0)
            content = content.Mid(lineEnd + 1);
    }
    content += WithCarriageReturns(text);
    SendMessage(m_window, WM_SETTEXT, 0, (LPARAM)(LPCTSTR)content);

    if (m_autoScroll)
        SendMessage(m_window, EM_LINESCROLL, 0, SendMessage(m_window, EM_GETLINECOUNT, 0, 0));
}

BOOL CEditWindowAppender::DoAppend(const CLoggingEvent& event)
{
    // The box is its window's thread's: another thread that sent to it while
    // holding the appender's lock would wait on that thread, which may itself
    // wait for the lock to log. Other threads' lines go to the other
    // appenders only.
    if (m_window && GetWindowThreadProcessId(m_window, nullptr) != GetCurrentThreadId())
        return TRUE;
    return AppendEvent(event);
}
