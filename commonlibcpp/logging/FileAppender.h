#pragma once
// An appender that writes to one file, opened for writing and shared for
// reading only. The file family: CRollingFileAppender rolls it by size,
// CDailyFileAppender switches to a dated name, CDailyRollingFileAppender moves
// it to a dated name at each change of period.
#include "logging/AppenderSkeleton.h"
#include "platform/mfc/File.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CFileAppender : public CAppenderSkeleton
{
public:
    CFileAppender(LPCTSTR name, int threshold);
    // Closes a file that is still open, so the footer is written.
    ~CFileAppender() override;

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // File (stored expanded), Append, HeaderOnlyOnCreation,
    // EvengLogMessageActivated; FileCurrent and FileNameCurrent are read only.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    BOOL Open(CString& errorText) override;
    // FALSE, with errorText left alone, when no file is open.
    BOOL Close(CString& errorText) override;
    // At most the first 4999 characters of the text.
    void Write(const CString& text, const CLoggingEvent* event) override;
    void Flush() override;
    BOOL DoAppend(const CLoggingEvent& event) override;

    // The name of the file to write now.
    virtual CString GetCurrentFileName() const;
    const CString& GetFileName() const { return m_fileName; }

protected:
    enum EOpenMode { OpenCreate, OpenAppend };

    // Makes GetCurrentFileName the current name and opens it, creating its
    // directory; writes the header unless HeaderOnlyOnCreation finds content.
    // A failure that leaves the appender without a file is retried by
    // AppendToFile after a short interval.
    BOOL OpenFile(EOpenMode mode, CString& errorText);
    // Writes the footer and closes; FALSE when no file is open.
    BOOL CloseFile();
    BOOL IsFileOpen() const { return m_file.m_hFile != CFile::hFileNull; }
    ULONGLONG GetFileLength() const;
    // The file appending step, with the lock held: retries a failed opening
    // when it is due, formats the event and writes it. TRUE when written.
    BOOL AppendToFile(const CLoggingEvent& event);
    void ReportToEventLog(LPCTSTR text, BOOL isError) const;

    BOOL m_append = TRUE;
    CString m_fileName;
    BOOL m_headerOnlyOnCreation = FALSE;
    BOOL m_reportToEventLog = FALSE;
    CString m_currentFileName;
    CFile m_file;

private:
    BOOL m_retryPending = FALSE;
    BOOL m_retrying = FALSE;
    EOpenMode m_retryMode = OpenAppend;
    ULONGLONG m_lastOpenFailure = 0;   // system time of the failure, in FILETIME units
};
