#include "logging/NullAppender.h"

CNullAppender::CNullAppender(LPCTSTR name, int threshold) : CAppenderSkeleton(name, threshold, AppenderKindNull)
{
}

LPCTSTR CNullAppender::GetClassName() const
{
    return "NullAppender";
}

CString CNullAppender::GetParamsText() const
{
    return CString();
}
