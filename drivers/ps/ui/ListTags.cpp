// Placeholder until this group's tags are built: it writes and knows no tag.
#include "DrvCfgGroups.h"

int CreateOverlayTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

void RestoreOverlay(CFGDATAPARSECNTRL*) {}

int CreateDownloadedFontTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

void RestoreDownloadedFont(CFGDATAPARSECNTRL*) {}

int CreateUserPaperTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

void RestoreUserPaper(CFGDATAPARSECNTRL*) {}

std::span<const TTagRestorer> UserNameRestorers()
{
    return {};
}

int CreateOverlaySelectionTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

void RestoreOverlaySelection(CFGDATAPARSECNTRL*) {}
