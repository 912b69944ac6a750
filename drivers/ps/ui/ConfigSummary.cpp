// The summary reads the job's DEVMODE as the application handed it in: every
// text field is read only up to its own end, whatever its bytes hold. The
// workaround's event is created without a namespace prefix, so it lives in
// the session's namespace and only this user's pictures change their
// palette while the summary is up.
#include "ConfigSummary.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#include "BidiUpdate.h"
#include "DocumentPaperPage.h"
#include "FormIcons.h"
#include "JobAccessors.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PaperControl.h"
#include "PpdQuery.h"
#include "PrinterBitmap.h"
#include "PrinterPorts.h"
#include "PsForms.h"
#include "SimpleTextStore.h"
#include "StrCopy.h"
#include "UiAccess.h"
#include "UninstallLog.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"

namespace {

enum : UINT {
    IDS_FIRST_PAGE = 181,
    IDS_OTHER_PAGES = 182,
    IDS_EVEN_PAGES = 183,
    IDS_ODD_PAGES = 184,
    IDS_FRONT_SIDES = 185,
    IDS_BACK_SIDES = 186,
    IDS_NONE = 193,
    IDS_NOT_INSTALLED = 323,
    IDS_TITLE_PORT = 1501,
    IDS_LONG_EDGE = 1505,
    IDS_SHORT_EDGE = 1506,
    IDS_PRINTER_CHOICE = 1507,
    IDS_LAYOUT_NORMAL = 1508,
    IDS_LAYOUT_PAGES_PER_SHEET = 1509,
    IDS_LAYOUT_BOOKLET = 1510,
    IDS_LAYOUT_POSTER = 1511,
    IDS_LAST_PAGE_FIRST = 1512,
};
enum : int { IDC_PAPER_LABEL = 2392, IDC_PICTURE_FRAME = 3001, IDC_PRINTER_PICTURE = 3002 };
// TEXT_CHARS counts the terminator, so loaded strings, labels and the title are cut at 255
// characters.
enum : DWORD { HELP_SUMMARY = 5038, SIDE_MODE_FRONT_BACK = 1, TEXT_CHARS = 256 };
// Both values are shown with the same pages-per-sheet text in InitPrintStyle.
enum : WORD { LAYOUT_PAGES_PER_SHEET = 1, LAYOUT_PAGES_REORDERED = 2 };
// Thousandths of a millimetre in an inch, and points in it.
enum : LONG { MICRONS_PER_INCH = 25400, POINTS_PER_INCH = 72 };

// Compared whole and with case against the DEVMODE's simple text names, so it must match the
// stored spelling exactly.
const WCHAR kNoSimpleText[] = u"(None)";
// The same path in both widths: the wide one opens the key, the narrow one goes to the uninstall
// log, so they must change together. ConfigRegData.cpp spells it with "SOFTWARE", which names the
// same key because the registry ignores case.
const WCHAR kPrintersKey[] = u"Software\\Hallvik\\Printers";
const char kPrintersKeyA[] = "Software\\Hallvik\\Printers";

// Pairs of control ID and help number, closed by a pair of zeros. A label and its value share a
// number, so help is the same on either; a control added to the dialog needs its pair before the
// zeros.
const DWORD config_dialog_help_table[] = {
    IDC_SUMMARY_TEXT_LABEL, 6700, IDC_SUMMARY_TEXT, 6700,
    IDC_SUMMARY_RESOLUTION_LABEL, 6706, IDC_SUMMARY_RESOLUTION, 6706,
    IDC_SUMMARY_COPIES_LABEL, 6701, IDC_SUMMARY_COPIES, 6701,
    IDC_SUMMARY_MEDIA_LABEL, 6702, IDC_SUMMARY_MEDIA, 6702,
    IDC_SUMMARY_DUPLEX_LABEL, 6703, IDC_SUMMARY_DUPLEX, 6703,
    IDC_SUMMARY_SOURCE_LABEL, 6704, IDC_SUMMARY_SOURCE, 6704,
    IDC_SUMMARY_BIN_LABEL, 6705, IDC_SUMMARY_BIN, 6705,
    IDC_SUMMARY_OVERLAY_LABEL, 6707, IDC_SUMMARY_OVERLAY_NONE, 6707,
    IDC_SUMMARY_OVERLAY_FIRST_LABEL, 6707, IDC_SUMMARY_OVERLAY_SECOND_LABEL, 6707,
    IDC_SUMMARY_OVERLAY_FIRST, 6707, IDC_SUMMARY_OVERLAY_SECOND, 6707,
    IDC_SUMMARY_STEXT_LABEL, 6708, IDC_SUMMARY_STEXT_NONE, 6708,
    IDC_SUMMARY_STEXT_FIRST_LABEL, 6708, IDC_SUMMARY_STEXT_SECOND_LABEL, 6708,
    IDC_SUMMARY_STEXT_FIRST, 6708, IDC_SUMMARY_STEXT_SECOND, 6708,
    IDC_SUMMARY_LAYOUT, 6715, IDC_SUMMARY_LAST_FIRST, 6715,
    IDC_PAPER_LABEL, 6713, IDC_PAPER_PREVIEW, 6713,
    IDC_PICTURE_FRAME, 6712, IDC_PRINTER_PICTURE, 6712,
    IDC_SUMMARY_SWITCH, 6709, IDC_SUMMARY_PRINT, 6710, IDC_SUMMARY_CANCEL_JOB, 6711,
    IDC_SUMMARY_JOB_GROUP, 5099, IDC_SUMMARY_PAPER_GROUP, 5099, IDC_SUMMARY_NOTE, 5099,
    IDC_SUMMARY_EXTRAS_GROUP, 5099, IDC_SUMMARY_LAYOUT_LABEL, 5099,
    0, 0};

// The row labels the template gives, shown without their "&" and ":".
const int kTemplateLabels[] = {
    IDC_SUMMARY_TEXT_LABEL, IDC_SUMMARY_RESOLUTION_LABEL, IDC_SUMMARY_COPIES_LABEL, IDC_SUMMARY_MEDIA_LABEL,
    IDC_SUMMARY_DUPLEX_LABEL, IDC_SUMMARY_SOURCE_LABEL, IDC_SUMMARY_BIN_LABEL, IDC_SUMMARY_OVERLAY_LABEL,
    IDC_SUMMARY_STEXT_LABEL, IDC_SUMMARY_LAYOUT_LABEL, IDC_PAPER_LABEL};

// What the dialog owns while it is up.
struct TSummaryContext {
    // The event's handle, possibly null when its creation failed; WM_DESTROY closes it.
    HANDLE workaround;
    // Borrowed from the caller through WM_INITDIALOG's lParam; it must outlive the dialog and is
    // not freed with the context.
    UiData* uiData;
};

TSummaryContext* Context(HWND dialog)
{
    // Null until OnInitDialog has stored the context and again after WM_DESTROY, which is why
    // fnConfigDlg tests it before handling other messages.
    return reinterpret_cast<TSummaryContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::u16string LoadText(UINT id)
{
    // Starts out zeroed, so an ID without a string gives empty text.
    WCHAR text[TEXT_CHARS] = {};
    LoadStringW(GetLangResModule(), id, text, int(std::size(text)));
    return text;
}

// A field's text up to its terminator or the field's end.
template <size_t N> std::u16string FieldText(const WCHAR (&field)[N])
{
    // N comes from the array's declared size, so a field filled to its last character, without a
    // terminator, ends at the field's end. Passing a plain pointer would not compile, which keeps
    // this bound from being lost.
    return std::u16string(field, std::find(field, field + N, u'\0'));
}
template <size_t N> std::u16string FieldText(const CHAR (&field)[N])
{
    // The bytes go through a std::string first because WideString is given a C string and the
    // field itself may lack a terminator.
    return WideString(std::string(field, std::find(field, field + N, '\0')).c_str());
}

std::u16string OptionText(const OPTIONHEAD* option)
{
    if (!option)
        return std::u16string();
    // The translated text is preferred; an absent or empty translation falls back to the option's
    // own name.
    LPCSTR text = option->translation && option->translation[0] ? option->translation : option->list.name;
    return text ? WideString(text) : std::u16string();
}

void Show(HWND dialog, int id, bool shown)
{
    ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOW : SW_HIDE);
}

// The rows of the overlays or of the simple texts.
struct TExtrasRows {
    // InitOverlay and InitSimpleText fill these members by position, so their order must not
    // change without changing both callers.
    int none;
    int firstLabel;
    int secondLabel;
    int first;
    int second;
};

// Labels for the side mode: first and other pages, or the two sides of
// two-sided output, or the odd and even pages of one-sided output.
std::pair<UINT, UINT> SideLabels(DWORD sideMode, const PSDEVMODE* devMode)
{
    // The first label of the returned pair belongs to names[0] in ShowExtras and the second to
    // names[1], so each pair keeps the order first/other, front/back or odd/even.
    if (sideMode != SIDE_MODE_FRONT_BACK)
        return {IDS_FIRST_PAGE, IDS_OTHER_PAGES};
    const bool twoSided =
        devMode->dm.dmDuplex == DMDUP_VERTICAL || devMode->dm.dmDuplex == DMDUP_HORIZONTAL;
    return twoSided ? std::pair<UINT, UINT>{IDS_FRONT_SIDES, IDS_BACK_SIDES}
                    : std::pair<UINT, UINT>{IDS_ODD_PAGES, IDS_EVEN_PAGES};
}

// Each name shown, string 193 for one that is none; the none row alone when
// both are.
void ShowExtras(HWND dialog, const TExtrasRows& rows, const PSDEVMODE* devMode, DWORD sideMode,
                const std::u16string names[2], const bool none[2])
{
    // One real name is enough to show all four rows. With names {"Draft", "(None)"} the none row
    // is hidden, the first value reads "Draft" and the second shows string 193.
    const bool anything = !none[0] || !none[1];
    Show(dialog, rows.none, !anything);
    // Both branches set the visibility of every row, so the result does not depend on how the
    // template or an earlier call left them.
    for (int id : {rows.firstLabel, rows.secondLabel, rows.first, rows.second})
        Show(dialog, id, anything);
    if (!anything) {
        SetDlgItemTextW(dialog, rows.none, LoadText(IDS_NONE).c_str());
        return;
    }
    const std::pair<UINT, UINT> labels = SideLabels(sideMode, devMode);
    KwSetControlText(dialog, rows.firstLabel, LoadText(labels.first).c_str());
    KwSetControlText(dialog, rows.secondLabel, LoadText(labels.second).c_str());
    const std::u16string noneText = LoadText(IDS_NONE);
    // Names go through SetSimpleText because they can be longer than the control and need the
    // "..." cut.
    SetSimpleText(dialog, rows.first, none[0] ? noneText.c_str() : names[0].c_str());
    SetSimpleText(dialog, rows.second, none[1] ? noneText.c_str() : names[1].c_str());
}

// The user's printers key held in the DEVMODE's key field while the preview's
// simple texts are read, and the field's own value given back after: the
// DEVMODE may belong to a UiData that keeps its own key there.
class CPrintersKeyHold
{
public:
    // The old key value is saved before anything can fail. If the key cannot be opened the field
    // is left alone, and the destructor then merely writes the same value back.
    CPrintersKeyHold(PSDEVMODE* devMode, HANDLE printer) : m_devMode(devMode), m_previous(devMode->userKey)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, nullptr, 0, KEY_READ, nullptr, &m_key, nullptr)
            != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        m_devMode->userKey = DWORD(reinterpret_cast<ULONG_PTR>(m_key));
        // RegCreateKeyExW creates the key when the user has none yet, so the path is logged for
        // the uninstaller. The call does not ask whether the key was new, so it is logged on each
        // successful opening.
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr,
                            nullptr, UNINSTALL_DRIVER_ITEM);
    }
    ~CPrintersKeyHold()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_devMode->userKey = m_previous;
    }
    CPrintersKeyHold(const CPrintersKeyHold&) = delete;
    CPrintersKeyHold& operator=(const CPrintersKeyHold&) = delete;

private:
    PSDEVMODE* m_devMode;
    DWORD m_previous;
    HKEY m_key = nullptr;
};

// The stored record of the name from the place the DEVMODE records; a name
// not found there is still shown as the job carries it.
SimpleTextRecord SimpleTextOf(HANDLE printer, const PSDEVMODE* devMode, const std::u16string& name, DWORD shared)
{
    // The name goes in through the record's text member as the search key, and the source tells
    // the lookup whether to look in the printer's store or the user's. Only a return of 1 counts
    // as found.
    SimpleTextLookup lookup{};
    CopyStringW(lookup.record.text, name.c_str(), SIMPLETEXT_TEXT_CHARS);
    lookup.record.source = shared ? SIMPLETEXT_SOURCE_PRINTER : SIMPLETEXT_SOURCE_USER;
    if (ParseSimpleTextInReg(printer, devMode, &lookup) == 1)
        return lookup.record;
    // Built afresh, so nothing a failed lookup may have written to its record reaches the preview.
    // The name serves as both name and text, so the preview shows the job's own wording.
    SimpleTextRecord kept{};
    CopyStringW(kept.text, name.c_str(), SIMPLETEXT_TEXT_CHARS);
    CopyStringW(kept.name, name.c_str(), SIMPLETEXT_TEXT_CHARS);
    kept.source = lookup.record.source;
    return kept;
}

LONG Points(LONG microns)
{
    // Multiplied in 64 bits, since 72 times a length above about 29.8 million would overflow a
    // LONG. The division drops the fraction: 210000 by 297000 (A4) becomes 595 by 841 points, and
    // 215900 (8.5 inches) becomes exactly 612.
    return LONG(LONGLONG(microns) * POINTS_PER_INCH / MICRONS_PER_INCH);
}

void SetTitle(HWND dialog, UiData* uiData)
{
    // The template's title is read back and extended, so this may run only once per dialog; a
    // second call would append the printer and port again.
    WCHAR title[TEXT_CHARS] = {};
    GetWindowTextW(dialog, title, int(std::size(title)));
    char port[FIRST_PORT_CHARS + 1] = {};
    GetFirstPrinterPort(uiData->heap, uiData->printer, port);
    // Only the title and device name get a space between them here; any spacing before the port
    // has to come from string 1501.
    const std::u16string text = std::u16string(title) + u" " + FieldText(uiData->devMode.dm.dmDeviceName) +
                                LoadText(IDS_TITLE_PORT) + WideString(port);
    SetWindowTextW(dialog, text.c_str());
}

void FillRows(HWND dialog, UiData* uiData)
{
    PSDEVMODE* devMode = &uiData->devMode;
    // Each label is read from the template and written back stripped. Doing this again would
    // change nothing, as the characters are already gone.
    for (int id : kTemplateLabels) {
        WCHAR label[TEXT_CHARS] = {};
        GetDlgItemTextW(dialog, id, label, int(std::size(label)));
        KwSetControlText(dialog, id, label);
    }
    SetSimpleText(dialog, IDC_SUMMARY_TEXT, FieldText(devMode->summaryText).c_str());
    // Without a PPD or a resolution group the option is null, and OptionText turns that into an
    // empty row.
    const UIGROUP* resolution = uiData->ppd ? uiData->ppd->predefined[GROUP_RESOLUTION] : nullptr;
    SetDlgItemTextW(dialog, IDC_SUMMARY_RESOLUTION,
                    OptionText(resolution ? SelectedFeatureOption(uiData, resolution) : nullptr).c_str());
    SetDlgItemTextW(dialog, IDC_SUMMARY_COPIES, WideString(std::to_string(devMode->dm.dmCopies).c_str()).c_str());
    InitMediaType(dialog, uiData);
    InitDuplex(dialog, devMode);
    InitPaperSource(dialog, uiData, SUMMARY_PAPER_SOURCE);
    InitPaperSource(dialog, uiData, SUMMARY_OUTPUT_BIN);
    InitOverlay(dialog, devMode);
    InitSimpleText(dialog, devMode);
    InitPrintStyle(dialog, devMode);
}

BOOL OnInitDialog(HWND dialog, UiData* uiData)
{
    // The allocation does not throw, so invalid UiData and lack of memory end the same way: a null
    // context and a cancelled job.
    TSummaryContext* context = IsValidUiData(uiData) ? new (std::nothrow) TSummaryContext{nullptr, uiData} : nullptr;
    if (!context) {
        // A summary that cannot be shown lets no job print unseen.
        EndDialog(dialog, IDC_SUMMARY_CANCEL_JOB);
        return TRUE;
    }
    // Manual-reset and signalled from the start. A named event exists as long as a handle to it is
    // open, so this handle is kept in the context for the dialog's life, and the event is made
    // before the picture control is attached below.
    context->workaround = CreateEventA(nullptr, TRUE, TRUE, kPtrBmpWorkaroundEvent);
    // Stored before the rows are filled, so messages sent to the dialog during the filling already
    // find the context.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    SetTitle(dialog, uiData);
    CheckDlgButton(dialog, IDC_SUMMARY_SWITCH, BST_CHECKED);
    FillRows(dialog, uiData);
    ChangePaperDisplayCS(dialog, uiData, &uiData->devMode);
    // Sent last; it hands the picture control the UiData, whose bitmap modules ExitSummaryDialog
    // releases when the user prints or cancels.
    SendDlgItemMessageW(dialog, IDC_PRINTER_PICTURE, PTRBMP_ATTACH, 0, reinterpret_cast<LPARAM>(uiData));
    return TRUE;
}

BOOL OnCommand(HWND dialog, TSummaryContext* context, WORD id)
{
    switch (id) {
    case IDC_SUMMARY_SWITCH:
        // Takes effect at the click, not when the dialog ends, so cancelling the job afterwards
        // does not take the choice back.
        setJobSummary(context->uiData, IsDlgButtonChecked(dialog, IDC_SUMMARY_SWITCH) == BST_CHECKED ? 1 : 0);
        return TRUE;
    case IDC_SUMMARY_PRINT:
    case IDC_SUMMARY_CANCEL_JOB:
        // The picture's modules are released while the dialog still exists, and the button's ID
        // then becomes the dialog's result, which tells the caller whether to print.
        ExitSummaryDialog(dialog, context->uiData);
        EndDialog(dialog, id);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void SetSimpleText(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return;
    RECT client = {};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    // Worked at 96 dpi with a control 100 pixels wide: 100 * 96 / 72 gives 133, less a tenth is
    // 120, and the cap below brings it to 100. At 72 dpi the tenth leaves 90 and the cap has no
    // effect.
    LONG limit = MulDiv(client.right, GetDeviceCaps(dc, LOGPIXELSX), POINTS_PER_INCH);
    limit -= limit / 10;
    // The rule alone lets a text run a fifth past the control, which would
    // clip its "..." out of sight.
    limit = std::min<LONG>(limit, client.right);
    // The text must be measured in the font the control draws with. A null answer means the
    // control uses the system font, and the DC is then left as it came.
    HFONT font = HFONT(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const std::u16string fitted = FittedText(dc, text ? std::u16string(text) : std::u16string(), limit);
    // The control's font must not stay selected in a DC that is being given back.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(control, dc);
    SetWindowTextW(control, fitted.c_str());
}

void KwSetControlText(HWND dialog, int id, LPCWSTR text)
{
    std::u16string shown = text ? std::u16string(text) : std::u16string();
    // Removes the characters wherever they stand, not just at the end: "&Copies:" becomes
    // "Copies". remove_if only moves the kept characters forward; erase then cuts off the leftover
    // tail.
    shown.erase(std::remove_if(shown.begin(), shown.end(), [](char16_t c) { return c == u'&' || c == u':'; }),
                shown.end());
    SetDlgItemTextW(dialog, id, shown.c_str());
}

void InitMediaType(HWND dialog, UiData* uiData)
{
    const UIGROUP* media = FindFeatureByKeyword(uiData, "MediaType");
    // The second keyword is tried only when the PPD has no feature under the standard one.
    if (!media)
        media = FindFeatureByKeyword(uiData, "KWMediaType");
    // "Not installed" stands for a missing feature only; a feature that is there but has no
    // selected option leaves the row empty.
    const std::u16string text = media ? OptionText(SelectedFeatureOption(uiData, media)) : LoadText(IDS_NOT_INSTALLED);
    SetDlgItemTextW(dialog, IDC_SUMMARY_MEDIA, text.c_str());
}

void InitDuplex(HWND dialog, const PSDEVMODE* devMode)
{
    // Any duplex value other than the two below, including one-sided, shows string 193.
    UINT id = IDS_NONE;
    if (devMode->dm.dmDuplex == DMDUP_VERTICAL)
        id = IDS_LONG_EDGE;
    else if (devMode->dm.dmDuplex == DMDUP_HORIZONTAL)
        id = IDS_SHORT_EDGE;
    SetDlgItemTextW(dialog, IDC_SUMMARY_DUPLEX, LoadText(id).c_str());
}

void InitPaperSource(HWND dialog, UiData* uiData, int row)
{
    std::u16string text;
    int id = IDC_SUMMARY_SOURCE;
    if (row == SUMMARY_PAPER_SOURCE) {
        const UIGROUP* source = uiData->ppd ? uiData->ppd->predefined[GROUP_INPUTSLOT] : nullptr;
        text = OptionText(source ? SelectedFeatureOption(uiData, source) : nullptr);
    } else {
        // Every row value other than SUMMARY_PAPER_SOURCE is treated as the output bin.
        id = IDC_SUMMARY_BIN;
        // This keyword has precedence, and only its bins can carry names given by the user; the
        // plain "OutputBin" feature is looked up when it is absent.
        if (const UIGROUP* bins = FindFeatureByKeyword(uiData, "KWOutputBin")) {
            const OPTIONHEAD* option = SelectedFeatureOption(uiData, bins);
            const BYTE* selection = FeatureSelection(uiData, bins);
            FeatUserNamesList* names = option && selection
                                           ? CreateFeatUserNamesList(uiData->ppd->features, uiData->printer, 1037)
                                           : nullptr;
            // The selection byte indexes the user's names. With a count of 3, selections 0 to 2
            // can use a name, while 3 or more, or a blank name, falls back to the option's PPD
            // text.
            if (names && *selection < names->count && names->names[*selection] && names->names[*selection][0])
                text = WideString(names->names[*selection]);
            else
                text = OptionText(option);
            // The text is held in its own string by now, so the list it came from can go.
            FreeFeatUserNamesList(names);
        } else if (const UIGROUP* outputBin = FindFeatureByKeyword(uiData, "OutputBin")) {
            text = OptionText(SelectedFeatureOption(uiData, outputBin));
        }
    }
    // Covers a missing feature, no selected option and an option without text alike: the row then
    // says the printer chooses.
    if (text.empty())
        text = LoadText(IDS_PRINTER_CHOICE);
    SetDlgItemTextW(dialog, id, text.c_str());
}

void InitOverlay(HWND dialog, const PSDEVMODE* devMode)
{
    const std::u16string names[2] = {FieldText(devMode->overlayFirst), FieldText(devMode->overlaySecond)};
    // Any name starting with "(" counts as no overlay, not just "(None)". InitSimpleText is
    // stricter and compares the whole name, so a simple text called "(Draft)" is shown while an
    // overlay of that name is not.
    const bool none[2] = {names[0].empty() || names[0][0] == u'(', names[1].empty() || names[1][0] == u'('};
    ShowExtras(dialog,
               {IDC_SUMMARY_OVERLAY_NONE, IDC_SUMMARY_OVERLAY_FIRST_LABEL, IDC_SUMMARY_OVERLAY_SECOND_LABEL,
                IDC_SUMMARY_OVERLAY_FIRST, IDC_SUMMARY_OVERLAY_SECOND},
               devMode, devMode->overlayPages, names, none);
}

void InitSimpleText(HWND dialog, const PSDEVMODE* devMode)
{
    const std::u16string names[2] = {FieldText(devMode->watermarkFirst), FieldText(devMode->watermarkOthers)};
    const bool none[2] = {names[0].empty() || names[0] == kNoSimpleText, names[1].empty() || names[1] == kNoSimpleText};
    ShowExtras(dialog,
               {IDC_SUMMARY_STEXT_NONE, IDC_SUMMARY_STEXT_FIRST_LABEL, IDC_SUMMARY_STEXT_SECOND_LABEL,
                IDC_SUMMARY_STEXT_FIRST, IDC_SUMMARY_STEXT_SECOND},
               devMode, devMode->watermarkPageMode, names, none);
}

void InitPrintStyle(HWND dialog, const PSDEVMODE* devMode)
{
    UINT layout = IDS_LAYOUT_NORMAL;
    // Layout values not named in this chain are shown as the normal layout.
    if (devMode->pageLayout == LAYOUT_PAGES_PER_SHEET || devMode->pageLayout == LAYOUT_PAGES_REORDERED)
        layout = IDS_LAYOUT_PAGES_PER_SHEET;
    else if (devMode->pageLayout == PAPER_LAYOUT_BOOKLET)
        layout = IDS_LAYOUT_BOOKLET;
    else if (devMode->pageLayout == PAPER_LAYOUT_POSTER)
        layout = IDS_LAYOUT_POSTER;
    SetDlgItemTextW(dialog, IDC_SUMMARY_LAYOUT, LoadText(layout).c_str());
    // Written in both cases, so the row is cleared when the order is not reversed.
    SetDlgItemTextW(dialog, IDC_SUMMARY_LAST_FIRST,
                    devMode->lastPageFirst ? LoadText(IDS_LAST_PAGE_FIRST).c_str() : u"");
}

void ChangePaperDisplayCS(HWND dialog, UiData* uiData, PSDEVMODE* devMode)
{
    HWND preview = GetDlgItem(dialog, IDC_PAPER_PREVIEW);
    if (!preview || !uiData || !devMode)
        return;
    {
        // Lives only for this block: the lookups below see the user's printers key in the DEVMODE,
        // and SendPaperLayout further down finds the original value back in place.
        CPrintersKeyHold key(devMode, uiData->printer);
        const struct {
            std::u16string name;
            DWORD shared;
            UINT message;
        } texts[] = {
            {FieldText(devMode->watermarkFirst), devMode->watermarkFirstShared, PAPER_SET_FIRST_TEXT},
            {FieldText(devMode->watermarkOthers), devMode->watermarkOthersShared, PAPER_SET_OTHER_TEXT},
        };
        for (const auto& text : texts) {
            if (text.name == kNoSimpleText)
                continue;
            const SimpleTextRecord record = SimpleTextOf(uiData->printer, devMode, text.name, text.shared);
            // The record is a local of this pass of the loop. SendMessageW returns only after the
            // preview has handled the message, so the address is good for the call; a posted
            // message would arrive after it is gone.
            SendMessageW(preview, text.message, 0, reinterpret_cast<LPARAM>(&record));
        }
    }

    WCHAR formName[32] = {};
    LONG width = 0, height = 0;
    // Fills the form name and the paper's size, which is converted from thousandths of a
    // millimetre to points below.
    SendPaperLayout(preview, uiData, devMode, formName, width, height);

    const WPARAM shownWidth = WPARAM(Points(width));
    const LPARAM shownHeight = LPARAM(Points(height));
    // A booklet's paper is shown turned, with the sides exchanged: 612 by 792 points is sent as
    // 792 by 612.
    if (devMode->pageLayout == PAPER_LAYOUT_BOOKLET)
        SendMessageW(preview, PAPER_SET_SIZE, WPARAM(shownHeight), LPARAM(shownWidth));
    else
        SendMessageW(preview, PAPER_SET_SIZE, shownWidth, shownHeight);
    SendMessageW(preview, PAPER_SET_CAPTION, 0, reinterpret_cast<LPARAM>(formName));
    InvalidateRect(preview, nullptr, TRUE);
}

void ExitSummaryDialog(HWND, UiData* uiData)
{
    // Either module alone is reason enough to unload, which covers a picture that loaded only one
    // of them; with neither set nothing is done.
    if (uiData && (uiData->printerBitmapUtility || uiData->printerBitmapResources))
        UnloadBitmapDLLs(uiData);
}

INT_PTR CALLBACK fnConfigDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(dialog, reinterpret_cast<UiData*>(lParam));
    // Messages such as WM_SETFONT reach a dialog before WM_INITDIALOG, when there is no context
    // yet.
    TSummaryContext* context = Context(dialog);
    if (!context)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        return OnCommand(dialog, context, LOWORD(wParam));
    case WM_CLOSE:
        // Closing the window takes the same road as the cancel button, so the modules are released
        // and the job is reported as cancelled.
        PostMessageA(dialog, WM_COMMAND, IDC_SUMMARY_CANCEL_JOB, 0);
        return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lParam)->code != UINT(PSN_HELP))
            return FALSE;
        ShowSheetHelp(dialog, context->uiData, HELP_CONTEXT, HELP_SUMMARY);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        AnswerHelpMessage(context->uiData, message, wParam, lParam, config_dialog_help_table);
        return FALSE;
    case WM_DESTROY:
        // Done here rather than in OnCommand, so the event and the context are released however
        // the window comes to be destroyed.
        if (context->workaround)
            CloseHandle(context->workaround);
        delete context;
        // Later messages, such as WM_NCDESTROY, must find null here and not the context just
        // deleted.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}
