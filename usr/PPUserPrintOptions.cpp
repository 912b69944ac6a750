#include "PPUserPrintOptions.h"

CPPUserPrintOptions::CPPUserPrintOptions() : CPropertyPage(IDD_PP_USER_PRINT_OPTIONS)
{
}
