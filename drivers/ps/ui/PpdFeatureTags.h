#pragma once
// The paper, media and finishing features in configuration data. Each tag
// names the current option by its DrvCfg numbers and is applied to the first
// option of the printer's own PPD that carries them; the paper size also
// carries the form's name and size, so a user form travels by name.
#include "DrvCfgGroups.h"
#include "platform/win32/Types.h"

// The value of a paper size that is a user form, not a PageSize option.
#define DRVCFG_USER_FORM 0x80000000u

// Creators, each writing its tag when the feature has a current option with
// numbers; each returns whether it wrote its tag.
int CreatePPDPaperSizeTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDPaperSourceTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDMediaTypeTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDOutputBinsTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDDuplexTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDCollateTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDTrayLinkingTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDStapleTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDHoldPunchTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDJobOffsetTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDPortRotationTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDPictureGradeTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDSmoothingTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDColorRegistrationTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDFinishQualityTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDColorMatchingTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDImageDiffusionTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDBlueAdjustTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDTintkeepTag(CFGDATACREATECNTRL* config, DWORD flags);

// Restorers, each while its setting tag is the open tag.
void RestorePPDPaperSize(CFGDATAPARSECNTRL* config);
void RestorePPDPaperSource(CFGDATAPARSECNTRL* config);
void RestorePPDMediaType(CFGDATAPARSECNTRL* config);
void RestorePPDOutputBins(CFGDATAPARSECNTRL* config);
void RestorePPDDuplex(CFGDATAPARSECNTRL* config);
void RestorePPDCollate(CFGDATAPARSECNTRL* config);
void RestorePPDTrayLinking(CFGDATAPARSECNTRL* config);
void RestorePPDStaple(CFGDATAPARSECNTRL* config);
void RestorePPDHolePunch(CFGDATAPARSECNTRL* config);
void RestorePPDJobOffset(CFGDATAPARSECNTRL* config);
void RestorePPDPortRotation(CFGDATAPARSECNTRL* config);
void RestorePPDPictureGrade(CFGDATAPARSECNTRL* config);
void RestorePPDSmoothing(CFGDATAPARSECNTRL* config);
void RestorePPDColorRegistration(CFGDATAPARSECNTRL* config);
void RestorePPDImageDiffusion(CFGDATAPARSECNTRL* config);
void RestorePPDBlueAdjust(CFGDATAPARSECNTRL* config);
void RestorePPDFinishQuality(CFGDATAPARSECNTRL* config);
void RestorePPDTintkeep(CFGDATAPARSECNTRL* config);
void RestorePPDColorMatching(CFGDATAPARSECNTRL* config);

// Tag 1 with the value, the width and height in points and the form name
// (left out when empty); whether its last subtag was added.
int CreatePaperSizeCurSetting(CFGDATACREATECNTRL* config, DWORD flags, DWORD value, DWORD width, DWORD height,
                              LPCWSTR formName);
// Selects the user form by name for DRVCFG_USER_FORM, else the first
// PageSize option whose D1 is the value; nothing changes when none fits.
void RestorePaperSizeCurSetting(CFGDATAPARSECNTRL* config, DWORD value, DWORD width, DWORD height,
                                LPCWSTR formName);
// Selects the first staple location of that kind that passes the kind's
// test of the stored numbers; nothing changes when none does.
void RestorePPDStapleCurSetting(CFGDATAPARSECNTRL* config, DWORD kind, DWORD number2, DWORD number3, DWORD number4);
