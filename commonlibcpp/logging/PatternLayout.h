#pragma once
// A layout that formats each event by a conversion pattern such as
// "%d [%-5p] [%t]-[%c{1}] %m%n" (parameter ConversionPattern).
#include "logging/LayoutSkeleton.h"

class CPatternLayout : public CLayoutSkeleton
{
public:
    CPatternLayout() = default;

    LPCTSTR GetClassName() const override;
    BOOL SetParam(LPCTSTR name, LPCTSTR value) override;
    CString GetParam(LPCTSTR name) const override;
    // FALSE for every event when the pattern holds an unknown conversion
    // letter, ends inside a conversion or leaves an option's brace open.
    BOOL Format(const CLoggingEvent& event, CString& text) override;

    const CString& GetConversionPattern() const { return m_pattern; }
    void SetConversionPattern(LPCTSTR pattern) { m_pattern = pattern; }

private:
    CString m_pattern = "%-5p - %m%n";
};
