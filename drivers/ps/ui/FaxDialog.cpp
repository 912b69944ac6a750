// Both dialogs work on the job's own DEVMODE: the fax dialog clears its fax
// block and starts from the user's last fax, so that nothing an application
// left in the block reaches the fax job unseen.
#include "FaxDialog.h"

#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "FaxBlocks.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PrinterUserKey.h"
#include "UiData.h"
#include "UninstallLog.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"
#include "platform/win32/SystemVersion.h"

namespace {

const WCHAR kFaxInfo[] = u"FaxInfo";
const WCHAR kCoverPageInfo[] = u"CoverPageInfo";

// The number of texts from IDS_FAX_OPTION_FIRST on that fill the option list; a stored option has
// to be below it.
enum : int { FAX_OPTION_COUNT = 2 };
enum : DWORD { FAX_HELP_CONTEXT = 5045 };
enum : int { STRING_CHARS = 256 };
// What the user may type; the fields keep one more for their end.
enum : WPARAM { COVER_FIELD_TYPED = 29, COVER_COMMENT_TYPED = 550 };

const DWORD fax_dialog_help_table[] = {
    3050, 5099, 3051, 6800, 3052, 6800, 3053, 6801, 3054, 6801, 3055, 5099, 3056, 6802, 3057, 6802, 3058, 5099,
    3059, 6803, 3060, 6803, 3065, 5099, 3061, 6804, 3062, 6805, 3063, 6806, 3064, 6807, 0,    0};
const DWORD fax_cover_dialog_help_table[] = {
    3070, 5099, 3071, 6900, 3072, 5099, 3073, 6901, 3074, 6902, 3075, 6902, 3076, 6903, 3077, 6903,
    3078, 6904, 3079, 6904, 3080, 6905, 3081, 6905, 3082, 6906, 3083, 6906, 3084, 6907, 3085, 6907,
    3086, 5099, 3087, 6908, 3088, 6909, 0,    0};

// In the order of their slots in "CoverPageInfo".
const int kCoverFields[COVER_FIELD_COUNT] = {IDC_COVER_NAME,       IDC_COVER_COMPANY,   IDC_COVER_DEPARTMENT,
                                             IDC_COVER_FAX_NUMBER, IDC_COVER_TELEPHONE, IDC_COVER_EMAIL};

// Null until WM_INITDIALOG has stored the pointer, and a dialog gets messages before that one, so
// the dialog procedures test it before they handle a command.
UiData* DialogUiData(HWND dialog)
{
    return reinterpret_cast<UiData*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The buffer starts zeroed, so an id without a text gives an empty string; a longer text is cut to
// 255 characters.
std::u16string ResourceText(UINT id)
{
    WCHAR text[STRING_CHARS] = {};
    LoadStringW(GetLangResModule(), id, text, STRING_CHARS);
    return text;
}

// Copies the value and frees the heap block at once, so callers own nothing but the vector. A
// value that cannot be had gives an empty vector, whose size of 0 the block readers refuse,
// leaving the caller's zeroed block as it is.
std::vector<BYTE> ReadUserValue(HANDLE printer, LPCWSTR name)
{
    DWORD size = 0;
    LPBYTE value = GetPtrObjUserRegKeyValue(printer, HKEY_CURRENT_USER, nullptr, &size, name);
    if (!value)
        return {};
    std::vector<BYTE> bytes(value, value + size);
    HeapFree(GetProcessHeap(), 0, value);
    return bytes;
}

// A failed write leaves the answers in the DEVMODE alone: the user can do
// nothing about the registry here.
void WriteUserValue(HANDLE printer, LPCWSTR name, const void* data, DWORD size)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &key, TRUE) || !key)
        return;
    if (RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS) {
        // The value is entered in the uninstall log only once it has been written. The path is
        // this function's to free, and may be null.
        LPWSTR path = GetPrtObjUserRegKeyPath(printer);
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", path, nullptr, name, nullptr,
                            UNINSTALL_PRINTER_ITEM);
        if (path)
            HeapFree(GetProcessHeap(), 0, path);
    }
    RegCloseKey(key);
}

void Focus(HWND dialog, int id)
{
    SetFocus(GetDlgItem(dialog, id));
}

void SetTitle(HWND dialog, const PSDEVMODE& devMode)
{
    // The application's DEVMODE need not end its device name.
    const WCHAR* name = devMode.dm.dmDeviceName;
    // The scan stops at CCHDEVICENAME, so a name that fills its whole field is taken complete
    // without reading past it.
    size_t length = 0;
    while (length < CCHDEVICENAME && name[length])
        ++length;
    const std::u16string title = ResourceText(IDS_FAX_TITLE) + u" " + std::u16string(name, length);
    SetWindowTextW(dialog, title.c_str());
}

// The sender of the last fax wins over the account's name, which serves only when none is stored.
// The limit set on the edit field holds for typing, not for text set here, so a longer account
// name shows in full and is cut to 20 characters when the field is read.
void ShowSender(HWND dialog, const TFaxInfo& info)
{
    if (info.sender[0]) {
        SetDlgItemTextW(dialog, IDC_FAX_SENDER, info.sender);
        return;
    }
    WCHAR user[STRING_CHARS] = {};
    DWORD size = STRING_CHARS;
    if (GetUserNameW(user, &size))
        SetDlgItemTextW(dialog, IDC_FAX_SENDER, user);
}

// Fills the dialog from the stored "FaxInfo" value, not from what the DEVMODE held on entry. The
// block goes into the DEVMODE before the user can do anything, because the cover dialog takes its
// check boxes from there.
BOOL OnInitFaxDialog(HWND dialog, UiData* uiData)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(uiData));
    ShowWindow(GetDlgItem(dialog, IDC_FAX_SENDING), SW_HIDE);
    // Without its data the dialog has nothing to work on, so it ends as if the job had been
    // cancelled.
    if (!uiData) {
        EndDialog(dialog, IDC_FAX_CANCEL_JOB);
        return TRUE;
    }
    // Zeroed first: when there is no stored value, or one of another size, the read leaves this
    // block alone and the DEVMODE's fax block is cleared with it.
    TFaxInfo info = {};
    const std::vector<BYTE> stored = ReadUserValue(uiData->printer, kFaxInfo);
    ReadFaxInfoBlock(stored.data(), DWORD(stored.size()), &info);
    SetDevModeFaxBlock(uiData->devMode, info);
    SetTitle(dialog, uiData->devMode);

    // Each limit is one less than its field, which leaves room for the closing zero: 30 characters
    // typed for a recipient of 31.
    SendDlgItemMessageW(dialog, IDC_FAX_RECIPIENT, EM_LIMITTEXT, FAX_RECIPIENT_CHARS - 1, 0);
    SendDlgItemMessageW(dialog, IDC_FAX_NUMBER, EM_LIMITTEXT, FAX_NUMBER_CHARS - 1, 0);
    SendDlgItemMessageW(dialog, IDC_FAX_SENDER, EM_LIMITTEXT, FAX_SENDER_CHARS - 1, 0);
    SetDlgItemTextW(dialog, IDC_FAX_RECIPIENT, info.recipient);
    SetDlgItemTextW(dialog, IDC_FAX_NUMBER, info.number);
    ShowSender(dialog, info);

    CheckDlgButton(dialog, IDC_FAX_COVER, info.coverPage ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_FAX_COVER_PAGE), info.coverPage ? TRUE : FALSE);
    // What is stored is a position in this list, so changing the order of the texts changes the
    // meaning of options already saved.
    for (int n = 0; n < FAX_OPTION_COUNT; ++n)
        SendDlgItemMessageW(dialog, IDC_FAX_OPTION, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(ResourceText(IDS_FAX_OPTION_FIRST + n).c_str()));
    // A position the list does not have, written by someone else, is its first.
    SendDlgItemMessageW(dialog, IDC_FAX_OPTION, CB_SETCURSEL, info.option < FAX_OPTION_COUNT ? info.option : 0, 0);
    Focus(dialog, IDC_FAX_RECIPIENT);
    // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move it
    // to its own default control.
    return FALSE;
}

// Handles the clicks of the fax dialog. The id given to EndDialog is what the dialog's caller gets
// back, so it tells sending from cancelling.
void OnFaxCommand(HWND dialog, UiData* uiData, int id)
{
    switch (id) {
    case IDC_FAX_COVER:
        EnableWindow(GetDlgItem(dialog, IDC_FAX_COVER_PAGE), IsDlgButtonChecked(dialog, IDC_FAX_COVER) == BST_CHECKED);
        break;
    case IDC_FAX_COVER_PAGE:
        // The cover dialog works on the same UiData. Its OK changes the DEVMODE's cover flags and
        // stores the texts at once, so cancelling the fax dialog afterwards does not take them
        // back.
        DialogBoxParamW(GetLangResModule(), IDD_FAX_MORE_COVER, GetFocus(), fnFaxMoreCoverDlg,
                        reinterpret_cast<LPARAM>(uiData));
        Focus(dialog, IDC_FAX_RECIPIENT);
        break;
    case IDC_FAX_SEND:
        // The check has to come first, as saving tests nothing itself. When it fails, the dialog
        // stays open with the focus on the field to correct.
        if (UpdateFaxInfo(dialog)) {
            SaveFaxInfoToDevmode(dialog, &uiData->devMode, uiData->printer);
            EndDialog(dialog, IDC_FAX_SEND);
        }
        break;
    case IDC_FAX_CANCEL_JOB:
        EndDialog(dialog, IDC_FAX_CANCEL_JOB);
        break;
    default:
        break;
    }
}

void EnableCoverSender(HWND dialog, BOOL enable)
{
    for (int id : kCoverFields)
        EnableWindow(GetDlgItem(dialog, id), enable);
}

// Brings together two sources: the check boxes come from the cover flags in the DEVMODE's fax
// block, the texts from the user's "CoverPageInfo" value. A section that is off still shows its
// stored texts, but disabled.
BOOL OnInitCoverDialog(HWND dialog, UiData* uiData)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(uiData));
    if (!uiData) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    const DWORD flags = GetDevModeFaxBlock(uiData->devMode).coverFlags;
    CheckDlgButton(dialog, IDC_COVER_RECIPIENT, (flags & COVER_RECIPIENT) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_COVER_SENDER, (flags & COVER_SENDER) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_COVER_COMMENT_ON, (flags & COVER_COMMENT) ? BST_CHECKED : BST_UNCHECKED);
    EnableCoverSender(dialog, (flags & COVER_SENDER) ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_COVER_COMMENT), (flags & COVER_COMMENT) ? TRUE : FALSE);
    for (int id : kCoverFields)
        SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, COVER_FIELD_TYPED, 0);
    // Reading the comment back adds three characters for each soft break, and the field holds 599
    // besides its zero. A comment of the full 550 thus leaves 49, enough for 16 such breaks.
    SendDlgItemMessageW(dialog, IDC_COVER_COMMENT, EM_LIMITTEXT, COVER_COMMENT_TYPED, 0);
    GetCoverInfo(dialog, uiData->printer);
    Focus(dialog, IDC_COVER_NAME);
    return FALSE;
}

void OnCoverOk(HWND dialog, UiData* uiData)
{
    // Starts from the present block so that the other fax answers stay. Only the three section
    // bits are cleared and set anew: flags of 0x13 with just the sender checked become 0x10, then
    // 0x12.
    TFaxInfo info = GetDevModeFaxBlock(uiData->devMode);
    info.coverFlags &= ~DWORD(COVER_RECIPIENT | COVER_SENDER | COVER_COMMENT);
    if (IsDlgButtonChecked(dialog, IDC_COVER_RECIPIENT) == BST_CHECKED)
        info.coverFlags |= COVER_RECIPIENT;
    if (IsDlgButtonChecked(dialog, IDC_COVER_SENDER) == BST_CHECKED)
        info.coverFlags |= COVER_SENDER;
    if (IsDlgButtonChecked(dialog, IDC_COVER_COMMENT_ON) == BST_CHECKED)
        info.coverFlags |= COVER_COMMENT;
    SetDevModeFaxBlock(uiData->devMode, info);
    // The flags went to the DEVMODE alone and reach the registry only when the fax is sent; the
    // texts go to the registry alone, and now.
    SetCoverInfo(dialog, uiData->printer);
    EndDialog(dialog, IDOK);
}

void OnCoverCommand(HWND dialog, UiData* uiData, int id)
{
    switch (id) {
    case IDC_COVER_SENDER: {
        const BOOL enable = IsDlgButtonChecked(dialog, IDC_COVER_SENDER) == BST_CHECKED;
        EnableCoverSender(dialog, enable);
        // The focus moves only after the fields are enabled, since a disabled control cannot take
        // keyboard input.
        if (enable)
            Focus(dialog, kCoverFields[0]);
        break;
    }
    case IDC_COVER_COMMENT_ON: {
        const BOOL enable = IsDlgButtonChecked(dialog, IDC_COVER_COMMENT_ON) == BST_CHECKED;
        EnableWindow(GetDlgItem(dialog, IDC_COVER_COMMENT), enable);
        if (enable)
            Focus(dialog, IDC_COVER_COMMENT);
        break;
    }
    case IDOK:
        OnCoverOk(dialog, uiData);
        break;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        break;
    default:
        break;
    }
}

} // namespace

// Changes nothing but the focus, despite its name: it tells whether the answers may be saved, and
// reports the first one that may not. The texts are read with the same limits as in
// SaveFaxInfoToDevmode, so what is checked here is what gets saved there.
BOOL UpdateFaxInfo(HWND dialog)
{
    WCHAR recipient[FAX_RECIPIENT_CHARS] = {};
    WCHAR number[FAX_NUMBER_CHARS] = {};
    WCHAR sender[FAX_SENDER_CHARS] = {};
    GetDlgItemTextW(dialog, IDC_FAX_RECIPIENT, recipient, FAX_RECIPIENT_CHARS);
    GetDlgItemTextW(dialog, IDC_FAX_NUMBER, number, FAX_NUMBER_CHARS);
    GetDlgItemTextW(dialog, IDC_FAX_SENDER, sender, FAX_SENDER_CHARS);
    if (!recipient[0] || !number[0]) {
        PSError(FAX_ERROR_NO_RECIPIENT);
        Focus(dialog, IDC_FAX_RECIPIENT);
        return FALSE;
    }
    if (!IsFaxNumberDiallable(number)) {
        PSError(FAX_ERROR_NUMBER);
        Focus(dialog, IDC_FAX_NUMBER);
        return FALSE;
    }
    if (!sender[0]) {
        MessageBoxW(dialog, ResourceText(IDS_FAX_NO_SENDER).c_str(), ResourceText(IDS_FAX_TITLE).c_str(), MB_OK);
        Focus(dialog, IDC_FAX_SENDER);
        return FALSE;
    }
    return TRUE;
}

// Expects answers that UpdateFaxInfo has accepted. The same block goes into the job and into the
// user's key, where the next fax starts from it.
void SaveFaxInfoToDevmode(HWND dialog, PSDEVMODE* devMode, HANDLE printer)
{
    // Taken from the DEVMODE rather than started empty, because the cover flags have no control in
    // this dialog and would otherwise be lost.
    TFaxInfo info = GetDevModeFaxBlock(*devMode);
    GetDlgItemTextW(dialog, IDC_FAX_RECIPIENT, info.recipient, FAX_RECIPIENT_CHARS);
    GetDlgItemTextW(dialog, IDC_FAX_NUMBER, info.number, FAX_NUMBER_CHARS);
    GetDlgItemTextW(dialog, IDC_FAX_SENDER, info.sender, FAX_SENDER_CHARS);
    const LRESULT option = SendDlgItemMessageW(dialog, IDC_FAX_OPTION, CB_GETCURSEL, 0, 0);
    // With nothing selected the list answers CB_ERR, which must not be narrowed into a position;
    // the first option is stored instead.
    info.option = option == CB_ERR ? 0 : WORD(option);
    info.coverPage = IsDlgButtonChecked(dialog, IDC_FAX_COVER) == BST_CHECKED ? 1 : 0;
    SetDevModeFaxBlock(*devMode, info);
    WriteUserValue(printer, kFaxInfo, &info, sizeof(info));
}

void GetCoverInfo(HWND dialog, HANDLE printer)
{
    // Zeroed so that a missing value, or one of another size, shows as empty fields.
    TCoverPageInfo cover = {};
    const std::vector<BYTE> stored = ReadUserValue(printer, kCoverPageInfo);
    ReadCoverPageBlock(stored.data(), DWORD(stored.size()), &cover);
    for (size_t n = 0; n < COVER_FIELD_COUNT; ++n)
        SetDlgItemTextW(dialog, kCoverFields[n], cover.fields[n]);
    SetDlgItemTextW(dialog, IDC_COVER_COMMENT, cover.comment);
}

// Stores the block at its full size whatever the texts' lengths, as GetCoverInfo takes no other
// size. Disabled fields are read too, so switching a section off does not lose its texts.
void SetCoverInfo(HWND dialog, HANDLE printer)
{
    TCoverPageInfo cover = {};
    for (size_t n = 0; n < COVER_FIELD_COUNT; ++n)
        GetDlgItemTextW(dialog, kCoverFields[n], cover.fields[n], COVER_FIELD_CHARS);
    // The soft breaks come marked "\r\r\n"; without their first return they
    // are the line breaks the user saw.
    WCHAR comment[COVER_COMMENT_CHARS] = {};
    HWND edit = GetDlgItem(dialog, IDC_COVER_COMMENT);
    // Makes the edit control put its soft breaks into the text it returns; switched off again once
    // the text has been read.
    SendMessageW(edit, EM_FMTLINES, TRUE, 0);
    GetWindowTextW(edit, comment, COVER_COMMENT_CHARS);
    SendMessageW(edit, EM_FMTLINES, FALSE, 0);
    size_t kept = 0;
    // Drops a return that another return follows: "ab\r\r\ncd" becomes "ab\r\ncd", while a typed
    // "\r\n" stays whole. Since kept never passes at, the copy fits, and the zeroed block supplies
    // its end.
    for (size_t at = 0; at < COVER_COMMENT_CHARS && comment[at]; ++at)
        if (!(comment[at] == u'\r' && at + 1 < COVER_COMMENT_CHARS && comment[at + 1] == u'\r'))
            cover.comment[kept++] = comment[at];
    WriteUserValue(printer, kCoverPageInfo, &cover, sizeof(cover));
}

// WM_INITDIALOG is answered first, as it brings the UiData pointer that the other messages then
// find in the window. Ending the dialog is left to the command handler.
INT_PTR CALLBACK fnFaxDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitFaxDialog(dialog, reinterpret_cast<UiData*>(lParam));
    UiData* uiData = DialogUiData(dialog);
    switch (message) {
    case WM_COMMAND:
        // Edit and list controls send WM_COMMAND as well, for changes of text, selection or focus;
        // only clicks go on from here.
        if (!uiData || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        OnFaxCommand(dialog, uiData, LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        // The bare id as wParam has a high word of 0, which is BN_CLICKED, so closing the window
        // takes the same path as a click on the cancel button.
        PostMessageA(dialog, WM_COMMAND, IDC_FAX_CANCEL_JOB, 0);
        return TRUE;
    case WM_NOTIFY:
        if (!lParam || reinterpret_cast<const NMHDR*>(lParam)->code != PSN_HELP)
            return FALSE;
        ShowSheetHelp(dialog, uiData, HELP_CONTEXT, FAX_HELP_CONTEXT);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(uiData, message, wParam, lParam, fax_dialog_help_table);
    default:
        return FALSE;
    }
}

// The same pattern as fnFaxDlg, but without WM_NOTIFY. Closing the window counts as IDCANCEL,
// which leaves both the DEVMODE and the stored texts as they were.
INT_PTR CALLBACK fnFaxMoreCoverDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitCoverDialog(dialog, reinterpret_cast<UiData*>(lParam));
    UiData* uiData = DialogUiData(dialog);
    switch (message) {
    case WM_COMMAND:
        if (!uiData || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        OnCoverCommand(dialog, uiData, LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(uiData, message, wParam, lParam, fax_cover_dialog_help_table);
    default:
        return FALSE;
    }
}
