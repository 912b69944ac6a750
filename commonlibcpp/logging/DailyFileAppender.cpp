#include "logging/DailyFileAppender.h"

#include "logging/LoggerUtility.h"

namespace {

constexpr int kMaxBaseName = 255;

} // namespace

CDailyFileAppender::CDailyFileAppender(LPCTSTR name, int threshold) : CFileAppender(name, threshold)
{
}

CDailyFileAppender::~CDailyFileAppender()
{
    if (IsFileOpen())
        CloseFile();
}

LPCTSTR CDailyFileAppender::GetClassName() const
{
    return "DailyFileAppender";
}

CString CDailyFileAppender::GetParamsText() const
{
    CString text;
    text.Format("DatePattern:%s", (LPCTSTR)m_datePattern);
    return text;
}

BOOL CDailyFileAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CFileAppender::SetParam(name, value))
        return TRUE;
    CString param(name);
    if (param.CompareNoCase("DatePattern") == 0)
        m_datePattern = value;
    else if (param.CompareNoCase("DontChangeFileNameInSession") == 0)
        m_keepName = CLoggerUtility::TextToBool(value);
    else
        return FALSE;
    return TRUE;
}

CString CDailyFileAppender::GetParam(LPCTSTR name) const
{
    CString answer = CFileAppender::GetParam(name);
    if (!answer.IsEmpty())
        return answer;
    CString param(name);
    if (param.CompareNoCase("DatePattern") == 0)
        return m_datePattern;
    if (param.CompareNoCase("DontChangeFileNameInSession") == 0)
        return CLoggerUtility::BoolToText(m_keepName);
    return CString();
}

BOOL CDailyFileAppender::DoAppend(const CLoggingEvent& event)
{
    if (!IsStarted())
        return FALSE;
    CGuard guard(*this);
    if (!m_keepName) {
        CString dated = GetCurrentFileName();
        if (dated != m_currentFileName) {
            CloseFile();
            CString ignored;
            OpenFile(OpenCreate, ignored);
        }
    }
    AppendToFile(event);
    return TRUE;
}

CString CDailyFileAppender::GetCurrentFileName() const
{
    if (m_fileName.IsEmpty())
        return CString();
    CString drive, directory, baseName, extension;
    CLoggerUtility::SplitPath(m_fileName, drive, directory, baseName, extension);
    CString dated = (baseName + CLoggerUtility::FormatCurrentTime(m_datePattern)).Left(kMaxBaseName);
    return CLoggerUtility::MakePath(drive, directory, dated, extension);
}
