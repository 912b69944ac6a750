#pragma once
// A layout that writes the level name, " - ", the message and CR LF.
#include "logging/LayoutSkeleton.h"

class CSimpleLayout : public CLayoutSkeleton
{
public:
    LPCTSTR GetClassName() const override;
    BOOL Format(const CLoggingEvent& event, CString& text) override;
};
