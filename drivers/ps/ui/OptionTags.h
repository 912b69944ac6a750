#pragma once
// The installable options in configuration data (tags 256 to 265 but 259):
// each option named by the DrvCfg numbers of its current choice in the
// printer data, one record container per choice, and matched back to the
// first choice of the printer's PPD that carries the same numbers. With them
// go the user names of media types and output bins (tags 4 and 7), written
// here and applied by the list tags.
#include "DrvCfgGroups.h"
#include "PpdObj.h"

// The 32-bit values of one record container, by subtag ID; 0 where absent.
#define OPTION_RECORD_SUBTAGS 7
struct TOptionRecord
{
    DWORD subtag[OPTION_RECORD_SUBTAGS];
};

int CreatePPDINSTPaperSourceTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTOutputBinsTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTDuplexerTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTFlashMemoryTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTHardDiskTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTTonerCartridgeTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTInkCartridgeTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTFontSimmTag(CFGDATACREATECNTRL* config, DWORD flags);
int CreatePPDINSTFaxCardTag(CFGDATACREATECNTRL* config, DWORD flags);

// One record container of an option's numbers into the open setting tag;
// the result of adding it. The constant, where one is taken, is subtag 1.
int CreatePPDOptionPaperSourceSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension);
int CreatePPDOptionOutputBinsSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension);
int CreatePPDOptionFlashMemorySubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first);
int CreatePPDOptionHardDiskSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first);
int CreatePPDOptionInkCartridgeSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension);
int CreatePPDOptionFontSimmSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first);
int CreatePPDOptionFaxCardSubtag(CFGDATACREATECNTRL* config, const EXTOPTION* extension, DWORD first);

// Each while its setting tag is the open tag.
void RestorePPDINSTPaperSource(CFGDATAPARSECNTRL* config);
void RestorePPDINSTOutputBins(CFGDATAPARSECNTRL* config);
void RestorePPDINSTDuplexer(CFGDATAPARSECNTRL* config);
void RestorePPDINSTFlashMemory(CFGDATAPARSECNTRL* config);
void RestorePPDINSTHardDisk(CFGDATAPARSECNTRL* config);
void RestorePPDINSTTonerCartridge(CFGDATAPARSECNTRL* config);
void RestorePPDINSTInkCartridge(CFGDATAPARSECNTRL* config);
void RestorePPDINSTFontSimm(CFGDATAPARSECNTRL* config);
void RestorePPDINSTFaxCard(CFGDATAPARSECNTRL* config);

// Select the first choice that one record container names; nothing changes
// when none does.
void RestorePPDOptionPaperSourceSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record);
void RestorePPDOptionOutputBinsSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record);
void RestorePPDOptionFlashMemorySubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record);
void RestorePPDOptionHardDiskSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record);
void RestorePPDOptionInkCartridgeSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record);
void RestorePPDOptionFontSimmSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record);
void RestorePPDOptionFaxCardSubtag(CFGDATAPARSECNTRL* config, const TOptionRecord& record);

// One user name record: the option's D1 and the name as 8-bit text.
int CreateUserMediaTypeSubtags(CFGDATACREATECNTRL* config, DWORD flags, DWORD value, LPCSTR name);
int CreateUserOutputBinSubtags(CFGDATACREATECNTRL* config, DWORD flags, DWORD value, LPCSTR name);
