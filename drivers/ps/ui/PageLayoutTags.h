#pragma once
// The page layout that the maker's EDF utility makes (pages per sheet,
// booklet, poster) and the reverse page order, in configuration data: tags
// 27, 28, 29 and 25, taken from and stored into the DEVMODE as they come.
#include "DrvCfgGroups.h"

// The poster's overlap record: five little-endian 32-bit values, the first its size.
#define POSTER_RECORD_SIZE 20

// Tag 27 only where the EDF utility is installed; the others always.
int CreateEDFPageLayoutTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateEDFBookletTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateEDFPosterTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateEDFReverseTag(CFGDATACREATECNTRL* config, DWORD flags);

// Each while its setting tag is the open tag.
void RestoreEDFPageLayout(CFGDATAPARSECNTRL* config);
void RestoreEDFBooklet(CFGDATAPARSECNTRL* config);
void RestoreEDFPoster(CFGDATAPARSECNTRL* config);
void RestoreEDFReverse(CFGDATAPARSECNTRL* config);
