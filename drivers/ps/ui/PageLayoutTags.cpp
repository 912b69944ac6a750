// Placeholder until this group's tags are built: it writes and knows no tag.
#include "DrvCfgGroups.h"

int CreateEDFTag(CFGDATACREATECNTRL*, DWORD)
{
    return 1;
}

std::span<const TTagRestorer> PageLayoutRestorers()
{
    return {};
}
