#pragma once
// How configuration data names a PPD option: by the DrvCfg numbers of the
// maker's extension data, never by keyword, so one block fits every model
// whose options carry the same numbers. A lookup number names a feature by
// the kind of setting it stands for, trying the keywords models use for it.
#include "DrvCfgData.h"
#include "PpdObj.h"

struct PSDEVMODE;
struct PRINTERDATA;

// Where the current option of a feature is read.
#define DRVCFG_SOURCE_DEVMODE 1
#define DRVCFG_SOURCE_PRINTERDATA 2

// Number n of the option's DrvCfg numbers; 0 at or beyond their count.
DWORD DrvCfgNumber(const EXTOPTION* extension, DWORD n);
// The feature a lookup number gives on this PPD, or none.
UIGROUP* FindCurOptFeat(HANDLE printer, const PPDOBJ* ppd, DWORD lookup, DWORD selector);
// The extension data of the feature's current option, or none.
EXTOPTION* GetPPDExtensionCurSetting(CFGDATACREATECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD source,
                                     DWORD selector);
EXTOPTION* GetPPDExtensionCurSetting(CFGDATAPARSECNTRL* config, const PPDOBJ* ppd, DWORD lookup, DWORD source,
                                     DWORD selector);
// Selects the first option of the feature whose D1 is the value (and, with
// filter 179, whose D0 is 179); nothing changes when none is.
void RestorePPDFeatureCurSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD lookup, DWORD filter);
