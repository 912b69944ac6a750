#pragma once
// An appender that appends each event's text to an edit control of a window,
// read-only, keeping about MaxLines lines and showing the end when AutoScroll
// is set. The control is called on the logging thread.
#include "logging/AppenderSkeleton.h"

class CEditWindowAppender : public CAppenderSkeleton
{
public:
    CEditWindowAppender(LPCTSTR name, int threshold);

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
    // HWND (decimal handle, not answered), MaxLines (-1: no limit), AutoScroll.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    // Succeeds without a header: the control may not exist yet.
    BOOL Open(CString& errorText) override;
    // Nothing when the handle is not (or no longer) a window.
    void Write(const CString& text, const CLoggingEvent* event) override;
    BOOL DoAppend(const CLoggingEvent& event) override;

private:
    HWND m_window = NULL;
    BOOL m_autoScroll = TRUE;
    int m_maxLines = -1;
};
