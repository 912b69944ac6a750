#include "FileDialog.h"

#include <cstring>

#include "ModuleInit.h"
#include "OutputDestination.h"
#include "PsDevMode.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

enum : DWORD { TITLE_CHARS = 128 };

PSDEVMODE* DialogDevMode(HWND dialog)
{
    return reinterpret_cast<PSDEVMODE*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The destination list's position the paper page left in the DEVMODE.
DWORD RememberedPosition(const PSDEVMODE& devMode)
{
    DWORD position = 0;
    std::memcpy(&position, devMode.reserved736, sizeof(position));
    return position;
}

void SetKindTitle(HWND dialog, DWORD position)
{
    UINT title = 0;
    if (position == 2)
        title = IDS_OUTPUT_FILE_SECOND_KIND;
    else if (position == 3)
        title = IDS_OUTPUT_FILE_THIRD_KIND;
    WCHAR text[TITLE_CHARS] = {};
    if (title && LoadStringW(GetLangResModule(), title, text, TITLE_CHARS) > 0)
        SetWindowTextW(dialog, text);
}

void EnableOk(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthW(GetDlgItem(dialog, IDC_OUTPUT_FILE_NAME)) > 0);
}

// FALSE: the dialog set the focus itself.
BOOL OnInitDialog(HWND dialog, PSDEVMODE* devMode)
{
    if (!devMode) {
        // Without a DEVMODE no name can be kept.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(devMode));
    SetKindTitle(dialog, RememberedPosition(*devMode));
    HWND edit = GetDlgItem(dialog, IDC_OUTPUT_FILE_NAME);
    // A longer name would be cut to fit the DEVMODE, and the job would land
    // in a file the user did not name.
    SendMessageW(edit, EM_LIMITTEXT, OUTPUT_FILE_CHARS, 0);
    // The field's last unit may hold anything in a DEVMODE that came with
    // the application.
    WCHAR name[OUTPUT_FILE_CHARS + 1] = {};
    std::memcpy(name, devMode->outputTo, OUTPUT_FILE_CHARS * sizeof(WCHAR));
    if (name[0]) {
        SetWindowTextW(edit, name);
        SendMessageW(edit, EM_SETSEL, 0, -1);
    }
    EnableOk(dialog);
    SetFocus(edit);
    return FALSE;
}

void OnOk(HWND dialog, PSDEVMODE* devMode)
{
    WCHAR name[OUTPUT_FILE_CHARS + 1] = {};
    GetDlgItemTextW(dialog, IDC_OUTPUT_FILE_NAME, name, int(OUTPUT_FILE_CHARS + 1));
    std::memset(devMode->outputTo, 0, sizeof(devMode->outputTo));
    std::memcpy(devMode->outputTo, name, sizeof(name));
    EndDialog(dialog, IDOK);
}

} // namespace

INT_PTR CALLBACK fnFileDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog, reinterpret_cast<PSDEVMODE*>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OUTPUT_FILE_NAME:
            EnableOk(dialog);
            return TRUE;
        case IDOK:
            OnOk(dialog, DialogDevMode(dialog));
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
