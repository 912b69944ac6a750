#include "logging/DailyRollingFileAppender.h"

#include "logging/LoggerUtility.h"
#include "platform/win32/File.h"

namespace {

constexpr int kMaxBaseName = 255;

} // namespace

CDailyRollingFileAppender::CDailyRollingFileAppender(LPCTSTR name, int threshold) : CFileAppender(name, threshold)
{
}

CDailyRollingFileAppender::~CDailyRollingFileAppender()
{
    if (IsFileOpen())
        CloseFile();
}

LPCTSTR CDailyRollingFileAppender::GetClassName() const
{
    return "DailyRollingFileAppender";
}

CString CDailyRollingFileAppender::GetParamsText() const
{
    CString text;
    text.Format("%s, DatePattern:%s", (LPCTSTR)CFileAppender::GetParamsText(), (LPCTSTR)m_datePattern);
    return text;
}

BOOL CDailyRollingFileAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CFileAppender::SetParam(name, value))
        return TRUE;
    if (CString(name).CompareNoCase("DatePattern") == 0) {
        m_datePattern = value;
        return TRUE;
    }
    return FALSE;
}

CString CDailyRollingFileAppender::GetParam(LPCTSTR name) const
{
    CString answer = CFileAppender::GetParam(name);
    if (answer.IsEmpty() && CString(name).CompareNoCase("DatePattern") == 0)
        answer = m_datePattern;
    return answer;
}

BOOL CDailyRollingFileAppender::Open(CString& errorText)
{
    m_period = CLoggerUtility::FormatCurrentTime(m_datePattern);
    return OpenFile(m_append ? OpenAppend : OpenCreate, errorText);
}

BOOL CDailyRollingFileAppender::DoAppend(const CLoggingEvent& event)
{
    if (!IsStarted())
        return FALSE;
    CGuard guard(*this);
    if (CLoggerUtility::FormatCurrentTime(m_datePattern) != m_period) {
        RollOverFile();
        m_period = CLoggerUtility::FormatCurrentTime(m_datePattern);
    }
    AppendToFile(event);
    return TRUE;
}

BOOL CDailyRollingFileAppender::RollOverFile()
{
    CloseFile();
    CString drive, directory, baseName, extension;
    CLoggerUtility::SplitPath(m_fileName, drive, directory, baseName, extension);
    CString dated;
    dated.Format("%s%s", (LPCTSTR)baseName, (LPCTSTR)m_period);
    CString newName = CLoggerUtility::MakePath(drive, directory, dated.Left(kMaxBaseName), extension);
    CString text;
    if (m_reportToEventLog) {
        text.Format("Info: CDailyRollingFileAppender::RollOverFile MoveFile '%s'-->'%s'", (LPCTSTR)m_fileName,
                    (LPCTSTR)newName);
        ReportToEventLog(text, FALSE);
    }
    BOOL moved = MoveFileA(m_fileName, newName);
    if (!moved && m_reportToEventLog) {
        CString reason = CLoggerUtility::GetLastErrorCodeText();
        text.Format("Error: CDailyRollingFileAppender::RollOverFile MoveFile '%s'-->'%s' (%s)", (LPCTSTR)m_fileName,
                    (LPCTSTR)newName, (LPCTSTR)reason);
        ReportToEventLog(text, TRUE);
    }
    // A file that could not be moved still holds the finished period's lines:
    // it is continued, not emptied.
    CString ignored;
    return OpenFile(moved ? OpenCreate : OpenAppend, ignored);
}
