// The rows live in the list view itself: each row's item data is the record
// OK applies, made in the UiData's heap and freed when the dialog ends. A
// pair whose constrained feature has no free option still shows as a row,
// without a record, so every row's texts stay with its own pair.
#include "ConflictsDialog.h"

#include <cstdio>

#include "Constraints.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/win32/Memory.h"

namespace {

// Both sizes count the terminating null, so a cell shows at most 256 bytes of a name.
enum : DWORD { TEXT_BYTES = 257, TITLE_CHARS = 64 };
enum : DWORD { CONFLICTS_HELP_CONTEXT = 5032 };
// The columns from 0 to 4 hold the constrained feature, its selected option, the option that frees
// it, the constraining feature and that one's option.
enum : int { RESOLUTION_COLUMN = 2 };

// Pairs of control id and help context, ended by a pair of zeros; the five text controls 2552 to
// 2556 share one context.
const DWORD kHelpPairs[] = {2550, 6201, 2551, 6202, 2552, 5099, 2553, 5099, 2554, 5099,
                            2555, 5099, 2556, 5099, 0,    0};

// An empty translation counts as none, and a missing keyword gives "" and not null, so the result
// can go straight into a "%s" format.
LPCSTR Name(LPCSTR translation, LPCSTR keyword)
{
    if (translation && translation[0])
        return translation;
    return keyword ? keyword : "";
}

LPCSTR FeatureName(const UIGROUP* group)
{
    return Name(group->translation, group->list.name);
}

// A null option gives an empty cell.
LPCSTR OptionName(const OPTIONHEAD* option)
{
    return option ? Name(option->translation, option->list.name) : "";
}

// The option's position in its feature, PPD_NOT_FOUND when it is not one
// of the feature's options.
WORD OptionPosition(const UIGROUP* group, const OPTIONHEAD* option)
{
    WORD position = 0;
    // The walk ends before position reaches PPD_NO_OPTION, so no real position can be mistaken for
    // that marker. Options are compared by address, so the option must be a node of this very
    // list.
    for (const OPTIONHEAD* each = group->options; each && position < PPD_NO_OPTION;
         each = (const OPTIONHEAD*)each->list.next, ++position) {
        if (each == option)
            return position;
    }
    return PPD_NOT_FOUND;
}

// The text goes through the row's own buffer: the list takes a writable
// one, and a name longer than the buffer is cut, never overrun.
BOOL SetCell(HWND list, int row, int column, LPSTR buffer, LPCSTR text)
{
    snprintf(buffer, TEXT_BYTES, "%s", text);
    LVITEMA item = {};
    // The row travels in wParam; the item itself carries only the column and the text.
    item.iSubItem = column;
    item.pszText = buffer;
    return (BOOL)SendMessageA(list, LVM_SETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
}

// The record of the row that frees the constrained feature, or null when
// no option frees it; *failed when the record could not be made.
TConflictRow* MakeRow(const TConflictsList* conflicts, const UIGROUP* constrained, const OPTIONHEAD* resolution,
                      bool* failed)
{
    *failed = false;
    const WORD position = resolution ? OptionPosition(constrained, resolution) : (WORD)PPD_NOT_FOUND;
    // Both values later serve ApplyRows, which uses the feature as an array index, so one outside
    // the selections gets no record. This return leaves *failed false: the row is still shown,
    // only without anything to apply.
    if (position >= PPD_NO_OPTION || constrained->classIndex >= FEATURE_SELECTIONS)
        return nullptr;
    TConflictRow* row = (TConflictRow*)HeapAlloc(conflicts->uiData->heap, 0, sizeof(TConflictRow));
    if (!row) {
        *failed = true;
        return nullptr;
    }
    // HeapAlloc is called without the zeroing flag, so each field has to be set here.
    row->feature = constrained->classIndex;
    row->option = position;
    row->installable = constrained->printerFeature ? 1 : 0;
    return row;
}

// Null means either that the list refused the request or that the row has no record; callers skip
// the row in both cases.
TConflictRow* RowRecord(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item))
        return nullptr;
    return (TConflictRow*)item.lParam;
}

// Rows are written from top to bottom, so if two rows hold the same feature, with options 1 and 4,
// option 4 stays.
void ApplyRows(HWND list, UiData* uiData)
{
    const int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < rows; ++row) {
        const TConflictRow* record = RowRecord(list, row);
        if (!record || record->feature >= FEATURE_SELECTIONS)
            continue;
        // The same index means a different feature in each array, so the flag has to pick the
        // array before the index is used.
        BYTE* selections = record->installable ? uiData->printerData.features : uiData->devMode.features;
        selections[record->feature] = (BYTE)record->option;
    }
}

// Must run while the list window still exists, since the rows are the only place that keeps the
// record pointers.
void FreeRows(HWND list, const UiData* uiData)
{
    const int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < rows; ++row) {
        TConflictRow* record = RowRecord(list, row);
        if (!record)
            continue;
        HeapFree(uiData->heap, 0, record);
        // The zeroed item sets the row's data to null, so a later read or a second call finds no
        // freed record.
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageA(list, LVM_SETITEMA, 0, (LPARAM)&item);
    }
}

void AddColumns(HWND list)
{
    RECT client = {};
    GetClientRect(list, &client);
    // Room for a vertical scroll bar is kept free: a client width of 500 and a bar of 17 give 483
    // / 5 = 96 per column. The cast keeps the division signed, so a list narrower than the bar
    // gives a value below zero, which becomes 0 further down.
    const int width = (client.right - client.left - GetSystemMetrics(SM_CXVSCROLL)) / (int)CONFLICTS_COLUMNS;
    for (UINT column = 0; column < CONFLICTS_COLUMNS; ++column) {
        char title[TITLE_CHARS] = {};
        // A title that fails to load is left empty and the column is still inserted, because
        // SetCell addresses columns by number.
        if (LoadStringA(GetLangResModule(), IDS_CONFLICTS_FIRST_COLUMN + column, title, TITLE_CHARS) <= 0)
            title[0] = 0;
        LVCOLUMNA header = {};
        header.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        header.fmt = LVCFMT_LEFT;
        header.cx = width > 0 ? width : 0;
        header.pszText = title;
        header.iSubItem = (int)column;
        SendMessageA(list, LVM_INSERTCOLUMNA, column, (LPARAM)&header);
    }
}

// Null until WM_INITDIALOG has stored the pointer; a dialog gets some messages, such as
// WM_SETFONT, before that.
UiData* DialogUiData(HWND dialog)
{
    return (UiData*)GetWindowLongPtrA(dialog, DWLP_USER);
}

// Rows are applied before they are freed, because applying reads the records. The button becomes
// the result of DialogBoxParamA, which the callers in Constraints.cpp compare.
void EndWith(HWND dialog, UiData* uiData, int button)
{
    HWND list = GetDlgItem(dialog, CONFLICTS_LIST);
    if (uiData && list) {
        if (button == IDOK)
            ApplyRows(list, uiData);
        FreeRows(list, uiData);
    }
    EndDialog(dialog, button);
}

} // namespace

BOOL ConstraintsCallback(UIGROUP* constraining, OPTIONHEAD* constrainingOption, UIGROUP* constrained,
                         OPTIONHEAD* constrainedOption, LPVOID context)
{
    TConflictsList* conflicts = (TConflictsList*)context;
    if (!conflicts || !conflicts->list || !conflicts->uiData || !constraining || !constrained)
        return FALSE;
    // One buffer serves all five cells in turn and is freed on each way out below.
    LPSTR text = (LPSTR)HeapAlloc(conflicts->uiData->heap, 0, TEXT_BYTES);
    if (!text)
        return FALSE;
    // This starts a second walk of the constraints inside the one that called this function; no
    // selection may change until both are done.
    const OPTIONHEAD* resolution = GetConstraintConflictResolution(constrained, conflicts->uiData, conflicts->devMode);
    bool failed = false;
    TConflictRow* record = MakeRow(conflicts, constrained, resolution, &failed);
    int row = -1;
    if (!failed) {
        snprintf(text, TEXT_BYTES, "%s", FeatureName(constrained));
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = conflicts->rows;
        item.pszText = text;
        item.lParam = (LPARAM)record;
        row = (int)SendMessageA(conflicts->list, LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
    // No row took the record, so it is still owned here and FreeRows would never find it.
    if (row < 0) {
        if (record)
            HeapFree(conflicts->uiData->heap, 0, record);
        HeapFree(conflicts->uiData->heap, 0, text);
        return FALSE;
    }
    SetCell(conflicts->list, row, 1, text, OptionName(constrainedOption));
    // Without a record the cell stays blank, so the list names no option that OK would not set.
    SetCell(conflicts->list, row, RESOLUTION_COLUMN, text, record ? OptionName(resolution) : "");
    SetCell(conflicts->list, row, 3, text, FeatureName(constraining));
    SetCell(conflicts->list, row, 4, text, OptionName(constrainingOption));
    ++conflicts->rows;
    HeapFree(conflicts->uiData->heap, 0, text);
    return TRUE;
}

INT_PTR CALLBACK fnConflictsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiData* uiData = DialogUiData(dialog);
    switch (message) {
    case WM_INITDIALOG: {
        uiData = (UiData*)lParam;
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)uiData);
        HWND list = GetDlgItem(dialog, CONFLICTS_LIST);
        if (!list)
            return TRUE;
        AddColumns(list);
        if (!uiData)
            return TRUE;
        TConflictsList conflicts = {list, 0, uiData, &uiData->devMode};
        EnumConstraintConflicts(uiData, conflicts.devMode, ConstraintsCallback, &conflicts);
        // Row 0 must exist to take the focus. Only the focus state is set, so the row is not
        // selected.
        if (conflicts.rows > 0) {
            LVITEMA focus = {};
            focus.state = LVIS_FOCUSED;
            focus.stateMask = LVIS_FOCUSED;
            SendMessageA(list, LVM_SETITEMSTATE, 0, (LPARAM)&focus);
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Escape and the close box also arrive as IDCANCEL, so they free the records too.
        case IDOK:
        case IDCANCEL:
        case CONFLICTS_IGNORE:
            EndWith(dialog, uiData, LOWORD(wParam));
            return TRUE;
        case CONFLICTS_HELP_BUTTON:
            ShowSheetHelp(dialog, uiData, HELP_CONTEXT, CONFLICTS_HELP_CONTEXT);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs);
    default:
        return FALSE;
    }
}
