#pragma once
// The Client options page of the agent's sheet: where the workstation keeps
// the PDF files of the jobs, and the reader that opens them.
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_USER_CLIENT_OPTIONS = 133;

class CPPUserClientOptions : public CPropertyPage
{
public:
    CPPUserClientOptions();
};
