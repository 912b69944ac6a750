#pragma once
// The device options page, the first of the printer's sheet: the printer's
// installable options, its virtual memory, whether the printer's own report
// updates the options and whether the printer collates, with the update
// from the printer when the printer can report its configuration.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_DEVICE_OPTIONS = 306,
    IDC_DEVICE_GROUP = 2160,
    IDC_DEVICE_OPTIONS = 2161,
    IDC_DEVICE_OPTIONS_LABEL = 2162,
    IDC_DEVICE_UPDATE_NOW = 2163,
    IDC_DEVICE_UPDATE_AUTOMATICALLY = 2164,
    IDC_DEVICE_MEMORY_LABEL = 2165,
    IDC_DEVICE_MEMORY = 2166,
    IDC_DEVICE_MEMORY_UNIT = 2167,
    IDC_DEVICE_COLLATION = 2168,
};

// The virtual memory the page stores at least when an installed memory
// option is picked, whatever smaller value the option gives.
enum : DWORD { DEVICE_MINIMUM_MEMORY = 102400 };

INT_PTR CALLBACK fnOptionsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
