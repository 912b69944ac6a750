#pragma once
// A layout that makes its appender write an empty text for every event.
#include "logging/LayoutSkeleton.h"

class CNullLayout : public CLayoutSkeleton
{
public:
    LPCTSTR GetClassName() const override;
    BOOL Format(const CLoggingEvent& event, CString& text) override;
};
