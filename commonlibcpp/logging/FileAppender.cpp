#include "logging/FileAppender.h"

#include "logging/LoggerUtility.h"
#include "platform/win32/Time.h"

namespace {

// Longer event texts are cut, as they were written from a fixed buffer.
constexpr int kMaxWrittenText = 4999;
// A file that could not be opened while the appender runs is tried again at the
// first event after this long (FILETIME units: one second).
constexpr ULONGLONG kOpenRetryInterval = 10000000;

ULONGLONG SystemTimeNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
}

} // namespace

CFileAppender::CFileAppender(LPCTSTR name, int threshold) : CAppenderSkeleton(name, threshold, AppenderKindFile)
{
}

CFileAppender::~CFileAppender()
{
    if (IsFileOpen())
        CloseFile();
}

LPCTSTR CFileAppender::GetClassName() const
{
    return "FileAppender";
}

CString CFileAppender::GetParamsText() const
{
    CString text;
    text.Format("File:%s, Append:%s, HeaderOnlyOnCreation:%s", (LPCTSTR)m_fileName, CLoggerUtility::BoolToText(m_append),
                CLoggerUtility::BoolToText(m_headerOnlyOnCreation));
    return text;
}

BOOL CFileAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CAppenderSkeleton::SetParam(name, value))
        return TRUE;
    CString param(name);
    if (param.CompareNoCase("File") == 0)
        m_fileName = CLoggerUtility::ExpandFileName(value);
    else if (param.CompareNoCase("Append") == 0)
        m_append = CLoggerUtility::TextToBool(value);
    else if (param.CompareNoCase("HeaderOnlyOnCreation") == 0)
        m_headerOnlyOnCreation = CLoggerUtility::TextToBool(value);
    else if (param.CompareNoCase("EvengLogMessageActivated") == 0)
        m_reportToEventLog = CLoggerUtility::TextToBool(value);
    else
        return FALSE;
    return TRUE;
}

CString CFileAppender::GetParam(LPCTSTR name) const
{
    CString answer = CAppenderSkeleton::GetParam(name);
    if (!answer.IsEmpty())
        return answer;
    CString param(name);
    if (param.CompareNoCase("File") == 0)
        return m_fileName;
    if (param.CompareNoCase("Append") == 0)
        return CLoggerUtility::BoolToText(m_append);
    if (param.CompareNoCase("HeaderOnlyOnCreation") == 0)
        return CLoggerUtility::BoolToText(m_headerOnlyOnCreation);
    if (param.CompareNoCase("EvengLogMessageActivated") == 0)
        return CLoggerUtility::BoolToText(m_reportToEventLog);
    if (param.CompareNoCase("FileCurrent") == 0 || param.CompareNoCase("FileNameCurrent") == 0)
        return m_currentFileName;
    return CString();
}

BOOL CFileAppender::Open(CString& errorText)
{
    return OpenFile(m_append ? OpenAppend : OpenCreate, errorText);
}

BOOL CFileAppender::Close(CString&)
{
    m_retryPending = FALSE;
    return CloseFile();
}

void CFileAppender::Write(const CString& text, const CLoggingEvent*)
{
    if (!IsFileOpen())
        return;
    UINT length = (UINT)(text.GetLength() < kMaxWrittenText ? text.GetLength() : kMaxWrittenText);
    try {
        m_file.Write((LPCTSTR)text, length);
    } catch (CFileException* error) {
        // A full disk loses the line; the log call itself never fails.
        error->Delete();
    }
}

void CFileAppender::Flush()
{
    if (!IsFileOpen())
        return;
    try {
        m_file.Flush();
    } catch (CFileException* error) {
        error->Delete();
    }
}

BOOL CFileAppender::DoAppend(const CLoggingEvent& event)
{
    if (!IsStarted())
        return FALSE;
    CGuard guard(*this);
    return AppendToFile(event);
}

CString CFileAppender::GetCurrentFileName() const
{
    return m_fileName;
}

BOOL CFileAppender::OpenFile(EOpenMode mode, CString& errorText)
{
    m_currentFileName = GetCurrentFileName();
    CString error;
    bool retry = true;
    if (IsFileOpen()) {
        error.Format("unable to open file, a file already opened (Appender:%s)", (LPCTSTR)GetName());
        retry = false;
    } else if (m_currentFileName.IsEmpty()) {
        error.Format("unable to open file, no filename specified (Appender:%s)", (LPCTSTR)GetName());
    } else {
        CString drive, directory, baseName, extension;
        CLoggerUtility::SplitPath(m_currentFileName, drive, directory, baseName, extension);
        CString folder = drive + directory;
        if (folder.IsEmpty() || CLoggerUtility::DirectoryExists(folder) || CLoggerUtility::CreateDirectoryPath(folder, &error)) {
            UINT flags = CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite;
            if (mode == OpenAppend)
                flags |= CFile::modeNoTruncate;
            CFileException exception;
            if (m_file.Open(m_currentFileName, flags, &exception)) {
                m_retryPending = FALSE;
                try {
                    if (mode == OpenAppend)
                        m_file.SeekToEnd();
                    if (!(m_headerOnlyOnCreation && m_file.GetLength() > 0))
                        WriteHeader();
                } catch (CFileException* failure) {
                    failure->Delete();
                }
                return TRUE;
            }
            error.Format("unable to open file '%s':%s", (LPCTSTR)m_currentFileName,
                         (LPCTSTR)CLoggerUtility::GetErrorCodeText((DWORD)exception.m_lOsError));
        }
    }
    errorText = error;
    // A failed retry is not reported again: the first failure said it all.
    if (m_reportToEventLog && !m_retrying)
        ReportToEventLog(error, TRUE);
    if (retry) {
        m_retryPending = TRUE;
        m_retryMode = mode;
        m_lastOpenFailure = SystemTimeNow();
    }
    return FALSE;
}

BOOL CFileAppender::CloseFile()
{
    if (!IsFileOpen())
        return FALSE;
    WriteFooter();
    m_file.Abort();
    return TRUE;
}

ULONGLONG CFileAppender::GetFileLength() const
{
    if (!IsFileOpen())
        return 0;
    try {
        return m_file.GetLength();
    } catch (CFileException* error) {
        error->Delete();
        return 0;
    }
}

BOOL CFileAppender::AppendToFile(const CLoggingEvent& event)
{
    if (!IsFileOpen() && m_retryPending) {
        ULONGLONG now = SystemTimeNow();
        if (now < m_lastOpenFailure || now - m_lastOpenFailure >= kOpenRetryInterval) {
            CString ignored;
            m_retrying = TRUE;
            OpenFile(m_retryMode, ignored);
            m_retrying = FALSE;
        }
    }
    CString text;
    if (!FormatEvent(event, text) || !IsFileOpen())
        return FALSE;
    Write(text, &event);
    return TRUE;
}

void CFileAppender::ReportToEventLog(LPCTSTR text, BOOL isError) const
{
    CLoggerUtility::ReportToEventLog(GetName(), text, isError);
}
