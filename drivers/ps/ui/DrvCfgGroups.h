#pragma once
// The setting groups of driver configuration data. A group's creator writes
// its tags in their fixed order; a root child's ID is offered to the groups'
// restorer tables in turn, and the first entry of that ID applies the open tag.
#include <span>

#include "DrvCfgData.h"

struct TTagRestorer
{
    DWORD id;
    void (*restore)(CFGDATAPARSECNTRL* config);
};

// PPD features (PpdFeatureTags.cpp); the creator also writes the quality and
// colour features in their places.
int CreatePPDFeaturesTag(CFGDATACREATECNTRL* config, DWORD flags);
std::span<const TTagRestorer> PpdFeatureRestorers();
// Quality and colour features (QualityTags.cpp).
std::span<const TTagRestorer> QualityRestorers();
// The halftone resolution objects inside the halftone tag: written while the
// document settings' tag 65568 is open, applied one container at a time.
int CreateHalfToneResolutionObject(CFGDATACREATECNTRL* config, DWORD flags);
void RestoreHalfToneResolutionSetting(CFGDATAPARSECNTRL* config, DWORD x, DWORD y, DWORD frequency, DWORD angle);

// The other document settings and three printer settings (DocumentTags.cpp);
// CreateNonPPDSetting writes the document ones.
int CreateInstalledMemTag(CFGDATACREATECNTRL* config, DWORD flags);
std::span<const TTagRestorer> DocumentRestorers();

// Page layout (PageLayoutTags.cpp).
int CreateEDFTag(CFGDATACREATECNTRL* config, DWORD flags);
std::span<const TTagRestorer> PageLayoutRestorers();

// Installable options and the user names of media types and output bins
// (OptionTags.cpp writes both, ListTags.cpp applies the names).
int CreatePPDOptionsTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateUserMediaTypeTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreateUserOutputBinTag(CFGDATACREATECNTRL* config, DWORD flags);
std::span<const TTagRestorer> OptionRestorers();
std::span<const TTagRestorer> UserNameRestorers();

// The list groups, one tag each: overlays, downloaded fonts and user papers
// (ListTags.cpp), simple texts (SimpleTextTags.cpp).
int CreateOverlayTag(CFGDATACREATECNTRL* config, DWORD flags);
void RestoreOverlay(CFGDATAPARSECNTRL* config);
int CreateDownloadedFontTag(CFGDATACREATECNTRL* config, DWORD flags);
void RestoreDownloadedFont(CFGDATAPARSECNTRL* config);
int CreateUserPaperTag(CFGDATACREATECNTRL* config, DWORD flags);
void RestoreUserPaper(CFGDATAPARSECNTRL* config);
int CreateSimpleTextTag(CFGDATACREATECNTRL* config, DWORD flags);
void RestoreSimpleText(CFGDATAPARSECNTRL* config);

// The document's overlay and simple-text selections (tags 65538 and 289),
// written in their places among the document settings.
int CreateOverlaySelectionTag(CFGDATACREATECNTRL* config, DWORD flags);
void RestoreOverlaySelection(CFGDATAPARSECNTRL* config);
int CreateSimpleTextSelectionTag(CFGDATACREATECNTRL* config, DWORD flags);
void RestoreSimpleTextSelection(CFGDATAPARSECNTRL* config);
