#pragma once
// The Customized options(1) page of the agent's sheet: the user's own
// default printer and time-outs.
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_USER_CUSTOMIZED_OPTIONS = 135;

class CPPUserCustomizedOptions : public CPropertyPage
{
public:
    CPPUserCustomizedOptions();
};
