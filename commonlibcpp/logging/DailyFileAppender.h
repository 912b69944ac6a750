#pragma once
// A file appender whose file name carries the current date (the date pattern
// after the base name); it switches to a new file when that name changes.
#include "logging/FileAppender.h"

class CDailyFileAppender : public CFileAppender
{
public:
    CDailyFileAppender(LPCTSTR name, int threshold);
    // Closes a file still open while the class is whole, so the footer names it.
    ~CDailyFileAppender() override;

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // DatePattern and DontChangeFileNameInSession.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    BOOL DoAppend(const CLoggingEvent& event) override;
    // The file name with the current date text after its base name.
    CString GetCurrentFileName() const override;

private:
    CString m_datePattern = "'.'yyyy-MM-dd";
    BOOL m_keepName = FALSE;
};
