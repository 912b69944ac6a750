#pragma once
// The quality pages of the document sheet: manual colour (correction,
// balance, colour saving) with its three detail dialogs, and monochrome
// quality (brightness, contrast, grey correction, fine lines).
#include "platform/ui/Dialog.h"

INT_PTR CALLBACK ColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The detail dialogs of the colour page, their lParam the UiPageContext:
// manual correction per object kind and colour balance on the context's
// colour block copy, RGB image quality on the settings image.
INT_PTR CALLBACK ManualCorrectionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColourBalanceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ImageQualityDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The monochrome quality page, which leaves the sheet frame as it finds it.
INT_PTR CALLBACK MonochromePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
