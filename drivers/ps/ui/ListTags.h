#pragma once
// The list-valued printer settings in configuration data: the stored overlay
// names and the document's overlay selection, the downloaded-font table, the
// user forms of the forms database, and the user names of the PPD's media
// types and output bins. Their restorers write printer data and add forms,
// so that the printer carries the lists afterwards.
#include "DrvCfgGroups.h"

#define DRVCFG_ID_USER_MEDIA_TYPE 4
#define DRVCFG_ID_USER_OUTPUT_BIN 7
#define DRVCFG_ID_OVERLAY_SELECTION 0x10002

#define USER_PAPER_NAME_CHARS 32

// One user form as the user-paper tag carries it.
struct USERPAPERINFO
{
    WCHAR name[USER_PAPER_NAME_CHARS];
    WORD width;         // hundredths of an inch
    WORD height;
    WORD metric;        // 1 when the form was metric
    WORD icon;          // 1 when its icon is the envelope
};

int CreateOverlaySubtags(CFGDATACREATECNTRL* config, DWORD flags, LPCWSTR name);
// Rewrites the stored name equal to this one whatever the case, else adds
// it after the count stored names, which grows by one.
void WriteEachOverlayInReg(CFGDATAPARSECNTRL* config, HANDLE printer, LPCWSTR name, DWORD* count);

int CreateDownloadedFontSubtags(CFGDATACREATECNTRL* config, DWORD flags, LPCWSTR entry);
// Adds the entry to the table unless the table has it already; the size is
// the table's in bytes afterwards.
void WriteDownloadedFontToReg(HANDLE printer, LPCWSTR entry, DWORD* size);
// With its final empty text: 2 for an empty table.
DWORD GetDownloadedFontTableSize(HANDLE printer);

int CreateUserPaperSubtags(CFGDATACREATECNTRL* config, DWORD flags, const USERPAPERINFO* paper);
// A user form of the paper's name and size; one of that name stays as it is.
void AddFormToDataBase(HANDLE printer, const USERPAPERINFO* paper);

// Each stores the name under the prefix and the keyword of the first option
// whose D1 is the value key.
void RestoreUserMediaType(CFGDATAPARSECNTRL* config);
void WriteEachUserMediaTypeInReg(CFGDATAPARSECNTRL* config, HANDLE printer, DWORD valueKey, LPCSTR name);
void RestoreUserOutputBin(CFGDATAPARSECNTRL* config);
void WriteEachUserOutputBinInReg(CFGDATAPARSECNTRL* config, HANDLE printer, DWORD valueKey, LPCSTR name);
