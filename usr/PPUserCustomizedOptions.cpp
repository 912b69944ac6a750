#include "PPUserCustomizedOptions.h"

CPPUserCustomizedOptions::CPPUserCustomizedOptions() : CPropertyPage(IDD_PP_USER_CUSTOMIZED_OPTIONS)
{
}
