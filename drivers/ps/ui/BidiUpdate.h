#pragma once
// The printer's own report of its configuration, through the bidirectional
// module: the names its users gave to output bins and media types kept as
// printer data, the installable options set to what the printer has, and
// the report shown in the update dialog of the device sheet.
#include "PpdObj.h"
#include "PrinterChars.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// The lists of user names by feature, and the kinds of a single
// installable option's update.
enum : DWORD {
    BIDI_KIND_DUPLEXER = 1030,
    BIDI_KIND_TRAY = 1031,
    BIDI_KIND_FINISHER = 1032,
    BIDI_KIND_MEMORY = 1033,
    BIDI_KIND_OUTPUT_BINS = 1034,
    BIDI_KIND_HARD_DISK = 1035,
    BIDI_KIND_FLASH = 1036,
    FEAT_USER_NAMES_MAILBOXES = 1037,
    FEAT_USER_NAMES_MEDIA = 1038,
    BIDI_KIND_LEFT_CARTRIDGE = 1039,
    BIDI_KIND_RIGHT_CARTRIDGE = 1040,
    BIDI_KIND_FAX_CARD = 1041,
    BIDI_KIND_FONT_SIMM = 1042,
};

// The most characters of an option's text the update gives.
enum : DWORD { BIDI_OPTION_TEXT_CHARS = 64 };

// The update dialog (template 210); its parameter is the device sheet's
// UiData, and it ends with 1 when the printer answered.
INT_PTR CALLBACK fnBidiUpdateDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The whole update on the dialog: 1 when the printer answered (and, with
// the show flag, the list was filled).
int CH_BiDiUpdate(HWND dialog, BOOL show, UiData* uiData, LPCSTR port);

// The printer's text, in the encoding the printer uses for the system's
// ANSI code page (UTF-8 under an East Asian one, ISO 8859-2 under 1250, ISO
// 8859-5 under 1251, 850 otherwise), in the system ANSI code page, zero
// ended within the size; FALSE when it is not valid text of the printer's
// encoding or does not fit.
BOOL PrinterTextToAnsi(LPCSTR printerText, LPSTR ansi, DWORD ansiSize);

// The users' names of the report's output bins or media types replace those
// stored for the printer; a report CheckedPrinterChars refuses changes
// nothing, and a name that is not text of the printer's encoding is left out.
void WriteMailboxNames(HWND dialog, const NPADATA* data, UiData* uiData, HANDLE printer);
void WriteMediaTypeNames(HWND dialog, const NPADATA* data, UiData* uiData, HANDLE printer);
void ClearAllFeatUserNamesFromReg(UiData* uiData, HANDLE printer, DWORD listId);

// The installable option selections (and, through the memory, the virtual
// memory) of the record made what the report says; a refused report
// changes nothing.
void BiDiUpdateOptions(const NPADATA* data, UiData* uiData);
void BiDiUpdateOptSetting(DWORD kind, LPCSTR featureKeyword, DWORD value, UiData* uiData);
void BiDiUpdateOptSettingByStr(DWORD kind, LPCSTR featureKeyword, LPCSTR text, UiData* uiData);
// The number the text's last run of digits makes; 0 for "False", -1
// without a digit.
int GetLastNumInStr(LPCSTR text);
// Whether a bin code of the printer's report is one of its output bins (the
// finisher's 7204 and 7205 are not).
BOOL CountsAsOutputBin(WORD code);
// The translation (else keyword) of the feature's option whose keyword is
// the code in decimal, at most BIDI_OPTION_TEXT_CHARS characters and its
// end; FALSE when there is none.
BOOL GetOptSettingStrFromBiDiInfo(UiData* uiData, DWORD kind, LPCSTR featureKeyword, DWORD code, DWORD unused,
                                  LPSTR text);

// The user names of a feature's options, one per option position in PPD
// order, null where none is stored; each without control characters and at
// most 64 characters long, in the ANSI code page. No list for another id, a
// PPD without the feature or a failed allocation.
struct FeatUserNamesList
{
    DWORD count;
    LPSTR* names;
};
FeatUserNamesList* CreateFeatUserNamesList(const UIGROUP* features, HANDLE printer, DWORD listId);
void FreeFeatUserNamesList(FeatUserNamesList* list);

// The report's list (213).
void InitBiDiUpdateListCntrl(HWND dialog, const NPADATA* data, UiData* uiData);
void AddGeneralPrtInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData* uiData, int* row);
void AddInstOptInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData* uiData, int* row);
void AddMailBoxInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData* uiData, HANDLE printer, int* row);
void AddMediaTypeInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData* uiData, HANDLE printer, int* row);
