#pragma once
// The document sheet's colour page: colour or black and white, the image
// colour management of the system or of the printer with its rendering
// intent, the PPD's colour features, and the buttons of the colour
// correction and colour balance dialogs, beside the pictures of the
// printer and the page.
#include "PsDevMode.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_COLOR = 312,
    IDC_COLOR_BLACK_WHITE = 2050,
    IDC_COLOR_FEATURES_LABEL = 2051,
    IDC_COLOR_FEATURES = 2052,
    IDC_COLOR_MANAGEMENT_GROUP = 2053,
    IDC_COLOR_BY_SYSTEM = 2054,
    IDC_COLOR_BY_PRINTER = 2055,
    IDC_COLOR_INTENT_GROUP = 2056,
    IDC_COLOR_MANAGEMENT = 2057,
    IDC_COLOR_CONTRAST = 2058,
    IDC_COLOR_SATURATION = 2059,
    IDC_COLOR_COLORIMETRIC = 2060,
    IDC_COLOR_CARTRIDGE_LABEL = 2061,
    IDC_COLOR_CARTRIDGE = 2062,
    IDC_COLOR_CORRECTION = 2064,
    IDC_COLOR_BALANCE = 2065,
};

INT_PTR CALLBACK fnColorDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The management and intent controls as the DEVMODE has them; all of them
// off for black and white, which changes nothing stored.
void SetupColorMatching(HWND page, const PSDEVMODE* devMode);
