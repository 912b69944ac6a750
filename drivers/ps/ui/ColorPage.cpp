// Black and white printing only greys the colour controls out: every
// colour setting stays stored, so colour turned on again brings back what
// was chosen. Management off keeps the method last chosen beside the
// DEVMODE's "none", which is what it turns back on.
//
// The correction and balance buttons follow the maker's extension tag of
// the PPD option chosen for each: only the option that lets the user set
// the values by hand enables its button, and an option without a tag
// leaves the button as it was.
#include "ColorPage.h"

#include "ColorDialogs.h"
#include "DrvCfgLookup.h"
#include "ModuleInit.h"
#include "OptionControlMessages.h"
#include "OptionControls.h"
#include "OptionLists.h"
#include "PagePattern.h"
#include "PpdObj.h"
#include "PropSheetServices.h"
#include "UiAccess.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

enum : WPARAM { DOCUMENT_SHEET = 0 };
// The values of the DEVMODE's printColor; the public dmColor is brought into line with it when the
// page is left.
enum : DWORD { PRINT_BLACK_WHITE = 0, PRINT_COLOUR = 1 };

// The maker's extension tags of the options that allow values by hand.
enum : DWORD {
    TAG_CORRECTION = 186,
    MANUAL_CORRECTION = 0x80000001,
    TAG_BALANCE = 357,
    MANUAL_BALANCE = 256,
};
const char kCorrectionFeature[] = "ColorCorrection";
const char kBalanceFeature[] = "TColorBalance";

// False without a PPD as well, so the correction and balance buttons are then shown.
bool AdvancedColor(const UiData* uiData)
{
    return uiData->ppd && uiData->ppd->advancedColor;
}

bool Colour(const UiData* uiData)
{
    return uiData->devMode.printColor == PRINT_COLOUR;
}

void Enable(HWND page, int id, bool enable)
{
    EnableWindow(GetDlgItem(page, id), enable ? TRUE : FALSE);
}

// Both ends are included and every id between is touched, so a new control id placed inside a
// range used here is switched along with it.
void EnableRange(HWND page, int first, int last, bool enable)
{
    for (int id = first; id <= last; ++id)
        Enable(page, id, enable);
}

// The option's first extension tag and its value; false without one.
bool FirstTag(const UIGROUP* feature, const OPTIONHEAD* option, DWORD* tag, DWORD* value)
{
    if (!feature || !option)
        return false;
    const EXTOPTION* extension = *UIOPTION_Extension(feature, const_cast<OPTIONHEAD*>(option));
    // Both numbers are read only after this test. On false, tag and value stay as the caller set
    // them.
    if (!HasDrvCfgNumbers(extension))
        return false;
    *tag = DrvCfgNumber(extension, 0);
    *value = DrvCfgNumber(extension, 1);
    return true;
}

// The button of the feature's selected option, when the option has a tag.
void FollowSelectedOption(HWND page, UiData* uiData, const char* keyword, int button, DWORD manual)
{
    // A feature that is not found ends in FirstTag's null test, and the button keeps its state.
    const UIGROUP* feature = FindFeatureByKeyword(uiData, keyword);
    DWORD tag = 0, value = 0;
    if (FirstTag(feature, SelectedFeatureOption(uiData, feature), &tag, &value))
        Enable(page, button, value == manual);
}

void TestManualCorrection(HWND page, UiData* uiData)
{
    // Leaves at once in black and white, so an option that allows manual values cannot enable a
    // button that should stay grey.
    if (AdvancedColor(uiData) || !Colour(uiData))
        return;
    FollowSelectedOption(page, uiData, kCorrectionFeature, IDC_COLOR_CORRECTION, MANUAL_CORRECTION);
    FollowSelectedOption(page, uiData, kBalanceFeature, IDC_COLOR_BALANCE, MANUAL_BALANCE);
}

void EnableFeatures(HWND page, const UiData* uiData)
{
    Enable(page, IDC_COLOR_FEATURES_LABEL, Colour(uiData));
    Enable(page, IDC_COLOR_FEATURES, Colour(uiData));
}

// The buttons do not exist for a PPD that sets colour its own way, so
// nothing enables them there.
void EnableDialogButtons(HWND page, const UiData* uiData, bool enable)
{
    // Both conditions are needed: Activate passes only whether colour is on and leaves the PPD's
    // part to this line.
    Enable(page, IDC_COLOR_CORRECTION, enable && !AdvancedColor(uiData));
    Enable(page, IDC_COLOR_BALANCE, enable && !AdvancedColor(uiData));
}

void SelectOptions(HWND page, UiData* uiData)
{
    UpdateMCSBSelections(page, IDC_COLOR_FEATURES, FALSE, GROUP_SECTION_COLOR, 0, uiData);
}

void MarkConstraints(HWND page, UiData* uiData)
{
    UpdateMCSBConstraints(page, IDC_COLOR_FEATURES, FALSE, GROUP_SECTION_COLOR, uiData, &uiData->devMode);
}

// Runs once, at WM_INITDIALOG, for what depends on the PPD alone; whatever depends on the DEVMODE
// waits for Activate.
void Create(HWND page, const UiData* uiData)
{
    Enable(page, IDC_COLOR_CARTRIDGE, uiData->ppd && (uiData->ppd->flags & PPD_CARTRIDGE));
    const bool buttons = !AdvancedColor(uiData);
    for (int id : {IDC_COLOR_CORRECTION, IDC_COLOR_BALANCE}) {
        // The buttons are disabled as well as hidden, because a hidden control can still answer
        // its keyboard mnemonic.
        ShowWindow(GetDlgItem(page, id), buttons ? SW_SHOW : SW_HIDE);
        Enable(page, id, buttons);
    }
}

// Runs each time the page is shown and rebuilds it from the DEVMODE, so changes made to it in the
// meantime appear. The list is filled before its selections and constraints are set on it.
void Activate(HWND page, UiData* uiData)
{
    InitOptFeatCntrl(page, IDC_COLOR_FEATURES, FALSE, GROUP_SECTION_COLOR, 0, uiData);
    SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    SetupColorMatching(page, &uiData->devMode);
    EnableFeatures(page, uiData);
    // Sets both buttons by the colour state first; TestManualCorrection below then corrects those
    // whose option has a tag. In the other order this line would undo its result.
    EnableDialogButtons(page, uiData, Colour(uiData));
    // The box says black and white, so its tick is the reverse of Colour.
    CheckDlgButton(page, IDC_COLOR_BLACK_WHITE, Colour(uiData) ? BST_UNCHECKED : BST_CHECKED);
    TestManualCorrection(page, uiData);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    // Comes last because the steps above enable controls again; earlier, their work would open a
    // page that may not be changed.
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_COLOR_BLACK_WHITE, IDC_COLOR_BALANCE);
}

void OnBlackAndWhite(HWND page, UiData* uiData)
{
    const bool blackAndWhite = IsDlgButtonChecked(page, IDC_COLOR_BLACK_WHITE) == BST_CHECKED;
    // Stored before the calls below, since each of them reads the new state from the DEVMODE and
    // not from the check box.
    uiData->devMode.printColor = blackAndWhite ? PRINT_BLACK_WHITE : PRINT_COLOUR;
    SetupColorMatching(page, &uiData->devMode);
    EnableFeatures(page, uiData);
    if (!AdvancedColor(uiData)) {
        if (Colour(uiData))
            TestManualCorrection(page, uiData);
        else
            EnableDialogButtons(page, uiData, false);
    }
    HlvPropSheet_Changed(page, uiData);
}

// Turns the value of a list row into its feature by comparing it with classIndex. A printer
// feature is passed over even when its number matches; null when no feature fits.
const UIGROUP* DocumentFeature(const PPDOBJ* ppd, LRESULT index)
{
    for (const UIGROUP* feature = ppd->features; feature; feature = (const UIGROUP*)feature->list.next)
        if (!feature->printerFeature && feature->classIndex == index)
            return feature;
    return nullptr;
}

// The option the feature holds once the conflicts were offered, which is
// the one the user sees.
void FollowPickedOption(HWND page, UiData* uiData, const UIGROUP* feature)
{
    DWORD tag = 0, value = 0;
    if (AdvancedColor(uiData) || !FirstTag(feature, SelectedFeatureOption(uiData, feature), &tag, &value))
        return;
    // Here the option's tag names the button, whatever the feature's keyword is, whereas
    // FollowSelectedOption is told the button by its caller. Other tags change neither button.
    if (tag == TAG_CORRECTION)
        Enable(page, IDC_COLOR_CORRECTION, value == MANUAL_CORRECTION);
    else if (tag == TAG_BALANCE)
        Enable(page, IDC_COLOR_BALANCE, value == MANUAL_BALANCE);
}

// Order matters: the change is made first, then the constraints are marked, and the button is set
// last from the option the feature holds by then, which need not be the one picked.
void OnOptionPicked(HWND page, UiData* uiData, int row)
{
    HWND list = GetDlgItem(page, IDC_COLOR_FEATURES);
    // The row's value is the feature's classIndex, and its current entry is the option's index; a
    // negative option means there is nothing to apply.
    const LRESULT featureIndex = SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0);
    const LRESULT option = SendMessageW(list, MCSB_GET_CURRENT, WPARAM(row), 0);
    const UIGROUP* feature = uiData->ppd ? DocumentFeature(uiData->ppd, featureIndex) : nullptr;
    if (!feature || option < 0)
        return;
    // The selections are set again only when ChangePageOption reports true; the constraints are
    // marked in either case.
    if (ChangePageOption(page, uiData, feature, int(option)))
        SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    FollowPickedOption(page, uiData, feature);
    HlvPropSheet_Changed(page, uiData);
}

// A method chosen while management is off is kept for when it is on again.
void ChooseMethod(PSDEVMODE* devMode, WORD method)
{
    // With management off and the system method chosen, only icmRestore becomes
    // DMICMMETHOD_SYSTEM, while dmICMMethod stays DMICMMETHOD_NONE. Ticking the management box
    // later copies it over.
    devMode->icmRestore = method;
    if (devMode->dm.dmICMMethod != DMICMMETHOD_NONE)
        devMode->dm.dmICMMethod = method;
}

void OnMatchingControl(HWND page, UiData* uiData, int id)
{
    PSDEVMODE& devMode = uiData->devMode;
    switch (id) {
    case IDC_COLOR_BY_SYSTEM: ChooseMethod(&devMode, DMICMMETHOD_SYSTEM); break;
    case IDC_COLOR_BY_PRINTER: ChooseMethod(&devMode, DMICMMETHOD_DEVICE); break;
    case IDC_COLOR_MANAGEMENT:
        // Unticking writes only dmICMMethod and leaves icmRestore alone, which is what makes the
        // way back possible.
        devMode.dm.dmICMMethod =
            IsDlgButtonChecked(page, IDC_COLOR_MANAGEMENT) == BST_CHECKED ? devMode.icmRestore : DMICMMETHOD_NONE;
        break;
    case IDC_COLOR_CONTRAST: devMode.dm.dmICMIntent = DMICM_CONTRAST; break;
    case IDC_COLOR_SATURATION: devMode.dm.dmICMIntent = DMICM_SATURATE; break;
    case IDC_COLOR_COLORIMETRIC: devMode.dm.dmICMIntent = DMICM_COLORIMETRIC; break;
    // Returns before the sheet is marked as changed.
    default: return;
    }
    // The controls are set from the DEVMODE again, so switching management also enables or greys
    // the three intent buttons.
    SetupColorMatching(page, &devMode);
    HlvPropSheet_Changed(page, uiData);
}

void OpenDialog(HWND page, UiData* uiData, int templateId, DLGPROC procedure)
{
    // The dialog is modal, so uiData outlives it, and on IDOK its values are already in the
    // DEVMODE. Any other result, including -1 for a dialog that could not be created, leaves the
    // sheet unmarked.
    if (DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(templateId), page, procedure,
                        reinterpret_cast<LPARAM>(uiData))
        == IDOK)
        HlvPropSheet_Changed(page, uiData);
}

BOOL OnCommand(HWND page, UiData* uiData, WORD id, WORD code, LPARAM lParam)
{
    // Handled before the button codes because the list sends its own code, with the row in the low
    // word of lParam, where a button sends its window handle.
    if (id == IDC_COLOR_FEATURES) {
        if (code != LCB_PICKED)
            return FALSE;
        OnOptionPicked(page, uiData, LOWORD(lParam));
        return TRUE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDC_COLOR_BLACK_WHITE: OnBlackAndWhite(page, uiData); return TRUE;
    case IDC_COLOR_BY_SYSTEM:
    case IDC_COLOR_BY_PRINTER:
    case IDC_COLOR_MANAGEMENT:
    case IDC_COLOR_CONTRAST:
    case IDC_COLOR_SATURATION:
    case IDC_COLOR_COLORIMETRIC: OnMatchingControl(page, uiData, id); return TRUE;
    case IDC_COLOR_CORRECTION: OpenDialog(page, uiData, IDD_COLOR_CORRECTION, fnColorCorrectionDlg); return TRUE;
    case IDC_COLOR_BALANCE: OpenDialog(page, uiData, IDD_COLOR_BALANCE, fnColorBalanceDlg); return TRUE;
    default: return FALSE;
    }
}

BOOL OnNotify(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    // Other controls' notifications come here too, so only the common header may be read until the
    // code is known to be a property sheet's.
    switch (notify->hdr.code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        // A result of 0 accepts the activation. The dialog manager takes it from DWLP_MSGRESULT,
        // and only because the procedure returns TRUE.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // A property sheet sends this to the active page before PSN_APPLY as well, so dmColor
        // agrees with printColor by the time ApplyPage runs.
        uiData->devMode.dm.dmColor = Colour(uiData) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        // FALSE lets the page lose the activation; TRUE would hold the user on it.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY: ApplyPage(page, uiData, notify); return TRUE;
    case PSN_RESET: return TRUE;
    case PSN_HELP: ShowSheetHelp(page, uiData, HELP_FINDER, 0); return FALSE;
    default: return FALSE;
    }
}

} // namespace

// Sets the controls from the DEVMODE and never writes to it, so it can be called after any change
// to the colour state, the method or the intent.
void SetupColorMatching(HWND page, const PSDEVMODE* devMode)
{
    if (devMode->printColor == PRINT_BLACK_WHITE) {
        // Greys the whole block and stops there: the ticks stay as they were, and the stored
        // settings are not touched.
        EnableRange(page, IDC_COLOR_MANAGEMENT_GROUP, IDC_COLOR_COLORIMETRIC, false);
        return;
    }
    for (int id : {IDC_COLOR_MANAGEMENT_GROUP, IDC_COLOR_BY_SYSTEM, IDC_COLOR_BY_PRINTER, IDC_COLOR_MANAGEMENT})
        Enable(page, id, true);
    const DWORD intent = devMode->dm.dmICMIntent;
    // An intent that is neither saturation nor colorimetric is shown as contrast, while the
    // DEVMODE keeps its own value.
    CheckRadioButton(page, IDC_COLOR_CONTRAST, IDC_COLOR_COLORIMETRIC,
                     intent == DMICM_SATURATE        ? IDC_COLOR_SATURATION
                     : intent == DMICM_COLORIMETRIC ? IDC_COLOR_COLORIMETRIC
                                                     : IDC_COLOR_CONTRAST);
    // The buttons show icmRestore and not dmICMMethod, so the kept choice stays visible while
    // management is off. Driver and device both count as the printer; any other value leaves the
    // two buttons as they are.
    const WORD kept = devMode->icmRestore;
    if (kept == DMICMMETHOD_SYSTEM)
        CheckRadioButton(page, IDC_COLOR_BY_SYSTEM, IDC_COLOR_BY_PRINTER, IDC_COLOR_BY_SYSTEM);
    else if (kept == DMICMMETHOD_DRIVER || kept == DMICMMETHOD_DEVICE)
        CheckRadioButton(page, IDC_COLOR_BY_SYSTEM, IDC_COLOR_BY_PRINTER, IDC_COLOR_BY_PRINTER);
    const bool managed = devMode->dm.dmICMMethod != DMICMMETHOD_NONE;
    CheckDlgButton(page, IDC_COLOR_MANAGEMENT, managed ? BST_CHECKED : BST_UNCHECKED);
    if (managed)
        Enable(page, IDC_COLOR_INTENT_GROUP, true);
    // The intent can be chosen only while management is on; its stored value is kept either way.
    EnableRange(page, IDC_COLOR_CONTRAST, IDC_COLOR_COLORIMETRIC, managed);
}

INT_PTR CALLBACK fnColorDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Pairs of a control id and a help number, closed by a pair of zeros, as in the two dialogs'
    // tables.
    static const DWORD color_dialog_help_table[] = {
        2050, 6000, 2051, 5099, 2052, 6016, 2053, 5099, 2054, 6002, 2055, 6003, 2056, 5099, 2057, 6001,
        2058, 6004, 2059, 6005, 2060, 6006, 2061, 6017, 2062, 6018, 2064, 5132, 2065, 5133, 3001, 5096,
        3002, 5096, 2392, 5120, 2393, 5120, 0,    0};
    if (message == WM_INITDIALOG) {
        // If no UiData can be attached, Create is left out, and the null test further down answers
        // the later messages with FALSE.
        if (UiData* uiData = AttachPageUiData(dialog, lParam))
            Create(dialog, uiData);
        return TRUE;
    }
    // Answered before the UiData is looked up, as nothing here needs it and this page has no
    // record of its own to free.
    if (message == WM_DESTROY)
        return TRUE;
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY: return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const PSHNOTIFY*>(lParam)) : FALSE;
    case WM_COMMAND: return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam), lParam);
    default: return AnswerHelpMessage(uiData, message, wParam, lParam, color_dialog_help_table);
    }
}
