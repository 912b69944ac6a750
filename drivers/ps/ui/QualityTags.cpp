// Placeholder until this group's tags are built: it writes and knows no tag.
#include "DrvCfgGroups.h"

std::span<const TTagRestorer> QualityRestorers()
{
    return {};
}

int CreateHalfToneResolutionObject(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

void RestoreHalfToneResolutionSetting(CFGDATAPARSECNTRL*, DWORD, DWORD, DWORD, DWORD) {}
