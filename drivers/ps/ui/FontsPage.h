#pragma once
// The document sheet's fonts page: which printer font prints each TrueType
// font of the system (or that the font is sent to the printer), the format a
// sent TrueType font takes, the use of the printer's font widths and the
// listing of its fonts to programs; it opens the font download and the
// character set dialogs.
#include "PpdObj.h"
#include "UiData.h"
#include "TrueTypeSubst.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_FONTS = 303,
    IDC_FONTS_TRUETYPE_LABEL = 2200,
    IDC_FONTS_PRINTER_LABEL = 2201,
    IDC_FONTS_CHOOSE_LABEL = 2202,
    IDC_FONTS_FORMAT_LABEL = 2203,
    IDC_FONTS_FORMAT = 2204,
    IDC_FONTS_SUBSTITUTE = 2205,
    IDC_FONTS_WIDTHS = 2206,
    IDC_FONTS_LIST_DEVICE = 2207,
    IDC_FONTS_TRUETYPE = 2208,
    IDC_FONTS_PRINTER = 2209,
    IDC_FONTS_DOWNLOAD = 2210,
    IDC_FONTS_CHARSETS = 2211,
    IDC_FONTS_FORMAT_GROUP = 2212,
    IDC_FONTS_LAST = 2219,
};

// The templates of the dialogs the page opens.
enum : int { IDD_FONT_DOWNLOAD = 180, IDD_CHARSETS = 307 };

// The printer font entry that sends the TrueType font, and the download
// formats' names.
enum : UINT { IDS_SOFT_FONT = 101, IDS_FORMAT_TYPE42 = 800, IDS_FORMAT_OUTLINE = 801, IDS_FORMAT_BITMAP = 802 };

// The download formats a TrueType font is sent in, kept in the low four bits
// of the DEVMODE's download format.
enum : DWORD { TT_FORMAT_BITMAP = 1, TT_FORMAT_OUTLINE = 2, TT_FORMAT_TYPE42 = 4, TT_FORMAT_BITS = 0xF };

// The resource types of a printer font's description in the font resource
// module, named by the font's id: the first, else the second. The resource
// starts with two 32-bit offsets from its start: the family name (UTF-16,
// zero-ended) and the first alias (0: none); an alias is the 32-bit offset
// of the next (0: the last) and its 8-bit zero-ended name.
enum : WORD { FONT_RESOURCE_TYPE = 1000, FONT_RESOURCE_TYPE_OLD = 5000 };

// The font flags of the East Asian font cards.
enum : DWORD {
    FONT_CARD_JAPANESE = 0x80000,
    FONT_CARD_KOREAN = 0x100000,
    FONT_CARD_SIMPLIFIED_CHINESE = 0x40000,
    FONT_CARD_TRADITIONAL_CHINESE = 0x200000,
};

INT_PTR CALLBACK fnDocFontsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The user's TrueType switch: 1 when "TTEnable" reads "1", else 2; the page
// takes both as on.
int IsTrueTypeEnabled();
// Adds a TrueType family's name to the list box in lParam once; always
// goes on.
int CALLBACK EnumFontFamilyProc1(const LOGFONTW* logFont, const TEXTMETRICW* textMetric, DWORD fontType,
                                 LPARAM lParam);
// The printer's font families that no entry of the list starts with.
void FillDevFontListBox(const UiData* uiData, HWND listBox);

// The installed font memory option's selection, 0 without the option.
BYTE GetFontOptIndex(const UiData* uiData);

// The family and alias names of the printer's fonts.
struct TFamilyNode {
    TFamilyNode* next;
    LPSTR name;
};
// The families of every font of the list the font card admits, in the
// list's order; null when none.
TFamilyNode* GetFontFamilies(const FONTDIR* fontList, BYTE cardIndex);
void FreeFamilyList(TFamilyNode* list);
// Whether the font of the list is there with that font card on this
// system's code page: a card's font only with its card and code page.
BOOL IsFontSimmInstalled(BYTE cardIndex, DWORD fontIndex, const FONTDIR* fontList);

// Every TrueType entry's substitute (item data: the index of its printer
// font entry, 0 to send it) from the printer's table, or the default table
// when useCurrent is FALSE or the printer has none.
void InitItemData(HWND page, const UiData* uiData, BOOL useCurrent, int trueTypeId, int printerId);
// The entries the page's choices make: those that differ from the defaults.
TTSUBSTENTRY* CollectTTMappings(HWND page);

// The page's enabling rule over the may-change flag, the TrueType switch,
// the substitution check box, whether the printer's data can be written and
// the PPD's non-Latin fonts.
void EnableFontsControls(HWND page, BOOL mayChange, BOOL trueType, BOOL substitute, BOOL writable, BOOL nonLatin);
