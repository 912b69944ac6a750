#pragma once
// The document sheet's print page: the page layout of a document, normal
// pages, a booklet or a poster, with the booklet's bundles, fold marks and
// binding edge and the poster's size, crop marks and overlap. Booklets and
// posters are made by the EDF utility from the finished job, so the page
// offers them only where the utility is installed. The layout groups'
// controls are named with their routines in FinishingPage.h.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_PRINT = 316,
    // The page's controls, for a user who may not change them.
    IDC_PRINT_FIRST = 3100,
    IDC_PRINT_LAST = 3149,
    IDC_POSTER_HIDDEN = 3143,
};

// The normal layouts beside one page a sheet (PAGE_LAYOUT_NORMAL), as the
// paper page's pages per sheet and last page first make them.
enum : WORD { PAGE_LAYOUT_PAGES_PER_SHEET = 1, PAGE_LAYOUT_PAGES_REORDERED = 2 };

INT_PTR CALLBACK fnPrintDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
