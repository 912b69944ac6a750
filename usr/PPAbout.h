#pragma once
// The About page of the agent's sheet: the program's version and the
// maker's notice.
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_ABOUT = 100;

class CPPAbout : public CPropertyPage
{
public:
    CPPAbout();
};
