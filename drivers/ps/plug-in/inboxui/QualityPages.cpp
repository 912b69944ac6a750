/*
 * Drives the colour page with its three detail dialogs, and the monochrome page. Controls are
 * filled from context->settings when a page is initialised or activated, and written back there
 * when it loses activation, so the settings carry choices from page to page; PSN_APPLY writes to
 * the sheet's own PlugInDevMode instead. Manual correction and balance are edited in
 * context->colourCopy and reach the settings only through StoreColour, while the image quality
 * dialog writes to the settings directly. SharedConduct handles the messages a page does not
 * finish itself and reports when a page has just been initialised.
 */
#include "QualityPages.h"

#include <initializer_list>
#include <string>

#include "PlugInPages.h"
#include "UiPageContext.h"
#include "UiPlugIn.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"

namespace {

// Pairs a string resource with the value stored as the item's data. The settings hold this value,
// not the item's position.
struct TListItem {
    UINT string;
    DWORD value;
};

enum ColourControl : int {
    CorrectionList = 1172,
    BalanceList = 1179,
    TintkeepList = 1198,
    CorrectionButton = 1228,
    BalanceButton = 1231,
    QualityButton = 1253,
    RgbImagesList = 1178,
    RgbTextList = 1181,
    RgbGraphicsList = 1180,
    CmykList = 1032,
    CyanSlider = 1182,
    MagentaSlider = 1193,
    YellowSlider = 1195,
    BlackSlider = 1197,
    ImageBrightnessSlider = 1250,
    ImageContrastSlider = 1249,
    // Has the same number as QualityButton, but one is a control of the image quality dialog and
    // the other of the colour page, so each lookup is made on its own window.
    SaturationSlider = 1253,
    FineLinesCheck = 1241,
    BrightnessSlider = 1252,
    ContrastSlider = 1251,
    GreyCorrectionCheck = 1254,
};

constexpr DWORD kManualCorrection = 4;
constexpr DWORD kManualBalance = 1;
constexpr short kMonochrome = 1;

// The order here is the order in which items are added, and need not follow the values: in
// kTintkeeps the second item has the value 2 and the third the value 1. A value can thus be moved
// in the list without changing stored settings.
const std::initializer_list<TListItem> kCorrections = {{104, 0}, {144, 1}, {138, 2}, {108, kManualCorrection}};
const std::initializer_list<TListItem> kBalances = {{104, 0}, {108, kManualBalance}};
const std::initializer_list<TListItem> kTintkeeps = {{104, 0}, {105, 2}, {144, 1}};
const std::initializer_list<TListItem> kRgbChoices = {{104, 0}, {139, 1}, {140, 2}, {141, 3}, {214, 5}, {144, 4}};
const std::initializer_list<TListItem> kCmykChoices = {{104, 0}, {142, 1}, {143, 2}, {146, 3}, {144, 4}};

void FillList(HWND dialog, int id, std::initializer_list<TListItem> items)
{
    for (const TListItem& item : items) {
        const std::u16string text = PlugInString(item.string);
        const LRESULT index = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The data goes to the index the list returned, which stays right if the list sorts its
        // items. An item that could not be added gets none.
        if (index >= 0)
            SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, WPARAM(index), LPARAM(item.value));
    }
}

// The item whose data is the value; none when no item has it.
void SelectValue(HWND dialog, int id, DWORD value)
{
    const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    // As an index, -1 makes CB_SETCURSEL clear the selection. A correction of 3, which has no
    // item, therefore shows as an empty choice, and SelectedValue later reads it as 0.
    WPARAM found = WPARAM(-1);
    for (LRESULT index = 0; index < count; ++index)
        if (DWORD(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(index), 0)) == value)
            found = WPARAM(index);
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, found, 0);
}

// The data of the selected item; 0 with none.
DWORD SelectedValue(HWND dialog, int id)
{
    const LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? 0 : DWORD(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(selected), 0));
}

void SetUpSlider(HWND dialog, int id, int low, int high, LONG position)
{
    HWND slider = GetDlgItem(dialog, id);
    // The limits travel as 16-bit words, and the control reads them as signed: -6 is sent as
    // 0xFFFA. The range must be set before the position, because the control forces a position
    // into its current range, and a negative one would be lost in the default range that starts at
    // 0.
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(WORD(low), WORD(high)));
    SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
    SendMessageW(slider, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(slider, TBM_SETTICFREQ, 1, 0);
    SendMessageW(slider, TBM_SETPOS, TRUE, LPARAM(position));
}

LONG SliderPosition(HWND dialog, int id)
{
    return LONG(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

UiPageContext* DialogContext(HWND dialog)
{
    // The detail dialogs store their context in DWLP_USER during WM_INITDIALOG. Until then this
    // gives null, and they leave messages unhandled.
    return reinterpret_cast<UiPageContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

PlugInDevMode* SheetPart(const UiPageContext* context)
{
    return context->params ? static_cast<PlugInDevMode*>(context->params->pOEMDM) : nullptr;
}

// ---- the colour page -----------------------------------------------------

void EnableColourButtons(HWND page)
{
    // Each detail button is usable only while its list is set to the manual method, the one case
    // in which StoreColour takes over those details.
    EnableWindow(GetDlgItem(page, CorrectionButton), SelectedValue(page, CorrectionList) == kManualCorrection);
    EnableWindow(GetDlgItem(page, BalanceButton), SelectedValue(page, BalanceList) == kManualBalance);
}

void ShowColour(HWND page, UiPageContext* context, bool initial)
{
    // The lists are filled once, at initialisation. Activation calls this again with false, as a
    // second filling would add every item twice.
    if (initial) {
        FillList(page, CorrectionList, kCorrections);
        FillList(page, BalanceList, kBalances);
        FillList(page, TintkeepList, kTintkeeps);
    }
    const PlugInColour& colour = context->settings.colour;
    SelectValue(page, CorrectionList, colour.correction);
    SelectValue(page, BalanceList, colour.balance);
    SelectValue(page, TintkeepList, colour.tintkeep);
    EnableColourButtons(page);
    // Starts the detail dialogs from the stored settings again. Details edited earlier are still
    // there only if StoreColour took them over, that is, if the manual method was chosen when the
    // page was left.
    context->colourCopy = colour;
}

// The page's choices, with the details of the copy where the page chose the
// manual methods.
void StoreColour(HWND page, const UiPageContext* context, PlugInColour* colour)
{
    const PlugInColour& copy = context->colourCopy;
    colour->correction = SelectedValue(page, CorrectionList);
    // With another method the target keeps the details it already had, so switching away from
    // manual does not erase them.
    if (colour->correction == kManualCorrection) {
        colour->rgbImages = copy.rgbImages;
        colour->rgbText = copy.rgbText;
        colour->rgbGraphics = copy.rgbGraphics;
        colour->cmykImages = copy.cmykImages;
        colour->cmykText = copy.cmykText;
        colour->cmykGraphics = copy.cmykGraphics;
    }
    colour->balance = SelectedValue(page, BalanceList);
    if (colour->balance == kManualBalance) {
        colour->cyan = copy.cyan;
        colour->magenta = copy.magenta;
        colour->yellow = copy.yellow;
        colour->black = copy.black;
    }
    colour->tintkeep = SelectedValue(page, TintkeepList);
}

void ApplyColour(HWND page, UiPageContext* context)
{
    PlugInDevMode* part = SheetPart(context);
    if (!part)
        return;
    StoreColour(page, context, &part->colour);
    // These four are not controls of the page itself: the image quality dialog has already put
    // them into the settings, so they are copied from there and not read from the window.
    part->brightness = context->settings.brightness;
    part->contrast = context->settings.contrast;
    part->saturation = context->settings.saturation;
    part->fineLines = context->settings.fineLines;
    context->changed = 1;
}

void RunDetail(HWND page, UiPageContext* context, WORD templateId, DLGPROC procedure)
{
    // A cancelled dialog, or one that could not be created, leaves the sheet unmarked.
    if (DialogBoxParamA(UiModuleHandle(), MAKEINTRESOURCEA(templateId), page, procedure,
                        reinterpret_cast<LPARAM>(context)) == IDOK)
        TellSheetChanged(page);
}

void ColourCommand(HWND page, UiPageContext* context, WORD id, WORD code)
{
    // The buttons return before the notice code is looked at. Otherwise their BN_CLICKED would
    // reach the last branch and mark the sheet changed even after a cancelled dialog.
    switch (id) {
    case CorrectionButton: RunDetail(page, context, 223, &ManualCorrectionDialogProc); return;
    case BalanceButton: RunDetail(page, context, 224, &ColourBalanceDialogProc); return;
    case QualityButton: RunDetail(page, context, 231, &ImageQualityDialogProc); return;
    default: break;
    }
    if (code == CBN_SELCHANGE) {
        EnableColourButtons(page);
        TellSheetChanged(page);
    } else if (code == BN_CLICKED) {
        TellSheetChanged(page);
    }
}

// Ends a detail dialog: OK runs the accept step first, Cancel leaves all.
template <typename Accept> INT_PTR EndDetail(HWND dialog, WORD id, Accept accept)
{
    // The accept step reads the dialog's controls, so it runs before the dialog is ended. Until
    // then edits exist only in the controls, which is why Cancel has nothing to undo.
    if (id == IDOK) {
        accept();
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// ---- the monochrome page -------------------------------------------------

void EnableMonochromeSliders(HWND page)
{
    // Brightness and contrast can be moved only while grey correction is checked.
    const BOOL grey = IsDlgButtonChecked(page, GreyCorrectionCheck) == BST_CHECKED;
    EnableWindow(GetDlgItem(page, BrightnessSlider), grey);
    EnableWindow(GetDlgItem(page, ContrastSlider), grey);
}

void ShowMonochrome(HWND page, const UiPageContext* context)
{
    const PlugInDevMode& image = context->settings;
    // Uses the same brightness, contrast and fine lines fields as the image quality dialog, so a
    // change made in one place shows up in the other. Setting up the sliders again at each
    // activation replaces their state and adds nothing.
    SetUpSlider(page, BrightnessSlider, -6, 6, image.brightness);
    SetUpSlider(page, ContrastSlider, 0, 5, image.contrast);
    CheckDlgButton(page, GreyCorrectionCheck, image.autoCorrection ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, FineLinesCheck, image.fineLines ? BST_CHECKED : BST_UNCHECKED);
    EnableMonochromeSliders(page);
}

// The sliders' positions are kept with grey correction off too: a later
// switch back on finds them as the user left them.
void StoreMonochrome(HWND page, PlugInDevMode* part)
{
    // Serves both targets: the context's settings when the page is left, and the sheet's part when
    // it is applied.
    part->brightness = SliderPosition(page, BrightnessSlider);
    part->contrast = SliderPosition(page, ContrastSlider);
    part->autoCorrection = IsDlgButtonChecked(page, GreyCorrectionCheck) == BST_CHECKED ? 1 : 0;
    part->fineLines = IsDlgButtonChecked(page, FineLinesCheck) == BST_CHECKED ? 1 : 0;
}

}

INT_PTR CALLBACK ColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiPageContext* context = StoredContext(page);
    if (message == WM_NOTIFY && context) {
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        // Breaks instead of returning, so that the activation also reaches SharedConduct below.
        case PSN_SETACTIVE: ShowColour(page, context, false); break;
        case PSN_KILLACTIVE:
            // Writes the choices to the settings on leaving, so that another page, such as the
            // profiles page when it saves, works with them.
            StoreColour(page, context, &context->settings.colour);
            AnswerNotice(page, FALSE);
            return TRUE;
        case PSN_APPLY:
            ApplyColour(page, context);
            AnswerNotice(page, PSNRET_NOERROR);
            return TRUE;
        default: break;
        }
    }
    if (message == WM_COMMAND && context) {
        ColourCommand(page, context, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    if (message == WM_HSCROLL && context) {
        TellSheetChanged(page);
        return TRUE;
    }
    UiPageContext* initialised = nullptr;
    if (!SharedConduct(page, message, lParam, FrameHelpOff, &initialised))
        return FALSE;
    if (initialised) {
        // The permission rule follows the filling, since ShowColour itself enables and disables
        // the detail buttons.
        ShowColour(page, initialised, true);
        ApplyPermission(page, initialised);
    }
    return TRUE;
}

INT_PTR CALLBACK ManualCorrectionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int rgbLists[] = {RgbImagesList, RgbTextList, RgbGraphicsList};
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* context = reinterpret_cast<UiPageContext*>(lParam);
        if (!context)
            return TRUE;
        const PlugInColour& copy = context->colourCopy;
        // In the same order as rgbLists, because the loop below pairs the two by index.
        const DWORD rgb[] = {copy.rgbImages, copy.rgbText, copy.rgbGraphics};
        for (int i = 0; i < 3; ++i) {
            FillList(dialog, rgbLists[i], kRgbChoices);
            SelectValue(dialog, rgbLists[i], rgb[i]);
        }
        FillList(dialog, CmykList, kCmykChoices);
        // The single CMYK list shows the value for images. OK writes its choice to all three
        // kinds, so differing text and graphics values are replaced.
        SelectValue(dialog, CmykList, copy.cmykImages);
        return TRUE;
    }
    UiPageContext* context = DialogContext(dialog);
    if (message != WM_COMMAND || !context)
        return FALSE;
    // Changes the copy alone. The page takes it over when it is left or applied with manual
    // correction selected.
    return EndDetail(dialog, LOWORD(wParam), [&] {
        PlugInColour& copy = context->colourCopy;
        copy.rgbImages = SelectedValue(dialog, RgbImagesList);
        copy.rgbText = SelectedValue(dialog, RgbTextList);
        copy.rgbGraphics = SelectedValue(dialog, RgbGraphicsList);
        // One CMYK choice stands for images, text and graphics alike.
        copy.cmykImages = copy.cmykText = copy.cmykGraphics = SelectedValue(dialog, CmykList);
    });
}

INT_PTR CALLBACK ColourBalanceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* context = reinterpret_cast<UiPageContext*>(lParam);
        if (!context)
            return TRUE;
        const PlugInColour& copy = context->colourCopy;
        // Each ink runs from -5 to 5 with 0 in the middle; a stored value outside that range is
        // shown, and on OK stored, as the nearest limit.
        SetUpSlider(dialog, CyanSlider, -5, 5, copy.cyan);
        SetUpSlider(dialog, MagentaSlider, -5, 5, copy.magenta);
        SetUpSlider(dialog, YellowSlider, -5, 5, copy.yellow);
        SetUpSlider(dialog, BlackSlider, -5, 5, copy.black);
        return TRUE;
    }
    UiPageContext* context = DialogContext(dialog);
    if (message != WM_COMMAND || !context)
        return FALSE;
    return EndDetail(dialog, LOWORD(wParam), [&] {
        PlugInColour& copy = context->colourCopy;
        copy.cyan = SliderPosition(dialog, CyanSlider);
        copy.magenta = SliderPosition(dialog, MagentaSlider);
        copy.yellow = SliderPosition(dialog, YellowSlider);
        copy.black = SliderPosition(dialog, BlackSlider);
    });
}

INT_PTR CALLBACK ImageQualityDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* context = reinterpret_cast<UiPageContext*>(lParam);
        if (!context)
            return TRUE;
        const PlugInDevMode& image = context->settings;
        SetUpSlider(dialog, ImageBrightnessSlider, -6, 6, image.brightness);
        SetUpSlider(dialog, ImageContrastSlider, 0, 5, image.contrast);
        SetUpSlider(dialog, SaturationSlider, 0, 5, image.saturation);
        CheckDlgButton(dialog, FineLinesCheck, image.fineLines ? BST_CHECKED : BST_UNCHECKED);
        const DEVMODEW* publicPart = context->params ? context->params->pPublicDM : nullptr;
        // For monochrome output the slider is only disabled. It still holds its position, so OK
        // stores the saturation as it was shown.
        if (publicPart && publicPart->dmColor == kMonochrome)
            EnableWindow(GetDlgItem(dialog, SaturationSlider), FALSE);
        ApplyPermission(dialog, context);
        return TRUE;
    }
    UiPageContext* context = DialogContext(dialog);
    if (message != WM_COMMAND || !context)
        return FALSE;
    return EndDetail(dialog, LOWORD(wParam), [&] {
        // Goes straight into the settings, unlike the other two detail dialogs, so no later
        // StoreColour is needed to keep it.
        PlugInDevMode& image = context->settings;
        image.brightness = SliderPosition(dialog, ImageBrightnessSlider);
        image.contrast = SliderPosition(dialog, ImageContrastSlider);
        image.saturation = SliderPosition(dialog, SaturationSlider);
        image.fineLines = IsDlgButtonChecked(dialog, FineLinesCheck) == BST_CHECKED ? 1 : 0;
    });
}

INT_PTR CALLBACK MonochromePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiPageContext* context = StoredContext(page);
    if (message == WM_NOTIFY && context) {
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        case PSN_SETACTIVE: ShowMonochrome(page, context); break;
        case PSN_KILLACTIVE:
            StoreMonochrome(page, &context->settings);
            AnswerNotice(page, FALSE);
            return TRUE;
        case PSN_APPLY:
            // Without a plug-in part nothing is stored and the context is not marked changed, but
            // the sheet is still told that applying succeeded.
            if (PlugInDevMode* part = SheetPart(context)) {
                StoreMonochrome(page, part);
                context->changed = 1;
            }
            AnswerNotice(page, PSNRET_NOERROR);
            return TRUE;
        default: break;
        }
    }
    if (message == WM_COMMAND && context) {
        // A click on either check box updates the sliders; for fine lines this sets them to the
        // state they already have.
        if (HIWORD(wParam) == BN_CLICKED) {
            EnableMonochromeSliders(page);
            TellSheetChanged(page);
        }
        return TRUE;
    }
    // Trackbars report their movement to the parent window with WM_HSCROLL and not with
    // WM_COMMAND.
    if (message == WM_HSCROLL && context) {
        TellSheetChanged(page);
        return TRUE;
    }
    UiPageContext* initialised = nullptr;
    if (!SharedConduct(page, message, lParam, FrameUntouched, &initialised))
        return FALSE;
    if (initialised) {
        ShowMonochrome(page, initialised);
        ApplyPermission(page, initialised);
    }
    return TRUE;
}
