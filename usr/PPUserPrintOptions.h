#pragma once
// The Print options page of the agent's sheet: which parameters a job is
// printed with.
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_USER_PRINT_OPTIONS = 137;

class CPPUserPrintOptions : public CPropertyPage
{
public:
    CPPUserPrintOptions();
};
