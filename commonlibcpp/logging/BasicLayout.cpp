#include "logging/BasicLayout.h"

LPCTSTR CBasicLayout::GetClassName() const
{
    return "BasicLayout";
}

BOOL CBasicLayout::Format(const CLoggingEvent& event, CString& text)
{
    text = event.m_message;
    text += "\r\n";
    return TRUE;
}
