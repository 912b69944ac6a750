// Each dialog keeps the path and whether the user changed it in a record of
// its own: two dialogs open at once never free or mark each other's, and a
// dialog starts unchanged, so OK without an edit writes nothing.
#include "UrlDialog.h"

#include <new>

#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "UiData.h"
#include "WebAccess.h"
#include "platform/registry/WinReg.h"
#include "platform/shell/CommDlg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"

namespace {

enum : DWORD { MANUFACTURER_BYTES = 160, FILTER_CHARS = 256, FILE_TITLE_CHARS = 128 };
enum : INT_PTR { URL_CANCELLED = 2 };

const DWORD cfgurl_dialog_help_table[] = {IDC_WEB_ADDRESS_LABEL,  6651, IDC_WEB_ADDRESS_BROWSE, 6650,
                                          IDC_WEB_ADDRESS_PATH, 6651, 0,                      0};

struct TUrlDialog {
    WCHAR manufacturer[MANUFACTURER_BYTES / sizeof(WCHAR) + 1];
    UiData* uiData;
    EcommRegData settings;
    BOOL pathModified;
};

TUrlDialog* DialogRecord(HWND dialog)
{
    return reinterpret_cast<TUrlDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void ReadManufacturer(TUrlDialog* record)
{
    DWORD type = 0, needed = 0;
    // A value of another type names no manufacturer; the maker's own key
    // stands for it then.
    if (!record->uiData
        || HlvGetPrinterData(record->uiData->printer, u"Manufacturer", &type,
                             reinterpret_cast<LPBYTE>(record->manufacturer), MANUFACTURER_BYTES, &needed)
               != ERROR_SUCCESS
        || type != REG_SZ)
        record->manufacturer[0] = 0;
    record->manufacturer[MANUFACTURER_BYTES / sizeof(WCHAR)] = 0;
}

// FALSE when the dialog set the focus itself.
BOOL OnInitDialog(HWND dialog, UiData* uiData)
{
    auto* record = new (std::nothrow) TUrlDialog();
    if (!record) {
        EndDialog(dialog, URL_CANCELLED);
        return TRUE;
    }
    record->uiData = uiData;
    ReadManufacturer(record);
    HWND edit = GetDlgItem(dialog, IDC_WEB_ADDRESS_PATH);
    SendMessageW(edit, EM_LIMITTEXT, ECOMM_PATH_CHARS - 1, 0);
    BOOL focusSet = FALSE;
    if (GetRegEcomm(ECOMM_CONFIGURATION_FILE, &record->settings, record->manufacturer) == 0) {
        SetWindowTextW(edit, record->settings.configurationFile);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        focusSet = TRUE;
    }
    // The record comes last: nothing the start-up does to the edit counts
    // as the user's change.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    return !focusSet;
}

// The separator, the filter's last character, becomes each part's end.
void LoadFilter(char* filter)
{
    const int length = LoadStringA(GetLangResModule(), IDS_WEB_ADDRESS_FILTER, filter, FILTER_CHARS);
    if (length <= 0)
        return;
    const char separator = filter[length - 1];
    for (int n = 0; n < length; ++n)
        if (filter[n] == separator)
            filter[n] = 0;
}

void OnBrowse(HWND dialog, TUrlDialog* record)
{
    char filter[FILTER_CHARS] = {};
    LoadFilter(filter);
    char file[ECOMM_PATH_CHARS] = {};
    char title[FILE_TITLE_CHARS] = {};
    char system[MAX_PATH] = {};
    const UINT systemLength = GetSystemDirectoryA(system, MAX_PATH);
    OPENFILENAMEA open = {};
    open.lStructSize = sizeof(open);
    open.hwndOwner = dialog;
    open.lpstrFilter = filter[0] ? filter : nullptr;
    open.nFilterIndex = 1;
    open.lpstrFile = file;
    open.nMaxFile = ECOMM_PATH_CHARS;
    open.lpstrFileTitle = title;
    open.nMaxFileTitle = FILE_TITLE_CHARS;
    open.lpstrInitialDir = systemLength > 0 && systemLength < MAX_PATH ? system : nullptr;
    open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP;
    if (!GetOpenFileNameA(&open))
        return;
    SetDlgItemTextA(dialog, IDC_WEB_ADDRESS_PATH, file);
    record->pathModified = TRUE;
}

void OnOk(HWND dialog, TUrlDialog* record)
{
    if (record->pathModified) {
        GetDlgItemTextW(dialog, IDC_WEB_ADDRESS_PATH, record->settings.configurationFile, ECOMM_PATH_CHARS);
        // The key is the installer's to make: a write into a missing one
        // fails without a word, as the user can do nothing about it here.
        SetRegEcomm(ECOMM_CONFIGURATION_FILE, &record->settings, record->manufacturer, record->uiData);
    }
    EndDialog(dialog, IDOK);
}

BOOL OnCommand(HWND dialog, TUrlDialog* record, WORD id, WORD code)
{
    switch (id) {
    case IDC_WEB_ADDRESS_PATH:
        if (code == EN_SETFOCUS)
            SendDlgItemMessageW(dialog, IDC_WEB_ADDRESS_PATH, EM_SETSEL, 0, -1);
        else if (code == EN_CHANGE)
            record->pathModified = TRUE;
        else
            return FALSE;
        return TRUE;
    case IDC_WEB_ADDRESS_LABEL:
        SetFocus(GetDlgItem(dialog, IDC_WEB_ADDRESS_PATH));
        return TRUE;
    case IDC_WEB_ADDRESS_BROWSE:
        OnBrowse(dialog, record);
        return TRUE;
    case IDOK:
        OnOk(dialog, record);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, URL_CANCELLED);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK fnURLDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(dialog, reinterpret_cast<UiData*>(lParam));
    TUrlDialog* record = DialogRecord(dialog);
    switch (message) {
    case WM_COMMAND:
        if (!record) {
            // A dialog without its record can only go.
            if (LOWORD(wParam) != IDCANCEL)
                return FALSE;
            EndDialog(dialog, URL_CANCELLED);
            return TRUE;
        }
        return OnCommand(dialog, record, LOWORD(wParam), HIWORD(wParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
        AnswerHelpMessage(record ? record->uiData : nullptr, message, wParam, lParam, cfgurl_dialog_help_table);
        return FALSE;
    case WM_DESTROY:
        delete record;
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}
