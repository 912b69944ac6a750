#pragma once
// A layout for the appender tests: "<LEVEL> <message>\n" per event, a header
// and a footer naming the appender, and no text at all for the message "skip".
#include "logging/LayoutSkeleton.h"
#include "logging/LogLevel.h"

class AppenderTestLayout : public CLayoutSkeleton
{
public:
    LPCTSTR GetClassName() const override { return "AppenderTestLayout"; }
    BOOL GetHeader(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName) override
    {
        text.Format("header %s %s\n", appenderClass, appenderName);
        return TRUE;
    }
    BOOL GetFooter(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName) override
    {
        text.Format("footer %s %s\n", appenderClass, appenderName);
        return TRUE;
    }
    BOOL Format(const CLoggingEvent& event, CString& text) override
    {
        if (event.m_message == "skip")
            return FALSE;
        text.Format("%s %s\n", GetPriorityName(event.m_level), (LPCTSTR)event.m_message);
        return TRUE;
    }
};
