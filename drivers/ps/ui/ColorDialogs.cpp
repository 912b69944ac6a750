// Both dialogs change only their working copy until OK, so Cancel and the
// second closing button leave the DEVMODE as the page had it. A dialog
// whose copy cannot be had ends at once with IDCANCEL: it would have
// nothing to show or keep.
#include "ColorDialogs.h"

#include <algorithm>
#include <iterator>

#include "ModuleInit.h"
#include "PagePattern.h"
#include "PsDevMode.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"

namespace {

// METHOD_CHARS counts characters with the terminating null, as LoadStringW takes it, so a longer
// method name is cut to 255.
enum : int { METHOD_CHARS = 256, BALANCE_DIGITS = 5 };

// A list and the methods it offers, by their strings and item values.
struct TCorrectionList {
    // A string and the value at the same index belong together, so the two arrays must change in
    // step.
    UINT strings[5];
    SHORT values[5];
};
const TCorrectionList kRgbList = {{1900, 1901, 1902, 1903, 1904}, {0, 1, 2, 3, 4}};
// Each value is its string id less 1900. The CMYK list passes over 1902 to 1904, so its third
// entry, string 1905, stores 5 and not 2; that is why the value travels as item data and is not
// taken from the position.
const TCorrectionList kCmykList = {{1900, 1901, 1905, 1906, 1907}, {0, 1, 5, 6, 7}};
// The lists in the order of the record's values.
const int kCorrectionLists[4] = {IDC_CORRECTION_TEXT, IDC_CORRECTION_GRAPHICS, IDC_CORRECTION_IMAGES,
                                 IDC_CORRECTION_CMYK};
// The track bars in the order of the record's values; each bar's edit is
// the control before it.
const int kBalanceBars[4] = {IDC_BALANCE_CYAN_BAR, IDC_BALANCE_MAGENTA_BAR, IDC_BALANCE_YELLOW_BAR,
                             IDC_BALANCE_BLACK_BAR};

// Pairs of a control id and a help number, closed by a pair of zeros; a label and its list share a
// number, as 5302 and 5303 share 5134.
const DWORD color_correction_dialog_help_table[] = {5300, 5099, 5301, 5099, 5302, 5134, 5303, 5134, 5304, 5135,
                                                    5305, 5135, 5306, 5136, 5307, 5136, 5308, 5137, 5309, 5137,
                                                    5310, 5137, 0,    0};
// Laid out as the table above: the label, edit and bar of one colour share a number, as 5321 to
// 5323 share 5138.
const DWORD color_balance_dialog_help_table[] = {5320, 5099, 5321, 5138, 5322, 5138, 5323, 5138, 5324, 5139,
                                                 5325, 5139, 5326, 5139, 5327, 5141, 5328, 5141, 5329, 5141,
                                                 5330, 5140, 5331, 5140, 5332, 5140, 0,    0};

// Gives the address of a field in the DEVMODE itself, so the same function serves loading and
// storing. The order must be that of kCorrectionLists, and n must be 0 to 3, as nothing checks it
// here.
SHORT* CorrectionValues(PSDEVMODE* devMode, int n)
{
    WORD* const fields[4] = {&devMode->rgbText, &devMode->rgbGraphics, &devMode->rgbImages,
                             &devMode->cmykCorrection};
    // The fields are WORDs while the record holds SHORTs; the two differ only in sign, so the cast
    // keeps all 16 bits in both directions.
    return reinterpret_cast<SHORT*>(fields[n]);
}

// The counterpart for the balance, in the order of kBalanceBars and with the same limits on n.
SHORT* BalanceValues(PSDEVMODE* devMode, int n)
{
    SHORT* const fields[4] = {&devMode->balanceCyan, &devMode->balanceMagenta, &devMode->balanceYellow,
                              &devMode->balanceBlack};
    return fields[n];
}

// This is what tells the two dialogs apart in the shared code. A dialog must hand the same
// function to CreateRecord and OnButton, or OK would store its copy in the other dialog's fields.
typedef SHORT* (*TValueField)(PSDEVMODE*, int);

// Null until CreateRecord has stored the record and again after DestroyRecord, so messages that
// come before WM_INITDIALOG find nothing; the dialog procedures test for that.
TColorDlgRecord* Record(HWND dialog)
{
    return reinterpret_cast<TColorDlgRecord*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The working copy of the DEVMODE's four values; null, the dialog ended,
// when it cannot be had.
TColorDlgRecord* CreateRecord(HWND dialog, LPARAM lParam, TValueField field)
{
    auto* uiData = reinterpret_cast<UiData*>(lParam);
    // LPTR gives zeroed memory from the local heap, which is why DestroyRecord releases it with
    // LocalFree.
    auto* record = uiData ? static_cast<TColorDlgRecord*>(LocalAlloc(LPTR, sizeof(TColorDlgRecord))) : nullptr;
    if (!record) {
        EndDialog(dialog, IDCANCEL);
        return nullptr;
    }
    record->uiData = uiData;
    for (int n = 0; n < 4; ++n)
        record->values[n] = *field(&uiData->devMode, n);
    // Stored last, when the copy is complete; from here on the dialog owns the record until
    // WM_DESTROY.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    return record;
}

void DestroyRecord(HWND dialog)
{
    if (TColorDlgRecord* record = Record(dialog))
        LocalFree(record);
    // Cleared so that a message arriving after WM_DESTROY finds null and not the freed record.
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
}

// OK writes the copy back; every closing button ends with its id.
BOOL Close(HWND dialog, const TColorDlgRecord* record, WORD id, TValueField field)
{
    // The DEVMODE must be written before the dialog ends, because the page reads it as soon as
    // DialogBoxParamW returns IDOK.
    if (id == IDOK)
        for (int n = 0; n < 4; ++n)
            *field(&record->uiData->devMode, n) = record->values[n];
    // EndDialog only marks the dialog to end; the window and its record last until WM_DESTROY, so
    // the caller may still hold the record.
    EndDialog(dialog, id);
    return TRUE;
}

// The buttons both dialogs share; FALSE for any other control.
BOOL OnButton(HWND dialog, const TColorDlgRecord* record, WORD id, TValueField field)
{
    switch (id) {
    // Escape and the title bar's close box arrive as IDCANCEL too, so they take this same path and
    // store nothing.
    case IDOK:
    case IDCANCEL:
    case IDC_COLOR_DIALOG_CLOSE: return Close(dialog, record, id, field);
    case IDC_COLOR_DIALOG_HELP: ShowSheetHelp(dialog, record->uiData, HELP_FINDER, 0); return TRUE;
    default: return FALSE;
    }
}

void OnCorrectionPicked(HWND dialog, TColorDlgRecord* record, int listId)
{
    // A control that is not one of the four lists gives n = 4, one past the last value, and is
    // turned away below before n is used as an index.
    const int n = int(std::find(std::begin(kCorrectionLists), std::end(kCorrectionLists), listId)
                      - std::begin(kCorrectionLists));
    const LRESULT selection = SendDlgItemMessageW(dialog, listId, CB_GETCURSEL, 0, 0);
    if (n >= 4 || selection < 0)
        return;
    // The method is read from the item data, not from the position: the third CMYK entry gives 5.
    record->values[n] = SHORT(SendDlgItemMessageW(dialog, listId, CB_GETITEMDATA, WPARAM(selection), 0));
}

void ShowBalance(HWND dialog, HWND trackBar, SHORT value)
{
    // The edit's id is one below its bar's, as 5322 is below 5323. The value is widened with its
    // sign, so -3 is shown as "-3" and not as 65533.
    SetDlgItemInt(dialog, GetDlgCtrlID(trackBar) - 1, UINT(LONG(value)), TRUE);
    SendMessageW(trackBar, TBM_SETPOS, TRUE, value);
}

} // namespace

void InitComboCtrls(HWND dialog)
{
    for (int listId : kCorrectionLists) {
        const TCorrectionList& list = listId == IDC_CORRECTION_CMYK ? kCmykList : kRgbList;
        HWND combo = GetDlgItem(dialog, listId);
        // Emptied first, so that filling a list again does not double its entries.
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (int n = 0; n < 5; ++n) {
            WCHAR name[METHOD_CHARS] = {};
            // The buffer is zeroed in each round, so a string that cannot be loaded gives an empty
            // entry that still carries its value.
            LoadStringW(GetLangResModule(), list.strings[n], name, METHOD_CHARS);
            // The position comes from the list itself, since a sorted list may put the entry
            // elsewhere than at n; a negative result means that nothing was added.
            const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            if (at >= 0)
                SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(list.values[n]));
        }
    }
}

void UpdateAllComboCtrls(HWND dialog, const TColorDlgRecord* record)
{
    for (int n = 0; n < 4; ++n) {
        const int listId = kCorrectionLists[n];
        // Selecting by message sends no CBN_SELCHANGE, so showing the record does not write back
        // into it.
        SendDlgItemMessageW(dialog, listId, CB_SETCURSEL, WPARAM(GetCurrentIndex(dialog, record->values[n], listId)),
                            0);
    }
}

int GetCurrentIndex(HWND dialog, SHORT value, int listId)
{
    HWND combo = GetDlgItem(dialog, listId);
    // A failed count is -1, which leaves the loop without a round and ends at the first entry.
    const int count = std::min(5, int(SendMessageW(combo, CB_GETCOUNT, 0, 0)));
    for (int index = 0; index < count; ++index)
        if (SendMessageW(combo, CB_GETITEMDATA, WPARAM(index), 0) == LRESULT(value))
            return index;
    // Only the display falls back: the record keeps its unlisted value, and OK stores it unchanged
    // unless the user picks an entry.
    return 0;
}

void UpdateAllScrollTrackBar(HWND dialog, const TColorDlgRecord* record)
{
    for (int n = 0; n < 4; ++n)
        ShowBalance(dialog, GetDlgItem(dialog, kBalanceBars[n]), record->values[n]);
}

int ScrollTrackbar(HWND dialog, WPARAM scroll, HWND trackBar, SHORT* value, SHORT minimum, SHORT maximum)
{
    // With the balance's range of -5 to 5 this is 10 / 10 = 1, so a page moves as far as a line.
    const SHORT page = SHORT((maximum - minimum) / 10);
    switch (LOWORD(scroll)) {
    case SB_LINELEFT:
        if (*value > minimum)
            *value = SHORT(*value - 1);
        break;
    case SB_PAGELEFT:
        // The subtraction is done in int and cut off at the minimum before it is narrowed to SHORT
        // again.
        if (*value > minimum)
            *value = SHORT(std::max(*value - page, int(minimum)));
        break;
    case SB_LINERIGHT:
        if (*value < maximum)
            *value = SHORT(*value + 1);
        break;
    case SB_PAGERIGHT:
        if (*value < maximum)
            *value = SHORT(std::min(*value + page, int(maximum)));
        break;
    // The position is signed in its 16 bits: the range runs below zero.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: *value = std::clamp(SHORT(HIWORD(scroll)), minimum, maximum); break;
    // Other codes, such as the end of a track, change nothing; the value is merely shown again.
    default: break;
    }
    ShowBalance(dialog, trackBar, *value);
    return 1;
}

INT_PTR CALLBACK fnColorCorrectionDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (TColorDlgRecord* record = CreateRecord(dialog, lParam, CorrectionValues)) {
            // The lists must be filled first, as the selection is found by searching their item
            // data.
            InitComboCtrls(dialog);
            UpdateAllComboCtrls(dialog, record);
        }
        return TRUE;
    }
    if (message == WM_DESTROY) {
        DestroyRecord(dialog);
        return TRUE;
    }
    TColorDlgRecord* record = Record(dialog);
    // Covers messages before WM_INITDIALOG and those after a failed CreateRecord, when there is no
    // uiData to work with.
    if (!record)
        return FALSE;
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam);
        // For a list the low word is the list's id, which OnCorrectionPicked turns into the index
        // of the value.
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            OnCorrectionPicked(dialog, record, id);
            return TRUE;
        }
        return HIWORD(wParam) == BN_CLICKED ? OnButton(dialog, record, id, CorrectionValues) : FALSE;
    }
    return AnswerHelpMessage(record->uiData, message, wParam, lParam, color_correction_dialog_help_table);
}

INT_PTR CALLBACK fnColorBalanceDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        TColorDlgRecord* record = CreateRecord(dialog, lParam, BalanceValues);
        if (!record)
            return TRUE;
        // The range must be set before the values are shown: a track bar starts at 0 to 100 and
        // would hold a negative position at 0.
        for (int bar : kBalanceBars) {
            SendDlgItemMessageW(dialog, bar - 1, EM_LIMITTEXT, BALANCE_DIGITS, 0);
            SendDlgItemMessageW(dialog, bar, TBM_SETRANGE, TRUE, MAKELPARAM(BALANCE_MINIMUM, BALANCE_MAXIMUM));
        }
        UpdateAllScrollTrackBar(dialog, record);
        SetFocus(GetDlgItem(dialog, IDC_BALANCE_CYAN_BAR));
        // FALSE tells the dialog manager to leave the focus where SetFocus put it; TRUE would move
        // it to the first control.
        return FALSE;
    }
    if (message == WM_DESTROY) {
        DestroyRecord(dialog);
        return TRUE;
    }
    TColorDlgRecord* record = Record(dialog);
    if (!record)
        return FALSE;
    switch (message) {
    case WM_HSCROLL: {
        HWND trackBar = reinterpret_cast<HWND>(lParam);
        const int n = int(std::find(std::begin(kBalanceBars), std::end(kBalanceBars), GetDlgCtrlID(trackBar))
                          - std::begin(kBalanceBars));
        // This keeps n within the four values before the record is indexed, and refuses a scroll
        // message that has no bar or whose bar is not a direct child of this dialog.
        if (!trackBar || GetParent(trackBar) != dialog || n >= 4)
            return FALSE;
        return ScrollTrackbar(dialog, wParam, trackBar, &record->values[n], BALANCE_MINIMUM, BALANCE_MAXIMUM);
    }
    case WM_COMMAND:
        return HIWORD(wParam) == BN_CLICKED ? OnButton(dialog, record, LOWORD(wParam), BalanceValues) : FALSE;
    default: return AnswerHelpMessage(record->uiData, message, wParam, lParam, color_balance_dialog_help_table);
    }
}
