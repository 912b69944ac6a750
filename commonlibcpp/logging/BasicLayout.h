#pragma once
// A layout that writes the message and CR LF.
#include "logging/LayoutSkeleton.h"

class CBasicLayout : public CLayoutSkeleton
{
public:
    LPCTSTR GetClassName() const override;
    BOOL Format(const CLoggingEvent& event, CString& text) override;
};
