#pragma once
// The Customized options(2) page of the agent's sheet: the user's own client
// compatibility, bandwidth, Ghostscript path and debug mode.
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_USER_CUSTOMIZED_OPTIONS2 = 140;

class CPPUserCustomizedOptions2 : public CPropertyPage
{
public:
    CPPUserCustomizedOptions2();
};
