// Placeholder until the PPD feature tags are built: no option is found.
#include "DrvCfgLookup.h"

DWORD DrvCfgNumber(const EXTOPTION*, DWORD)
{
    return 0;
}

UIGROUP* FindCurOptFeat(HANDLE, const PPDOBJ*, DWORD, DWORD)
{
    return nullptr;
}

EXTOPTION* GetPPDExtensionCurSetting(CFGDATACREATECNTRL*, const PPDOBJ*, DWORD, DWORD, DWORD)
{
    return nullptr;
}

EXTOPTION* GetPPDExtensionCurSetting(CFGDATAPARSECNTRL*, const PPDOBJ*, DWORD, DWORD, DWORD)
{
    return nullptr;
}

void RestorePPDFeatureCurSetting(CFGDATAPARSECNTRL*, DWORD, DWORD, DWORD) {}
