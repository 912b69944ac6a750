// Placeholder until this group's tags are built: it writes and knows no tag.
#include "DrvCfgGroups.h"

int CreatePPDFeaturesTag(CFGDATACREATECNTRL*, DWORD)
{
    return 1;
}

std::span<const TTagRestorer> PpdFeatureRestorers()
{
    return {};
}
