#pragma once
// An appender that writes each event's text to the process's standard output,
// with the host's line ends (LF) as a Windows console has one kind.
#include "logging/AppenderSkeleton.h"

class CConsoleAppender : public CAppenderSkeleton
{
public:
    CConsoleAppender(LPCTSTR name, int threshold);

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    void Write(const CString& text, const CLoggingEvent* event) override;
    BOOL DoAppend(const CLoggingEvent& event) override;
};
