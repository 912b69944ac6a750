#include "QuorvaneCommonProduct.h"

#include "channels/IndWtsCtxApi.h"
#include "settings/QuorvaneSettings.h"

CString CQuorvaneCommon::GetCopyrightText()
{
    // The last year is the build's, the year part of __DATE__ ("Mmm dd yyyy").
    CString text;
    text.Format("(c) 2003-%s Maltro - 64-bit edition", &__DATE__[7]);
    return text;
}

BOOL CQuorvaneCommon::IsXenDesktopOrSimulated()
{
    return CIndWtsCtxApi::IsXenDesktopSession() || RegGetHKLMQuorvaneSimulXenDesktop() != 0;
}
