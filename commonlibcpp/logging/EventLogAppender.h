#pragma once
// An appender that writes each event's text as one entry of the Windows event
// log, under an event source named after the appender, registered from Open to
// Close. Entries carry their text as their one insertion string.
#include "logging/AppenderSkeleton.h"

class CEventLogAppender : public CAppenderSkeleton
{
public:
    CEventLogAppender(LPCTSTR name, int threshold);
    // Deregisters a source that is still registered, dropping any error.
    ~CEventLogAppender() override;

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    BOOL Open(CString& errorText) override;
    BOOL Close(CString& errorText) override;
    // Error entries for levels to 300, warnings below 600, information from 600
    // and for header and footer texts.
    void Write(const CString& text, const CLoggingEvent* event) override;
    BOOL DoAppend(const CLoggingEvent& event) override;

private:
    HANDLE m_source = NULL;
};
