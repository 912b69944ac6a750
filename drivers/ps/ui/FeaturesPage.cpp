// The status window switch is the printer's, not the document's: it is
// written the moment the user flips it, and only a sheet of the printer
// itself (its caption starts with the printer's name) takes the value it
// found and puts it back on Cancel; the same page shown inside another
// program's dialog leaves the printer's value to that program. The sheet's
// record keeps what Cancel restores, so two sheets in one program never
// restore each other's.
#include "FeaturesPage.h"

#include <string_view>

#include "HlvSpooler.h"
#include "OptionControlMessages.h"
#include "OptionControls.h"
#include "OptionLists.h"
#include "PagePattern.h"
#include "PostScriptPage.h"
#include "PpdObj.h"
#include "PrinterRecords.h"
#include "PropSheetServices.h"
#include "UiAccess.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace {

enum : WPARAM { DOCUMENT_SHEET = 0 };
// Room for the caption text OwnSheet compares. A longer caption is cut to 100 characters, which
// does no harm while the printer's name fits in them.
enum : int { CAPTION_CHARS = 100 };

// The printer data value holding the switch as a single REG_BINARY byte; ReadStatusSwitch and
// WriteStatusSwitch must agree on that size.
const WCHAR kStatusValue[] = u"SWEnable";
const char kSmoothingFeature[] = "JCLKWImageSmoothing";
const char kSmoothingOn[] = "True";

// Compares the start of the parent window's caption with the printer's name. For a printer named
// "Laser", the first 5 characters of "Laser Properties" match. A caption shorter than the name
// cannot match, nor can a record without a printer name.
bool OwnSheet(HWND page, const UiData* uiData)
{
    if (!uiData->printerName)
        return false;
    WCHAR caption[CAPTION_CHARS + 1] = {};
    GetWindowTextW(GetParent(page), caption, CAPTION_CHARS + 1);
    const std::u16string_view name(uiData->printerName);
    return std::u16string_view(caption).substr(0, name.size()) == name;
}

// FALSE when the value cannot be read, which the page shows as off.
BOOL ReadStatusSwitch(HANDLE printer, BYTE* on)
{
    DWORD type = 0, needed = 0;
    BYTE value = 0;
    // On failure the caller's byte stays as it was, so callers set it to 0 before the call.
    if (HlvGetPrinterData(printer, kStatusValue, &type, &value, sizeof(value), &needed) != ERROR_SUCCESS)
        return FALSE;
    *on = value;
    return TRUE;
}

void WriteStatusSwitch(HANDLE printer, BYTE on)
{
    HlvSetPrinterData(printer, kStatusValue, REG_BINARY, &on, sizeof(on));
}

// Without a PPD the status window counts as unsupported, and Activate hides its controls.
bool StatusWindowSupported(const UiData* uiData)
{
    return uiData->ppd && (uiData->ppd->flags & PPD_STATUSWIN);
}

bool StatusSwitchChecked(HWND page)
{
    return IsDlgButtonChecked(page, IDC_FEATURES_STATUS_ENABLE) == BST_CHECKED;
}

void SelectOptions(HWND page, UiData* uiData)
{
    UpdateMCSBSelections(page, IDC_FEATURES_LIST, FALSE, GROUP_SECTION_OTHER, 0, uiData);
}

// Constraints are judged against the selections now in the DEVMODE, so this has to run after a
// change was written there.
void MarkConstraints(HWND page, UiData* uiData)
{
    UpdateMCSBConstraints(page, IDC_FEATURES_LIST, FALSE, GROUP_SECTION_OTHER, uiData, &uiData->devMode);
}

// Runs once, at WM_INITDIALOG, before the user can flip the switch; reading in Activate would be
// too late, as that runs on each return to the page. An unreadable value is recorded as 0, so
// Cancel then writes 0.
void Create(HWND page, UiData* uiData)
{
    if (!OwnSheet(page, uiData) || !CanAccessPrinterData(uiData->printer))
        return;
    BYTE on = 0;
    ReadStatusSwitch(uiData->printer, &on);
    uiData->origSWEnable = on;
}

// The list is filled first, because the selections and constraint marks are set on its rows. The
// switch is read from the printer again on each activation instead of being remembered.
void Activate(HWND page, UiData* uiData)
{
    InitOptFeatCntrl(page, IDC_FEATURES_LIST, FALSE, GROUP_SECTION_OTHER, 0, uiData);
    SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    BYTE on = 0;
    // A value that cannot be read counts as off, and any nonzero byte as on.
    const bool checked = ReadStatusSwitch(uiData->printer, &on) && on != 0;
    CheckDlgButton(page, IDC_FEATURES_STATUS_ENABLE, checked ? BST_CHECKED : BST_UNCHECKED);
    if (StatusWindowSupported(uiData)) {
        const bool installed = IsStatusWindowInstalled(uiData) != 0;
        // Flipping the switch writes printer data, so it needs access as well as an installed
        // status window. The button below writes nothing and needs only the installed window and
        // the switch turned on.
        EnableWindow(GetDlgItem(page, IDC_FEATURES_STATUS_ENABLE), installed && CanAccessPrinterData(uiData->printer));
        EnableWindow(GetDlgItem(page, IDC_FEATURES_STATUS_WINDOW), installed && checked);
    } else {
        for (int id : {IDC_FEATURES_STATUS_WINDOW, IDC_FEATURES_STATUS_ENABLE, IDC_FEATURES_STATUS_GROUP})
            ShowWindow(GetDlgItem(page, id), SW_HIDE);
    }
    // Has to follow the EnableWindow calls above, which could otherwise turn controls back on in a
    // sheet that may not be changed.
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_FEATURES_LABEL, IDC_FEATURES_STATUS_GROUP);
}

// The graphics page shows image smoothing from the DEVMODE's bit, so the
// bit follows the feature the user may have set here.
void Leave(UiData* uiData)
{
    const PPDOBJ* ppd = uiData->ppd;
    const auto* feature = ppd ? (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, kSmoothingFeature) : nullptr;
    // classIndex is used as an index into the DEVMODE's features array, so it is checked against
    // the array's size first. In these cases the smoothing bit keeps its value.
    if (!feature || feature->printerFeature || feature->classIndex >= FEATURE_SELECTIONS)
        return;
    const LISTOBJ* option =
        LISTOBJ_FindIndexed((LISTOBJ*)feature->options, uiData->devMode.features[feature->classIndex]);
    // The bit is set only for an option named exactly "True", case included; any other option, or
    // a selection that finds none, clears it.
    SetFlag(&uiData->devMode.optionFlags, PSDM_SMOOTH_IMAGE, option && option->name &&
                                                                 std::string_view(option->name) == kSmoothingOn);
}

// Walks the PPD's linked features for the classIndex that the list stores as a row's value.
// Printer features are passed over even if their index is equal. The caller must have checked that
// ppd is not null.
const UIGROUP* DocumentFeature(const PPDOBJ* ppd, LRESULT index)
{
    for (const UIGROUP* feature = ppd->features; feature; feature = (const UIGROUP*)feature->list.next)
        if (!feature->printerFeature && feature->classIndex == index)
            return feature;
    return nullptr;
}

// Turns the picked row into a feature and an option and hands them to ChangePageOption. When that
// returns nonzero, the rows are selected anew from the DEVMODE; the constraint marks are renewed
// after every accepted pick.
void OnOptionPicked(HWND page, UiData* uiData, int row)
{
    HWND list = GetDlgItem(page, IDC_FEATURES_LIST);
    const LRESULT featureIndex = SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0);
    const LRESULT option = SendMessageW(list, MCSB_GET_CURRENT, WPARAM(row), 0);
    const UIGROUP* feature = uiData->ppd ? DocumentFeature(uiData->ppd, featureIndex) : nullptr;
    if (!feature || option < 0)
        return;
    if (ChangePageOption(page, uiData, feature, int(option)))
        SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

// Does not test again for an installed status window, since Activate enables the switch only when
// there is one.
void OnStatusSwitch(HWND page, UiData* uiData)
{
    const bool checked = StatusSwitchChecked(page);
    EnableWindow(GetDlgItem(page, IDC_FEATURES_STATUS_WINDOW), StatusWindowSupported(uiData) && checked);
    if (CanAccessPrinterData(uiData->printer))
        WriteStatusSwitch(uiData->printer, checked ? 1 : 0);
    HlvPropSheet_Changed(page, uiData);
}

BOOL OnCommand(HWND page, UiData* uiData, WORD id, WORD code, LPARAM lParam)
{
    switch (id) {
    case IDC_FEATURES_LIST:
        if (code != LCB_PICKED)
            return FALSE;
        // LCB_PICKED carries the picked row in the low word of lParam.
        OnOptionPicked(page, uiData, LOWORD(lParam));
        return TRUE;
    case IDC_FEATURES_STATUS_WINDOW:
        if (code != BN_CLICKED)
            return FALSE;
        StatusWindow(uiData);
        return TRUE;
    case IDC_FEATURES_STATUS_ENABLE:
        if (code != BN_CLICKED)
            return FALSE;
        OnStatusSwitch(page, uiData);
        return TRUE;
    default:
        return FALSE;
    }
}

// After a successful Apply the current switch becomes what Cancel restores. If the sheet found 0
// and the user turned the switch on and applied, origSWEnable becomes 1 and a later Cancel writes
// 1. If ApplyPage fails, the older value stays.
void Apply(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    if (ApplyPage(page, uiData, notify) && OwnSheet(page, uiData))
        uiData->origSWEnable = StatusSwitchChecked(page) ? 1 : 0;
}

// Repeats the conditions under which Create recorded the value, so that a sheet which recorded
// nothing does not write an unset one to the printer.
void Cancel(HWND page, UiData* uiData)
{
    if (uiData->mayChange && OwnSheet(page, uiData) && CanAccessPrinterData(uiData->printer))
        WriteStatusSwitch(uiData->printer, uiData->origSWEnable);
}

BOOL OnNotify(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    switch (notify->hdr.code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        Leave(uiData);
        // FALSE lets the sheet leave this page; TRUE would keep the user on it.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        Apply(page, uiData, notify);
        return TRUE;
    case PSN_RESET:
        Cancel(page, uiData);
        return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK fnFeaturesDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Pairs of a control id and its help number, ended by a pair of zeros; 2151, for example, is
    // the features list.
    static const DWORD features_dialog_help_table[] = {2150, 5099, 2151, 5304, 2152, 5304, 2153, 5307, 3002, 5096,
                                                       3001, 5096, 2392, 5120, 2393, 5120, 2154, 5130, 2155, 5130,
                                                       0,    0};
    if (message == WM_INITDIALOG) {
        if (UiData* uiData = AttachPageUiData(dialog, lParam))
            Create(dialog, uiData);
        return TRUE;
    }
    // Messages can arrive before WM_INITDIALOG has attached the record; they get the default
    // handling.
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const PSHNOTIFY*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam), lParam);
    case WM_USER:
        HlvPropSheet_Changed(dialog, uiData);
        return TRUE;
    default:
        return AnswerHelpMessage(uiData, message, wParam, lParam, features_dialog_help_table);
    }
}
