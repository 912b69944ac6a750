#pragma once
// The fonts page's two dialogs: the character sets of the printer's
// non-Latin fonts, and the download of installed Type 1 fonts to the
// printer's memory, flash or disk with the list of fonts the printer holds.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// Parameter the sheet's UiData; ends with the closing button's id.
INT_PTR CALLBACK fnCharSetDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Parameter the sheet's UiData; ends with 2.
INT_PTR CALLBACK DownloadFontsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
