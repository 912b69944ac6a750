#pragma once
// The document sheet's PostScript page, and the printer's status window
// program, which the features page starts too.
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

INT_PTR CALLBACK fnPSDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// 1 when the status window program is in the driver's directory, else 0.
int IsStatusWindowInstalled(const UiData* uiData);
// Starts the status window program for the sheet's printer.
void StatusWindow(const UiData* uiData);
