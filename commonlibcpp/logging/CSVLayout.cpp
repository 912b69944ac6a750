#include "logging/CSVLayout.h"

LPCTSTR CCSVLayout::GetClassName() const
{
    return "CSVLayout";
}

BOOL CCSVLayout::SetParam(LPCTSTR name, LPCTSTR value)
{
    CString param(name);
    if (param.CompareNoCase("ConversionPattern") == 0) {
        SetConversionPattern(value);
        return TRUE;
    }
    if (param.CompareNoCase("Header") == 0) {
        m_header = value;
        return TRUE;
    }
    return FALSE;
}

CString CCSVLayout::GetParam(LPCTSTR) const
{
    return CString();
}

BOOL CCSVLayout::GetHeader(CString& text, LPCTSTR, LPCTSTR)
{
    if (m_header.IsEmpty()) {
        text.Empty();
        return FALSE;
    }
    text = m_header + "\r\n";
    return TRUE;
}
