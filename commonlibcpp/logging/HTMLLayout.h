#pragma once
// A layout that writes a self-contained HTML page: the head when its appender
// opens, one table row per event, the end when it closes. Message and category
// are escaped, as peers' texts reach the log.
#include "logging/LayoutSkeleton.h"

class CHTMLLayout : public CLayoutSkeleton
{
public:
    LPCTSTR GetClassName() const override;
    // Title.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    BOOL GetHeader(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName) override;
    BOOL GetFooter(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName) override;
    BOOL Format(const CLoggingEvent& event, CString& text) override;

private:
    CString m_title = "QorLog logging report";
};
