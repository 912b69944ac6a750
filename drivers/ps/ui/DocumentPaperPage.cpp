/*
 * Runs the paper page of the printer's property sheet and feeds its preview control. The window
 * procedure finds the sheet's shared UiData, whose DEVMODE holds the settings, and passes commands
 * and notifications to handlers that write each choice into it. Create prepares the page once,
 * Activate loads every control from the DEVMODE each time the page is shown, and Leave checks and
 * stores what is left when the user moves on. A choice tied to a PPD feature is selected first,
 * then its conflicts are settled, then the lists, the preview and the sheet's changed state are
 * refreshed. Two entry points with external linkage send a DEVMODE's paper, layout and watermark
 * texts to a preview.
 */
#include "DocumentPaperPage.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "AdvancedPaper.h"
#include "Constraints.h"
#include "EdfRun.h"
#include "FormIcons.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "OptionControls.h"
#include "OutputDestination.h"
#include "PagePattern.h"
#include "PaperControl.h"
#include "PpdQuery.h"
#include "PrinterBitmap.h"
#include "PropSheetServices.h"
#include "PsForms.h"
#include "SimpleTextStore.h"
#include "SpinControl.h"
#include "SpinNumber.h"
#include "StrCopy.h"
#include "UiAccess.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Locale.h"

namespace {

// The name that stands for no text: LoadSimpleText returns it for an empty or unknown name and
// does not look it up in storage.
const WCHAR kNoSimpleText[] = u"(None)";

// Form sizes are divided by 256 before they are sent to the preview, so a width of 210000 becomes
// 820 and a height of 297000 becomes 1160.
enum : LONG { PREVIEW_UNIT_SHIFT = 8 };

// The stored record of the name, looked for where the DEVMODE says it is
// kept and then once in the other place, as a text may have moved between
// the user's key and the printer's data since the DEVMODE was saved. A name
// found in neither is sent as none, so the preview never shows a text the
// printer would not print.
SimpleTextRecord LoadSimpleText(HANDLE printer, const PSDEVMODE* devMode, const WCHAR* name, size_t nameChars,
                                DWORD source)
{
    SimpleTextLookup lookup{};
    CopyStringW(lookup.record.text, kNoSimpleText, SIMPLETEXT_TEXT_CHARS);
    // The name comes from a fixed array of the DEVMODE that may be full with no terminator, so the
    // search for its end stops at nameChars.
    const WCHAR* end = std::find(name, name + nameChars, u'\0');
    const std::u16string wanted(name, end);
    if (wanted.empty() || wanted == kNoSimpleText)
        return lookup.record;
    // With source 1 the printer's data is asked first and the user's key second; with source 0 it
    // is the other way round. The flip at the end of the loop body makes the second attempt use
    // the place not yet tried.
    DWORD place = source ? SIMPLETEXT_SOURCE_PRINTER : SIMPLETEXT_SOURCE_USER;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The record is both the question and the answer of the lookup, so its name and place are
        // written again before each attempt rather than trusting what a failed one left there.
        CopyStringW(lookup.record.text, wanted.c_str(), SIMPLETEXT_TEXT_CHARS);
        lookup.record.source = place;
        if (ParseSimpleTextInReg(printer, devMode, &lookup) == 1)
            return lookup.record;
        place = place == SIMPLETEXT_SOURCE_PRINTER ? SIMPLETEXT_SOURCE_USER : SIMPLETEXT_SOURCE_PRINTER;
    }
    // Built afresh instead of reusing the lookup's record, which still carries the wanted name
    // after two failed attempts.
    SimpleTextRecord none{};
    CopyStringW(none.text, kNoSimpleText, SIMPLETEXT_TEXT_CHARS);
    return none;
}

// The selected option of the duplex feature, 0 when the PPD has no such feature or its index lies
// outside the DEVMODE's selection array. The index comes from the PPD, so it must be checked
// before it is used on the array.
WORD TwoSidedSelection(const PPDOBJ* ppd, const PSDEVMODE* devMode)
{
    const UIGROUP* duplex = ppd->predefined[GROUP_DUPLEX];
    if (!duplex || duplex->classIndex >= FEATURE_SELECTIONS)
        return 0;
    return devMode->features[duplex->classIndex];
}

} // namespace

// Sends the preview everything about the sheet but its size and caption, and returns those through
// formName, width and height for ChangePaperDisplay to send. When no form is found the name stays
// empty and both sizes stay 0.
void SendPaperLayout(HWND preview, UiData* uiData, const PSDEVMODE* devMode, WCHAR (&formName)[32], LONG& width,
                     LONG& height)
{
    formName[0] = 0;
    width = height = 0;
    // When the printer's own settings decide the pages per sheet, index 0 is sent whatever the
    // DEVMODE's index says.
    SendMessageW(preview, PAPER_SET_NUP, devMode->nupPreviewOne ? 0 : devMode->pagesPerSheet, 0);
    SendMessageW(preview, PAPER_SET_ORIENTATION, WPARAM(devMode->dm.dmOrientation), 0);
    // The message counts from 1: option 0 is sent as 1, the long edge option 1 as 2 and the short
    // edge option 2 as 3.
    if (uiData->ppd && PpdSupportDuplex(uiData->ppd))
        SendMessageW(preview, PAPER_SET_TWO_SIDED, WPARAM(TwoSidedSelection(uiData->ppd, devMode)) + 1, 0);

    // The check may rewrite the paper it is given; the preview only looks.
    PSDEVMODE checked = *devMode;
    FORMCHECK form{};
    if (ValidateDevModeForm(uiData->printer, &checked, &form, uiData->ppd) != FORM_CHECK_NONE) {
        // The form's own name is preferred; the name inside the check result serves when the form
        // has none. The copy is cut to the 32 characters of formName.
        CopyStringW(formName, form.form.pName ? form.form.pName : form.name, std::size(formName));
        width = std::max<LONG>(0, form.form.Size.cx);
        height = std::max<LONG>(0, form.form.Size.cy);
    }
    // The sides are exchanged only when they disagree with the orientation, so a form defined
    // wider than high also comes out right. A form of 210000 by 297000 is left alone in portrait
    // and becomes 297000 by 210000 in landscape.
    const bool landscape = devMode->dm.dmOrientation == DMORIENT_LANDSCAPE;
    if (landscape ? width < height : width > height)
        std::swap(width, height);

    // The initializer is positional, so its order must follow the members of PaperLayout. The
    // envelope entry reads formName, which is why the form has to be looked up before this point.
    const PaperLayout layout = {
        DWORD(devMode->nupBorder != 0),
        DWORD((devMode->optionFlags & PSDM_MIRROR) != 0),
        DWORD((devMode->optionFlags & PSDM_ROTATE180) != 0),
        DWORD(GetFormIconID(formName) == FORM_ICON_ENVELOPE),
        DWORD(devMode->nupOrder),
        0,
        devMode->overlayPages,
        devMode->watermarkOver,
        DWORD(devMode->pageLayout),
        DWORD(devMode->bookletEdge),
        devMode->bookletFoldMarks,
        DWORD(devMode->posterSize),
        devMode->posterCropMarks,
    };
    // SendMessageW returns only after the preview has handled the message, so the address of a
    // local structure may be passed; PostMessageW could not be used in its place.
    SendMessageW(preview, PAPER_SET_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
}

// Brings the whole preview in line with the DEVMODE: both watermark texts, the layout, then size
// and caption, and a repaint at the end. It does nothing when the page has no preview control or a
// pointer is null.
void ChangePaperDisplay(HWND page, UiData* uiData, PSDEVMODE* devMode)
{
    HWND preview = GetDlgItem(page, IDC_PAPER_PREVIEW);
    if (!preview || !uiData || !devMode)
        return;
    const SimpleTextRecord first = LoadSimpleText(uiData->printer, devMode, devMode->watermarkFirst,
                                                  std::size(devMode->watermarkFirst), devMode->watermarkFirstShared);
    const SimpleTextRecord other = LoadSimpleText(uiData->printer, devMode, devMode->watermarkOthers,
                                                  std::size(devMode->watermarkOthers), devMode->watermarkOthersShared);
    SendMessageW(preview, PAPER_SET_FIRST_TEXT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(preview, PAPER_SET_OTHER_TEXT, 0, reinterpret_cast<LPARAM>(&other));

    WCHAR formName[32] = {};
    LONG width = 0, height = 0;
    SendPaperLayout(preview, uiData, devMode, formName, width, height);

    // A booklet's sheet holds two pages side by side: its paper turned.
    const WPARAM shownWidth = WPARAM(width >> PREVIEW_UNIT_SHIFT);
    const LPARAM shownHeight = LPARAM(height >> PREVIEW_UNIT_SHIFT);
    // The two sides trade places for a booklet: a portrait sheet of 820 by 1160 units is shown as
    // 1160 by 820.
    if (devMode->pageLayout == PAPER_LAYOUT_BOOKLET)
        SendMessageW(preview, PAPER_SET_SIZE, WPARAM(shownHeight), LPARAM(shownWidth));
    else
        SendMessageW(preview, PAPER_SET_SIZE, shownWidth, shownHeight);
    SendMessageW(preview, PAPER_SET_CAPTION, 0, reinterpret_cast<LPARAM>(formName));
    InvalidateRect(preview, nullptr, TRUE);
}

namespace {

// Several of these numbers must stay consecutive. The code computes radio ids by adding to
// IDC_TWO_SIDED_NONE and IDC_ORDER_ACROSS, and disables everything from IDC_PAGES_PER_SHEET to
// IDC_ORDER_DOWN (2387 to 2391) as one range, which takes in the border box and the order label.
enum : int {
    IDC_PAPER_SIZE_LABEL = 2350,
    IDC_PAPER_SIZE = 2351,
    IDC_PORTRAIT = 2359,
    IDC_LANDSCAPE = 2360,
    IDC_MIRROR = 2361,
    IDC_ROTATE180 = 2362,
    IDC_TWO_SIDED_NONE = 2371,
    IDC_TWO_SIDED_LONG = 2372,
    IDC_TWO_SIDED_SHORT = 2373,
    IDC_PAGES_PER_SHEET = 2387,
    IDC_PAGE_BORDER = 2388,
    IDC_PAGE_ORDER_LABEL = 2389,
    IDC_ORDER_ACROSS = 2390,
    IDC_ORDER_DOWN = 2391,
    IDC_NUP_BY_PRINTER = 2395,
    IDC_MEDIA_TYPE_LABEL = 2396,
    IDC_NUP_PRINTER_SETTINGS = 2398,
    IDC_LAST_PAGE_FIRST = 2403,
    IDC_MANUAL_TWO_SIDED = 2404,
    IDC_BLACK_AND_WHITE = 2050,
    PRINTER_PICTURE = 3002,
};
// The strings 161 to 168 fill the pages-per-sheet list in order, and the DEVMODE's pagesPerSheet
// stores the position in that list, not a number of pages.
enum : UINT { IDS_PAGES_PER_SHEET_FIRST = 161, PAGES_PER_SHEET_CHOICES = 8 };
enum : LONG { COPIES_MAXIMUM = 9999 };
enum : WPARAM { COPIES_DIGITS = 5 };
enum : WORD { COPIES_RANGE_ERROR = 809 };
enum : WPARAM { DOCUMENT_SHEET = 0 };
// A label this long still fits the box's width on one line.
enum : int { ONE_LINE_LABEL_CHARS = 28 };
// The pages-per-sheet index from which the page order matters (4 pages).
enum : WORD { FIRST_ORDERED_NUP = 3 };
// Without PSDM2_WIN_BIN_INDEX a source option is stored in dmDefaultSource as its index plus 255.
// Option 1 becomes 256, which is DMBIN_USER, so these values stay clear of the standard Windows
// bins.
enum : short { BIN_NUMBER_BASE = 255 };
// A printer data value's name: at most this long, no control characters.
enum : size_t { VALUE_NAME_CHARS = 255 };
// The low ten bits of a language id name the primary language: 0x0411 masked with 0x3FF gives
// 0x11, Japanese, whatever the sublanguage.
enum : WORD { LANG_PRIMARY_MASK = 0x3FF, LANG_CHINESE_ID = 0x04, LANG_JAPANESE_ID = 0x11, LANG_KOREAN_ID = 0x12 };

// Pairs of a control id and its help topic, ended by a pair of zeros. A new control needs its own
// pair here to have help.
const DWORD kHelpPairs[] = {2350, 5100, 2351, 5100, 2352, 5101, 2353, 5101, 2354, 5102, 2355, 5102, 2356, 5103,
                            2357, 5103, 2399, 5122, 2400, 5122, 2358, 5099, 2359, 5111, 2360, 5112, 2361, 5113,
                            2362, 5114, 2392, 5120, 2393, 5120, 2370, 5099, 2371, 5104, 2372, 5105, 2373, 5106,
                            2375, 5107, 2376, 5107, 2385, 5107, 2050, 6000, 2382, 5110, 3002, 5096, 3001, 5096,
                            2396, 5094, 2397, 5094, 2401, 5097, 2402, 5097, 2403, 5125, 2404, 7102, 2364, 5099,
                            2387, 5115, 2388, 5116, 2389, 5117, 2390, 5118, 2391, 5119, 2395, 5121, 2398, 5123,
                            0,    0};

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void Check(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND page, int id, bool on)
{
    EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE);
}

// Both ends are included, and so is each id between them, labels too.
void EnableRange(HWND page, int first, int last, bool on)
{
    for (int id = first; id <= last; ++id)
        Enable(page, id, on);
}

// The EDF utility's presence, looked up once when the page is made: the
// page's own window word, so two sheets of one program keep their own.
bool EdfInstalled(HWND page)
{
    return GetWindowLongPtrA(page, GWLP_USERDATA) != 0;
}

// Booklet and poster fix how pages are placed on the sheet, so the pages-per-sheet controls are
// off for them and Leave does not touch their pageLayout.
bool SpecialLayout(const PSDEVMODE& devMode)
{
    return devMode.pageLayout == PAPER_LAYOUT_BOOKLET || devMode.pageLayout == PAPER_LAYOUT_POSTER;
}

// Duplexing by hand needs the PPD's flag and the code for both the front and the back; with one of
// them absent the manual box is hidden.
bool ManualDuplexProcedure(const PPDOBJ* ppd)
{
    return ppd && ppd->manualDuplex && ppd->duplexFront && ppd->duplexBack;
}

UIGROUP* PaperSizeFeature(const UiData* uiData)
{
    return uiData->ppd ? uiData->ppd->predefined[GROUP_PAGESIZE] : nullptr;
}

UIGROUP* PaperSourceFeature(const UiData* uiData)
{
    return uiData->ppd ? uiData->ppd->predefined[GROUP_INPUTSLOT] : nullptr;
}

UIGROUP* TwoSidedFeature(const UiData* uiData)
{
    return uiData->ppd ? uiData->ppd->predefined[GROUP_DUPLEX] : nullptr;
}

UIGROUP* MediaTypeFeature(const UiData* uiData)
{
    if (!uiData->ppd)
        return nullptr;
    // Two keywords are tried in turn, so a PPD that has both is driven by MediaType.
    UIGROUP* feature = FindFeatureByKeyword(uiData, "MediaType");
    return feature ? feature : FindFeatureByKeyword(uiData, "KWMediaType");
}

UIGROUP* OutputToFeature(const UiData* uiData)
{
    return uiData->ppd ? FindFeatureByKeyword(uiData, "OutputTo") : nullptr;
}

// PPD_NO_OPTION stands for a feature with no selection, so callers can tell it from option 0,
// which is a real choice.
BYTE Selection(UiData* uiData, const UIGROUP* feature)
{
    const BYTE* selection = FeatureSelection(uiData, feature);
    return selection ? *selection : BYTE(PPD_NO_OPTION);
}

// Outside its layout the system's language decides whether a short label
// may take one line: East Asian scripts need the box's full height.
bool FarEastSystem()
{
    const WORD primary = GetSystemDefaultLangID() & LANG_PRIMARY_MASK;
    return primary == LANG_CHINESE_ID || primary == LANG_JAPANESE_ID || primary == LANG_KOREAN_ID;
}

RECT ChildRect(HWND page, int id)
{
    RECT rect{};
    HWND child = GetDlgItem(page, id);
    if (!child)
        return rect;
    GetWindowRect(child, &rect);
    // A RECT is two points, hence the count of 2. A null source window means screen coordinates,
    // which are turned into the page's own, the ones MoveWindow expects for a child.
    MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// Keeps the lower half of the box: one from 100 to 120 ends up from 110 to 120. Each call halves
// the height again, so it belongs in Create, which runs once, and not in Activate.
void FitLastPageFirstLabel(HWND page)
{
    if (FarEastSystem())
        return;
    HWND box = GetDlgItem(page, IDC_LAST_PAGE_FIRST);
    if (!box || GetWindowTextLengthW(box) > ONE_LINE_LABEL_CHARS)
        return;
    const RECT rect = ChildRect(page, IDC_LAST_PAGE_FIRST);
    const LONG half = (rect.bottom - rect.top) / 2;
    MoveWindow(box, rect.left, rect.top + half, rect.right - rect.left, half, TRUE);
}

// The name the paper's source is remembered under; empty when the paper
// has none a printer data value may carry.
std::u16string PaperMemoryName(UiData* uiData)
{
    std::u16string name;
    const OPTIONHEAD* option = nullptr;
    // The PPD's selected page size names the paper when there is one; otherwise the form name in
    // the DEVMODE does. An option without a translation gives an empty name and does not fall back
    // to the form name.
    if (const UIGROUP* pageSize = PaperSizeFeature(uiData); pageSize && Selection(uiData, pageSize) != PPD_NO_OPTION)
        option = SelectedFeatureOption(uiData, pageSize);
    if (option) {
        if (!option->translation)
            return name;
        // One character more than the limit fits before the terminator, so a name of 256
        // characters is seen as too long below and dropped instead of being shortened to match
        // some other paper's name.
        WCHAR wide[VALUE_NAME_CHARS + 2] = {};
        CopyStr2Unicode(wide, option->translation, int(std::size(wide)));
        name = wide;
    } else {
        const WCHAR* formName = uiData->devMode.dm.dmFormName;
        name.assign(formName, std::find(formName, formName + std::size(uiData->devMode.dm.dmFormName), u'\0'));
    }
    // A name that is too long or holds a control character is given up entirely, which makes both
    // the reading and the writing of the remembered source do nothing.
    const bool control = std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
    if (name.size() > VALUE_NAME_CHARS || control)
        name.clear();
    return name;
}

// The source remembered with the paper; 0 when it has none.
DWORD ReadFormReference(UiData* uiData)
{
    const std::u16string name = PaperMemoryName(uiData);
    if (name.empty())
        return 0;
    DWORD type = 0, value = 0, needed = 0;
    // The value's name is just a paper's name, so what is found may not be a remembered source.
    // Only a DWORD of exactly four bytes is accepted; anything else counts as nothing remembered.
    if (HlvGetPrinterData(uiData->printer, name.c_str(), &type, reinterpret_cast<LPBYTE>(&value), sizeof(value),
                          &needed) != ERROR_SUCCESS ||
        type != REG_DWORD || needed != sizeof(value))
        return 0;
    return value;
}

// With PSDM2_WIN_BIN_INDEX set, dmDefaultSource holds the PPD's own bin number, which does not
// give the option's index, so the selection is read instead. Without it the index is recovered by
// subtraction: 258 gives tray 3.
void TellPrinterPictureTray(HWND page, UiData* uiData)
{
    const PSDEVMODE& devMode = uiData->devMode;
    const WPARAM tray = (devMode.optionFlags2 & PSDM2_WIN_BIN_INDEX)
                            ? WPARAM(Selection(uiData, PaperSourceFeature(uiData)))
                            : WPARAM(devMode.dm.dmDefaultSource - BIN_NUMBER_BASE);
    SendDlgItemMessageW(page, PRINTER_PICTURE, PTRBMP_SET_INPUT, tray, 0);
}

// The PPD's bin number of the source option, DMBIN_FORMSOURCE when it has
// none.
short SourceBin(UiData* uiData, DWORD option)
{
    const UIGROUP* source = PaperSourceFeature(uiData);
    const auto* slot = source ? (const SLOTOPTION*)LISTOBJ_FindIndexed((LISTOBJ*)source->options, option) : nullptr;
    return slot && slot->winBin ? short(slot->winBin) : short(DMBIN_FORMSOURCE);
}

// Index 0 switches off the border and both order radios, indexes 1 and 2 allow the border alone,
// and 3 or more allow all three.
void ShowPagesPerSheetChoices(HWND page, const PSDEVMODE& devMode)
{
    Enable(page, IDC_PAGE_BORDER, devMode.pagesPerSheet > 0);
    Enable(page, IDC_ORDER_ACROSS, devMode.pagesPerSheet >= FIRST_ORDERED_NUP);
    Enable(page, IDC_ORDER_DOWN, devMode.pagesPerSheet >= FIRST_ORDERED_NUP);
}

void Preview(HWND page, UiData* uiData)
{
    ChangePaperDisplay(page, uiData, &uiData->devMode);
}

void InitializeCopy(HWND page, const UiData* uiData)
{
    HWND copies = GetDlgItem(page, IDC_COPIES);
    const THlvScrollRange range = {1, COPIES_MAXIMUM};
    SendMessageW(copies, HLVSCROLL_SET_RANGE, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(copies, HLVSCROLL_SET_VALUE, WPARAM(uiData->devMode.dm.dmCopies), 0);
    // Five characters leave room for a number above the maximum of 9999, such as 12345, so Leave
    // has the control check its value before taking it.
    SendMessageW(copies, HLVSCROLL_LIMIT_TEXT, COPIES_DIGITS, 0);
    SendMessageW(copies, HLVSCROLL_SET_DECIMALS, 0, 0);
    SendMessageW(copies, HLVSCROLL_SET_UNIT, reinterpret_cast<WPARAM>(" "), 0);
    SendMessageW(copies, HLVSCROLL_SET_ERROR, COPIES_RANGE_ERROR, 0);
}

// Shows the selection and changes nothing in the DEVMODE. Option 0, and a PPD without a duplex
// feature, both come out as the one-sided radio.
void SetDuplex(HWND page, UiData* uiData)
{
    const BYTE selection = Selection(uiData, TwoSidedFeature(uiData));
    const int radio = selection == 1 ? IDC_TWO_SIDED_LONG : selection == 2 ? IDC_TWO_SIDED_SHORT : IDC_TWO_SIDED_NONE;
    CheckRadioButton(page, IDC_TWO_SIDED_NONE, IDC_TWO_SIDED_SHORT, radio);
}

// The radios stacked at the manual two-sided box's left edge, a quarter of
// the way from the group's top to the box each.
void MoveTwoSidedRadios(HWND page)
{
    const RECT group = ChildRect(page, IDC_TWO_SIDED_FIRST);
    const RECT box = ChildRect(page, IDC_MANUAL_TWO_SIDED);
    const LONG step = (box.top - group.top) / 4;
    for (int n = 1; n <= 3; ++n) {
        const int id = IDC_TWO_SIDED_NONE + n - 1;
        const RECT radio = ChildRect(page, id);
        MoveWindow(GetDlgItem(page, id), box.left, step * n, radio.right - radio.left, radio.bottom - radio.top,
                   TRUE);
    }
}

// The radio of a binding the PPD has no code for, disabled; a DEVMODE
// asking for it gets the other one when select is set.
void DisableMissingBindings(HWND page, UiData* uiData, BOOL select)
{
    const PPDOBJ* ppd = uiData->ppd;
    const UIGROUP* duplex = TwoSidedFeature(uiData);
    const SHORT asked = uiData->devMode.dm.dmDuplex;
    const struct {
        SHORT duplex;
        int radio;
    } bindings[] = {{DMDUP_VERTICAL, IDC_TWO_SIDED_LONG}, {DMDUP_HORIZONTAL, IDC_TWO_SIDED_SHORT}};
    for (const auto& binding : bindings) {
        // A binding whose code is found is passed over, not enabled: this function only switches
        // radios off, so it has to run after anything that enables the group.
        if (PpdFindDuplexCode(ppd, MapDevModeDuplexOption(binding.duplex)))
            continue;
        Enable(page, binding.radio, false);
        if (select && asked == binding.duplex)
            SelectOptionAt(uiData, duplex, 1);
    }
}

// Sets up the two-sided group from the PPD and the DEVMODE. A printer that cannot duplex gets the
// whole group disabled and the manual box hidden, with no radio chosen here.
void InitializeDuplex(HWND page, UiData* uiData)
{
    const PPDOBJ* ppd = uiData->ppd;
    if (!ppd || !PpdSupportDuplex(ppd)) {
        EnableRange(page, IDC_TWO_SIDED_FIRST, IDC_TWO_SIDED_LAST, false);
        ShowWindow(GetDlgItem(page, IDC_MANUAL_TWO_SIDED), SW_HIDE);
        return;
    }
    DisableMissingBindings(page, uiData, TRUE);
    if (ManualDuplexProcedure(ppd))
        MoveTwoSidedRadios(page);
    else
        ShowWindow(GetDlgItem(page, IDC_MANUAL_TWO_SIDED), SW_HIDE);
    SetDuplex(page, uiData);
    // Comes last so that a booklet or poster turns the whole group off, after the current choice
    // has been shown in it.
    if (SpecialLayout(uiData->devMode))
        EnableRange(page, IDC_TWO_SIDED_FIRST, IDC_TWO_SIDED_LAST, false);
}

// Fills both lists afresh on each activation. The paper list must keep the order of paperNames,
// because SetFormNameAndSource selects by index. Each paper also carries its index as item data,
// which HandlePaperChange reads back; a source is known by its position alone.
void InitializeFormTypeAndFormSourceListBox(HWND page, const UiData* uiData)
{
    HWND forms = GetDlgItem(page, IDC_PAPER_SIZE);
    SendMessageW(forms, CB_RESETCONTENT, 0, 0);
    for (DWORD n = 0; uiData->paperNames && n < uiData->paperCount; ++n) {
        const LRESULT item = SendMessageW(forms, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(uiData->paperNames[n]));
        SendMessageW(forms, CB_SETITEMDATA, WPARAM(item), LPARAM(n));
    }
    HWND sources = GetDlgItem(page, IDC_PAPER_SOURCE);
    SendMessageW(sources, CB_RESETCONTENT, 0, 0);
    for (DWORD n = 0; uiData->binNames && n < uiData->binCount; ++n)
        SendMessageW(sources, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(uiData->binNames[n]));
}

// Selects the DEVMODE's paper and source in the lists, but also rewrites dmDefaultSource from the
// PPD selection, so it is more than a display step. It must follow the filling of both lists.
void SetFormNameAndSource(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    WORD form = SearchPaper(&devMode, uiData->paperCount, uiData->paperNames, uiData->paperNumbers);
    // A paper that is not in the list is shown as the first entry.
    if (form == PAPER_NOT_FOUND)
        form = 0;
    SendDlgItemMessageW(page, IDC_PAPER_SIZE, CB_SETCURSEL, form, 0);
    const BYTE source = Selection(uiData, PaperSourceFeature(uiData));
    const bool binNumbers = (devMode.optionFlags2 & PSDM2_WIN_BIN_INDEX) != 0;
    if (source == 0 || source == PPD_NO_OPTION)
        devMode.dm.dmDefaultSource = DMBIN_FORMSOURCE;
    else
        devMode.dm.dmDefaultSource = binNumbers ? SourceBin(uiData, source) : short(source + BIN_NUMBER_BASE);
    // Source option 3 without the bin number flag was stored as 258 above and shows entry 3 when
    // DM_DEFAULTSOURCE is set. DMBIN_FORMSOURCE lies below 255, so it leaves entry 0, the same
    // entry TakeSource turns into DMBIN_FORMSOURCE.
    WPARAM shown = 0;
    if (binNumbers)
        shown = source;
    else if ((devMode.dm.dmFields & DM_DEFAULTSOURCE) && devMode.dm.dmDefaultSource > BIN_NUMBER_BASE)
        shown = WPARAM(devMode.dm.dmDefaultSource - BIN_NUMBER_BASE);
    SendDlgItemMessageW(page, IDC_PAPER_SOURCE, CB_SETCURSEL, shown, 0);
}

// A choice in one feature can conflict with options of another, so all four lists are updated
// against the whole DEVMODE after each change. The handlers settle conflicts first and call this
// afterwards, so that the lists reflect the final selections. Features the PPD lacks are skipped.
void UpdateAllConstraints(HWND page, UiData* uiData)
{
    if (const UIGROUP* outputTo = OutputToFeature(uiData))
        UpdateHLV_CBConstraints(page, IDC_OUTPUT_TO, outputTo, uiData, &uiData->devMode);
    if (const UIGROUP* pageSize = PaperSizeFeature(uiData))
        UpdateHLV_CBConstraints(page, IDC_PAPER_SIZE, pageSize, uiData, &uiData->devMode);
    if (const UIGROUP* source = PaperSourceFeature(uiData))
        UpdateHLV_CBConstraints(page, IDC_PAPER_SOURCE, source, uiData, &uiData->devMode);
    if (const UIGROUP* media = MediaTypeFeature(uiData))
        UpdateHLV_CBConstraints(page, IDC_MEDIA_TYPE, media, uiData, &uiData->devMode);
}

// The selection's source taken into the DEVMODE; TRUE when the conflicts
// it made were resolved.
BOOL TakeSource(HWND page, UiData* uiData)
{
    const LRESULT item = SendDlgItemMessageW(page, IDC_PAPER_SOURCE, CB_GETCURSEL, 0, 0);
    // A remembered source past the end of the list leaves nothing selected, and the list then
    // answers -1; that is taken as entry 0.
    const DWORD index = item < 0 ? 0 : DWORD(item);
    UIGROUP* source = PaperSourceFeature(uiData);
    SelectOptionAt(uiData, source, index);
    DEVMODEW& dm = uiData->devMode.dm;
    if (index == 0)
        dm.dmDefaultSource = DMBIN_FORMSOURCE;
    else if (uiData->devMode.optionFlags2 & PSDM2_WIN_BIN_INDEX)
        dm.dmDefaultSource = SourceBin(uiData, index);
    else
        dm.dmDefaultSource = short(index + BIN_NUMBER_BASE);
    dm.dmFields |= DM_DEFAULTSOURCE;
    return source ? HandleConstraintConflicts(source, page, uiData) : FALSE;
}

void HandleSourceChange(HWND page, UiData* uiData)
{
    // Settling a conflict can change other selections, so paper and source are shown again from
    // the DEVMODE.
    if (TakeSource(page, uiData))
        SetFormNameAndSource(page, uiData);
    UpdateAllConstraints(page, uiData);
    TellPrinterPictureTray(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

// Takes the chosen paper, brings back the source last used with it, then settles the conflicts of
// the source and after them those of the paper. Each step works on the selections the one before
// it left.
void HandlePaperChange(HWND page, UiData* uiData)
{
    HWND forms = GetDlgItem(page, IDC_PAPER_SIZE);
    const LRESULT item = SendMessageW(forms, CB_GETCURSEL, 0, 0);
    if (item < 0)
        return;
    const DWORD form = DWORD(SendMessageW(forms, CB_GETITEMDATA, WPARAM(item), 0));
    // This also catches a failed read of the item data: CB_ERR cast to a DWORD is the largest
    // value and never below the paper count.
    if (form >= uiData->paperCount)
        return;
    DEVMODEW& dm = uiData->devMode.dm;
    // An explicit length and width in a DEVMODE override its paper size, so their bits are cleared
    // when a named form is chosen.
    dm.dmFields = (dm.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE | DM_FORMNAME;
    UIGROUP* pageSize = PaperSizeFeature(uiData);
    SelectOptionAt(uiData, pageSize, form);
    dm.dmPaperSize = short(uiData->paperNumbers[form]);
    // DM_FORMNAME now says the name is the form's: the memory of a user
    // form is kept under it.
    CopyStringW(dm.dmFormName, uiData->paperNames[form], std::size(dm.dmFormName));
    // The selection and the form name must be set before this line, because ReadFormReference
    // builds its lookup name from them; earlier it would find the previous paper's source.
    // HandleSourceChange then reads the entry selected here.
    SendDlgItemMessageW(page, IDC_PAPER_SOURCE, CB_SETCURSEL, WPARAM(ReadFormReference(uiData)), 0);
    HandleSourceChange(page, uiData);
    if (pageSize && HandleConstraintConflicts(pageSize, page, uiData)) {
        // Settling the conflict may have moved the selection to another page size, so the paper
        // number is taken again from the option now selected.
        if (const auto* option = (const MEDIAOPTION*)SelectedFeatureOption(uiData, pageSize))
            dm.dmPaperSize = short(option->winPaper);
        SetFormNameAndSource(page, uiData);
        SetDuplex(page, uiData);
    }
    UpdateAllConstraints(page, uiData);
    Preview(page, uiData);
    TellPrinterPictureTray(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

void HandleMediaTypeChange(HWND page, UiData* uiData)
{
    UIGROUP* media = MediaTypeFeature(uiData);
    const LRESULT item = SendDlgItemMessageW(page, IDC_MEDIA_TYPE, CB_GETCURSEL, 0, 0);
    if (!media || item < 0)
        return;
    SelectOptionAt(uiData, media, DWORD(item));
    // The media a tray holds is what the PPD constrains, so the tray's
    // conflicts are the ones the user settles.
    if (UIGROUP* source = PaperSourceFeature(uiData); source && HandleConstraintConflicts(source, page, uiData))
        SetFormNameAndSource(page, uiData);
    UpdateAllConstraints(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

// The counterpart of ReadFormReference: stores the source option's index under the paper's name in
// the printer's data. The value has to stay a DWORD, since the reader refuses any other type or
// size.
void WriteCurrentFormReference(UiData* uiData)
{
    const std::u16string name = PaperMemoryName(uiData);
    if (name.empty())
        return;
    DWORD value = Selection(uiData, PaperSourceFeature(uiData));
    HlvSetPrinterData(uiData->printer, name.c_str(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof(value));
}

void Create(HWND page, UiData* uiData)
{
    // Done first, as EdfInstalled answers from this window word for as long as the page lives.
    SetWindowLongPtrA(page, GWLP_USERDATA, IsEDFInstalled(&uiData->devMode, uiData->printer) ? 1 : 0);
    if (UIGROUP* media = MediaTypeFeature(uiData)) {
        InitHLV_CBCntrl(page, IDC_MEDIA_TYPE, media, uiData);
    } else {
        Enable(page, IDC_MEDIA_TYPE_LABEL, false);
        Enable(page, IDC_MEDIA_TYPE, false);
    }
    InitializeOutputTo(page, uiData->ppd);
    UpdateFileName(page, FALSE, uiData);
    InitializeCopy(page, uiData);
    HWND nup = GetDlgItem(page, IDC_PAGES_PER_SHEET);
    for (UINT n = 0; n < PAGES_PER_SHEET_CHOICES; ++n) {
        WCHAR text[16] = {};
        LoadStringW(GetLangResModule(), IDS_PAGES_PER_SHEET_FIRST + n, text, int(std::size(text)));
        SendMessageW(nup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // A booklet needs two-sided printing, so the layout is dropped when the printer cannot duplex.
    if (!PpdSupportDuplex(uiData->ppd) && uiData->devMode.pageLayout == PAPER_LAYOUT_BOOKLET)
        uiData->devMode.pageLayout = 0;
    FitLastPageFirstLabel(page);
}

// Loads the controls from the DEVMODE each time the page is shown, as other pages of the sheet
// share it. The order matters: later steps switch off controls that earlier ones enabled, so a new
// rule that disables something must come after the steps that enable it.
void Activate(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    const bool edf = EdfInstalled(page);
    if (edf) {
        Check(page, IDC_LAST_PAGE_FIRST, devMode.lastPageFirst != 0);
    } else {
        Enable(page, IDC_LAST_PAGE_FIRST, false);
        // Without the EDF utility the setting is cleared as well as its box, so it does not stay
        // on where the user cannot change it.
        devMode.lastPageFirst = 0;
    }
    CheckRadioButton(page, IDC_PORTRAIT, IDC_LANDSCAPE,
                     devMode.dm.dmOrientation == DMORIENT_PORTRAIT ? IDC_PORTRAIT : IDC_LANDSCAPE);
    Check(page, IDC_MIRROR, (devMode.optionFlags & PSDM_MIRROR) != 0);
    Check(page, IDC_ROTATE180, (devMode.optionFlags & PSDM_ROTATE180) != 0);

    const bool special = SpecialLayout(devMode);
    if (special) {
        for (int id : {IDC_PAGES_PER_SHEET, IDC_PAGE_BORDER, IDC_NUP_BY_PRINTER, IDC_NUP_PRINTER_SETTINGS,
                       IDC_ORDER_ACROSS, IDC_ORDER_DOWN})
            Enable(page, id, false);
        if (edf)
            Enable(page, IDC_LAST_PAGE_FIRST, true);
    } else {
        for (int id : {IDC_PAGES_PER_SHEET, IDC_PAGE_BORDER, IDC_NUP_PRINTER_SETTINGS, IDC_ORDER_ACROSS,
                       IDC_ORDER_DOWN})
            Enable(page, id, true);
        // Printing pages per sheet by the printer and last page first exclude each other; each box
        // is disabled while the other is checked.
        Enable(page, IDC_NUP_BY_PRINTER, !Checked(page, IDC_LAST_PAGE_FIRST));
    }

    Check(page, IDC_PAGE_BORDER, devMode.nupBorder != 0);
    if (devMode.pagesPerSheet == 0)
        Enable(page, IDC_PAGE_BORDER, false);
    const bool printerCan = uiData->ppd && uiData->ppd->nupDevice;
    Check(page, IDC_NUP_BY_PRINTER, devMode.nupByPrinter != 0);
    if (!printerCan)
        Enable(page, IDC_NUP_BY_PRINTER, false);
    Check(page, IDC_NUP_PRINTER_SETTINGS, devMode.nupPreviewOne != 0);
    Enable(page, IDC_NUP_PRINTER_SETTINGS, devMode.nupByPrinter != 0 && printerCan);
    // When the printer does the layout with its own settings, the driver's choices have no use, so
    // the list, border, order label and both order radios go off together.
    if (devMode.nupByPrinter && devMode.nupPreviewOne)
        EnableRange(page, IDC_PAGES_PER_SHEET, IDC_ORDER_DOWN, false);

    SendDlgItemMessageW(page, IDC_PAGES_PER_SHEET, CB_SETCURSEL, devMode.pagesPerSheet, 0);
    CheckRadioButton(page, IDC_ORDER_ACROSS, IDC_ORDER_DOWN, IDC_ORDER_ACROSS + (devMode.nupOrder ? 1 : 0));
    if (devMode.pagesPerSheet < FIRST_ORDERED_NUP) {
        Enable(page, IDC_ORDER_ACROSS, false);
        Enable(page, IDC_ORDER_DOWN, false);
    }

    if (Checked(page, IDC_LAST_PAGE_FIRST) && edf)
        Enable(page, IDC_NUP_BY_PRINTER, false);
    Enable(page, IDC_LAST_PAGE_FIRST, !(Checked(page, IDC_NUP_BY_PRINTER) && edf));

    SendDlgItemMessageW(page, IDC_COPIES, HLVSCROLL_SET_VALUE, WPARAM(devMode.dm.dmCopies), 0);
    if (UIGROUP* media = MediaTypeFeature(uiData))
        SendDlgItemMessageW(page, IDC_MEDIA_TYPE, CB_SETCURSEL, Selection(uiData, media), 0);
    UpdateFileName(page, FALSE, uiData);

    InitializeDuplex(page, uiData);
    if (ManualDuplexProcedure(uiData->ppd))
        Check(page, IDC_MANUAL_TWO_SIDED, (devMode.optionFlags2 & PSDM2_TAG_MANUAL_DUPLEX) != 0);

    InitializeFormTypeAndFormSourceListBox(page, uiData);
    SetFormNameAndSource(page, uiData);
    // As in HandlePaperChange, the DEVMODE names its paper by number and form name, without a
    // custom length and width.
    devMode.dm.dmFields = (devMode.dm.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE | DM_FORMNAME;

    UpdateAllConstraints(page, uiData);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    EnableWindowByFax(page, uiData, (devMode.optionFlags & OUTPUT_DESTINATION_BITS) != OUTPUT_FAX);
    // The fax switch enables the whole two-sided group again.
    if (PpdSupportDuplex(uiData->ppd))
        DisableMissingBindings(page, uiData, FALSE);

    HWND blackAndWhite = GetDlgItem(page, IDC_BLACK_AND_WHITE);
    // The box is the reverse of the setting: it is checked when printColor is 0. A printer without
    // colour does not show it.
    if (uiData->ppd && uiData->ppd->colorDevice)
        Check(page, IDC_BLACK_AND_WHITE, devMode.printColor == 0);
    else
        ShowWindow(blackAndWhite, SW_HIDE);
    // The exclusion rule further up enables this box when the utility is absent, so it is switched
    // off again here.
    if (!edf)
        Enable(page, IDC_LAST_PAGE_FIRST, false);
    // Has to stay last, since it overrides all the enabling above for a user who may not change
    // settings. The advanced button is enabled again so its dialog can still be opened, and the
    // black-and-white box is named on its own because its id, 2050, lies outside the range.
    if (!uiData->mayChange) {
        DisablePageControls(page, IDC_PAPER_SIZE_LABEL, IDC_MANUAL_TWO_SIDED);
        Enable(page, IDC_PAPER_ADVANCED, true);
        Enable(page, IDC_BLACK_AND_WHITE, false);
    }
}

// FALSE keeps the user on the page.
BOOL Leave(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    UpdateOutputTo(page, uiData);
    // The copies are read only after the control has accepted its content, so an invalid number
    // keeps the user here and leaves dmCopies as it was.
    if (!SendDlgItemMessageW(page, IDC_COPIES, HLVSCROLL_CHECK, 0, 0))
        return FALSE;
    devMode.dm.dmCopies = short(SendDlgItemMessageW(page, IDC_COPIES, HLVSCROLL_GET_VALUE, 0, 0));
    if (!LeaveOutputDestination(page, uiData))
        return FALSE;
    devMode.dm.dmColor = devMode.printColor == 1 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    if (!SpecialLayout(devMode)) {
        if (devMode.pagesPerSheet > 0) {
            // Pages per sheet index 3 on a simplex job in normal order gives pageLayout 1. The
            // same job with last page first, or two-sided on a printer duplexed by hand, gives 2.
            // With index 0 only the values 1 and 2 are reset to 0, so another layout is kept.
            const bool reordered = devMode.lastPageFirst ||
                                   (ManualDuplexProcedure(uiData->ppd) && devMode.dm.dmDuplex != DMDUP_SIMPLEX);
            devMode.pageLayout = reordered ? 2 : 1;
        } else if (devMode.pageLayout == 1 || devMode.pageLayout == 2) {
            devMode.pageLayout = 0;
        }
    }
    return TRUE;
}

// Marks the sheet as changed, and redraws the preview only for settings it shows; last page first,
// manual two-sided and black and white pass false.
void Changed(HWND page, UiData* uiData, bool preview)
{
    if (preview)
        Preview(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

void ChooseTwoSided(HWND page, UiData* uiData, int id)
{
    // The radios run in the order of the DMDUP values: the long edge radio, 2372, gives 1 + 1 = 2,
    // DMDUP_VERTICAL, and option index 1 just below.
    uiData->devMode.dm.dmDuplex = short(DMDUP_SIMPLEX + (id - IDC_TWO_SIDED_NONE));
    UIGROUP* duplex = TwoSidedFeature(uiData);
    SelectOptionAt(uiData, duplex, DWORD(uiData->devMode.dm.dmDuplex - 1));
    SetDuplex(page, uiData);
    // Settling the conflict may have changed the duplex option itself, so the radios are set again
    // along with paper and source.
    if (duplex && HandleConstraintConflicts(duplex, page, uiData)) {
        SetFormNameAndSource(page, uiData);
        SetDuplex(page, uiData);
    }
    UpdateAllConstraints(page, uiData);
    Changed(page, uiData, true);
}

void ChooseOrientation(HWND page, UiData* uiData, int id)
{
    uiData->devMode.dm.dmOrientation = id == IDC_PORTRAIT ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    for (int radio = IDC_TWO_SIDED_NONE; radio <= IDC_TWO_SIDED_SHORT; ++radio)
        if (Checked(page, radio)) {
            // The checked two-sided radio is clicked again in code, which runs ChooseTwoSided and
            // so settles the duplex feature's conflicts with the new orientation already in the
            // DEVMODE.
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, radio)));
            break;
        }
    SetDuplex(page, uiData);
    Changed(page, uiData, true);
}

void SetOutputBit(HWND page, UiData* uiData, int id, DWORD bit)
{
    SetFlag(&uiData->devMode.optionFlags, bit, Checked(page, id));
    Changed(page, uiData, true);
}

void ChangeCopies(HWND page, UiData* uiData)
{
    const LRESULT copies = SendDlgItemMessageW(page, IDC_COPIES, HLVSCROLL_GET_VALUE, 0, 0);
    // Setting the box from the DEVMODE can also raise a change notification; an equal value is
    // ignored so that showing the page does not mark it as changed. An empty or invalid number is
    // left for Leave, which is also where dmCopies is written.
    if (copies == 0 || copies == SPIN_INVALID || copies == uiData->devMode.dm.dmCopies)
        return;
    SendDlgItemMessageW(page, IDC_COPIES, HLVSCROLL_CLEAR_CHANGES, 0, 0);
    HlvPropSheet_Changed(page, uiData);
}

void ChoosePagesPerSheet(HWND page, UiData* uiData)
{
    const LRESULT item = SendDlgItemMessageW(page, IDC_PAGES_PER_SHEET, CB_GETCURSEL, 0, 0);
    if (item < 0)
        return;
    uiData->devMode.pagesPerSheet = WORD(item);
    ShowPagesPerSheetChoices(page, uiData->devMode);
    Changed(page, uiData, true);
}

void ChooseNupPrinterSettings(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    devMode.nupPreviewOne = Checked(page, IDC_NUP_PRINTER_SETTINGS) ? 1 : 0;
    // The range is off only while both boxes are checked. Otherwise the list and the order label
    // are enabled one by one, and the border and order radios follow the chosen index.
    if (devMode.nupPreviewOne && Checked(page, IDC_NUP_BY_PRINTER)) {
        EnableRange(page, IDC_PAGES_PER_SHEET, IDC_ORDER_DOWN, false);
    } else {
        Enable(page, IDC_PAGES_PER_SHEET, true);
        Enable(page, IDC_PAGE_ORDER_LABEL, true);
        ShowPagesPerSheetChoices(page, devMode);
    }
    Changed(page, uiData, true);
}

void ChooseNupByPrinter(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    const bool on = Checked(page, IDC_NUP_BY_PRINTER);
    devMode.nupByPrinter = on ? 1 : 0;
    Enable(page, IDC_NUP_PRINTER_SETTINGS, on);
    // Runs after nupByPrinter and its box are up to date, because turning the printer's layout on
    // or off also decides whether the pages-per-sheet range is usable.
    ChooseNupPrinterSettings(page, uiData);
    if (on) {
        // Keeps the exclusion with last page first: the setting, its check mark and its enabled
        // state change together, so the DEVMODE never asks for both after this click.
        devMode.lastPageFirst = 0;
        Check(page, IDC_LAST_PAGE_FIRST, false);
        Enable(page, IDC_LAST_PAGE_FIRST, false);
    } else if (EdfInstalled(page)) {
        Enable(page, IDC_LAST_PAGE_FIRST, true);
    }
    Changed(page, uiData, true);
}

// The other half of the exclusion kept by ChooseNupByPrinter: turning this on clears printing
// pages per sheet by the printer, in the DEVMODE as well as on the page.
void ChooseLastPageFirst(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    const bool on = Checked(page, IDC_LAST_PAGE_FIRST);
    devMode.lastPageFirst = on ? 1 : 0;
    if (on) {
        devMode.nupByPrinter = 0;
        Check(page, IDC_NUP_BY_PRINTER, false);
        Enable(page, IDC_NUP_BY_PRINTER, false);
    } else if (!SpecialLayout(devMode)) {
        Enable(page, IDC_NUP_BY_PRINTER, true);
    }
    Changed(page, uiData, false);
}

void ChooseBlackAndWhite(HWND page, UiData* uiData)
{
    const bool on = Checked(page, IDC_BLACK_AND_WHITE);
    // printColor is the setting Leave derives dmColor from, so both are written here to agree at
    // once.
    uiData->devMode.printColor = on ? 0 : 1;
    uiData->devMode.dm.dmColor = on ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    Changed(page, uiData, false);
}

void Advanced(HWND page, UiData* uiData)
{
    // A false result leaves the page untouched. Otherwise the dialog may have changed paper,
    // source or layout, so the lists, their constraints and the preview are all loaded again.
    if (!RunAdvancedPaper(page, uiData))
        return;
    HlvPropSheet_Changed(page, uiData);
    SetFormNameAndSource(page, uiData);
    UpdateAllConstraints(page, uiData);
    Preview(page, uiData);
}

BOOL OnButton(HWND page, UiData* uiData, int id)
{
    switch (id) {
    case IDC_PORTRAIT:
    case IDC_LANDSCAPE:
        ChooseOrientation(page, uiData, id);
        return TRUE;
    case IDC_TWO_SIDED_NONE:
    case IDC_TWO_SIDED_LONG:
    case IDC_TWO_SIDED_SHORT:
        ChooseTwoSided(page, uiData, id);
        return TRUE;
    case IDC_MIRROR:
        SetOutputBit(page, uiData, id, PSDM_MIRROR);
        return TRUE;
    case IDC_ROTATE180:
        SetOutputBit(page, uiData, id, PSDM_ROTATE180);
        return TRUE;
    case IDC_PAGE_BORDER:
        uiData->devMode.nupBorder = Checked(page, id) ? 1 : 0;
        Changed(page, uiData, true);
        return TRUE;
    case IDC_ORDER_ACROSS:
    case IDC_ORDER_DOWN:
        uiData->devMode.nupOrder = id == IDC_ORDER_DOWN ? 1 : 0;
        Changed(page, uiData, true);
        return TRUE;
    case IDC_NUP_BY_PRINTER:
        ChooseNupByPrinter(page, uiData);
        return TRUE;
    case IDC_NUP_PRINTER_SETTINGS:
        ChooseNupPrinterSettings(page, uiData);
        return TRUE;
    case IDC_LAST_PAGE_FIRST:
        ChooseLastPageFirst(page, uiData);
        return TRUE;
    case IDC_MANUAL_TWO_SIDED:
        SetFlag(&uiData->devMode.optionFlags2, PSDM2_TAG_MANUAL_DUPLEX, Checked(page, id));
        Changed(page, uiData, false);
        return TRUE;
    case IDC_BLACK_AND_WHITE:
        ChooseBlackAndWhite(page, uiData);
        return TRUE;
    case IDC_PAPER_ADVANCED:
        Advanced(page, uiData);
        return TRUE;
    default:
        return FALSE;
    }
}

// Returns TRUE only for a notification that was acted on. Lists answer to a new selection and edit
// boxes to a change of text; ids not named here count as buttons when the code is a click.
BOOL OnCommand(HWND page, UiData* uiData, int id, WORD code)
{
    switch (id) {
    case IDC_PAPER_SIZE:
        if (code == CBN_SELCHANGE)
            HandlePaperChange(page, uiData);
        return code == CBN_SELCHANGE;
    case IDC_PAPER_SOURCE:
        if (code == CBN_SELCHANGE)
            HandleSourceChange(page, uiData);
        return code == CBN_SELCHANGE;
    case IDC_MEDIA_TYPE:
        if (code == CBN_SELCHANGE)
            HandleMediaTypeChange(page, uiData);
        return code == CBN_SELCHANGE;
    case IDC_PAGES_PER_SHEET:
        if (code == CBN_SELCHANGE)
            ChoosePagesPerSheet(page, uiData);
        return code == CBN_SELCHANGE;
    case IDC_OUTPUT_TO:
        if (code != CBN_SELCHANGE)
            return FALSE;
        // A new destination can alter the paper or source, so those lists are shown again when the
        // call reports it.
        if (ChangeOutputDestination(page, uiData))
            SetFormNameAndSource(page, uiData);
        return TRUE;
    case IDC_COPIES:
        if (code == EN_CHANGE)
            ChangeCopies(page, uiData);
        return code == EN_CHANGE;
    case IDC_OUTPUT_FILE:
    case IDC_HOLD_USER:
    case IDC_HOLD_PIN:
        if (code == EN_CHANGE)
            ChangeOutputEdit(page, uiData, id);
        return code == EN_CHANGE;
    default:
        return code == BN_CLICKED ? OnButton(page, uiData, id) : FALSE;
    }
}

BOOL OnNotify(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    switch (notify->hdr.code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // The property sheet reads the answer from DWLP_MSGRESULT, where TRUE means stay on the
        // page, so Leave's result is stored inverted. The returned TRUE only says that the message
        // was handled.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, Leave(page, uiData) ? FALSE : TRUE);
        return TRUE;
    case PSN_APPLY:
        // The source is remembered for the paper when the user applies, not at each selection, and
        // only while the sheet is not yet marked saved.
        if (!uiData->saved)
            WriteCurrentFormReference(uiData);
        ApplyPage(page, uiData, notify);
        return TRUE;
    case PSN_RESET:
        return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK fnPaperDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiData* uiData = AttachPageUiData(dialog, lParam))
            Create(dialog, uiData);
        return TRUE;
    }
    // Messages sent before WM_INITDIALOG find no data on the page, nor does a page whose
    // attachment failed; both are left to the default handling.
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const PSHNOTIFY*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam));
    case WM_WININICHANGE:
        // Windows sends a settings change to top-level windows and not to the controls inside
        // them, so the copies box is told here.
        SendDlgItemMessageW(dialog, IDC_COPIES, message, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        // The page's user word is cleared as the window goes, so no pointer stays behind in it.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    default:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs);
    }
}
