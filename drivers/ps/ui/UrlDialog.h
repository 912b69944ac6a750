#pragma once
// The web address dialog: the configuration file of the maker's web access
// for the printer's manufacturer, typed or chosen in the open-file dialog,
// written when the user changed it and pressed OK.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_WEB_ADDRESS = 309,
    IDC_WEB_ADDRESS_LABEL = 2130,
    IDC_WEB_ADDRESS_BROWSE = 2131,
    IDC_WEB_ADDRESS_PATH = 2132,
};
// The open-file dialog's filter, its last character the separator of its parts.
enum : UINT { IDS_WEB_ADDRESS_FILTER = 590 };

// The dialog's parameter is the sheet's UiData; it ends with IDOK, or 2
// for Cancel and when it cannot be made.
INT_PTR CALLBACK fnURLDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
