#pragma once
// The document sheet's paper page: paper, source, media, orientation,
// two-sided printing, copies, pages per sheet and the output destination;
// and the refresh of the page preview that every document page showing it
// calls when it becomes active.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

INT_PTR CALLBACK fnPaperDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The page preview 2393 of the page told the DEVMODE's simple texts, pages
// per sheet, orientation, two-sided choice, paper and layout, and drawn
// again; nothing on a page without the preview.
void ChangePaperDisplay(HWND page, UiData* uiData, PSDEVMODE* devMode);

// Tells the page preview the DEVMODE's pages per sheet, orientation,
// two-sided choice and layout; formName, width and height get the paper's
// form name and size, turned to the DEVMODE's orientation, for the caller
// to show in its own units.
void SendPaperLayout(HWND preview, UiData* uiData, const PSDEVMODE* devMode, WCHAR (&formName)[32], LONG& width,
                     LONG& height);
