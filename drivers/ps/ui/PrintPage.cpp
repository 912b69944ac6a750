// The layout groups themselves, their pictures and the overlap control's
// set-up are the finishing page's routines; this page decides which layout
// stands and keeps the settings in step with its controls.
#include "PrintPage.h"

#include "Constraints.h"
#include "DocumentPaperPage.h"
#include "EdfRun.h"
#include "FinishingPage.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PpdQuery.h"
#include "PropSheetServices.h"
#include "SpinControl.h"
#include "UiAccess.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

enum : WPARAM { DOCUMENT_SHEET = 0 };
enum : UINT { SHEETS_TEXT_FIRST = 1610 };

enum : WORD { DEFAULT_BUNDLE_SHEETS = 16 };

const DWORD kHelpPairs[] = {3101, 5099, 3102, 6750, 3107, 6752, 3110, 6752, 3111, 6753, 3114, 6753, 3115, 5099,
                            3125, 6754, 3126, 6754, 3127, 6755, 3128, 6756, 3129, 6756, 3130, 6756, 3131, 6756,
                            3132, 6756, 3133, 6752, 3135, 6752, 3137, 6752, 3139, 6752, 3140, 6757, 3141, 6758,
                            3142, 6759, 3144, 6760, 3145, 6761, 3146, 6761, 3147, 6415, 3148, 6415, 3149, 6753,
                            2392, 5120, 2393, 5120, 3002, 5096, 3001, 5096, 0,    0};

bool IsEdfLayout(WORD layout)
{
    return layout == PAGE_LAYOUT_BOOKLET || layout == PAGE_LAYOUT_POSTER;
}

// The normal layout the paper page's pages per sheet and page order make.
WORD NormalLayout(const PSDEVMODE& devMode)
{
    // Zero means one page a sheet, and the page order then plays no part: zero with lastPageFirst
    // set still gives PAGE_LAYOUT_NORMAL, while a non-zero value with it gives
    // PAGE_LAYOUT_PAGES_REORDERED.
    if (devMode.pagesPerSheet == 0)
        return PAGE_LAYOUT_NORMAL;
    return devMode.lastPageFirst ? PAGE_LAYOUT_PAGES_REORDERED : PAGE_LAYOUT_PAGES_PER_SHEET;
}

// Every bit of style must be set, and a missing control has none. With WS_VISIBLE this reads the
// control's own flag, whatever its parents' state, unlike IsWindowVisible.
bool HasStyle(HWND control, DWORD style)
{
    return control && (DWORD(GetWindowLongA(control, GWL_STYLE)) & style) == style;
}

// A row's index later picks the count from kSheetsPerBundle in ChooseBundleSheets, so the texts
// must go in table order and the list must not sort them.
void FillBundleSheets(HWND page)
{
    HWND list = GetDlgItem(page, IDC_BOOKLET_BUNDLE);
    for (int entry = 0; entry < kBundleEntries; ++entry) {
        CHAR text[64] = {};
        LoadStringA(GetLangResModule(), SHEETS_TEXT_FIRST + entry, text, sizeof(text));
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void Initialise(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    FillBundleSheets(page);
    if (devMode.pageLayout == PAGE_LAYOUT_BOOKLET && devMode.bookletSheets == 0)
        devMode.bookletSheets = DEFAULT_BUNDLE_SHEETS;
    ShowWindow(GetDlgItem(page, IDC_POSTER_HIDDEN), SW_HIDE);
    InitPosterOverlap(page, &devMode);
}

// The binding edge pair of the other orientation goes, and a booklet's
// sheets come out short-edge two-sided, so that choice is offered to the
// constraints as if it were made; the user's own two-sided choice stays.
void CheckBooklet(HWND page, UiData* uiData)
{
    const bool landscape = uiData->devMode.dm.dmOrientation == DMORIENT_LANDSCAPE;
    // In landscape the portrait pair is hidden, in portrait the landscape pair. The second call
    // below relies on a right button's id being one above its left button's.
    const int otherLeft = landscape ? IDC_BOOKLET_EDGE_PORTRAIT_LEFT : IDC_BOOKLET_EDGE_LANDSCAPE_LEFT;
    ShowWindow(GetDlgItem(page, otherLeft), SW_HIDE);
    ShowWindow(GetDlgItem(page, otherLeft + 1), SW_HIDE);
    const PPDOBJ* ppd = uiData->ppd;
    if (!ppd || !PpdSupportDuplex(ppd))
        return;
    const UIGROUP* duplex = ppd->predefined[GROUP_DUPLEX];
    BYTE* selection = FeatureSelection(uiData, duplex);
    BYTE shortEdge = 0;
    // The option by its keyword: a PPD may list the two-sided options in
    // any order.
    if (!selection || !getOptionFromName((LISTOBJ*)duplex->options, MapDevModeDuplexOption(DMDUP_HORIZONTAL),
                                         &shortEdge))
        return;
    const BYTE chosen = *selection;
    *selection = shortEdge;
    // The check has to run between the two writes: before the first it would see the user's
    // choice, and a return added before the second would leave short edge in the settings. The
    // restore also overwrites whatever the check itself writes to this selection.
    HandleConstraintConflicts(duplex, page, uiData);
    *selection = chosen;
}

// The layout is settled first, because the window set-up, the booklet check and the pictures all
// go by it.
void Activate(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    // Tested at every activation: settings that ask for a booklet or poster without the utility
    // fall back to the normal layout that pages per sheet and page order make.
    if (IsEdfLayout(devMode.pageLayout) && !IsEDFInstalled(&devMode, uiData->printer))
        devMode.pageLayout = NormalLayout(devMode);
    if (devMode.pageLayout == PAGE_LAYOUT_BOOKLET && devMode.bookletSheets == 0)
        devMode.bookletSheets = DEFAULT_BUNDLE_SHEETS;
    UpdateFeatureWindows(page, uiData);
    if (devMode.pageLayout == PAGE_LAYOUT_BOOKLET) {
        SetupBookletWindow(page, &devMode);
        CheckBooklet(page, uiData);
    } else if (devMode.pageLayout == PAGE_LAYOUT_POSTER) {
        SetupPosterWindow(page, &devMode);
    }
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    // Disabling comes last, after the calls that set up the controls, so none of them can enable
    // one again.
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_PRINT_FIRST, IDC_PRINT_LAST);
}

// FALSE keeps the user on the page: the overlap control has told why.
BOOL Leave(HWND page, const UiData* uiData)
{
    // The overlap counts only for a poster, so a bad value left in the control cannot hold the
    // user under another layout.
    if (uiData->devMode.pageLayout != PAGE_LAYOUT_POSTER)
        return TRUE;
    return SendDlgItemMessageW(page, IDC_POSTER_OVERLAP, HLVSCROLL_CHECK, HLVSCROLL_CHECK_REPORT, 0) != 0;
}

void Paint(HWND page, const UiData* uiData)
{
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(page, &paint);
    switch (uiData->devMode.pageLayout) {
    case PAGE_LAYOUT_BOOKLET:
        for (int picture : {IDC_BOOKLET_PICTURE, IDC_BOOKLET_PICTURE1, IDC_BOOKLET_PICTURE2,
                            IDC_BOOKLET_PICTURE3})
            DrawBitmaps(page, dc, picture);
        break;
    case PAGE_LAYOUT_POSTER: DrawBitmaps(page, dc, IDC_POSTER_PICTURE); break;
    default:
        // Without duplex the booklet choice and its picture are gone.
        if (HasStyle(GetDlgItem(page, IDC_LAYOUT_BOOKLET), WS_VISIBLE))
            DrawBitmaps(page, dc, IDC_LAYOUT_BOOKLET_PICTURE);
        DrawBitmaps(page, dc, IDC_LAYOUT_POSTER_PICTURE);
        break;
    }
    EndPaint(page, &paint);
}

// The display is refreshed from the settings, so the caller stores the new value before calling.
void RefreshAndChange(HWND page, UiData* uiData)
{
    ChangePaperDisplay(page, uiData, &uiData->devMode);
    HlvPropSheet_Changed(page, uiData);
}

void ChooseLayout(HWND page, UiData* uiData, int id)
{
    PSDEVMODE& devMode = uiData->devMode;
    if (id == IDC_LAYOUT_NORMAL) {
        devMode.pageLayout = NormalLayout(devMode);
        UpdateFeatureWindows(page, uiData);
    } else if (id == IDC_LAYOUT_BOOKLET) {
        devMode.pageLayout = PAGE_LAYOUT_BOOKLET;
        SetupBookletWindow(page, &devMode);
        UpdateFeatureWindows(page, uiData);
        // Comes after UpdateFeatureWindows, as in Activate, so that hiding the other edge pair has
        // the last word on those buttons.
        CheckBooklet(page, uiData);
    } else {
        devMode.pageLayout = PAGE_LAYOUT_POSTER;
        SetupPosterWindow(page, &devMode);
        UpdateFeatureWindows(page, uiData);
    }
    RefreshAndChange(page, uiData);
}

void ChooseBundleSheets(HWND page, UiData* uiData)
{
    // CB_GETCURSEL gives -1 when no row is chosen; the range test keeps that and any row beyond
    // the table from indexing kSheetsPerBundle.
    const LRESULT entry = SendDlgItemMessageW(page, IDC_BOOKLET_BUNDLE, CB_GETCURSEL, 0, 0);
    if (entry < 0 || entry >= kBundleEntries)
        return;
    uiData->devMode.bookletSheets = kSheetsPerBundle[entry];
    HlvPropSheet_Changed(page, uiData);
}

void OnOverlapChange(HWND page, UiData* uiData)
{
    HWND overlap = GetDlgItem(page, IDC_POSTER_OVERLAP);
    // Without the report: the user is still typing.
    if (!SendMessageW(overlap, HLVSCROLL_CHECK, 0, 0)) {
        // Text that fails the check counts as no overlap until it passes again. If 10 was stored
        // and the user retypes 10 after such text, it differs from this 0 and marks the sheet
        // changed.
        uiData->devMode.posterOverlap = 0;
        return;
    }
    const LRESULT value = SendMessageW(overlap, HLVSCROLL_GET_VALUE, 0, 0);
    if (value != LRESULT(uiData->devMode.posterOverlap)) {
        SendMessageW(overlap, HLVSCROLL_CLEAR_CHANGES, 0, 0);
        HlvPropSheet_Changed(page, uiData);
    }
    uiData->devMode.posterOverlap = WORD(value);
}

// The stored overlap is converted into the new units, so the same length
// stands to their precision.
void SwitchOverlapUnits(HWND page, UiData* uiData, DWORD units)
{
    if (ChangePosterOverlapUnits(page, &uiData->devMode, units))
        HlvPropSheet_Changed(page, uiData);
}

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// Cases that break have just stored a setting and share the refresh below; those that return TRUE
// leave the refresh or the change mark to the routine they call.
BOOL OnButton(HWND page, UiData* uiData, int id)
{
    PSDEVMODE& devMode = uiData->devMode;
    switch (id) {
    case IDC_LAYOUT_NORMAL:
    case IDC_LAYOUT_BOOKLET:
    case IDC_LAYOUT_POSTER: ChooseLayout(page, uiData, id); return TRUE;
    case IDC_BOOKLET_FOLD_MARK: devMode.bookletFoldMarks = Checked(page, id) ? 1 : 0; break;
    case IDC_BOOKLET_EDGE_PORTRAIT_LEFT:
    case IDC_BOOKLET_EDGE_PORTRAIT_RIGHT:
        // Left is 0 and right 1 in both orientations, so the stored value alone does not tell
        // which pair it came from.
        devMode.bookletEdge = WORD(id - IDC_BOOKLET_EDGE_PORTRAIT_LEFT);
        CheckRadioButton(page, IDC_BOOKLET_EDGE_PORTRAIT_LEFT, IDC_BOOKLET_EDGE_PORTRAIT_RIGHT, id);
        break;
    case IDC_BOOKLET_EDGE_LANDSCAPE_LEFT:
    case IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT:
        devMode.bookletEdge = WORD(id - IDC_BOOKLET_EDGE_LANDSCAPE_LEFT);
        CheckRadioButton(page, IDC_BOOKLET_EDGE_LANDSCAPE_LEFT, IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT, id);
        break;
    case IDC_POSTER_2X2:
    case IDC_POSTER_3X3:
    // The size is the button's distance from the first, so 2 by 2 is stored as 0 and the ids must
    // keep the order of the sizes.
    case IDC_POSTER_4X4: devMode.posterSize = WORD(id - IDC_POSTER_2X2); break;
    case IDC_POSTER_CROP_MARKS: devMode.posterCropMarks = Checked(page, id) ? 1 : 0; break;
    case IDC_POSTER_INCHES: SwitchOverlapUnits(page, uiData, POSTER_UNITS_INCHES); return TRUE;
    case IDC_POSTER_MILLIMETRES: SwitchOverlapUnits(page, uiData, POSTER_UNITS_MILLIMETRES); return TRUE;
    default: return FALSE;
    }
    RefreshAndChange(page, uiData);
    return TRUE;
}

BOOL OnCommand(HWND page, UiData* uiData, int id, WORD code)
{
    if (id == IDC_BOOKLET_BUNDLE) {
        if (code != CBN_SELCHANGE)
            return FALSE;
        ChooseBundleSheets(page, uiData);
        return TRUE;
    }
    if (id == IDC_POSTER_OVERLAP) {
        if (code != HLVSCROLLN_CHANGE)
            return FALSE;
        OnOverlapChange(page, uiData);
        return TRUE;
    }
    return code == BN_CLICKED ? OnButton(page, uiData, id) : FALSE;
}

// A dialog procedure's TRUE says only that the notification was handled; the answer the sheet
// reads goes through DWLP_MSGRESULT.
BOOL OnNotify(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    switch (notify->hdr.code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // The sheet takes TRUE as a refusal to leave, the reverse of what Leave returns.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, Leave(page, uiData) ? FALSE : TRUE);
        return TRUE;
    // The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so an overlap on show
    // has passed Leave by now.
    case PSN_APPLY:
        ApplyPage(page, uiData, notify);
        return TRUE;
    case PSN_RESET: return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK fnPrintDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiData* uiData = AttachPageUiData(dialog, lParam))
            Initialise(dialog, uiData);
        return TRUE;
    }
    // Messages can arrive before WM_INITDIALOG has attached the data, and attaching can fail; both
    // cases are left to default handling.
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        // Other controls' notifications arrive here too, with other structures behind the header,
        // so OnNotify must read nothing past hdr until the code is a property sheet's.
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const PSHNOTIFY*>(lParam)) : FALSE;
    case WM_COMMAND: return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam));
    case WM_PAINT:
        Paint(dialog, uiData);
        return TRUE;
    default: return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs);
    }
}
