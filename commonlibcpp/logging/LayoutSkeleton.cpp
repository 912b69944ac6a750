#include "logging/LayoutSkeleton.h"

CLayoutSkeleton::~CLayoutSkeleton() = default;

LPCTSTR CLayoutSkeleton::GetClassName() const
{
    return "SkeletonLayout";
}

BOOL CLayoutSkeleton::SetParam(LPCTSTR, LPCTSTR)
{
    return FALSE;
}

CString CLayoutSkeleton::GetParam(LPCTSTR) const
{
    return CString();
}

BOOL CLayoutSkeleton::GetHeader(CString& text, LPCTSTR, LPCTSTR)
{
    text.Empty();
    return FALSE;
}

BOOL CLayoutSkeleton::GetFooter(CString& text, LPCTSTR, LPCTSTR)
{
    text.Empty();
    return FALSE;
}

BOOL CLayoutSkeleton::Format(const CLoggingEvent& event, CString& text)
{
    text = event.m_message;
    text += '\n';
    return TRUE;
}
