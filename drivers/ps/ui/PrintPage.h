#pragma once
// The document sheet's print page: the page layout of a document, normal
// pages, a booklet or a poster, with the booklet's bundles, fold marks and
// binding edge and the poster's size, crop marks and overlap. Booklets and
// posters are made by the EDF utility from the finished job, so the page
// offers them only where the utility is installed.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_PRINT = 316,
    IDC_PRINT_FIRST = 3100,
    IDC_PRINT_LAYOUT_GROUP = 3101,
    IDC_PRINT_NORMAL = 3102,
    IDC_PRINT_BOOKLET = 3107,
    IDC_PRINT_BOOKLET_LABEL = 3108,
    IDC_PRINT_BOOKLET_CHOICE_PICTURE = 3110,
    IDC_PRINT_POSTER = 3111,
    IDC_PRINT_POSTER_LABEL = 3112,
    IDC_PRINT_POSTER_CHOICE_PICTURE = 3114,
    IDC_PRINT_PICTURE_AREA = 3115,
    IDC_PRINT_SHEETS_LABEL = 3125,
    IDC_PRINT_SHEETS = 3126,
    IDC_PRINT_FOLD_MARKS = 3127,
    IDC_PRINT_BINDING_GROUP = 3128,
    IDC_PRINT_BINDING_PORTRAIT_LEFT = 3129,
    IDC_PRINT_BINDING_PORTRAIT_RIGHT = 3130,
    IDC_PRINT_BINDING_LANDSCAPE_LEFT = 3131,
    IDC_PRINT_BINDING_LANDSCAPE_RIGHT = 3132,
    IDC_PRINT_BOOKLET_PICTURE = 3133,
    IDC_PRINT_BOOKLET_PICTURE_1 = 3135,
    IDC_PRINT_BOOKLET_PICTURE_2 = 3137,
    IDC_PRINT_BOOKLET_PICTURE_3 = 3139,
    IDC_PRINT_POSTER_2X2 = 3140,
    IDC_PRINT_POSTER_3X3 = 3141,
    IDC_PRINT_POSTER_4X4 = 3142,
    IDC_PRINT_POSTER_HIDDEN = 3143,
    IDC_PRINT_CROP_MARKS = 3144,
    IDC_PRINT_OVERLAP_LABEL = 3145,
    IDC_PRINT_OVERLAP = 3146,
    IDC_PRINT_OVERLAP_INCHES = 3147,
    IDC_PRINT_OVERLAP_MILLIMETRES = 3148,
    IDC_PRINT_POSTER_PICTURE = 3149,
    IDC_PRINT_LAST = 3149,
};

// The stored page layouts: below booklet the three normal ones (one page a
// sheet, pages per sheet, pages per sheet printed last page first).
enum : WORD {
    PRINT_LAYOUT_ONE_PAGE = 0,
    PRINT_LAYOUT_PAGES_PER_SHEET = 1,
    PRINT_LAYOUT_PAGES_REORDERED = 2,
    PRINT_LAYOUT_BOOKLET = 3,
    PRINT_LAYOUT_POSTER = 4,
};

INT_PTR CALLBACK fnPrintDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
