#include "PPUserClientOptions.h"

CPPUserClientOptions::CPPUserClientOptions() : CPropertyPage(IDD_PP_USER_CLIENT_OPTIONS)
{
}
