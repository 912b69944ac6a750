#include "logging/SimpleLayout.h"

LPCTSTR CSimpleLayout::GetClassName() const
{
    return "SimpleLayout";
}

BOOL CSimpleLayout::Format(const CLoggingEvent& event, CString& text)
{
    text = GetPriorityName(event.m_level);
    text += " - ";
    text += event.m_message;
    text += "\r\n";
    return TRUE;
}
