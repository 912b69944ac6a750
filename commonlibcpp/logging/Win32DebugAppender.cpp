#include "logging/Win32DebugAppender.h"

#include "platform/win32/DebugOutput.h"

CWin32DebugAppender::CWin32DebugAppender(LPCTSTR name, int threshold)
    : CAppenderSkeleton(name, threshold, AppenderKindWin32Debug)
{
}

LPCTSTR CWin32DebugAppender::GetClassName() const
{
    return "Win32DebugAppender";
}

CString CWin32DebugAppender::GetParamsText() const
{
    return CString();
}

void CWin32DebugAppender::Write(const CString& text, const CLoggingEvent*)
{
    OutputDebugString(text);
}

BOOL CWin32DebugAppender::DoAppend(const CLoggingEvent& event)
{
    return AppendEvent(event);
}
