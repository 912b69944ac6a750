#include "PPUserCustomizedOptions2.h"

CPPUserCustomizedOptions2::CPPUserCustomizedOptions2() : CPropertyPage(IDD_PP_USER_CUSTOMIZED_OPTIONS2)
{
}
