#include "logging/ConsoleAppender.h"

#include <cstdio>

CConsoleAppender::CConsoleAppender(LPCTSTR name, int threshold)
    : CAppenderSkeleton(name, threshold, AppenderKindConsole)
{
}

LPCTSTR CConsoleAppender::GetClassName() const
{
    return "ConsoleAppender";
}

CString CConsoleAppender::GetParamsText() const
{
    return CString();
}

void CConsoleAppender::Write(const CString& text, const CLoggingEvent*)
{
    std::printf("%s", (LPCTSTR)text);
}

BOOL CConsoleAppender::DoAppend(const CLoggingEvent& event)
{
    return AppendEvent(event);
}
