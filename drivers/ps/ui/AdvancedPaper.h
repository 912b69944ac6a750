#pragma once
// The paper page's advanced settings: what the printer does when the paper
// asked for is not loaded, the printer's default margins or none, and the
// scaling. The dialog edits a copy of the sheet's record; the page takes
// the copy's DEVMODE only after OK.
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// The dialog (template 2580); its parameter the UiData copy. Ends with 1
// (OK) or 2 (Cancel), both having taken the dialog into the copy.
INT_PTR CALLBACK fnAdvPaperDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The advanced button: the dialog on a copy of the record, owned by the
// page. TRUE when it ended with OK and changed the DEVMODE, which is then
// the record's: the page marks itself changed. Cancel changes nothing.
BOOL RunAdvancedPaper(HWND page, UiData* uiData);
