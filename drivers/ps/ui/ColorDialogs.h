#pragma once
// The colour page's two modal dialogs: the colour correction of RGB text,
// graphics and images and of CMYK data, and the colour balance of cyan,
// magenta, yellow and black. Each works on a copy of the DEVMODE's four
// values that only OK writes back; the DialogBoxParam parameter is the
// sheet's UiData and the result the id of the closing button.
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_COLOR_CORRECTION = 321,
    IDD_COLOR_BALANCE = 322,
    IDC_COLOR_DIALOG_HELP = 9,
    IDC_COLOR_DIALOG_CLOSE = 101,
    IDC_CORRECTION_RGB_GROUP = 5300,
    IDC_CORRECTION_CMYK_GROUP = 5301,
    IDC_CORRECTION_TEXT_LABEL = 5302,
    IDC_CORRECTION_TEXT = 5303,
    IDC_CORRECTION_GRAPHICS_LABEL = 5304,
    IDC_CORRECTION_GRAPHICS = 5305,
    IDC_CORRECTION_IMAGES_LABEL = 5306,
    IDC_CORRECTION_IMAGES = 5307,
    IDC_CORRECTION_CMYK_LABEL = 5308,
    IDC_CORRECTION_CMYK_NOTE = 5309,
    IDC_CORRECTION_CMYK = 5310,
    IDC_BALANCE_GROUP = 5320,
    IDC_BALANCE_CYAN_LABEL = 5321,
    IDC_BALANCE_CYAN = 5322,
    IDC_BALANCE_CYAN_BAR = 5323,
    IDC_BALANCE_MAGENTA_LABEL = 5324,
    IDC_BALANCE_MAGENTA = 5325,
    IDC_BALANCE_MAGENTA_BAR = 5326,
    IDC_BALANCE_YELLOW_LABEL = 5327,
    IDC_BALANCE_YELLOW = 5328,
    IDC_BALANCE_YELLOW_BAR = 5329,
    IDC_BALANCE_BLACK_LABEL = 5330,
    IDC_BALANCE_BLACK = 5331,
    IDC_BALANCE_BLACK_BAR = 5332,
};

// The correction methods' names, of the language module: the RGB lists
// offer the first five, the CMYK list the first two and the last three.
enum : UINT { IDS_CORRECTION_FIRST = 1900, IDS_CORRECTION_LAST = 1907 };

// The balance's steps either way from the printer's own.
enum : SHORT { BALANCE_MINIMUM = -5, BALANCE_MAXIMUM = 5 };

// Each dialog's working copy, kept in its DWLP_USER from WM_INITDIALOG to
// WM_DESTROY: the RGB text, graphics, images and CMYK corrections, or the
// cyan, magenta, yellow and black balance.
struct TColorDlgRecord {
    UiData* uiData;
    SHORT values[4];
};

INT_PTR CALLBACK fnColorCorrectionDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnColorBalanceDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The four lists emptied and filled with their methods, each entry's item
// value its method.
void InitComboCtrls(HWND dialog);
// Each list's entry of its working value selected.
void UpdateAllComboCtrls(HWND dialog, const TColorDlgRecord* record);
// The first of the list's first five entries whose item value is the value;
// the first entry when none is.
int GetCurrentIndex(HWND dialog, SHORT value, int listId);
// Each balance value in its edit, signed, and its track bar at it.
void UpdateAllScrollTrackBar(HWND dialog, const TColorDlgRecord* record);
// One WM_HSCROLL of a track bar applied to its value within the range: a
// line of 1, a page of a tenth of the range, a thumb's move to its position
// (the high word of scroll); then the value in the edit before the bar, and
// the bar at it. 1.
int ScrollTrackbar(HWND dialog, WPARAM scroll, HWND trackBar, SHORT* value, SHORT minimum, SHORT maximum);
