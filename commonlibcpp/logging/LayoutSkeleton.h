#pragma once
// The base of the layouts: turns an event into the text an appender writes and
// gives the header and footer an appender writes when it opens and closes. The
// base writes the message and a line feed and has no header, footer or
// parameters.
#include "logging/LoggingEvent.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLayoutSkeleton
{
public:
    CLayoutSkeleton() = default;
    virtual ~CLayoutSkeleton();
    CLayoutSkeleton(const CLayoutSkeleton&) = delete;
    CLayoutSkeleton& operator=(const CLayoutSkeleton&) = delete;

    virtual LPCTSTR GetClassName() const;
    // TRUE when the name (any letter case) is a parameter of the class.
    virtual BOOL SetParam(LPCTSTR name, LPCTSTR value);
    // The empty text for a name the class does not answer.
    virtual CString GetParam(LPCTSTR name) const;
    // TRUE when there is a header (footer) to write; text is emptied otherwise.
    virtual BOOL GetHeader(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName);
    virtual BOOL GetFooter(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName);
    // FALSE when the event is not to be written at all.
    virtual BOOL Format(const CLoggingEvent& event, CString& text);
};
