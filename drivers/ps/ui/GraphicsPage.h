#pragma once
// The document sheet's graphics page: the printer resolution, the halftone
// screen (the printer's own, or a frequency and angle kept per resolution),
// the fill pattern spacing, negative image, all colours to black and image
// smoothing, beside the pictures of the printer and the page.
#include "PpdObj.h"
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_GRAPHICS = 300,
    IDC_GRAPHICS_RESOLUTION_LABEL = 2250,
    IDC_GRAPHICS_RESOLUTION = 2251,
    IDC_GRAPHICS_RESOLUTION_GROUP = 2252,
    IDC_GRAPHICS_HALFTONE_GROUP = 2253,
    IDC_GRAPHICS_HALFTONE_CUSTOM = 2254,
    IDC_GRAPHICS_HALFTONE_PRINTER = 2255,
    IDC_GRAPHICS_FREQUENCY_LABEL = 2256,
    IDC_GRAPHICS_FREQUENCY = 2257,
    IDC_GRAPHICS_ANGLE_LABEL = 2259,
    IDC_GRAPHICS_ANGLE = 2260,
    IDC_GRAPHICS_SPACING_GROUP = 2262,
    IDC_GRAPHICS_SPACING_ICON = 2263,
    IDC_GRAPHICS_SPACING_COARSE = 2264,
    IDC_GRAPHICS_SPACING_FINE = 2265,
    IDC_GRAPHICS_IMAGE_ICON = 2266,
    IDC_GRAPHICS_IMAGE_GROUP = 2267,
    IDC_GRAPHICS_NEGATIVE = 2268,
    IDC_GRAPHICS_IMAGE_LABEL = 2269,
    IDC_GRAPHICS_ALL_BLACK = 2270,
    IDC_GRAPHICS_SMOOTHING = 2271,
    IDC_GRAPHICS_FREQUENCY_ARROWS = 2272,
    IDC_GRAPHICS_ANGLE_ARROWS = 2273,
};

// The fill pattern spacing of the DEVMODE.
enum : DWORD { FILL_SPACING_FINE = 0, FILL_SPACING_COARSE = 1 };

// The angle's unit sign, of the language module.
enum : UINT { IDS_ANGLE_UNIT = 700 };

INT_PTR CALLBACK fnGraphicsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The frequency and angle controls set up: ranges, formats, errors, the
// DEVMODE's screen for its resolution, and the selected resolution's
// screen of the PPD as the values put back after a failed check.
void InitFreqAndAngle(HWND page, UiData* uiData, const PSDEVMODE* devMode);
// The resolution combo's selection taken into the DEVMODE, with the screen
// of the new resolution shown.
void HandleResolutionChange(HWND page, int comboId, const PPDOBJ* ppd, UiData* uiData);
// The frequency controls by enable; the angle's only on a device without
// colour, as a colour device screens each colour at an angle of its own.
void EnableHalftone(HWND page, BOOL enable, BOOL isColourDevice);
// The picture of negative image and all colours to black as checked.
void ChooseIcon(HWND page);
// The spacing's picture and radio.
void CH_SetFillSpacingIcon(HWND page, DWORD spacing);
