#include "logging/NullLayout.h"

LPCTSTR CNullLayout::GetClassName() const
{
    return "NullLayout";
}

BOOL CNullLayout::Format(const CLoggingEvent&, CString& text)
{
    text.Empty();
    return TRUE;
}
