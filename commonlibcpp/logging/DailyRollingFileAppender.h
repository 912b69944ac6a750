#pragma once
// A file appender with a fixed file name which, at each change of the period
// the date pattern gives, moves the file to a name carrying the finished
// period's date text and starts a new one.
#include "logging/FileAppender.h"

class CDailyRollingFileAppender : public CFileAppender
{
public:
    CDailyRollingFileAppender(LPCTSTR name, int threshold);
    // Closes a file still open while the class is whole, so the footer names it.
    ~CDailyRollingFileAppender() override;

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // DatePattern.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    BOOL Open(CString& errorText) override;
    BOOL DoAppend(const CLoggingEvent& event) override;

protected:
    // Moves the file to the finished period's name and opens a new one; when the
    // move fails, the file is opened again for appending, so its lines stay.
    BOOL RollOverFile();

private:
    CString m_datePattern = "'.'yyyy-MM-dd";
    CString m_period;
};
