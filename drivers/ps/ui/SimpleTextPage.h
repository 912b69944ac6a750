#pragma once
// The simple text page of both sheets and its editor: the overlay and the
// simple text of the first page and of the other pages (or of the front and
// back sides), how each combines with the page, and the simple texts of the
// printer's store and of the user's added, edited and deleted; the
// printer's sheet shows and changes the printer's texts alone.
#include "SimpleTextStore.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_SIMPLETEXT_DOCUMENT = 310,
    IDD_SIMPLETEXT_DEVICE = 311,
    IDD_SIMPLETEXT_EDITOR = 320,
};

// The page's controls.
enum : int {
    IDC_SIMPLETEXT_FIRST_OTHER = 123,
    IDC_SIMPLETEXT_FRONT_BACK = 124,
    IDC_SIMPLETEXT_ODD_EVEN = 126,
    IDC_SIMPLETEXT_DOWNLOAD_OVERLAY = 135,
    IDC_SIMPLETEXT_UPDATE_OVERLAYS = 136,
    IDC_SIMPLETEXT_EDIT = 137,
    IDC_SIMPLETEXT_ADD_SHARED = 138,
    IDC_SIMPLETEXT_DELETE = 139,
    IDC_OVERLAY_UNDER = 149,
    IDC_OVERLAY_OVER = 150,
    IDC_SIMPLETEXT_UNDER = 151,
    IDC_SIMPLETEXT_OVER = 152,
    IDC_SIMPLETEXT_ADD_USER = 153,
    IDC_FIRST_OVERLAY_LABEL = 157,
    IDC_OTHER_OVERLAY_LABEL = 158,
    IDC_FIRST_TEXT_LABEL = 159,
    IDC_OTHER_TEXT_LABEL = 160,
    // The page's controls a user who may not change the settings finds off.
    IDC_SIMPLETEXT_PAGE_FIRST = 120,
    IDC_SIMPLETEXT_PAGE_LAST = 155,
};

// The editor's controls beside those its preview reads.
enum : int {
    IDC_SIMPLETEXT_INTENSITY = 244,
    IDC_SIMPLETEXT_INCHES = 242,
    IDC_SIMPLETEXT_MILLIMETRES = 243,
    IDC_SIMPLETEXT_CENTRED = 249,
    IDC_SIMPLETEXT_CUSTOM = 250,
    IDC_SIMPLETEXT_X = 251,
    IDC_SIMPLETEXT_Y = 252,
    IDC_SIMPLETEXT_PREVIEW = 262,
    IDC_SIMPLETEXT_OUTLINE = 263,
    IDC_SIMPLETEXT_FACE = 267,
    IDC_SIMPLETEXT_STYLE = 268,
    IDC_SIMPLETEXT_SIZE = 269,
    IDC_SIMPLETEXT_COLOUR = 270,
    IDC_SIMPLETEXT_SCRIPT = 271,
    IDC_SIMPLETEXT_STRIKEOUT = 272,
    IDC_SIMPLETEXT_UNDERLINE = 273,
};

enum : int { SIMPLETEXT_COLOURS = 16, SIMPLETEXT_MAX_TYPED = 39 };

struct TSimpleTextColour {
    COLORREF colour;   // 0x00BBGGRR
    UINT nameId;
};
// The editor's colours in the order of its list.
extern const TSimpleTextColour ColorValues[SIMPLETEXT_COLOURS];

// Control and help context pairs, each ended by a zero pair.
extern const DWORD simpletext_dialog_help_table[];
extern const DWORD editsimpletext_dialog_help_table[];

// The page of both sheets; its parameter is the sheet's UiData.
INT_PTR CALLBACK fnSimpleTextDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The editor; its parameter a SimpleTextEditorData whose record it edits.
// IDOK with the record filled from the fields, IDCANCEL with nothing kept.
INT_PTR CALLBACK fnEditTextDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
