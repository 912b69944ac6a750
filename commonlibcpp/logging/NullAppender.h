#pragma once
// An appender that takes events and writes them nowhere.
#include "logging/AppenderSkeleton.h"

class CNullAppender : public CAppenderSkeleton
{
public:
    CNullAppender(LPCTSTR name, int threshold);

    LPCTSTR GetClassName() const override;
    CString GetParamsText() const override;
};
