/*
 * Shows and edits the watermark part of the document settings. ShowPage loads the controls from
 * context->settings, ChooseOrder answers the order buttons, and both lists offer the printer's
 * stored definitions, with index 0 standing for none. Adding, changing and deleting definitions
 * runs modal dialogs that exchange data with the page through the sheet's context, after which the
 * lists are brought up to date. Leaving the page checks the lists and then has StorePage write
 * context->settings; applying has it write the record at pOEMDM.
 */
#include <string>

#include "PageHelp.h"
#include "PageTools.h"
#include "PlugInSettings.h"
#include "UiPlugIn.h"
#include "WatermarkPages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"

namespace {

// CheckRadioButton takes the lowest and highest id of a group, so kOrderFirst and kOrderNone must
// stay the outermost of the four order buttons, and kBelow just before kAbove.
enum : int {
    kOrderNone = 1155,
    kOrderAll = 1154,
    kOrderOddEven = 1048,
    kOrderFirst = 1047,
    kOrderGroup = 1069,
    kFirstLabel = 1055,
    kFirstList = 1049,
    kSecondLabel = 1056,
    kSecondList = 1050,
    kAdd = 1153,
    kChange = 1167,
    kDelete = 1163,
    kBelow = 1030,
    kAbove = 1031,
};
constexpr UINT kNoWatermarkString = 88;
constexpr UINT kChooseOneString = 85;
// The other order codes stand as plain numbers: 1 for kOrderAll, which uses the first list alone,
// 2 for kOrderOddEven and 3 for kOrderFirst, which use both.
constexpr DWORD kOrderOff = 0;

// The controls the order buttons leave enabled whatever the order.
bool KeptByOrder(int id)
{
    // kChange and kDelete belong here because they depend on whether a definition is stored, not
    // on the order.
    for (int kept : {kOrderFirst, kOrderOddEven, kOrderGroup, kAdd, kOrderAll, kOrderNone, kDelete, kChange})
        if (id == kept)
            return true;
    return false;
}

struct TEnableRest {
    BOOL enable;
};

BOOL CALLBACK EnableUnlessKept(HWND child, LPARAM lParam)
{
    if (!KeptByOrder(GetDlgCtrlID(child)))
        EnableWindow(child, reinterpret_cast<const TEnableRest*>(lParam)->enable);
    // EnumChildWindows stops at the first FALSE, so kept controls must give TRUE as well.
    return TRUE;
}

void EnableRest(HWND page, BOOL enable)
{
    TEnableRest rest{enable};
    EnumChildWindows(page, &EnableUnlessKept, reinterpret_cast<LPARAM>(&rest));
}

void ShowLabels(HWND page, DWORD order)
{
    // Orders 0 and 3 share this pair; order 1 replaces the first label alone, as its second list
    // is disabled.
    UINT first = 93, second = 92;
    if (order == 1)
        first = 91;
    else if (order == 2)
        first = 94, second = 95;
    SetControlText(page, kFirstLabel, PlugInString(first));
    SetControlText(page, kSecondLabel, PlugInString(second));
}

void FillList(HWND page, int id, const PlugInSettings& settings)
{
    HWND list = GetDlgItem(page, id);
    if (!list)
        return;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const std::u16string none = PlugInString(kNoWatermarkString);
    // Goes in before the definitions to take index 0, which SelectName, Reselect and UnchosenList
    // treat as no watermark.
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
    settings.FillWatermarkList(list);
}

void FillLists(HWND page, const PlugInSettings& settings)
{
    FillList(page, kFirstList, settings);
    FillList(page, kSecondList, settings);
}

// Index 0 for an empty name; an exact match otherwise, the selection
// staying when none matches.
void SelectName(HWND page, int id, const WCHAR* name)
{
    HWND list = GetDlgItem(page, id);
    if (!name[0]) {
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return;
    }
    const LRESULT found = FindExactListItem(list, name);
    if (found >= 0)
        SendMessageA(list, LB_SETCURSEL, WPARAM(found), 0);
}

LRESULT Selection(HWND page, int id)
{
    return SendDlgItemMessageA(page, id, LB_GETCURSEL, 0, 0);
}

// The name a list selects, empty for "(Aucun)" or no selection.
std::u16string SelectedName(HWND page, int id)
{
    const LRESULT index = Selection(page, id);
    return index >= 1 ? ListItemText(GetDlgItem(page, id), index) : std::u16string();
}

// True for a name without a stored definition. An empty name gives false, since it means no
// watermark and needs none.
bool Names(const WCHAR* name, const PlugInSettings& settings)
{
    return name[0] && !settings.WatermarkExists(name);
}

// Brings the controls in line with context->settings, which stays unaltered. An order whose
// definition is gone shows as off: with order 2, a stored first name and a missing second one,
// order drops to 0 and kOrderNone stays checked.
void ShowPage(HWND page, UiPageContext* context, bool initial)
{
    PlugInSettings settings(context->params->hPrinter);
    // Later activations keep the list contents, which the add, change and delete commands maintain
    // themselves.
    if (initial)
        FillLists(page, settings);
    const PlugInDevMode& image = context->settings;
    DWORD order = image.watermarksOn ? image.watermarkPageMode : kOrderOff;
    if (order != kOrderOff && Names(image.watermark1.name, settings))
        order = kOrderOff;
    if ((order == 2 || order == 3) && Names(image.watermark2.name, settings))
        order = kOrderOff;
    CheckRadioButton(page, kOrderFirst, kOrderNone, kOrderNone);
    if (!image.watermarksOn) {
        SendDlgItemMessageA(page, kFirstList, LB_SETCURSEL, 0, 0);
        SendDlgItemMessageA(page, kSecondList, LB_SETCURSEL, 0, 0);
        EnableRest(page, FALSE);
        order = kOrderOff;
    } else if (order == 1) {
        CheckRadioButton(page, kOrderFirst, kOrderNone, kOrderAll);
        SelectName(page, kFirstList, image.watermark1.name);
        SendDlgItemMessageA(page, kSecondList, LB_SETCURSEL, 0, 0);
        EnableRest(page, TRUE);
        // Has to follow EnableRest, which would switch these two back on.
        EnableControl(page, kSecondLabel, FALSE);
        EnableControl(page, kSecondList, FALSE);
    } else if (order == 2 || order == 3) {
        CheckRadioButton(page, kOrderFirst, kOrderNone, order == 2 ? kOrderOddEven : kOrderFirst);
        SelectName(page, kFirstList, image.watermark1.name);
        SelectName(page, kSecondList, image.watermark2.name);
        EnableRest(page, TRUE);
    } else {
        // Watermarks are on, but the order is not 1 to 3, whether stored so or dropped to 0 above;
        // the list selections stay as they were.
        EnableRest(page, FALSE);
        order = kOrderOff;
    }
    context->watermarkOrder = order;
    ShowLabels(page, order);
    CheckRadioButton(page, kBelow, kAbove, image.watermarkAbove ? kAbove : kBelow);
    const BOOL stored = settings.CountWatermarks() > 0;
    EnableControl(page, kChange, stored);
    EnableControl(page, kDelete, stored);
}

// Records the clicked order in watermarkOrder and the control states alone; context->settings
// waits until StorePage reads the buttons back.
void ChooseOrder(HWND page, UiPageContext* context, int button)
{
    DWORD order = kOrderOff;
    switch (button) {
    case kOrderNone: EnableRest(page, FALSE); break;
    case kOrderAll:
        EnableRest(page, TRUE);
        EnableControl(page, kSecondLabel, FALSE);
        EnableControl(page, kSecondList, FALSE);
        order = 1;
        break;
    // Command passes on just the four order buttons, so this is kOrderOddEven or kOrderFirst.
    default:
        EnableRest(page, TRUE);
        order = button == kOrderOddEven ? 2 : 3;
        break;
    }
    context->watermarkOrder = order;
    ShowLabels(page, order);
    TellSheetChanged(page);
}

// Gives what the dialog passed to EndDialog, or 0 or -1 when it could not be created, so comparing
// with IDOK covers cancelling and failure alike.
INT_PTR RunDialog(HWND owner, WORD id, DLGPROC procedure, UiPageContext* context)
{
    return DialogBoxParamA(UiModuleHandle(), MAKEINTRESOURCEA(id), owner, procedure,
                           reinterpret_cast<LPARAM>(context));
}

// The new name joins both lists without being selected, so the page's choice is unaffected and the
// sheet is not told of a change.
void AddDefinition(HWND page, UiPageContext* context)
{
    SetWatermarkDefaults(&context->watermarkScratch);
    context->addMode = 1;
    if (RunDialog(page, DialogDefinition, &WatermarkDefinitionProc, context) != IDOK)
        return;
    const std::u16string name = context->watermarkScratch.name;
    for (int id : {kFirstList, kSecondList}) {
        HWND list = GetDlgItem(page, id);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        GrowListExtent(list, name.size());
    }
    EnableControl(page, kChange, TRUE);
    EnableControl(page, kDelete, TRUE);
}

// Refilled lists select again what they selected, a renamed definition
// under its new name and one that is gone as "(Aucun)"; whether a list lost
// its selection that way.
bool Reselect(HWND page, int id, const std::u16string& previous)
{
    HWND list = GetDlgItem(page, id);
    const LRESULT found = previous.empty() ? -1 : FindExactListItem(list, previous);
    SendMessageA(list, LB_SETCURSEL, WPARAM(found >= 1 ? found : 0), 0);
    return found < 1;
}

// Runs the pick dialog, then the definition dialog on the picked record; cancelling either leaves
// the lists alone. If Draft is renamed Final, a list that had Draft selected ends on Final, and
// one on another name keeps it.
void ChangeDefinition(HWND page, UiPageContext* context)
{
    context->addMode = 0;
    SetWatermarkDefaults(&context->watermarkScratch);
    if (RunDialog(page, DialogPick, &WatermarkPickProc, context) != IDOK)
        return;
    PlugInSettings settings(context->params->hPrinter);
    settings.ReadWatermark(context->priorName, &context->watermarkScratch);
    if (RunDialog(page, DialogDefinition, &WatermarkDefinitionProc, context) != IDOK)
        return;
    const std::u16string prior = context->priorName;
    const std::u16string renamed = context->watermarkScratch.name;
    // A changed definition concerns the sheet only if the current order uses it, so kOrderAll
    // ignores the second list and kOrderNone both.
    const bool none = IsChecked(page, kOrderNone), all = IsChecked(page, kOrderAll);
    const std::u16string first = none ? std::u16string() : SelectedName(page, kFirstList);
    const std::u16string second = none || all ? std::u16string() : SelectedName(page, kSecondList);
    if ((!first.empty() && first == prior) || (!second.empty() && second == prior))
        TellSheetChanged(page);
    if (renamed == prior)
        return;
    // Taken before FillLists, because LB_RESETCONTENT drops the selections.
    const std::u16string previous[2] = {SelectedName(page, kFirstList), SelectedName(page, kSecondList)};
    FillLists(page, settings);
    int at = 0;
    for (int id : {kFirstList, kSecondList}) {
        const std::u16string& name = previous[at++];
        Reselect(page, id, name == prior ? renamed : name);
    }
}

void DeleteDefinitions(HWND page, UiPageContext* context)
{
    RunDialog(page, DialogDelete, &WatermarkDeleteProc, context);
    PlugInSettings settings(context->params->hPrinter);
    const std::u16string previous[2] = {SelectedName(page, kFirstList), SelectedName(page, kSecondList)};
    FillLists(page, settings);
    bool lost = false;
    int at = 0;
    // The |= evaluates its right side even when lost is already true, so both lists get a
    // selection; a || would skip the second.
    for (int id : {kFirstList, kSecondList})
        lost |= Reselect(page, id, previous[at++]);
    if (lost)
        TellSheetChanged(page);
    if (settings.CountWatermarks() == 0) {
        EnableControl(page, kChange, FALSE);
        EnableControl(page, kDelete, FALSE);
        // The focus must not stay on a button that has just been disabled, where the keyboard
        // would no longer reach the page.
        SetFocus(GetDlgItem(page, kAdd));
    }
}

// The list whose selection fails the check, or 0.
int UnchosenList(HWND page)
{
    if (IsChecked(page, kOrderNone))
        return 0;
    const bool all = IsChecked(page, kOrderAll);
    const LRESULT first = Selection(page, kFirstList), second = Selection(page, kSecondList);
    if (first < 0)
        return kFirstList;
    if (!all && second < 0)
        return kSecondList;
    // A list in use must name a definition. For the two-list orders, indexes 0 and 2 pass while 0
    // and 0 fail; for kOrderAll, a first index of 0 fails whatever the second holds.
    if (first == 0 && (all || second == 0))
        return kFirstList;
    return 0;
}

// The stored definition a list names into the record; false when a named
// one cannot be read.
bool TakeDefinition(HWND page, int id, const PlugInSettings& settings, PlugInWatermark* record)
{
    const std::u16string name = SelectedName(page, id);
    // No watermark counts as success and leaves the record at the defaults StorePage gave it.
    if (name.empty())
        return true;
    if (name.size() >= std::size(record->name))
        return true;
    return settings.ReadWatermark(name.c_str(), record) != FALSE;
}

void StorePage(HWND page, const UiPageContext* context, PlugInDevMode* target)
{
    // Both records are reset first, so that a list unused or set to none leaves no earlier
    // definition behind.
    SetWatermarkDefaults(&target->watermark1);
    SetWatermarkDefaults(&target->watermark2);
    if (IsChecked(page, kOrderNone)) {
        target->watermarksOn = 0;
        target->watermarkPageMode = 0;
        return;
    }
    target->watermarksOn = 1;
    DWORD order = 1;
    if (IsChecked(page, kOrderOddEven))
        order = 2;
    else if (IsChecked(page, kOrderFirst))
        order = 3;
    target->watermarkPageMode = order;
    PlugInSettings settings(context->params->hPrinter);
    bool read = TakeDefinition(page, kFirstList, settings, &target->watermark1);
    // The call stands left of && so that the second definition is loaded even when the first could
    // not be read.
    if (order != 1)
        read = TakeDefinition(page, kSecondList, settings, &target->watermark2) && read;
    // One unreadable definition turns watermarks off for the whole document.
    if (!read) {
        target->watermarksOn = 0;
        target->watermarkPageMode = 0;
    }
    target->watermarkAbove = IsChecked(page, kAbove) ? 1 : 0;
}

INT_PTR Notice(HWND page, UiPageContext* context, const NMHDR& header)
{
    switch (header.code) {
    case PSN_SETACTIVE:
        ShowPage(page, context, false);
        ActivatePlugInPage(page, context);
        AnswerNotice(page, 0);
        return TRUE;
    case PSN_KILLACTIVE: {
        // The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so this check also
        // guards applying. Answering TRUE keeps the page active.
        const int unchosen = UnchosenList(page);
        if (unchosen) {
            ShowError(page, kChooseOneString, unchosen);
            AnswerNotice(page, TRUE);
            return TRUE;
        }
        StorePage(page, context, &context->settings);
        AnswerNotice(page, FALSE);
        return TRUE;
    }
    case PSN_APPLY:
        if (auto* part = static_cast<PlugInDevMode*>(context->params->pOEMDM)) {
            StorePage(page, context, part);
            context->changed = 1;
        }
        AnswerNotice(page, PSNRET_NOERROR);
        return TRUE;
    case PSN_HELP: ShowPageHelp(page, context->helpFile); return TRUE;
    default: return FALSE;
    }
}

INT_PTR Command(HWND page, UiPageContext* context, int id, int code)
{
    switch (id) {
    case kOrderNone:
    case kOrderAll:
    case kOrderOddEven:
    case kOrderFirst:
        if (code == BN_CLICKED)
            ChooseOrder(page, context, id);
        return TRUE;
    case kAdd: AddDefinition(page, context); return TRUE;
    case kChange: ChangeDefinition(page, context); return TRUE;
    case kDelete: DeleteDefinitions(page, context); return TRUE;
    case kFirstList:
    case kSecondList:
        if (code == LBN_SELCHANGE)
            TellSheetChanged(page);
        return TRUE;
    default:
        // Covers buttons such as kBelow and kAbove, whose state StorePage reads later.
        if (code == BN_CLICKED)
            TellSheetChanged(page);
        return TRUE;
    }
}

}

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        auto* context = sheetPage ? reinterpret_cast<UiPageContext*>(sheetPage->lParam) : nullptr;
        // The handlers dereference params for the printer handle, so a context without it is
        // stored as null and later messages return FALSE.
        if (context && !context->params)
            context = nullptr;
        StoreContext(page, context);
        if (context) {
            ShowPage(page, context, true);
            if (context->noPermission)
                DisableAllControls(page);
        }
        return TRUE;
    }
    UiPageContext* context = StoredContext(page);
    if (!context)
        return FALSE;
    if (message == WM_NOTIFY)
        return Notice(page, context, *reinterpret_cast<const NMHDR*>(lParam));
    if (message == WM_COMMAND)
        return Command(page, context, LOWORD(wParam), HIWORD(wParam));
    return FALSE;
}
