// Placeholder until this group's tags are built: it writes and knows no tag.
#include "DrvCfgGroups.h"

int CreateNonPPDSetting(CFGDATACREATECNTRL*, DWORD)
{
    return 1;
}

int CreateInstalledMemTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

std::span<const TTagRestorer> DocumentRestorers()
{
    return {};
}
