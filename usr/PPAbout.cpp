#include "PPAbout.h"

CPPAbout::CPPAbout() : CPropertyPage(IDD_PP_ABOUT)
{
}
