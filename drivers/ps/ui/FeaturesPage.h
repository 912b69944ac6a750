#pragma once
// The document sheet's features page: the PPD's general features with their
// settings, and the switch and the button of the printer's status window.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_FEATURES = 304,
    IDC_FEATURES_LABEL = 2150,
    IDC_FEATURES_LIST = 2151,
    IDC_FEATURES_LIST_NOTE = 2152,
    IDC_FEATURES_STATUS_WINDOW = 2153,
    IDC_FEATURES_STATUS_ENABLE = 2154,
    IDC_FEATURES_STATUS_GROUP = 2155,
};

INT_PTR CALLBACK fnFeaturesDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
