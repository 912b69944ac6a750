#pragma once
// A pattern layout with a header line (parameter Header) written when its
// appender opens; it answers none of its parameters.
#include "logging/PatternLayout.h"

class CCSVLayout : public CPatternLayout
{
public:
    LPCTSTR GetClassName() const override;
    // ConversionPattern and Header.
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    // The header line and CR LF, when the header line is not empty.
    BOOL GetHeader(CString& text, LPCTSTR appenderClass, LPCTSTR appenderName) override;

private:
    CString m_header;
};
