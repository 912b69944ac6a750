// Placeholder until this group's tags are built: it writes and knows no tag.
#include "DrvCfgGroups.h"

int CreatePPDOptionsTag(CFGDATACREATECNTRL*, DWORD)
{
    return 1;
}

int CreateUserMediaTypeTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

int CreateUserOutputBinTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

std::span<const TTagRestorer> OptionRestorers()
{
    return {};
}
