#pragma once
// An appender that writes each event's text to the debugger.
#include "logging/AppenderSkeleton.h"

class CWin32DebugAppender : public CAppenderSkeleton
{
public:
    CWin32DebugAppender(LPCTSTR name, int threshold);

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    void Write(const CString& text, const CLoggingEvent* event) override;
    BOOL DoAppend(const CLoggingEvent& event) override;
};
