#pragma once
// A file appender that rolls its file over to numbered backups (name.1.ext the
// newest) once a write has brought it to its size limit.
#include "logging/FileAppender.h"

class CRollingFileAppender : public CFileAppender
{
public:
    CRollingFileAppender(LPCTSTR name, int threshold);
    // Closes a file still open while the class is whole, so the footer names it.
    ~CRollingFileAppender() override;

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // MaxFileSize (a negative number becomes a size no file reaches) and
    // MaxBackupIndex, both decimal.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    BOOL DoAppend(const CLoggingEvent& event) override;

protected:
    // Closes the file, shifts the backups and opens an empty file. When the
    // file cannot be moved to its backup, it is opened again for appending, and
    // the next rollover waits until it has grown by another maximum size.
    BOOL RollOverFile();

private:
    ULONGLONG m_maxFileSize = 10240000;
    int m_maxBackupIndex = 7;
    ULONGLONG m_rollAt = 0;   // length at which the next rollover happens; 0 uses the maximum size
};
