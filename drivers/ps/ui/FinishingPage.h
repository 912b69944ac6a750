#pragma once
// The document sheet's finishing page, and the page layout controls the
// print page shows: the normal, booklet and poster groups, their pictures
// and the poster overlap in its units.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// The page layout of the PSDEVMODE: below booklet, the print page's normal
// layouts.
enum : WORD { PAGE_LAYOUT_NORMAL = 0, PAGE_LAYOUT_BOOKLET = 3, PAGE_LAYOUT_POSTER = 4 };
enum : WORD { POSTER_SIZE_2X2 = 0, POSTER_SIZE_3X3 = 1, POSTER_SIZE_4X4 = 2 };
// A booklet's sheets per bundle in the order of the bundle list's entries.
inline constexpr WORD kSheetsPerBundle[] = {1, 2, 4, 8, 16, 32};
inline constexpr int kBundleEntries = int(sizeof(kSheetsPerBundle) / sizeof(kSheetsPerBundle[0]));
// The overlap's units: hundredths of an inch, tenths of a millimetre.
enum : DWORD { POSTER_UNITS_INCHES = 0, POSTER_UNITS_MILLIMETRES = 1 };

// The page layout controls of the print page's template.
enum : int {
    IDC_LAYOUT_GROUP = 3101,
    IDC_LAYOUT_NORMAL = 3102,
    IDC_LAYOUT_BOOKLET = 3107,
    IDC_LAYOUT_BOOKLET_LABEL = 3108,
    IDC_LAYOUT_BOOKLET_PICTURE = 3110,
    IDC_LAYOUT_POSTER = 3111,
    IDC_LAYOUT_POSTER_LABEL = 3112,
    IDC_LAYOUT_POSTER_PICTURE = 3114,
    IDC_LAYOUT_PICTURES = 3115,
    IDC_BOOKLET_BUNDLE_LABEL = 3125,
    IDC_BOOKLET_BUNDLE = 3126,
    IDC_BOOKLET_FOLD_MARK = 3127,
    IDC_BOOKLET_EDGE_GROUP = 3128,
    IDC_BOOKLET_EDGE_PORTRAIT_LEFT = 3129,
    IDC_BOOKLET_EDGE_PORTRAIT_RIGHT = 3130,
    IDC_BOOKLET_EDGE_LANDSCAPE_LEFT = 3131,
    IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT = 3132,
    IDC_BOOKLET_PICTURE = 3133,
    IDC_BOOKLET_PICTURE1 = 3135,
    IDC_BOOKLET_PICTURE2 = 3137,
    IDC_BOOKLET_PICTURE3 = 3139,
    IDC_POSTER_2X2 = 3140,
    IDC_POSTER_3X3 = 3141,
    IDC_POSTER_4X4 = 3142,
    IDC_POSTER_CROP_MARKS = 3144,
    IDC_POSTER_OVERLAP_LABEL = 3145,
    IDC_POSTER_OVERLAP = 3146,
    IDC_POSTER_INCHES = 3147,
    IDC_POSTER_MILLIMETRES = 3148,
    IDC_POSTER_PICTURE = 3149,
};

// The language module's unit texts of the overlap, and the driver error a
// failed check of the overlap reports.
enum : UINT { IDS_POSTER_INCHES = 701, IDS_POSTER_MILLIMETRES = 702 };
enum : WORD { OVERLAP_RANGE_ERROR = 1616 };
enum : WPARAM { OVERLAP_DIGITS = 8 };

INT_PTR CALLBACK fnFinishingDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The group of the DEVMODE's page layout shown, its radio checked, the
// others hidden; the picture area is drawn again.
void UpdateFeatureWindows(HWND page, UiData* uiData);
// The normal group's labels and pictures by show, the picture area the
// other way; without the EDF utility the booklet and poster choices stay
// visible but disabled. Then EnableBookletOnDuplexer.
void UpdateNormalWindow(HWND page, int show, UiData* uiData);
// The booklet group shown and enabled, or hidden and disabled; its
// pictures are never disabled.
void UpdateBookletWindow(HWND page, int show);
// The same for the poster group.
void UpdatePosterWindow(HWND page, int show);
// The bundle entry (16 for any value not in the list), the fold mark and
// the binding edge radio of the orientation's pair.
void SetupBookletWindow(HWND page, const PSDEVMODE* devMode);
// The size, crop marks, overlap control and its unit radio.
void SetupPosterWindow(HWND page, const PSDEVMODE* devMode);
// The overlap control's range (two inches in the DEVMODE's units), value,
// decimals and unit text.
void InitPosterOverlap(HWND page, const PSDEVMODE* devMode);
// The stored overlap converted to the other units (rounded as MulDiv), the
// control set up for them and their radio checked; FALSE, nothing changed,
// when the units are the DEVMODE's already or none.
BOOL ChangePosterOverlapUnits(HWND page, PSDEVMODE* devMode, DWORD units);
// For a printer without two-sided printing the booklet choice is hidden and
// disabled, and a stored booklet layout becomes normal.
void EnableBookletOnDuplexer(HWND page, UiData* uiData);
// The control's picture drawn over its place on the page's device context,
// pure green transparent; nothing for a control without one.
void DrawBitmaps(HWND page, HDC dc, int controlId);
// The control's picture from the language module, for the caller to
// delete; null for a control without one.
HBITMAP MapBitmapName(int controlId);
