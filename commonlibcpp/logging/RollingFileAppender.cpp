#include "logging/RollingFileAppender.h"

#include <cstdlib>

#include "logging/LoggerUtility.h"
#include "platform/win32/File.h"

CRollingFileAppender::CRollingFileAppender(LPCTSTR name, int threshold) : CFileAppender(name, threshold)
{
}

CRollingFileAppender::~CRollingFileAppender()
{
    if (IsFileOpen())
        CloseFile();
}

LPCTSTR CRollingFileAppender::GetClassName() const
{
    return "RollingFileAppender";
}

CString CRollingFileAppender::GetParamsText() const
{
    CString text;
    text.Format("MaxFileSize:%llu, MaxBackupIndex:%u", (unsigned long long)m_maxFileSize, (unsigned)m_maxBackupIndex);
    return text;
}

BOOL CRollingFileAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CFileAppender::SetParam(name, value))
        return TRUE;
    CString param(name);
    if (param.CompareNoCase("MaxFileSize") == 0) {
        // A negative size wraps to one no file reaches.
        m_maxFileSize = (ULONGLONG)std::strtoll(value ? value : "", NULL, 10);
        return TRUE;
    }
    if (param.CompareNoCase("MaxBackupIndex") == 0) {
        m_maxBackupIndex = (int)std::strtol(value ? value : "", NULL, 10);
        return TRUE;
    }
    return FALSE;
}

CString CRollingFileAppender::GetParam(LPCTSTR name) const
{
    CString answer = CFileAppender::GetParam(name);
    if (!answer.IsEmpty())
        return answer;
    CString param(name);
    if (param.CompareNoCase("MaxFileSize") == 0)
        answer.Format("%llu", (unsigned long long)m_maxFileSize);
    else if (param.CompareNoCase("MaxBackupIndex") == 0)
        answer.Format("%d", m_maxBackupIndex);
    return answer;
}

BOOL CRollingFileAppender::DoAppend(const CLoggingEvent& event)
{
    if (!IsStarted())
        return FALSE;
    // One hold of the lock for the write and the size check, so no other
    // thread's line slips in between.
    CGuard guard(*this);
    if (!AppendToFile(event))
        return FALSE;
    if (IsFileOpen() && GetFileLength() >= (m_rollAt ? m_rollAt : m_maxFileSize))
        RollOverFile();
    return TRUE;
}

BOOL CRollingFileAppender::RollOverFile()
{
    CloseFile();
    BOOL moved = TRUE;
    if (m_maxBackupIndex != 0) {
        const CString fileName = GetCurrentFileName();
        CString drive, directory, baseName, extension;
        CLoggerUtility::SplitPath(fileName, drive, directory, baseName, extension);
        auto backup = [&](int index) {
            CString numbered;
            numbered.Format("%s.%d", (LPCTSTR)baseName, index);
            return CLoggerUtility::MakePath(drive, directory, numbered, extension);
        };
        DeleteFileA(backup(m_maxBackupIndex));
        for (int index = m_maxBackupIndex; index >= 2; --index)
            MoveFileA(backup(index - 1), backup(index));
        moved = MoveFileA(fileName, backup(m_maxBackupIndex < 0 ? m_maxBackupIndex : 1));
    }
    CString ignored;
    if (!moved) {
        // The full file keeps its lines; it is rolled again once it has grown
        // by another maximum size, not at every write.
        BOOL opened = OpenFile(OpenAppend, ignored);
        ULONGLONG length = GetFileLength();
        m_rollAt = length + m_maxFileSize < length ? ~0ull : length + m_maxFileSize;
        if (m_rollAt == 0)
            m_rollAt = 1;
        return opened;
    }
    m_rollAt = 0;
    return OpenFile(OpenCreate, ignored);
}
