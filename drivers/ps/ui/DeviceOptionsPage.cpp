// The page asks the printer whether it can report its configuration each
// time it becomes active, as the printer may have been connected or its
// modules installed since; the modules are loaded from the system folder
// only, by the core's GetPrinterChars.
#include "DeviceOptionsPage.h"

#include <algorithm>

#include "BidiUpdate.h"
#include "Constraints.h"
#include "ModuleInit.h"
#include "OptionControlMessages.h"
#include "OptionControls.h"
#include "OptionLists.h"
#include "PagePattern.h"
#include "PrinterBitmap.h"
#include "PrinterChars.h"
#include "PrinterPorts.h"
#include "PpdQuery.h"
#include "PrinterRecords.h"
#include "PropSheetServices.h"
#include "SheetServices.h"
#include "SpinControl.h"
#include "UiAccess.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

enum : int { BIDI_UPDATE_TEMPLATE = 210, PRINTER_PICTURE = 3002 };
enum : WPARAM { DEVICE_SHEET = 1 };
enum : LONG { MEMORY_MAXIMUM_KBYTES = 32000 };
enum : WPARAM { MEMORY_DIGITS = 7 };
enum : WORD { MEMORY_RANGE_ERROR = 825 };

const DWORD kHelpPairs[] = {2160, 5099, 2161, 5305, 2162, 5305, 2163, 5302, 2164, 5306, 2165, 5303, 2166, 5303,
                            2167, 5303, 2168, 5131, 3002, 5096, 3001, 5096, 2392, 5120, 2393, 5120, 0,    0};

// The spin control holds kilobytes in its 16 bits.
void ShowMemory(HWND page, DWORD bytes)
{
    // Rounds down to whole kilobytes, so 102400 bytes show as 100, and caps the value at 65535 so
    // that a larger amount does not wrap to a small one.
    const WPARAM kbytes = WPARAM(std::min<DWORD>(bytes / 1024, 0xFFFF));
    SendDlgItemMessageW(page, IDC_DEVICE_MEMORY, HLVSCROLL_SET_VALUE, kbytes, 0);
    // The fallback follows each value shown, so the control does not keep one from an earlier
    // setting.
    SendDlgItemMessageW(page, IDC_DEVICE_MEMORY, HLVSCROLL_SET_FALLBACK, kbytes, 0);
}

// Runs once, when the dialog is created. Later activations and changes only renew the value
// through ShowMemory and rely on the range and format set here.
void InitMemory(HWND page, const UiData* uiData)
{
    HWND memory = GetDlgItem(page, IDC_DEVICE_MEMORY);
    const THlvScrollRange range = {0, MEMORY_MAXIMUM_KBYTES};
    SendMessageW(memory, HLVSCROLL_SET_RANGE, 0, reinterpret_cast<LPARAM>(&range));
    ShowMemory(page, uiData->printerData.freeVm);
    SendMessageW(memory, HLVSCROLL_LIMIT_TEXT, MEMORY_DIGITS, 0);
    SendMessageW(memory, HLVSCROLL_SET_DECIMALS, 0, 0);
    SendMessageW(memory, HLVSCROLL_SET_UNIT, reinterpret_cast<WPARAM>(" "), 0);
    SendMessageW(memory, HLVSCROLL_SET_ERROR, MEMORY_RANGE_ERROR, 0);
}

// Whether the printer answers the installable options' request; the
// answer is the bidirectional module's and goes back to it at once.
BOOL PrinterCanReport(LPCSTR printerName, LPCSTR port)
{
    LPVOID answer = nullptr;
    HMODULE module = nullptr;
    const BOOL got = GetPrinterChars(printerName, port, NPA_REQUEST_OPTIONS, &answer, &module);
    const NPADATA* data = got ? CheckedPrinterChars(answer) : nullptr;
    // Reduced to a plain truth value before the release below, since data points into the answer.
    const BOOL canReport = data && data->answered != 0;
    // Called on failure too, with whatever the request left in the two pointers, which start as
    // null.
    FreePrinterChars(answer, module);
    return canReport;
}

void SelectOptions(HWND page, UiData* uiData)
{
    UpdateMCSBSelections(page, IDC_DEVICE_OPTIONS, TRUE, GROUP_SECTION_INSTALLABLE, 0, uiData);
}

void MarkConstraints(HWND page, UiData* uiData)
{
    UpdateMCSBConstraints(page, IDC_DEVICE_OPTIONS, TRUE, GROUP_SECTION_INSTALLABLE, uiData, &uiData->devMode);
}

void RepaintPrinter(HWND page)
{
    SendDlgItemMessageW(page, PRINTER_PICTURE, PTRBMP_REPAINT, 0, 0);
}

// Brings every control up to date with the UiData, since other pages or the update dialog may have
// changed it while this page was hidden. If the printer's name cannot be read, the controls are
// left as they were.
void Activate(HWND page, UiData* uiData)
{
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(uiData->printer, 2));
    if (!info || !info->pPrinterName) {
        FreeRecord(info);
        return;
    }
    CHAR printerName[FIRST_PORT_CHARS + 1] = {};
    // Copied out because the name belongs to the record freed on the next line.
    AnsiCut(info->pPrinterName, 0, printerName, FIRST_PORT_CHARS);
    FreeRecord(info);
    CHAR port[FIRST_PORT_CHARS + 1] = {};
    GetFirstPrinterPort(uiData->heap, uiData->printer, port);
    const BOOL canReport = PrinterCanReport(printerName, port);
    EnableWindow(GetDlgItem(page, IDC_DEVICE_UPDATE_NOW), canReport);
    EnableWindow(GetDlgItem(page, IDC_DEVICE_UPDATE_AUTOMATICALLY), canReport);

    // The list is filled before its selections are set, and the constraint marks come after both
    // because they are worked out for the rows and settings then in place.
    InitOptFeatCntrl(page, IDC_DEVICE_OPTIONS, TRUE, GROUP_SECTION_INSTALLABLE, 0, uiData);
    SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    const DWORD flags = uiData->printerData.flags;
    CheckDlgButton(page, IDC_DEVICE_UPDATE_AUTOMATICALLY, (flags & PD_AUTO_BIDI_UPDATE) ? BST_CHECKED : BST_UNCHECKED);
    // The box stays set from the flag while it is hidden, so that leaving
    // the page keeps what it cannot show.
    CheckDlgButton(page, IDC_DEVICE_COLLATION, (flags & PD_PRINTER_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
    const PPDOBJ* ppd = uiData->ppd;
    // Offered only when the PPD has a collate code and describes a color device. Either one alone
    // keeps the box hidden.
    const bool collates = ppd && PpdFindCollateCode(ppd, TRUE) && ppd->colorDevice;
    ShowWindow(GetDlgItem(page, IDC_DEVICE_COLLATION), collates ? SW_SHOW : SW_HIDE);
    ShowMemory(page, uiData->printerData.freeVm);
    RefreshPagePictures(page, uiData, DEVICE_SHEET);
    // Comes after the EnableWindow calls above, which would otherwise give a user without
    // permission the update controls whenever the printer can report.
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_DEVICE_GROUP, IDC_DEVICE_COLLATION);
}

// FALSE keeps the user on the page: the spin control has told why.
BOOL Leave(HWND page, UiData* uiData)
{
    // A reference into the printer data, so both boxes are stored at once, even if the memory
    // check below then refuses to leave the page.
    DWORD& flags = uiData->printerData.flags;
    SetFlag(&flags, PD_AUTO_BIDI_UPDATE, IsDlgButtonChecked(page, IDC_DEVICE_UPDATE_AUTOMATICALLY) == BST_CHECKED);
    SetFlag(&flags, PD_PRINTER_COLLATE, IsDlgButtonChecked(page, IDC_DEVICE_COLLATION) == BST_CHECKED);
    if (!SendDlgItemMessageW(page, IDC_DEVICE_MEMORY, HLVSCROLL_CHECK, 0, 0))
        return FALSE;
    // Read only after the check has accepted the entry; a refused entry leaves freeVm unchanged. A
    // value of 100 is stored as 102400 bytes.
    const LRESULT kbytes = SendDlgItemMessageW(page, IDC_DEVICE_MEMORY, HLVSCROLL_GET_VALUE, 0, 0);
    uiData->printerData.freeVm = DWORD(kbytes) * 1024;
    return TRUE;
}

// The printer feature of that index among the printer features.
const UIGROUP* PrinterFeature(const PPDOBJ* ppd, LRESULT index)
{
    // The index alone is not enough: a feature not marked as a printer feature is passed over even
    // when its classIndex matches.
    for (const UIGROUP* feature = ppd->features; feature; feature = (const UIGROUP*)feature->list.next)
        if (feature->printerFeature && feature->classIndex == index)
            return feature;
    return nullptr;
}

// The list row carries the feature's index as its value and the chosen option's position as its
// current entry. Both are turned back into PPD objects before any setting is touched.
void OnOptionPicked(HWND page, UiData* uiData, int row)
{
    HWND list = GetDlgItem(page, IDC_DEVICE_OPTIONS);
    const LRESULT featureIndex = SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0);
    const LRESULT option = SendMessageW(list, MCSB_GET_CURRENT, WPARAM(row), 0);
    const UIGROUP* feature = uiData->ppd ? PrinterFeature(uiData->ppd, featureIndex) : nullptr;
    // A negative position means that the row has no chosen option, so nothing is changed or
    // marked.
    if (!feature || option < 0)
        return;
    if (feature->groupIndex == GROUP_VMOPTION) {
        const auto* memory = (const MEMOPTION*)LISTOBJ_FindIndexed((LISTOBJ*)feature->options, DWORD(option));
        if (memory) {
            // The inner maximum must come before the cast, as a negative size would become a huge
            // DWORD and win the outer one. An option of 65536 bytes is raised to 102400, while
            // 4194304 is kept.
            uiData->printerData.freeVm = std::max<DWORD>(DWORD(std::max<LONG>(memory->vmOption, 0)),
                                                         DEVICE_MINIMUM_MEMORY);
            ShowMemory(page, uiData->printerData.freeVm);
        }
    }
    // The selections are set again only when the change reports that the list needs it. The marks
    // are renewed in either case, since any pick can alter which options conflict.
    if (ChangePageOption(page, uiData, feature, int(option)))
        SelectOptions(page, uiData);
    MarkConstraints(page, uiData);
    // The personal profiles are document settings: an installable option
    // leaves the profile the document's settings came from.
    HlvPropSheet_Changed_No_RstPrPf(page, uiData);
    RepaintPrinter(page);
}

void OnUpdateNow(HWND page, UiData* uiData)
{
    // -1 is no answer of the dialog but its failure to open.
    if (DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(BIDI_UPDATE_TEMPLATE), page, fnBidiUpdateDlg,
                        reinterpret_cast<LPARAM>(uiData)) <= 0)
        return;
    // The list shows the updated options first. Resolving conflicts may then change some of them,
    // which calls for a second pass.
    SelectOptions(page, uiData);
    if (HandleConstraintConflicts(nullptr, page, uiData))
        SelectOptions(page, uiData);
    // Shows freeVm again in case the update changed it along with the options.
    ShowMemory(page, uiData->printerData.freeVm);
    MarkConstraints(page, uiData);
    HlvPropSheet_Changed(page, uiData);
    RepaintPrinter(page);
}

// Only marks the sheet as changed. The new amount reaches the printer data in Leave, after the
// control has checked it.
void OnMemoryChange(HWND page, UiData* uiData)
{
    // Held in 64 bits so that the multiplication by 1024 cannot overflow.
    const LONGLONG kbytes = SendDlgItemMessageW(page, IDC_DEVICE_MEMORY, HLVSCROLL_GET_VALUE, 0, 0);
    // A notification for the amount already stored, such as one caused by ShowMemory, does not
    // count as an edit.
    if (kbytes * 1024 == LONGLONG(uiData->printerData.freeVm))
        return;
    SendDlgItemMessageW(page, IDC_DEVICE_MEMORY, HLVSCROLL_CLEAR_CHANGES, 0, 0);
    HlvPropSheet_Changed(page, uiData);
}

BOOL OnCommand(HWND page, UiData* uiData, WORD id, WORD code, LPARAM lParam)
{
    switch (id) {
    case IDC_DEVICE_OPTIONS:
        if (code != LCB_PICKED)
            return FALSE;
        // The low word of lParam is the row that was picked.
        OnOptionPicked(page, uiData, LOWORD(lParam));
        return TRUE;
    case IDC_DEVICE_UPDATE_NOW:
        if (code != BN_CLICKED)
            return FALSE;
        OnUpdateNow(page, uiData);
        return TRUE;
    case IDC_DEVICE_MEMORY:
        if (code != HLVSCROLLN_CHANGE)
            return FALSE;
        OnMemoryChange(page, uiData);
        return TRUE;
    // The boxes only mark the sheet here; their state is read when the page is left.
    case IDC_DEVICE_UPDATE_AUTOMATICALLY:
    case IDC_DEVICE_COLLATION:
        if (code != BN_CLICKED)
            return FALSE;
        HlvPropSheet_Changed(page, uiData);
        return TRUE;
    default:
        return FALSE;
    }
}

// The return value says whether the notification was handled. The answer to the property sheet
// itself goes through DWLP_MSGRESULT.
BOOL OnNotify(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    switch (notify->hdr.code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        // Zero accepts the activation.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // The sheet reads TRUE here as a refusal, the reverse of what Leave returns.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, Leave(page, uiData) ? FALSE : TRUE);
        return TRUE;
    case PSN_APPLY:
        // The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so Leave has already
        // stored the controls' values.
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

INT_PTR CALLBACK fnOptionsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The UiData is attached to the dialog here and fetched from it for each later message.
        // The controls are filled on activation, except for the memory control's setup.
        if (UiData* uiData = AttachPageUiData(dialog, lParam))
            InitMemory(dialog, uiData);
        return TRUE;
    }
    UiData* uiData = PageUiData(dialog);
    // Messages that arrive before WM_INITDIALOG find no UiData and get the default handling.
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const PSHNOTIFY*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam), lParam);
    // Lets a control or another window report a change by a plain message, with the same effect as
    // clicking a box.
    case WM_USER:
        HlvPropSheet_Changed(dialog, uiData);
        return TRUE;
    default:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs);
    }
}
