// The screen table keeps a frequency and an angle per resolution, so the
// spin controls always show the entry of the resolution chosen now; a
// resolution without an entry shows the defaults and keeps no edit.
#include "GraphicsPage.h"

#include "BinaryPpd.h"
#include "Constraints.h"
#include "DevModeServices.h"
#include "ModuleInit.h"
#include "OptionControls.h"
#include "OutputDestination.h"
#include "PagePattern.h"
#include "PpdQuery.h"
#include "PropSheetServices.h"
#include "SpinControl.h"
#include "StrCopy.h"
#include "UiAccess.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

enum : WPARAM { DOCUMENT_SHEET = 0 };
// The limits belong to the range, and OnArrowStep tests against the same maximums as the spin
// controls.
enum : LONG {
    FREQUENCY_MINIMUM = 1,
    FREQUENCY_MAXIMUM = 300,
    ANGLE_MINIMUM = 0,
    ANGLE_MAXIMUM = 360,
};
enum : WPARAM { FREQUENCY_DIGITS = 5, ANGLE_DIGITS = 7 };
enum : WORD { FREQUENCY_RANGE_ERROR = 710, ANGLE_RANGE_ERROR = 712 };
// The unit sign: two characters and the terminator.
enum : int { ANGLE_UNIT_CHARS = 3 };

const char kSmoothingFeature[] = "JCLKWImageSmoothing";

// Pairs of a control id and its help topic, ended by a pair of zeros.
const DWORD kHelpPairs[] = {2250, 5200, 2251, 5200, 2252, 5099, 2253, 5099, 2254, 5206, 2255, 5207, 2256, 5208,
                            2257, 5208, 2272, 5208, 2259, 5209, 2260, 5209, 2273, 5209, 2262, 5099, 2264, 5201,
                            2265, 5202, 2266, 5099, 2267, 5099, 2268, 5203, 2269, 5204, 2270, 5205, 2271, 5211,
                            3001, 5096, 3002, 5096, 2392, 5120, 2393, 5120, 0,    0};

// Null without a PPD or without a resolution feature, so callers that read its fields must test it
// first.
const UIGROUP* ResolutionFeature(const UiData* uiData)
{
    return uiData->ppd ? uiData->ppd->predefined[GROUP_RESOLUTION] : nullptr;
}

BOOL IsColourDevice(const UiData* uiData)
{
    return uiData->ppd && uiData->ppd->colorDevice;
}

BOOL Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void CheckBox(HWND page, int id, BOOL checked)
{
    CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void SetupSpin(HWND spin, LONG minimum, LONG maximum, WORD value, WPARAM digits, LPCSTR unit, WORD error)
{
    // The range can live on the stack because SendMessageW returns only after the control has
    // handled the message.
    const THlvScrollRange range = {minimum, maximum};
    SendMessageW(spin, HLVSCROLL_SET_RANGE, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(spin, HLVSCROLL_SET_VALUE, value, 0);
    SendMessageW(spin, HLVSCROLL_LIMIT_TEXT, digits, 0);
    SendMessageW(spin, HLVSCROLL_SET_DECIMALS, 0, 0);
    SendMessageW(spin, HLVSCROLL_SET_SIGNED, 0, 0);
    SendMessageW(spin, HLVSCROLL_SET_UNIT, reinterpret_cast<WPARAM>(unit), 0);
    SendMessageW(spin, HLVSCROLL_SET_ERROR, error, 0);
}

// The spins show the DEVMODE's screen of its resolution; with fallbacks
// that screen is also what a failed check puts back.
void ShowScreen(HWND page, const PSDEVMODE* devMode, BOOL fallbacks)
{
    // Both values are looked up for the resolution now in the DEVMODE, so a new resolution must be
    // stored there before this is called.
    const WORD frequency = GetCurrentFreq(devMode);
    const WORD angle = GetCurrentAng(devMode);
    SendDlgItemMessageW(page, IDC_GRAPHICS_FREQUENCY, HLVSCROLL_SET_VALUE, frequency, 0);
    SendDlgItemMessageW(page, IDC_GRAPHICS_ANGLE, HLVSCROLL_SET_VALUE, angle, 0);
    if (!fallbacks)
        return;
    SendDlgItemMessageW(page, IDC_GRAPHICS_FREQUENCY, HLVSCROLL_SET_FALLBACK, frequency, 0);
    SendDlgItemMessageW(page, IDC_GRAPHICS_ANGLE, HLVSCROLL_SET_FALLBACK, angle, 0);
}

LONG SpinValue(HWND page, int id)
{
    return LONG(SendDlgItemMessageW(page, id, HLVSCROLL_GET_VALUE, 0, 0));
}

// Runs each time the page becomes active and loads the controls from the DEVMODE again, since
// another page may have changed it in the meantime. The order matters: several steps read controls
// that earlier steps have set.
void Activate(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    const UIGROUP* resolution = ResolutionFeature(uiData);
    InitHLV_CBCntrl(page, IDC_GRAPHICS_RESOLUTION, resolution, uiData);
    CheckBox(page, IDC_GRAPHICS_NEGATIVE, (devMode.optionFlags & PSDM_NEGATIVE) != 0);
    CheckBox(page, IDC_GRAPHICS_ALL_BLACK, (devMode.optionFlags & PSDM_ALL_BLACK) != 0);
    // The fallbacks stay as InitFreqAndAngle or the last resolution change left them.
    ShowScreen(page, &devMode, FALSE);
    // Reads the two check boxes set above, so it must come after them.
    ChooseIcon(page);
    const BOOL custom = (devMode.optionFlags & PSDM_HT_CUSTOM) != 0;
    CheckRadioButton(page, IDC_GRAPHICS_HALFTONE_CUSTOM, IDC_GRAPHICS_HALFTONE_PRINTER,
                     custom ? IDC_GRAPHICS_HALFTONE_CUSTOM : IDC_GRAPHICS_HALFTONE_PRINTER);
    CH_SetFillSpacingIcon(page, devMode.fillRes);
    UpdateHLV_CBConstraints(page, IDC_GRAPHICS_RESOLUTION, resolution, uiData, &devMode);
    // A fax is sent at the resolution of the fax, which this page cannot change.
    EnableWindow(GetDlgItem(page, IDC_GRAPHICS_RESOLUTION),
                 (devMode.optionFlags & OUTPUT_DESTINATION_BITS) != OUTPUT_FAX);
    // Reads the radio button checked above, not the DEVMODE. The page's controls also stay off
    // when the user may not change settings.
    EnableHalftone(page, Checked(page, IDC_GRAPHICS_HALFTONE_CUSTOM) && uiData->mayChange, IsColourDevice(uiData));
    CheckBox(page, IDC_GRAPHICS_SMOOTHING, (devMode.optionFlags & PSDM_SMOOTH_IMAGE) != 0);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    // Comes last because the EnableWindow calls above would otherwise turn some controls on again.
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_GRAPHICS_RESOLUTION_LABEL, IDC_GRAPHICS_ANGLE_ARROWS);
}

// FALSE keeps the user on the page: the spin control has told why.
BOOL Leave(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    // The second check runs only if the first passes, so a bad frequency and a bad angle are not
    // both reported in one attempt.
    const BOOL valid = SendDlgItemMessageW(page, IDC_GRAPHICS_FREQUENCY, HLVSCROLL_CHECK, 0, 0)
                       && SendDlgItemMessageW(page, IDC_GRAPHICS_ANGLE, HLVSCROLL_CHECK, 0, 0);
    // The screen is stored only when both values passed; one bad value keeps both out of the
    // table. The flags below are stored in either case, as a check box has no invalid state.
    if (valid) {
        SetCurrentFreq(&devMode, WORD(SpinValue(page, IDC_GRAPHICS_FREQUENCY)));
        SetCurrentAng(&devMode, WORD(SpinValue(page, IDC_GRAPHICS_ANGLE)));
    }
    SetFlag(&devMode.optionFlags, PSDM_NEGATIVE, Checked(page, IDC_GRAPHICS_NEGATIVE));
    SetFlag(&devMode.optionFlags, PSDM_ALL_BLACK, Checked(page, IDC_GRAPHICS_ALL_BLACK));
    SetFlag(&devMode.optionFlags, PSDM_HT_CUSTOM, !Checked(page, IDC_GRAPHICS_HALFTONE_PRINTER));
    return valid;
}

// The pick is stored in the DEVMODE first, because the constraint check is given only the feature
// and the page data, not the new selection.
void OnResolutionPicked(HWND page, UiData* uiData)
{
    const UIGROUP* resolution = ResolutionFeature(uiData);
    HandleResolutionChange(page, IDC_GRAPHICS_RESOLUTION, uiData->ppd, uiData);
    // When the conflict check answers nonzero, the list is filled again and its selection goes
    // through HandleResolutionChange once more. Without that second call the print quality, the
    // flags and the spin controls could still belong to the resolution picked before.
    if (HandleConstraintConflicts(resolution, page, uiData)) {
        InitHLV_CBCntrl(page, IDC_GRAPHICS_RESOLUTION, resolution, uiData);
        HandleResolutionChange(page, IDC_GRAPHICS_RESOLUTION, uiData->ppd, uiData);
    }
    UpdateHLV_CBConstraints(page, IDC_GRAPHICS_RESOLUTION, resolution, uiData, &uiData->devMode);
    HlvPropSheet_Changed(page, uiData);
}

// The smoothing bit and the PPD's own smoothing feature say the same, so the
// features page shows what was chosen here.
void OnSmoothing(HWND page, UiData* uiData)
{
    const BOOL smooth = Checked(page, IDC_GRAPHICS_SMOOTHING);
    SetFlag(&uiData->devMode.optionFlags, PSDM_SMOOTH_IMAGE, smooth);
    // A printer whose PPD lacks this feature keeps the choice in the flag alone.
    if (const UIGROUP* feature = FindFeatureByKeyword(uiData, kSmoothingFeature))
        SetOptFeatCurrentSetting(uiData->printer, uiData->ppd, &uiData->devMode, &uiData->printerData, feature, 0,
                                 0, 0, 0, 0, 0, smooth ? "True" : "False");
    ChooseIcon(page);
    HlvPropSheet_Changed(page, uiData);
}

void OnScreenEdit(HWND page, UiData* uiData, int id, WORD code)
{
    // Only a value that differs from the stored one marks the sheet as changed: with 60 stored,
    // showing 60 again does nothing, while typing 75 does. The typed value is not stored here;
    // that waits for Leave or an arrow step.
    if (code == HLVSCROLLN_CHANGE) {
        const PSDEVMODE* devMode = &uiData->devMode;
        const LONG stored = id == IDC_GRAPHICS_FREQUENCY ? GetCurrentFreq(devMode) : GetCurrentAng(devMode);
        if (SpinValue(page, id) != stored)
            HlvPropSheet_Changed(page, uiData);
    }
    // Done for both controls and for every notification code, not just for a change.
    SendDlgItemMessageW(page, IDC_GRAPHICS_FREQUENCY, HLVSCROLL_CLEAR_CHANGES, 0, 0);
    SendDlgItemMessageW(page, IDC_GRAPHICS_ANGLE, HLVSCROLL_CLEAR_CHANGES, 0, 0);
}

// An arrow step keeps the value shown in the table at once. Zero is never
// kept, and neither is a value the control would refuse when the page is
// left, so the table holds only screens the printer can be sent.
void OnArrowStep(HWND page, UiData* uiData, int arrowsId)
{
    const bool frequency = arrowsId == IDC_GRAPHICS_FREQUENCY_ARROWS;
    const LONG value = SpinValue(page, frequency ? IDC_GRAPHICS_FREQUENCY : IDC_GRAPHICS_ANGLE);
    const LONG maximum = frequency ? FREQUENCY_MAXIMUM : ANGLE_MAXIMUM;
    // For a frequency, 300 is kept and 301 is not. An angle of 0 lies within the control's range
    // but is skipped here; it reaches the table through Leave.
    if (value <= 0 || value > maximum)
        return;
    if (frequency)
        SetCurrentFreq(&uiData->devMode, WORD(value));
    else
        SetCurrentAng(&uiData->devMode, WORD(value));
}

// TRUE means the command was handled; a code that a control's case does not expect gives FALSE.
// Some choices go into the DEVMODE at once (resolution, spacing, smoothing), while the halftone
// choice, negative and all black are only read from their controls in Leave.
BOOL OnCommand(HWND page, UiData* uiData, WORD id, WORD code)
{
    switch (id) {
    case IDC_GRAPHICS_RESOLUTION:
        if (code != CBN_SELCHANGE)
            return FALSE;
        OnResolutionPicked(page, uiData);
        return TRUE;
    case IDC_GRAPHICS_HALFTONE_CUSTOM:
    case IDC_GRAPHICS_HALFTONE_PRINTER:
        if (code != BN_CLICKED)
            return FALSE;
        // The clicked id tells the new choice, so the radio buttons need not be read.
        EnableHalftone(page, id == IDC_GRAPHICS_HALFTONE_CUSTOM && uiData->mayChange, IsColourDevice(uiData));
        HlvPropSheet_Changed(page, uiData);
        return TRUE;
    case IDC_GRAPHICS_FREQUENCY:
    case IDC_GRAPHICS_ANGLE:
        OnScreenEdit(page, uiData, id, code);
        return TRUE;
    case IDC_GRAPHICS_SPACING_COARSE:
    case IDC_GRAPHICS_SPACING_FINE:
        if (code != BN_CLICKED)
            return FALSE;
        // Stored at once because Leave does not read the spacing buttons.
        uiData->devMode.fillRes = id == IDC_GRAPHICS_SPACING_COARSE ? FILL_SPACING_COARSE : FILL_SPACING_FINE;
        CH_SetFillSpacingIcon(page, uiData->devMode.fillRes);
        HlvPropSheet_Changed(page, uiData);
        return TRUE;
    case IDC_GRAPHICS_SMOOTHING:
        if (code != BN_CLICKED)
            return FALSE;
        OnSmoothing(page, uiData);
        return TRUE;
    case IDC_GRAPHICS_NEGATIVE:
    case IDC_GRAPHICS_ALL_BLACK:
        if (code != BN_CLICKED)
            return FALSE;
        // The picture follows the check boxes straight away, although the flags change only when
        // the page is left.
        ChooseIcon(page);
        HlvPropSheet_Changed(page, uiData);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL OnNotify(HWND page, UiData* uiData, const NMHDR* header)
{
    if (header->code == UDN_DELTAPOS) {
        if (header->idFrom == IDC_GRAPHICS_FREQUENCY_ARROWS || header->idFrom == IDC_GRAPHICS_ANGLE_ARROWS)
            OnArrowStep(page, uiData, int(header->idFrom));
        // FALSE lets the up-down control carry out its step; a nonzero answer would cancel it.
        return FALSE;
    }
    // A PSHNOTIFY starts with the NMHDR, so the same pointer serves for both. Up-down
    // notifications have returned by now and are not read through it.
    const auto* notify = reinterpret_cast<const PSHNOTIFY*>(header);
    switch (header->code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        // Zero accepts the activation. The sheet reads this slot only because the procedure
        // returns TRUE.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // The result is the reverse of Leave's: TRUE here holds the user on the page.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, Leave(page, uiData) ? FALSE : TRUE);
        return TRUE;
    case PSN_APPLY:
        // The sheet sends PSN_KILLACTIVE to the active page before it applies, so Leave has
        // already stored this page's controls.
        ApplyPage(page, uiData, notify);
        return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Sets up both spin controls once, when the dialog is created. The values shown come from the
// DEVMODE, while the fallbacks come from the PPD's entry for the resolution; a later resolution
// change replaces those fallbacks with the stored screen.
void InitFreqAndAngle(HWND page, UiData* uiData, const PSDEVMODE* devMode)
{
    WCHAR wideUnit[ANGLE_UNIT_CHARS] = {};
    LoadStringW(GetLangResModule(), IDS_ANGLE_UNIT, wideUnit, ANGLE_UNIT_CHARS);
    // Two characters of any code page, each of up to four bytes.
    CHAR unit[4 * ANGLE_UNIT_CHARS] = {};
    CopyUnicode2Str(unit, wideUnit, sizeof(unit));
    SetupSpin(GetDlgItem(page, IDC_GRAPHICS_FREQUENCY), FREQUENCY_MINIMUM, FREQUENCY_MAXIMUM,
              GetCurrentFreq(devMode), FREQUENCY_DIGITS, " ", FREQUENCY_RANGE_ERROR);
    SetupSpin(GetDlgItem(page, IDC_GRAPHICS_ANGLE), ANGLE_MINIMUM, ANGLE_MAXIMUM, GetCurrentAng(devMode),
              ANGLE_DIGITS, unit, ANGLE_RANGE_ERROR);

    const UIGROUP* resolution = ResolutionFeature(uiData);
    // The class index selects an element of the DEVMODE's features array, so it must lie below
    // FEATURE_SELECTIONS before it is used.
    if (!resolution || resolution->classIndex >= FEATURE_SELECTIONS)
        return;
    auto* options = reinterpret_cast<LISTOBJ*>(resolution->options);
    const auto* option = reinterpret_cast<const RESOPTION*>(
        LISTOBJ_FindIndexed(options, devMode->features[resolution->classIndex]));
    // A stored selection that matches no option falls back to the first one in the list; an empty
    // list sets no fallbacks.
    if (!option)
        option = reinterpret_cast<const RESOPTION*>(options);
    if (!option)
        return;
    // The PPD value carries eight fraction bits, which the shift drops: 15360 gives 60, and so
    // does 15488 (60.5).
    SendDlgItemMessageW(page, IDC_GRAPHICS_FREQUENCY, HLVSCROLL_SET_FALLBACK, WORD(option->screenFreq >> 8), 0);
    SendDlgItemMessageW(page, IDC_GRAPHICS_ANGLE, HLVSCROLL_SET_FALLBACK, WORD(option->screenAngle >> 8), 0);
}

// Takes the combo box's selection into the DEVMODE together with what depends on it: print
// quality, two flags and the screen shown. The selection's position is used as the option's index,
// so the list must hold the options in the PPD's order.
void HandleResolutionChange(HWND page, int comboId, const PPDOBJ* ppd, UiData* uiData)
{
    const UIGROUP* resolution = ppd ? ppd->predefined[GROUP_RESOLUTION] : nullptr;
    const LRESULT selection = SendDlgItemMessageW(page, comboId, CB_GETCURSEL, 0, 0);
    // Nothing is stored for a feature marked as the printer's own, for an index outside the
    // features array, or when the list has no selection (CB_GETCURSEL then gives -1).
    if (!resolution || resolution->printerFeature || resolution->classIndex >= FEATURE_SELECTIONS || selection < 0
        || selection >= PPD_NO_OPTION)
        return;
    PSDEVMODE& devMode = uiData->devMode;
    devMode.features[resolution->classIndex] = BYTE(selection);
    const auto* option = reinterpret_cast<const RESOPTION*>(
        LISTOBJ_FindIndexed(reinterpret_cast<LISTOBJ*>(resolution->options), DWORD(selection)));
    if (option) {
        DWORD dpi = 0;
        // A name that yields no number leaves the print quality as it was.
        if (option->head.list.name && PpdLeadingNumber(option->head.list.name, &dpi))
            devMode.dm.dmPrintQuality = SHORT(dpi);
        // Both flags are written each time, so those of the previous resolution are cleared. The
        // second needs the mark as well as kind 4: kind 4 without the mark clears it.
        SetFlag(&devMode.optionFlags, PSDM_RESOLUTION_QUALITY, option->qualityMark != 0);
        SetFlag(&devMode.optionFlags2, PSDM2_RESOLUTION_KIND4, option->qualityMark != 0 && option->qualityKind == 4);
    }
    // Must follow the store into features, since the screen is looked up by the resolution in the
    // DEVMODE. The new values also become the fallbacks, so a failed check puts back the screen of
    // this resolution and not of the last one.
    ShowScreen(page, &devMode, TRUE);
}

void EnableHalftone(HWND page, BOOL enable, BOOL isColourDevice)
{
    // On a colour device the angle stays off even with a custom screen; only the frequency can be
    // edited then.
    const BOOL angle = enable && !isColourDevice;
    for (int id : {IDC_GRAPHICS_FREQUENCY_LABEL, IDC_GRAPHICS_FREQUENCY, IDC_GRAPHICS_FREQUENCY_ARROWS})
        EnableWindow(GetDlgItem(page, id), enable);
    for (int id : {IDC_GRAPHICS_ANGLE_LABEL, IDC_GRAPHICS_ANGLE, IDC_GRAPHICS_ANGLE_ARROWS})
        EnableWindow(GetDlgItem(page, id), angle);
}

void ChooseIcon(HWND page)
{
    // By all colours to black, then negative image.
    static const char* const kIcons[2][2] = {{"PAGE", "NP"}, {"ACB", "NPACB"}};
    // Reads the check boxes and not the DEVMODE, so callers must set them first. All black off
    // with negative on picks row 0, column 1: "NP".
    const char* name = kIcons[Checked(page, IDC_GRAPHICS_ALL_BLACK) ? 1 : 0][Checked(page, IDC_GRAPHICS_NEGATIVE) ? 1 : 0];
    HICON icon = LoadIconA(GetOwnModule(), name);
    SendDlgItemMessageW(page, IDC_GRAPHICS_IMAGE_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    DestroyIcon(icon);
}

void CH_SetFillSpacingIcon(HWND page, DWORD spacing)
{
    // Any value other than coarse shows as fine, so one of the two buttons is checked whatever the
    // DEVMODE holds.
    const bool coarse = spacing == FILL_SPACING_COARSE;
    HICON icon = LoadIconA(GetOwnModule(), coarse ? "RECT_COR" : "RECT_FINE");
    SendDlgItemMessageW(page, IDC_GRAPHICS_SPACING_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    CheckRadioButton(page, IDC_GRAPHICS_SPACING_COARSE, IDC_GRAPHICS_SPACING_FINE,
                     coarse ? IDC_GRAPHICS_SPACING_COARSE : IDC_GRAPHICS_SPACING_FINE);
}

INT_PTR CALLBACK fnGraphicsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiData* uiData = AttachPageUiData(dialog, lParam)) {
            PSDEVMODE& devMode = uiData->devMode;
            InitFreqAndAngle(dialog, uiData, &devMode);
            CH_SetFillSpacingIcon(dialog, devMode.fillRes);
            // Leaves out the may-change flag; Activate applies it when the page is shown.
            EnableHalftone(dialog, (devMode.optionFlags & PSDM_HT_CUSTOM) != 0, IsColourDevice(uiData));
        }
        return TRUE;
    }
    if (message == WM_DESTROY)
        return TRUE;
    // A dialog gets messages such as WM_SETFONT before WM_INITDIALOG, when no data may be attached
    // yet. FALSE leaves those to the default handling.
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam));
    default:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs);
    }
}
