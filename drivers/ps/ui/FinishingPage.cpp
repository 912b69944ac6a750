// The finishing page keeps no state of its own: it reads the selections
// back each time it becomes active, as the other pages may have changed
// them. The layouts other than normal pages are the EDF utility's work, so
// the print page offers them only while the utility is installed, and a
// booklet only on a printer that prints both sides.
#include "FinishingPage.h"

#include <algorithm>
#include <strings.h>

#include "EdfRun.h"
#include "FormIcons.h"
#include "ModuleInit.h"
#include "OptionControlMessages.h"
#include "OptionControls.h"
#include "OptionLists.h"
#include "OutputDestination.h"
#include "PagePattern.h"
#include "PpdQuery.h"
#include "PrinterBitmap.h"
#include "PropSheetServices.h"
#include "SpinControl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

// PRINTER_PICTURE is the control that OnOptionPicked tells about a newly chosen output bin.
enum : int { IDC_FINISHING_LABEL = 2160, IDC_FINISHING_OPTIONS = 2161, PRINTER_PICTURE = 3002 };
enum : WPARAM { DOCUMENT_SHEET = 0 };

// Pairs of a control id and its help number, ended by a pair of zeros.
const DWORD kFinishingHelpPairs[] = {2160, 5099, 2161, 6100, 3002, 5096, 3001, 5096, 2392, 5120, 2393, 5120, 0, 0};

// Pure green marks the see-through parts of the layout bitmaps, so a picture must not use it as a
// visible colour.
const COLORREF kTransparent = RGB(0, 255, 0);

// The overlap spin control's ranges hold two inches in each unit.
const LONG kOverlapMaximum[] = {200, 508};
// The overlap is kept as a whole number and the decimals place its point: 200 shows as 2.00 inches
// and 508 as 50.8 millimetres. This table, the maximums and the unit texts are all indexed by the
// POSTER_UNITS value, so their entries must stay in the same order.
const WPARAM kOverlapDecimals[] = {2, 1};
const UINT kOverlapUnitText[] = {IDS_POSTER_INCHES, IDS_POSTER_MILLIMETRES};

// The bundle list entry selected when the DEVMODE's sheet count is not in kSheetsPerBundle.
enum : int { BUNDLE_FALLBACK_ENTRY = 4 };

struct TLayoutPicture {
    int controlId;
    const char* bitmap;
};
// Maps a picture control to its bitmap resource. A control without a row here gets nothing drawn
// by DrawBitmaps.
const TLayoutPicture kPictures[] = {
    {IDC_LAYOUT_BOOKLET_PICTURE, "Booknone"}, {IDC_BOOKLET_PICTURE, "Booknone"},
    {IDC_LAYOUT_POSTER_PICTURE, "Postnone"},  {IDC_POSTER_PICTURE, "Postnone"},
    {IDC_BOOKLET_PICTURE1, "Bookmak1"},       {IDC_BOOKLET_PICTURE2, "Bookmak2"},
    {IDC_BOOKLET_PICTURE3, "Bookmak3"},
};

// Both states change together because a hidden control that is still enabled can answer its
// mnemonic key.
void ShowAndEnable(HWND page, int id, int show, BOOL enable)
{
    HWND control = GetDlgItem(page, id);
    ShowWindow(control, show);
    EnableWindow(control, enable);
}

// A child's window rectangle in the page's client coordinates.
RECT ChildRect(HWND page, int id)
{
    RECT rect = {};
    GetWindowRect(GetDlgItem(page, id), &rect);
    // The null window stands for the screen, and the count of 2 converts the rectangle as its two
    // corner points.
    MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// Any nonzero posterMetric means millimetres. The result serves both as an index into the overlap
// tables and as an offset from the inches button.
DWORD OverlapUnits(const PSDEVMODE* devMode)
{
    return devMode->posterMetric ? POSTER_UNITS_MILLIMETRES : POSTER_UNITS_INCHES;
}

void SelectOptions(HWND page, UiData* uiData)
{
    UpdateMCSBSelections(page, IDC_FINISHING_OPTIONS, FALSE, GROUP_SECTION_FINISHING, 0, uiData);
}

// Reads the DEVMODE's current selections, so it must come after a pick was stored there.
void MarkConstraints(HWND page, UiData* uiData)
{
    UpdateMCSBConstraints(page, IDC_FINISHING_OPTIONS, FALSE, GROUP_SECTION_FINISHING, uiData, &uiData->devMode);
}

// The list is filled before its rows get their selections and constraint marks.
void Activate(HWND page, UiData* uiData)
{
    InitOptFeatCntrl(page, IDC_FINISHING_OPTIONS, FALSE, GROUP_SECTION_FINISHING, 0, uiData);
    SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    // A fax leaves the printer's finishing unused.
    const bool toFax = (uiData->devMode.optionFlags & PSDM_OUTPUT_MASK) == OUTPUT_FAX;
    // Worked out on every activation and applied in both directions, since the user may have
    // switched to fax, or back from it, on another page.
    const BOOL enable = uiData->mayChange && !toFax;
    EnableWindow(GetDlgItem(page, IDC_FINISHING_LABEL), enable);
    EnableWindow(GetDlgItem(page, IDC_FINISHING_OPTIONS), enable);
}

// The document feature of that index among the document features.
const UIGROUP* DocumentFeature(const PPDOBJ* ppd, LRESULT index)
{
    for (const UIGROUP* feature = ppd->features; feature; feature = (const UIGROUP*)feature->list.next)
        if (!feature->printerFeature && feature->classIndex == index)
            return feature;
    return nullptr;
}

// Accepts either spelling of the keyword in any letter case; a feature without a name is not an
// output bin.
bool IsOutputBin(const UIGROUP* feature)
{
    const char* keyword = feature->list.name;
    return keyword && (strcasecmp(keyword, "OutputBin") == 0 || strcasecmp(keyword, "KWOutputBin") == 0);
}

// Looks up the feature behind the picked row and passes the option to ChangePageOption; a nonzero
// result means the rows must be selected anew from the DEVMODE. A row that leads to no document
// feature, or a negative option, changes nothing.
void OnOptionPicked(HWND page, UiData* uiData, int row)
{
    HWND list = GetDlgItem(page, IDC_FINISHING_OPTIONS);
    const LRESULT featureIndex = SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0);
    const LRESULT option = SendMessageW(list, MCSB_GET_CURRENT, WPARAM(row), 0);
    const UIGROUP* feature = uiData->ppd ? DocumentFeature(uiData->ppd, featureIndex) : nullptr;
    if (!feature || option < 0)
        return;
    if (ChangePageOption(page, uiData, feature, int(option)))
        SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    // Only the output bin is passed on to the printer picture, which has to follow the new choice.
    if (IsOutputBin(feature))
        SendDlgItemMessageW(page, PRINTER_PICTURE, PTRBMP_SET_OUTPUT, WPARAM(option), 0);
    HlvPropSheet_Changed(page, uiData);
}

// Leaving the page and cancelling need no handling here, because the picks go through the shared
// record and nothing of the page's own has to be saved or restored.
BOOL OnNotify(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    switch (notify->hdr.code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_APPLY:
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

INT_PTR CALLBACK fnFinishingDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        AttachPageUiData(dialog, lParam);
        return TRUE;
    }
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const PSHNOTIFY*>(lParam)) : FALSE;
    case WM_COMMAND:
        // Only a pick in the options list is handled; its row is in the low word of lParam.
        if (LOWORD(wParam) != IDC_FINISHING_OPTIONS || HIWORD(wParam) != LCB_PICKED)
            return FALSE;
        OnOptionPicked(dialog, uiData, LOWORD(lParam));
        return TRUE;
    default:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kFinishingHelpPairs);
    }
}

// Hides all three groups of controls and then shows the one that belongs to the DEVMODE's layout,
// so no control of the previous layout is left over.
void UpdateFeatureWindows(HWND page, UiData* uiData)
{
    UpdateNormalWindow(page, SW_HIDE, uiData);
    UpdatePosterWindow(page, SW_HIDE);
    UpdateBookletWindow(page, SW_HIDE);
    // Must be read after the hiding calls: UpdateNormalWindow can turn a booklet layout into
    // normal pages on a printer without duplex, and the group shown has to match the corrected
    // value.
    const WORD layout = uiData->devMode.pageLayout;
    // Every value below PAGE_LAYOUT_BOOKLET is treated as normal pages.
    if (layout < PAGE_LAYOUT_BOOKLET) {
        UpdateNormalWindow(page, SW_SHOW, uiData);
        CheckRadioButton(page, IDC_LAYOUT_NORMAL, IDC_LAYOUT_POSTER, IDC_LAYOUT_NORMAL);
    } else if (layout == PAGE_LAYOUT_BOOKLET) {
        UpdateBookletWindow(page, SW_SHOW);
        CheckRadioButton(page, IDC_LAYOUT_NORMAL, IDC_LAYOUT_POSTER, IDC_LAYOUT_BOOKLET);
    } else if (layout == PAGE_LAYOUT_POSTER) {
        UpdatePosterWindow(page, SW_SHOW);
        CheckRadioButton(page, IDC_LAYOUT_NORMAL, IDC_LAYOUT_POSTER, IDC_LAYOUT_POSTER);
    }
    // The picture area is repainted with its background erased, so the previous layout's picture
    // does not remain.
    const RECT pictures = ChildRect(page, IDC_LAYOUT_PICTURES);
    InvalidateRect(page, &pictures, TRUE);
}

// The picture frame is shown exactly when the normal group is hidden, as normal pages show the
// small booklet and poster pictures in its place.
void UpdateNormalWindow(HWND page, int show, UiData* uiData)
{
    ShowWindow(GetDlgItem(page, IDC_LAYOUT_PICTURES), show == SW_HIDE ? SW_SHOW : SW_HIDE);
    for (const int id : {IDC_LAYOUT_BOOKLET_LABEL, IDC_LAYOUT_BOOKLET_PICTURE, IDC_LAYOUT_POSTER_LABEL,
                         IDC_LAYOUT_POSTER_PICTURE})
        ShowWindow(GetDlgItem(page, id), show);
    // Without the utility the choices stay visible but disabled.
    if (!IsEDFInstalled(&uiData->devMode, uiData->printer)) {
        for (const int id : {IDC_LAYOUT_PICTURES, IDC_LAYOUT_BOOKLET, IDC_LAYOUT_BOOKLET_LABEL,
                             IDC_LAYOUT_BOOKLET_PICTURE, IDC_LAYOUT_POSTER, IDC_LAYOUT_POSTER_LABEL,
                             IDC_LAYOUT_POSTER_PICTURE})
            EnableWindow(GetDlgItem(page, id), FALSE);
    }
    // Has to come last: the loop above shows the booklet label and picture again, and this call
    // hides them on a printer without duplex.
    EnableBookletOnDuplexer(page, uiData);
}

// Returns early on a printer that can print both sides; a missing PPD counts as one that cannot.
void EnableBookletOnDuplexer(HWND page, UiData* uiData)
{
    if (uiData->ppd && PpdSupportDuplex(uiData->ppd))
        return;
    for (const int id : {IDC_LAYOUT_BOOKLET, IDC_LAYOUT_BOOKLET_LABEL, IDC_LAYOUT_BOOKLET_PICTURE})
        ShowAndEnable(page, id, SW_HIDE, FALSE);
    UpdateBookletWindow(page, SW_HIDE);
    // The DEVMODE may still ask for a booklet, so the layout is corrected together with the
    // controls; otherwise the job would keep a layout the page no longer offers.
    if (uiData->devMode.pageLayout == PAGE_LAYOUT_BOOKLET)
        uiData->devMode.pageLayout = PAGE_LAYOUT_NORMAL;
}

// Walks the ids from the bundle label to the booklet picture, so they must stay in one run, and a
// control numbered inside it is shown and hidden with the booklet. Those up to the landscape right
// edge button are also enabled or disabled; the rest are only shown or hidden.
void UpdateBookletWindow(HWND page, int show)
{
    const BOOL enable = show != SW_HIDE;
    for (int id = IDC_BOOKLET_BUNDLE_LABEL; id <= IDC_BOOKLET_PICTURE; ++id) {
        ShowWindow(GetDlgItem(page, id), show);
        if (id <= IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT)
            EnableWindow(GetDlgItem(page, id), enable);
    }
    for (const int id : {IDC_BOOKLET_PICTURE1, IDC_BOOKLET_PICTURE2, IDC_BOOKLET_PICTURE3})
        ShowWindow(GetDlgItem(page, id), show);
}

// The poster picture is only shown or hidden, while the other controls are enabled along with
// being shown.
void UpdatePosterWindow(HWND page, int show)
{
    const BOOL enable = show != SW_HIDE;
    for (const int id : {IDC_POSTER_2X2, IDC_POSTER_3X3, IDC_POSTER_4X4, IDC_POSTER_CROP_MARKS,
                         IDC_POSTER_OVERLAP_LABEL, IDC_POSTER_OVERLAP, IDC_POSTER_INCHES, IDC_POSTER_MILLIMETRES})
        ShowAndEnable(page, id, show, enable);
    ShowWindow(GetDlgItem(page, IDC_POSTER_PICTURE), show);
}

// Brings the booklet controls in line with the DEVMODE without changing it. A sheet count missing
// from the table selects the fallback entry, the fifth in the list.
void SetupBookletWindow(HWND page, const PSDEVMODE* devMode)
{
    int entry = BUNDLE_FALLBACK_ENTRY;
    for (int i = 0; i < kBundleEntries; ++i)
        if (kSheetsPerBundle[i] == devMode->bookletSheets)
            entry = i;
    SendDlgItemMessageW(page, IDC_BOOKLET_BUNDLE, CB_SETCURSEL, WPARAM(entry), 0);
    CheckDlgButton(page, IDC_BOOKLET_FOLD_MARK, devMode->bookletFoldMarks ? BST_CHECKED : BST_UNCHECKED);
    // Each orientation has its own pair of edge buttons, and anything but landscape uses the
    // portrait pair. The right button's id must be the left one's plus 1, because a nonzero
    // bookletEdge checks first + 1.
    const int first = devMode->dm.dmOrientation == DMORIENT_LANDSCAPE ? IDC_BOOKLET_EDGE_LANDSCAPE_LEFT
                                                                      : IDC_BOOKLET_EDGE_PORTRAIT_LEFT;
    CheckRadioButton(page, first, first + 1, devMode->bookletEdge ? first + 1 : first);
}

void SetupPosterWindow(HWND page, const PSDEVMODE* devMode)
{
    // The size is an offset from the 2x2 button, so the three size buttons need consecutive ids. A
    // value beyond POSTER_SIZE_4X4 is shown as 2x2.
    const int size = devMode->posterSize <= POSTER_SIZE_4X4 ? devMode->posterSize : 0;
    CheckRadioButton(page, IDC_POSTER_2X2, IDC_POSTER_4X4, IDC_POSTER_2X2 + size);
    CheckDlgButton(page, IDC_POSTER_CROP_MARKS, devMode->posterCropMarks ? BST_CHECKED : BST_UNCHECKED);
    InitPosterOverlap(page, devMode);
    CheckRadioButton(page, IDC_POSTER_INCHES, IDC_POSTER_MILLIMETRES,
                     IDC_POSTER_INCHES + int(OverlapUnits(devMode)));
}

// Sets up the spin control for the DEVMODE's unit. It runs again whenever the unit changes,
// because the range, the decimals and the unit text all depend on it.
void InitPosterOverlap(HWND page, const PSDEVMODE* devMode)
{
    HWND overlap = GetDlgItem(page, IDC_POSTER_OVERLAP);
    const DWORD units = OverlapUnits(devMode);
    const THlvScrollRange range = {0, kOverlapMaximum[units]};
    SendMessageW(overlap, HLVSCROLL_SET_RANGE, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(overlap, HLVSCROLL_SET_VALUE, devMode->posterOverlap, 0);
    SendMessageW(overlap, HLVSCROLL_LIMIT_TEXT, OVERLAP_DIGITS, 0);
    SendMessageW(overlap, HLVSCROLL_SET_DECIMALS, kOverlapDecimals[units], 0);
    SendMessageW(overlap, HLVSCROLL_SET_SIGNED, 0, 0);
    // A space is the control's "no unit", for a module without the text.
    CHAR unit[256] = {};
    if (LoadStringA(GetLangResModule(), kOverlapUnitText[units], unit, sizeof unit) <= 0) {
        unit[0] = ' ';
        unit[1] = '\0';
    }
    SendMessageW(overlap, HLVSCROLL_SET_UNIT, reinterpret_cast<WPARAM>(unit), 0);
    SendMessageW(overlap, HLVSCROLL_SET_FALLBACK, 0, 0);
    SendMessageW(overlap, HLVSCROLL_SET_ERROR, OVERLAP_RANGE_ERROR, 0);
}

// Converts the stored overlap to the new unit and sets the controls again. Returns FALSE, with
// nothing changed, for an unknown unit or the one already in use; the first test also keeps units
// within the overlap tables.
BOOL ChangePosterOverlapUnits(HWND page, PSDEVMODE* devMode, DWORD units)
{
    if (units > POSTER_UNITS_MILLIMETRES || units == OverlapUnits(devMode))
        return FALSE;
    // Converts between hundredths of an inch and tenths of a millimetre, at 25.4 millimetres to
    // the inch. An overlap of 100 (1.00 inch) becomes 254 (25.4 mm). MulDiv rounds to the nearest,
    // so 10 (1.0 mm) becomes 4 (0.04 inch).
    const int overlap = units == POSTER_UNITS_INCHES ? MulDiv(devMode->posterOverlap, 100, 254)
                                                     : MulDiv(devMode->posterOverlap, 254, 100);
    // Keeps a value that was already out of range within the new unit's limit: 300 hundredths of
    // an inch would give 762 and is cut to 508.
    devMode->posterOverlap = WORD(std::max(0, std::min<int>(overlap, kOverlapMaximum[units])));
    // The overlap and the unit must both be stored before InitPosterOverlap, which reads them back
    // from the DEVMODE.
    devMode->posterMetric = units;
    InitPosterOverlap(page, devMode);
    CheckRadioButton(page, IDC_POSTER_INCHES, IDC_POSTER_MILLIMETRES, IDC_POSTER_INCHES + int(units));
    return TRUE;
}

// Loads a new bitmap on each call, which the caller must delete. Returns null for a control that
// is not in the table or a bitmap that cannot be loaded.
HBITMAP MapBitmapName(int controlId)
{
    for (const TLayoutPicture& picture : kPictures)
        if (picture.controlId == controlId)
            return LoadBitmapA(GetLangResModule(), picture.bitmap);
    return nullptr;
}

// Draws one control's bitmap over the place that control occupies. The position is in the page's
// client coordinates, so dc must be a device context of the page, not of the control.
void DrawBitmaps(HWND page, HDC dc, int controlId)
{
    HBITMAP bitmap = MapBitmapName(controlId);
    if (!bitmap)
        return;
    const RECT rect = ChildRect(page, controlId);
    DisplayTransparentBitmap(dc, bitmap, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                             kTransparent);
    // The bitmap is loaded anew for each drawing, so without this every repaint would leak a GDI
    // object.
    DeleteObject(bitmap);
}
