#include "logging/ConsoleAppender.h"

#include <cstdio>
#include <string>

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
    // Windows writes the standard output in text mode, where every line end
    // comes out alike whether the text has CR LF or LF alone; the host's
    // line end is LF, so CR LF is written as LF.
    std::string lines;
    for (LPCTSTR c = text; *c; ++c)
        if (c[0] != '\r' || c[1] != '\n')
            lines += *c;
    std::fwrite(lines.data(), 1, lines.size(), stdout);
}

BOOL CConsoleAppender::DoAppend(const CLoggingEvent& event)
{
    return AppendEvent(event);
}
