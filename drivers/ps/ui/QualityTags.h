#pragma once
// The print-quality, resolution, darkness, screening and colour features in
// configuration data. One feature's option may stand for one of several
// tags by its DrvCfg numbers, and one tag is applied to whichever of several
// features the printer's PPD offers; the colour tags also carry DEVMODE
// words beside the option, which are stored even when no option matches.
#include "DrvCfgGroups.h"
#include "PpdObj.h"

// The print-quality creator's flag: it follows a resolution of four numbers.
#define PRINTQUALITY_AFTER_RESOLUTION 1

// Creators, called in the PPD features' order; each returns whether it
// wrote its tag.
int CreatePPDResolutionTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDImageEnhancementTag(CFGDATACREATECNTRL* config, DWORD flags);
// Known to the configuration-file tools as CreatePPZOdozeVarknessTag.
int CreatePPDPrintDarknessTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDEconomodeTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDTonerDarknessTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDColorCorrectionTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDNewColorCorrectionTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDScreeningTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDManualColorAdjTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDColorBalanceTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDPrintQualityTag(CFGDATACREATECNTRL* config, DWORD flags, DWORD resolutionFlag);
// The tags a print-quality option of D0 178 stands for, by its D1.
int CreatePPDPrintQualityBoldBlackTag(CFGDATACREATECNTRL* config, DWORD flags, const EXTOPTION* numbers);
int CreatePPDPrintQualityPrintDelayTag(CFGDATACREATECNTRL* config, DWORD flags, const EXTOPTION* numbers);
int CreatePPDPrintQualityMediaTypeTag(CFGDATACREATECNTRL* config, DWORD flags, const EXTOPTION* numbers);
// The colour-correction words' container inside the open tag 186; whether it
// was added.
int CreatePPDColorCorrectionSubtag(CFGDATACREATECNTRL* config);

// Restorers, each while its setting tag is the open tag.
void RestorePPDResolution(CFGDATAPARSECNTRL* config);
void RestorePPDPrintQuality(CFGDATAPARSECNTRL* config);
void RestorePPDPrintQualityBoldBlack(CFGDATAPARSECNTRL* config);
void RestorePPDPrintQualityPrintDelay(CFGDATAPARSECNTRL* config);
// Known to the configuration-file tools as RestorePPZOdozeVarkness.
void RestorePPDPrintDarkness(CFGDATAPARSECNTRL* config);
void RestorePPDEconomode(CFGDATAPARSECNTRL* config);
void RestorePPDColorCorrection(CFGDATAPARSECNTRL* config);
void RestorePPDNewColorCorrection(CFGDATAPARSECNTRL* config);
void RestorePPDColorScreening(CFGDATAPARSECNTRL* config);
void RestorePPDColorBalance(CFGDATAPARSECNTRL* config);
void RestorePPDMonoScreening(CFGDATAPARSECNTRL* config);
void RestorePPDManualColorAdj(CFGDATAPARSECNTRL* config);

// Matching: each selects the first option that fits, and changes nothing
// when none does.
void RestorePPDResolutionSetting(CFGDATAPARSECNTRL* config, DWORD d1, DWORD d2, DWORD d3);
// The print-quality option of D1 kind, D2 and D3; the media-type tag uses kind 3.
void RestorePPDPrintQualitySetting(CFGDATAPARSECNTRL* config, DWORD kind, DWORD d2, DWORD d3);
// Kind 177 selects a darkness level, kind 179 the economode value of the
// level currently selected.
void RestorePPDTonerDarknessSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD kind);
// Selector 6 is the brightness, 7 the contrast.
void RestorePPDManualColorAdjCurSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD selector);
void RestoreColorCorrectionCurSetting(CFGDATAPARSECNTRL* config, DWORD d1, DWORD text, DWORD graphics, DWORD images,
                                      DWORD cmyk);
void RestoreColorBalanceCurSetting(CFGDATAPARSECNTRL* config, DWORD d1, DWORD cyan, DWORD magenta, DWORD yellow,
                                   DWORD black);
