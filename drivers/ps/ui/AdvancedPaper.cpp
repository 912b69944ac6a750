/*
 * Runs the modal dialog in which the paper page's advanced settings are edited. RunAdvancedPaper
 * hands a copy of the record to fnAdvPaperDlg, which keeps the pointer in DWLP_USER and fills the
 * controls from the copy's DEVMODE on WM_INITDIALOG. OK and Cancel both read the controls back
 * into the copy, and the dialog's result then decides whether the copy's DEVMODE reaches the
 * sheet's record.
 */
#include "AdvancedPaper.h"

#include <cstring>

#include "ModuleInit.h"
#include "PagePattern.h"
#include "SpinControl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/Resource.h"

namespace {

enum : int {
    ADVANCED_PAPER_TEMPLATE = 2580,
    IDC_FORM_SUBSTITUTION = 2581,
    IDC_FIRST_SETTING = 2581,
    IDC_PRINTER_MARGINS = 2584,
    IDC_NO_MARGINS = 2585,
    IDC_LAST_SETTING = 2586,
    IDC_SCALING_LABEL = 2378,
    IDC_SCALING = 2380,
    IDC_HELP_BUTTON = 9,
};
enum : UINT { IDS_FIRST_SUBSTITUTION = 251, SUBSTITUTIONS = 8, TEXT_CHARS = 256 };
enum : LONG { SCALING_MINIMUM = 10, SCALING_MAXIMUM = 400, SCALING_FALLBACK = 100, SCALING_DIGITS = 4 };
enum : WORD { SCALING_ERROR = 811 };

const DWORD kHelpPairs[] = {2583, 5099, 2584, 5701, 2585, 5702, 2582, 5703, 2581, 5703,
                            2586, 5703, 2378, 5108, 2386, 5108, 2380, 5108, 0,    0};

void FillDialog(HWND dialog, UiData* uiData)
{
    const PSDEVMODE& devMode = uiData->devMode;
    HWND combo = GetDlgItem(dialog, IDC_FORM_SUBSTITUTION);
    for (UINT kind = 0; kind < SUBSTITUTIONS; ++kind) {
        WCHAR text[TEXT_CHARS] = {};
        LoadStringW(GetLangResModule(), IDS_FIRST_SUBSTITUTION + kind, text, TEXT_CHARS);
        // The kind travels as the item's data, because CB_ADDSTRING answers the position the box
        // chose, which in a sorted box can differ from the kind. A subForms outside 0 to 7 leaves
        // the box without a selection.
        const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(combo, CB_SETITEMDATA, WPARAM(item), LPARAM(kind));
        if (kind == devMode.subForms)
            SendMessageW(combo, CB_SETCURSEL, WPARAM(item), 0);
    }
    // PSDM_MARGINS set means no margins, so the flag selects the second button; TakeDialog
    // reverses the same mapping.
    CheckRadioButton(dialog, IDC_PRINTER_MARGINS, IDC_NO_MARGINS,
                     (devMode.optionFlags & PSDM_MARGINS) ? IDC_NO_MARGINS : IDC_PRINTER_MARGINS);
    HWND scaling = GetDlgItem(dialog, IDC_SCALING);
    const THlvScrollRange range = {SCALING_MINIMUM, SCALING_MAXIMUM};
    SendMessageW(scaling, HLVSCROLL_SET_RANGE, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(scaling, HLVSCROLL_SET_DECIMALS, 0, 0);
    SendMessageW(scaling, HLVSCROLL_LIMIT_TEXT, SCALING_DIGITS, 0);
    SendMessageW(scaling, HLVSCROLL_SET_UNIT, reinterpret_cast<WPARAM>(" "), 0);
    SendMessageW(scaling, HLVSCROLL_SET_FALLBACK, SCALING_FALLBACK, 0);
    SendMessageW(scaling, HLVSCROLL_SET_ERROR, SCALING_ERROR, 0);
    // Going through WORD keeps the sign of a negative dmScale from spreading over the WPARAM: -1
    // is sent as 65535.
    SendMessageW(scaling, HLVSCROLL_SET_VALUE, WPARAM(WORD(devMode.dm.dmScale)), 0);
    if (!uiData->mayChange) {
        DisablePageControls(dialog, IDC_FIRST_SETTING, IDC_LAST_SETTING);
        EnableWindow(GetDlgItem(dialog, IDC_SCALING_LABEL), FALSE);
        EnableWindow(scaling, FALSE);
    }
}

void TakeDialog(HWND dialog, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    HWND combo = GetDlgItem(dialog, IDC_FORM_SUBSTITUTION);
    const LRESULT item = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected; subForms then keeps its
    // value.
    if (item >= 0)
        devMode.subForms = WORD(SendMessageW(combo, CB_GETITEMDATA, WPARAM(item), 0));
    if (IsDlgButtonChecked(dialog, IDC_PRINTER_MARGINS) == BST_CHECKED)
        devMode.optionFlags &= ~PSDM_MARGINS;
    else
        devMode.optionFlags |= PSDM_MARGINS;
    const LONG scale = LONG(SendDlgItemMessageW(dialog, IDC_SCALING, HLVSCROLL_GET_VALUE, 0, 0));
    // A value outside 10 to 400 is dropped and the copy keeps its old scale: 400 is taken, 401 is
    // not. The check comes before the narrowing to SHORT, so a large value cannot wrap into the
    // range.
    if (scale >= SCALING_MINIMUM && scale <= SCALING_MAXIMUM)
        devMode.dm.dmScale = SHORT(scale);
}

} // namespace

INT_PTR CALLBACK fnAdvPaperDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* uiData = reinterpret_cast<UiData*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (uiData)
            FillDialog(dialog, uiData);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no record here and are
    // left to the default handling.
    auto* uiData = reinterpret_cast<UiData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!uiData)
        return FALSE;
    if (AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs))
        return TRUE;
    if (message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // The id handed to EndDialog is what lets RunAdvancedPaper tell OK from Cancel; the copy
        // looks the same after both.
        TakeDialog(dialog, uiData);
        EndDialog(dialog, id);
        return TRUE;
    case IDC_PRINTER_MARGINS:
    case IDC_NO_MARGINS:
        CheckRadioButton(dialog, IDC_PRINTER_MARGINS, IDC_NO_MARGINS, id);
        return TRUE;
    case IDC_HELP_BUTTON:
        ShowSheetHelp(dialog, uiData, HELP_FINDER, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL RunAdvancedPaper(HWND page, UiData* uiData)
{
    // The copy is the record by value, pointing at itself, so the dialog's
    // checks of the record hold while the sheet's own stays untouched.
    UiData copy = *uiData;
    copy.startMark = copy.endMark = &copy;
    const INT_PTR result = DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(ADVANCED_PAPER_TEMPLATE), page,
                                           fnAdvPaperDlg, reinterpret_cast<LPARAM>(&copy));
    // DialogBoxParamW answers 0 or -1 when the dialog cannot be created, which counts like Cancel
    // here. After OK the two DEVMODEs are compared byte by byte, so an OK without a change returns
    // FALSE.
    if (result != IDOK || std::memcmp(&copy.devMode, &uiData->devMode, sizeof(copy.devMode)) == 0)
        return FALSE;
    uiData->devMode = copy.devMode;
    return TRUE;
}
