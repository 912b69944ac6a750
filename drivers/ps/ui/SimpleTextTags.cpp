// Placeholder until this group's tags are built: it writes and knows no tag.
#include "DrvCfgGroups.h"

int CreateSimpleTextTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

void RestoreSimpleText(CFGDATAPARSECNTRL*) {}

int CreateSimpleTextSelectionTag(CFGDATACREATECNTRL*, DWORD)
{
    return 0;
}

void RestoreSimpleTextSelection(CFGDATAPARSECNTRL*) {}
