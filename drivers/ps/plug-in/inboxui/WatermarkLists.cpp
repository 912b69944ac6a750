/*
 * Serves three small dialogs: one picks the watermark to change, one deletes the selected
 * watermarks and one puts variables into a dynamic text. Begin stores the caller's UiPageContext
 * on the window at WM_INITDIALOG, and later messages fetch it back and do nothing without it.
 * Results return through the context, as priorName or dynamicText, while deletions go straight to
 * PlugInSettings.
 */
#include <string>
#include <vector>

#include "PageTools.h"
#include "PlugInSettings.h"
#include "WatermarkPages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"

namespace {

enum : int {
    kPickList = 1169,
    kDeleteList = 1039,
    kDeleteButton = 1040,
    kVariableList = 1001,
    kInsert = 1002,
    kDynamicEdit = 1000,
};
constexpr UINT kConfirmDelete = 103, kWarningCaption = 149, kDeleteFailed = 145;
// This limit counts the closing null, so a name may have 127 units, while kTextLimit leaves the
// null out.
constexpr size_t kNameLimit = 128;
constexpr int kTextLimit = 127;

// Description and variable strings of the dynamic texts.
constexpr UINT kVariables[][2] = {
    {200, 161}, {201, 162}, {202, 163}, {203, 164}, {204, 165}, {205, 166},
    {206, 167}, {207, 168}, {208, 169}, {209, 170}, {210, 171}, {211, 191},
};

// A context without params is treated as none, because the handlers reach the printer through
// params. Storing null makes the later messages leave early.
UiPageContext* Begin(HWND dialog, LPARAM lParam)
{
    auto* context = reinterpret_cast<UiPageContext*>(lParam);
    if (context && !context->params)
        context = nullptr;
    StoreContext(dialog, context);
    return context;
}

void TakePicked(HWND dialog, UiPageContext* context)
{
    HWND list = GetDlgItem(dialog, kPickList);
    const std::u16string name = ListItemText(list, SendMessageA(list, LB_GETCURSEL, 0, 0));
    // With no usable name the dialog simply stays open.
    if (name.empty() || name.size() >= kNameLimit)
        return;
    std::char_traits<char16_t>::copy(context->priorName, name.c_str(), name.size() + 1);
    // Only the name is handed back. The scratch holds defaults and not the picked record's values,
    // and addMode 0 marks the next step as a change.
    SetWatermarkDefaults(&context->watermarkScratch);
    context->addMode = 0;
    EndDialog(dialog, IDOK);
}

void FillDeleteList(HWND dialog, const UiPageContext* context)
{
    HWND list = GetDlgItem(dialog, kDeleteList);
    // Emptied first, or a refill after deleting would list the remaining names twice.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    PlugInSettings(context->params->hPrinter).FillWatermarkList(list);
}

void DeleteSelected(HWND dialog, const UiPageContext* context)
{
    const std::u16string text = PlugInString(kConfirmDelete), caption = PlugInString(kWarningCaption);
    if (MessageBoxW(dialog, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    HWND list = GetDlgItem(dialog, kDeleteList);
    const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    // A negative count is the list's error answer and is treated like an empty selection.
    std::vector<int> chosen(size_t(count > 0 ? count : 0));
    if (!chosen.empty())
        SendMessageA(list, LB_GETSELITEMS, WPARAM(chosen.size()), reinterpret_cast<LPARAM>(chosen.data()));
    // The names are gathered while the indexes still fit the list; the refill below makes them
    // invalid.
    std::vector<std::u16string> names;
    for (int index : chosen)
        names.push_back(ListItemText(list, index));
    PlugInSettings settings(context->params->hPrinter);
    // A failed deletion shows its error, and the loop goes on with the remaining names.
    for (const std::u16string& name : names)
        if (name.size() < kNameLimit && !settings.DeleteWatermark(name.c_str()))
            ShowError(dialog, kDeleteFailed, 0);
    FillDeleteList(dialog, context);
    // The refilled list has no selection, so there is nothing to delete. The focus then moves on,
    // since a disabled button can no longer take the keyboard.
    EnableControl(dialog, kDeleteButton, FALSE);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
}

void Insert(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kVariableList);
    const LRESULT chosen = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (chosen < 0)
        return;
    const std::u16string variable = PlugInString(UINT(SendMessageA(list, LB_GETITEMDATA, WPARAM(chosen), 0)));
    std::u16string text = ControlText(dialog, kDynamicEdit);
    DWORD start = 0, end = 0;
    SendDlgItemMessageA(dialog, kDynamicEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    // Without a selection the variable goes to the end of the text; with one it takes the
    // selection's place. In "Page X" with the X selected (5 to 6), "Page " is kept and the
    // variable follows.
    if (start == end || start > text.size())
        text += variable;
    else
        text = text.substr(0, start) + variable + text.substr(std::min<size_t>(end, text.size()));
    // Cut here because the edit control's own limit holds for typing and not for text set by the
    // program.
    SetControlText(dialog, kDynamicEdit, text.substr(0, kTextLimit));
    EnableControl(dialog, IDOK, TRUE);
}

}

INT_PTR CALLBACK WatermarkPickProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiPageContext* context = Begin(dialog, lParam)) {
            HWND list = GetDlgItem(dialog, kPickList);
            PlugInSettings(context->params->hPrinter).FillWatermarkList(list);
            // Selects the first name at once, so OK works without a click in the list.
            SendMessageA(list, LB_SETCURSEL, 0, 0);
        }
        return TRUE;
    }
    UiPageContext* context = StoredContext(dialog);
    if (!context || message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    // A double click on a name counts as OK.
    if (id == IDOK || (id == kPickList && HIWORD(wParam) == LBN_DBLCLK))
        TakePicked(dialog, context);
    else if (id == IDCANCEL)
        EndDialog(dialog, IDCANCEL);
    return TRUE;
}

INT_PTR CALLBACK WatermarkDeleteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiPageContext* context = Begin(dialog, lParam)) {
            FillDeleteList(dialog, context);
            EnableControl(dialog, kDeleteButton, FALSE);
        }
        return TRUE;
    }
    UiPageContext* context = StoredContext(dialog);
    if (!context || message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case kDeleteList:
        // The button follows the number of selected names, so it cannot be pressed with none.
        if (HIWORD(wParam) == LBN_SELCHANGE)
            EnableControl(dialog, kDeleteButton, SendDlgItemMessageA(dialog, kDeleteList, LB_GETSELCOUNT, 0, 0) > 0);
        return TRUE;
    case kDeleteButton: DeleteSelected(dialog, context); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return TRUE;
    }
}

INT_PTR CALLBACK DynamicVariablesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiPageContext* context = Begin(dialog, lParam)) {
            SendDlgItemMessageA(dialog, kDynamicEdit, EM_LIMITTEXT, kTextLimit, 0);
            SetDlgItemTextW(dialog, kDynamicEdit, context->dynamicText);
            HWND list = GetDlgItem(dialog, kVariableList);
            for (const auto& variable : kVariables) {
                const std::u16string description = PlugInString(variable[0]);
                const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
                // The description is what the user sees; the item's data is the string id of the
                // variable that Insert puts into the text.
                SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(variable[1]));
            }
            // Must come after the text is set, because that sends EN_CHANGE, whose handler would
            // enable OK for a text that is not empty. OK thus waits for a real change.
            EnableControl(dialog, IDOK, FALSE);
            EnableControl(dialog, kInsert, FALSE);
        }
        return TRUE;
    }
    UiPageContext* context = StoredContext(dialog);
    if (!context || message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case kDynamicEdit:
        if (HIWORD(wParam) == EN_CHANGE)
            EnableControl(dialog, IDOK, !ControlText(dialog, kDynamicEdit).empty());
        return TRUE;
    case kVariableList:
        if (HIWORD(wParam) == LBN_SELCHANGE)
            EnableControl(dialog, kInsert, SendDlgItemMessageA(dialog, kVariableList, LB_GETCURSEL, 0, 0) >= 0);
        return TRUE;
    case kInsert: Insert(dialog); return TRUE;
    case IDOK: {
        // Only OK writes to the context, so after a cancel the caller finds the text it passed in.
        // The cut leaves room for the closing null copied below.
        const std::u16string text = ControlText(dialog, kDynamicEdit).substr(0, kTextLimit);
        std::char_traits<char16_t>::copy(context->dynamicText, text.c_str(), text.size() + 1);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return TRUE;
    }
}
