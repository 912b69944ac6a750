// The update dialog asks the printer once, when it opens: what the printer
// reported is stored and shown at once, and the dialog only animates its
// icon until the user closes it. The printer's answer comes from a module
// outside the driver, so its texts are read only through NpaText and shown
// only once converted from the printer's encoding; the language module's
// formats are filled in by number only, never handed to printf.
#include "BidiUpdate.h"

#include <cstring>
#include <string>

#include "ModuleInit.h"
#include "OptionControls.h"
#include "PagePattern.h"
#include "PrinterPorts.h"
#include "PrinterRecords.h"
#include "SheetServices.h"
#include "SheetStrings.h"
#include "UninstallLog.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

namespace {

enum : int { IDC_BIDI_STATUS = 211, IDC_BIDI_ICON = 212, IDC_BIDI_LIST = 213 };
// The number marks this dialog's own timer: the WM_TIMER case compares it, and both KillTimer
// calls name it.
enum : UINT_PTR { ANIMATION_TIMER = 2 };
enum : UINT { ANIMATION_PERIOD = 200 };
// The texts are looked up in the language module by these numbers. Those from IDS_GENERAL_FIRST on
// are reached by adding an index, so 381 to 383 must stay together and in the order of the
// report's info texts.
enum : UINT {
    IDS_ANSWERED = 320,
    IDS_SILENT = 321,
    IDS_INSTALLED = 322,
    IDS_NOT_INSTALLED = 323,
    IDS_TRAY_SHEETS = 324,
    IDS_TRAY_SPECIAL_MEDIA = 325,
    IDS_TRAY_HIGH_CAPACITY = 326,
    IDS_OPTIONS_HEADER = 330,
    IDS_MEMORY = 331,
    IDS_FLASH = 332,
    IDS_DISK = 333,
    IDS_BINS_HEADER = 340,
    IDS_MEDIA_HEADER = 350,
    IDS_FIRST_COLUMN = 360,
    IDS_NO_USER_NAME = 370,
    IDS_GENERAL_HEADER = 380,
    IDS_GENERAL_FIRST = 381,
    IDS_OUTPUT_BIN_COUNT = 390,
};
enum : DWORD { TEXT_CHARS = 260, TITLE_CHARS = 2 * TEXT_CHARS, GENERAL_TEXTS = 3, LISTED_LEVEL = 8 };
// The two special media values are lower bounds that a tray must reach together, while the high
// capacity value is the first capacity no longer shown as a sheet count.
enum : DWORD { TRAY_HIGH_CAPACITY = 2000, SPECIAL_MEDIA_CODE = 80, SPECIAL_MEDIA_SOURCE = 2 };
enum : DWORD { FLASH_UNIT = 1024000, KILOBYTE = 1024 };
enum : WORD { CODE_FEEDER_FIRST = 7108, CODE_FEEDER_LAST = 7110, CODE_FEEDER2 = 7111, CODE_MP_FEEDER = 7112 };
enum : WORD { CODE_FINISHER = 7204 };

// The frames of one animation: the maker's or another's printer, answered
// or silent.
struct TAnimation {
    // A frame's icon is firstIcon plus the frame number, so the icons of one animation need
    // consecutive numbers: {1010, 7} covers 1010 to 1016.
    WORD firstIcon;
    WORD frames;
};
const TAnimation kMakerAnswered = {1010, 7};
const TAnimation kMakerSilent = {1020, 3};
const TAnimation kOtherAnswered = {1050, 7};
const TAnimation kOtherSilent = {1070, 3};

// Control and help numbers alternate, and a pair of zeros ends the table. The list and the status
// text share one help number.
const DWORD kHelpPairs[] = {IDC_BIDI_LIST, 6301, IDC_BIDI_STATUS, 6301, 0, 0};

// The dialog's state, in its user long from creation to destruction.
struct TBidiUpdateContext {
    // Stays 0 until CH_BiDiUpdate returns, then picks the animation and becomes the value the
    // dialog ends with.
    INT_PTR result;
    BOOL maker;
    DWORD answeredFrame;
    DWORD silentFrame;
    UiData* uiData;
};

// Null until InitDialog has stored the state and again once WM_DESTROY has cleared it, so callers
// must test the result.
TBidiUpdateContext* Context(HWND dialog)
{
    return reinterpret_cast<TBidiUpdateContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// A text that cannot be loaded comes back empty, because the buffer starts zeroed; a longer one is
// cut to 259 bytes and its end.
std::string LangString(UINT id)
{
    char text[TEXT_CHARS] = {};
    LoadStringA(GetLangResModule(), id, text, sizeof(text));
    return text;
}

// The language module's text with its number placeholders ("%u", "%d",
// "%lu") filled in order; any other "%" stays as it is, so a translated
// text can never make the formatter read what was not passed.
std::string FormatNumbers(UINT id, DWORD first, DWORD second = 0)
{
    // With 4 and 9, "%u MB, %lu KB" becomes "4 MB, 9 KB". "%s" is copied unchanged, "%%" gives one
    // percent sign, and a third number placeholder stays as text because only two numbers exist.
    const std::string format = LangString(id);
    const DWORD numbers[] = {first, second};
    size_t used = 0;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // A percent sign that ends the text is copied here, which also keeps the look at the next
        // character inside the string.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // end moves past an "l" only if another character follows, so it stays a valid index. On a
        // match i jumps to end, and the loop's own step then passes the placeholder's last letter.
        size_t end = i + 1;
        if (format[end] == 'l' && end + 1 < format.size())
            ++end;
        if ((format[end] == 'u' || format[end] == 'd') && used < 2) {
            out += std::to_string(numbers[used++]);
            i = end;
            continue;
        }
        // Only the percent sign is copied here; the characters after it go through the loop as
        // ordinary text.
        out += format[i];
    }
    return out;
}

// The wide text up to its end or the field's, in the ANSI code page.
std::string Ansi(LPCWSTR text, size_t fieldChars = TEXT_CHARS)
{
    char ansi[TEXT_CHARS * 2] = {};
    size_t length = 0;
    // The count stops at fieldChars because a fixed-size field that is completely full has no
    // terminating zero. A null text gives length 0 and so an empty string.
    while (text && length < fieldChars && text[length])
        ++length;
    // The conversion gets an explicit length and so writes no terminator; the byte held back from
    // the zeroed buffer supplies it.
    if (length)
        WideCharToMultiByte(CP_ACP, 0, text, int(length), ansi, sizeof(ansi) - 1, nullptr, nullptr);
    return ansi;
}

// A text of the printer's, shown only when it converts; a character of
// the printer's may take up to three bytes in a UTF-8 code page.
std::string PrinterText(LPCSTR text)
{
    char ansi[NPA_MAX_TEXT * 3 + 1] = {};
    return PrinterTextToAnsi(NpaText(text), ansi, sizeof(ansi)) ? std::string(ansi) : std::string();
}

// Appends one row with the name in the first column and the value in the second. The list copies
// both texts while it handles the messages, so callers can pass temporaries.
void AddRow(HWND list, int* row, const std::string& name, const std::string& value)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = *row;
    item.pszText = const_cast<LPSTR>(name.c_str());
    const int index = ListView_InsertItem(list, &item);
    // When the insertion fails, the row number stays as it was, so the next row takes this place
    // and no gap appears.
    if (index < 0)
        return;
    ListView_SetItemText(list, index, 1, const_cast<LPSTR>(value.c_str()));
    ++*row;
}

// Returns the first tray with the code, or null if the report has none. The pointer leads into the
// report and is good only until CH_BiDiUpdate frees the answer.
const NPATRAY* FindTray(const NPADATA* data, WORD code)
{
    for (DWORD i = 0; i < data->trayCount; ++i)
        if (data->trays[i].code == code)
            return &data->trays[i];
    return nullptr;
}

// Both ends belong to the range, so passing the same code twice asks for a single tray.
BOOL TrayReported(const NPADATA* data, WORD first, WORD last)
{
    for (WORD code = first; code <= last; ++code)
        if (FindTray(data, code))
            return TRUE;
    return FALSE;
}

BOOL BinReported(const NPADATA* data, WORD code)
{
    for (DWORD i = 0; i < data->binCount; ++i)
        if (data->bins[i].code == code)
            return TRUE;
    return FALSE;
}

// Counts through CountsAsOutputBin instead of taking binCount, since the bin table can also hold
// the finisher's codes: two output bins and 7204 give 2.
DWORD OutputBinCount(const NPADATA* data)
{
    DWORD count = 0;
    for (DWORD i = 0; i < data->binCount; ++i)
        count += CountsAsOutputBin(data->bins[i].code) ? 1 : 0;
    return count;
}

std::string Installed(BOOL installed)
{
    return LangString(installed ? IDS_INSTALLED : IDS_NOT_INSTALLED);
}

std::string TrayValue(const NPADATA* data, WORD code)
{
    const NPATRAY* tray = FindTray(data, code);
    if (!tray)
        return LangString(IDS_NOT_INSTALLED);
    // This test comes before the capacity, so a tray of 2000 sheets with media code 80 and source
    // 2 is still shown as special media. Both values must reach their bounds.
    if (tray->mediaCode >= SPECIAL_MEDIA_CODE && tray->mediaSource >= SPECIAL_MEDIA_SOURCE)
        return LangString(IDS_TRAY_SPECIAL_MEDIA);
    // A capacity of 1999 is shown as a number; from 2000 on the fixed high capacity text replaces
    // it.
    if (tray->capacity < TRAY_HIGH_CAPACITY)
        return FormatNumbers(IDS_TRAY_SHEETS, tray->capacity);
    return LangString(IDS_TRAY_HIGH_CAPACITY);
}

std::string CartridgeValue(UiData* uiData, DWORD kind, LPCSTR keyword, const NPADATA* data, int side)
{
    // GetOptSettingStrFromBiDiInfo is not told the buffer's size, so the buffer must hold
    // BIDI_OPTION_TEXT_CHARS characters and the end.
    char text[BIDI_OPTION_TEXT_CHARS + 1] = {};
    // cartridges may be null, which is tested before the index is used: 0 is the left side, 1 the
    // right. Without a matching option in the PPD the value stays empty, but the row is still
    // added.
    if (!data->cartridges ||
        !GetOptSettingStrFromBiDiInfo(uiData, kind, keyword, data->cartridges[side], 0, text))
        return std::string();
    return text;
}

// The whole family text must equal "54". Without a PPD or a family the answer is FALSE, and the
// fax card row is then left to the usual option lookup.
BOOL FamilyWithoutFaxCard(const UiData* uiData)
{
    const char* family = uiData->ppd ? uiData->ppd->prtFamilyId : nullptr;
    return family && std::strcmp(family, "54") == 0;
}

// The installable options the list names, in its order, with how each
// one's value is told.
enum EOptionValue {
    VALUE_MEMORY,
    VALUE_FLASH,
    VALUE_DISK,
    VALUE_FAX_CARD,
    VALUE_DUPLEXER,
    VALUE_TRAY,
    VALUE_FEEDER,
    VALUE_FEEDER2,
    VALUE_MP_FEEDER,
    VALUE_FINISHER,
    VALUE_OUTPUT_BINS,
    VALUE_LEFT_CARTRIDGE,
    VALUE_RIGHT_CARTRIDGE,
};
struct TListedOption {
    LPCSTR keyword;
    EOptionValue value;
    // Read for VALUE_TRAY alone; the other kinds leave it 0 and take their codes from the
    // constants in OptionValue.
    WORD trayCode;
};
// The order here is the order of the rows. The keyword decides through GetOptionString whether a
// row appears, and for the cartridges it also names the feature searched for the value. A new kind
// of value needs its own case in OptionValue, or its row stays blank.
const TListedOption kListedOptions[] = {
    {"VMOption", VALUE_MEMORY, 0},
    {"Flash", VALUE_FLASH, 0},
    {"HardDisk", VALUE_DISK, 0},
    {"FaxCard", VALUE_FAX_CARD, 0},
    {"Duplexer", VALUE_DUPLEXER, 0},
    {"LowerTray", VALUE_TRAY, 7104},
    {"Tray3", VALUE_TRAY, 7105},
    {"Tray4", VALUE_TRAY, 7106},
    {"Tray5", VALUE_TRAY, 7107},
    {"Feeder", VALUE_FEEDER, 0},
    {"Feeder2", VALUE_FEEDER2, 0},
    {"MPFeeder", VALUE_MP_FEEDER, 0},
    {"Finisher", VALUE_FINISHER, 0},
    {"OutputBins", VALUE_OUTPUT_BINS, 0},
    {"LeftCartridge", VALUE_LEFT_CARTRIDGE, 0},
    {"RightCartridge", VALUE_RIGHT_CARTRIDGE, 0},
};

std::string OptionValue(const TListedOption& option, const NPADATA* data, UiData* uiData)
{
    switch (option.value) {
    case VALUE_MEMORY:
        return FormatNumbers(IDS_MEMORY, data->memory);
    case VALUE_FLASH:
        // A size of 0 means not installed. Otherwise integer division drops the remainder: a
        // flashSize of 4096000 with a flashFree of 2048 gives 4 and 2, and a size below 1024000
        // gives 0 but still counts as installed.
        return data->flashSize ? FormatNumbers(IDS_FLASH, data->flashSize / FLASH_UNIT, data->flashFree / KILOBYTE)
                               : LangString(IDS_NOT_INSTALLED);
    case VALUE_DISK:
        // Only the first number is scaled, so a diskSize of 2048 is shown as 2; diskSecond is
        // passed on as reported.
        return data->diskSize ? FormatNumbers(IDS_DISK, data->diskSize / KILOBYTE, data->diskSecond)
                              : LangString(IDS_NOT_INSTALLED);
    case VALUE_FAX_CARD:
        // faxCard is a pointer, so a null one and one leading to zero both read as not installed.
        return Installed(data->faxCard && *data->faxCard);
    case VALUE_DUPLEXER:
        return Installed(data->duplex);
    case VALUE_TRAY:
        return TrayValue(data, option.trayCode);
    case VALUE_FEEDER:
        return Installed(TrayReported(data, CODE_FEEDER_FIRST, CODE_FEEDER_LAST));
    case VALUE_FEEDER2:
        return Installed(TrayReported(data, CODE_FEEDER2, CODE_FEEDER2));
    case VALUE_MP_FEEDER:
        return Installed(TrayReported(data, CODE_MP_FEEDER, CODE_MP_FEEDER));
    case VALUE_FINISHER:
        return Installed(BinReported(data, CODE_FINISHER));
    case VALUE_OUTPUT_BINS:
        return FormatNumbers(IDS_OUTPUT_BIN_COUNT, OutputBinCount(data));
    case VALUE_LEFT_CARTRIDGE:
        return CartridgeValue(uiData, BIDI_KIND_LEFT_CARTRIDGE, option.keyword, data, 0);
    case VALUE_RIGHT_CARTRIDGE:
        return CartridgeValue(uiData, BIDI_KIND_RIGHT_CARTRIDGE, option.keyword, data, 1);
    }
    return std::string();
}

// An empty translation is treated like a missing one, so the row falls back to the option's
// keyword instead of having no label.
LPCSTR OptionTextOf(const OPTIONHEAD* option)
{
    return option->translation && option->translation[0] ? option->translation : option->list.name;
}

// One row per option of the feature with its user name, the section only
// for a printer that lists them and a PPD that has the feature.
void AddUserNamesSection(HWND list, const NPADATA* data, UiData* uiData, HANDLE printer, int* row, DWORD listId,
                         UINT header, BOOL featureListed)
{
    // The report is consulted here for its level alone, which must be 9 or more; the names
    // themselves are read from the printer's stored data.
    if (data->level <= LISTED_LEVEL || !featureListed || !uiData->ppd)
        return;
    // The names must already have been stored when this runs, which is why CH_BiDiUpdate writes
    // them before it fills the list. The list is owned here and freed at the end, so an early
    // return added below would have to free it too.
    FeatUserNamesList* names = CreateFeatUserNamesList(uiData->ppd->features, printer, listId);
    if (!names)
        return;
    const UIGROUP* feature = reinterpret_cast<const UIGROUP*>(LISTOBJ_Find(
        reinterpret_cast<LISTOBJ*>(uiData->ppd->features),
        listId == FEAT_USER_NAMES_MAILBOXES ? "KWOutputBin" : "KWMediaType"));
    AddRow(list, row, LangString(header), std::string());
    // Names carry no keyword and match options by position alone. The option and the position must
    // therefore advance together, even past an option without a name, or later names would land on
    // the wrong rows.
    DWORD position = 0;
    for (const OPTIONHEAD* option = feature ? UIGROUP_GetOptions(feature) : nullptr;
         option && position < names->count;
         option = reinterpret_cast<const OPTIONHEAD*>(option->list.next), ++position) {
        LPCSTR userName = names->names[position];
        AddRow(list, row, OptionTextOf(option), userName ? std::string(userName) : LangString(IDS_NO_USER_NAME));
    }
    AddRow(list, row, std::string(), std::string());
    FreeFeatUserNamesList(names);
}

// Only the success of the lookup matters; the text is fetched because both calls need a buffer,
// and is then dropped.
BOOL HasFeature(const UiData* uiData, LPCSTR keyword, BOOL installable)
{
    WCHAR text[SHEET_OPTION_STRING + 1] = {};
    return installable ? GetOptionString(uiData, keyword, text) : GetFeatureString(uiData, keyword, text);
}

void ShowIcon(HWND dialog, const TBidiUpdateContext* context)
{
    const BOOL answered = context->result != 0;
    const TAnimation& animation = context->maker ? (answered ? kMakerAnswered : kMakerSilent)
                                                 : (answered ? kOtherAnswered : kOtherSilent);
    // The counters grow without being reset and the remainder wraps them: with 7 frames, counter 7
    // shows the first icon again.
    const DWORD frame = (answered ? context->answeredFrame : context->silentFrame) % animation.frames;
    // LoadIconA returns a shared icon, so the one replaced must not be destroyed.
    HICON icon = LoadIconA(GetLangResModule(), MAKEINTRESOURCEA(animation.firstIcon + frame));
    SendDlgItemMessageA(dialog, IDC_BIDI_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

void NextIcon(HWND dialog, TBidiUpdateContext* context)
{
    if (context->result)
        ++context->answeredFrame;
    else
        ++context->silentFrame;
    ShowIcon(dialog, context);
}

// The template's title, then the printer's device name and its first port.
void SetTitle(HWND dialog, const UiData* uiData, LPCSTR port)
{
    // The new title is built on the current one, so this must run once per dialog; a second call
    // would append the name and port again. "Update" with device "Office" on "LPT1:" becomes
    // "Update Office on LPT1:".
    char title[TITLE_CHARS] = {};
    GetWindowTextA(dialog, title, sizeof(title));
    const std::string text = std::string(title) + " " + Ansi(uiData->devMode.dm.dmDeviceName, CCHDEVICENAME) + " on " + port;
    SetWindowTextA(dialog, text.c_str());
}

BOOL MakerDriver(const UiData* uiData)
{
    std::string driver = Ansi(uiData->driverName);
    return isHallvikLogo(0, driver.data());
}

INT_PTR InitDialog(HWND dialog, UiData* uiData)
{
    auto* context = static_cast<TBidiUpdateContext*>(
        uiData ? HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(TBidiUpdateContext)) : nullptr);
    // Without a sheet record or memory the dialog ends at once with 0, the same value as for a
    // silent printer. No state is stored, so the messages that follow find a null context.
    if (!context) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    context->uiData = uiData;
    context->maker = MakerDriver(uiData);
    // The state is attached before the timer starts, so that a tick finds it.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    SetTimer(dialog, ANIMATION_TIMER, ANIMATION_PERIOD, nullptr);
    char port[FIRST_PORT_CHARS + 1] = {};
    GetFirstPrinterPort(uiData->heap, uiData->printer, port);
    SetTitle(dialog, uiData, port);
    // The call returns only when the printer has answered or failed to, so the dialog waits here.
    // The icon is chosen afterwards because it depends on the result.
    context->result = CH_BiDiUpdate(dialog, TRUE, uiData, port);
    ShowIcon(dialog, context);
    // Gives the first row the focus without selecting it, so the arrow keys start from there.
    ListView_SetItemState(GetDlgItem(dialog, IDC_BIDI_LIST), 0, LVIS_FOCUSED, LVIS_FOCUSED);
    return TRUE;
}

void EndUpdate(HWND dialog, const TBidiUpdateContext* context)
{
    KillTimer(dialog, ANIMATION_TIMER);
    // The result is read here while the context still exists; WM_DESTROY frees it later.
    EndDialog(dialog, context ? context->result : 0);
}

} // namespace

INT_PTR CALLBACK fnBidiUpdateDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fetched for every message, including those that come before WM_INITDIALOG, when it is still
    // null.
    TBidiUpdateContext* context = Context(dialog);
    switch (message) {
    case WM_INITDIALOG:
        return InitDialog(dialog, reinterpret_cast<UiData*>(lParam));
    case WM_TIMER:
        if (context && wParam == ANIMATION_TIMER)
            NextIcon(dialog, context);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndUpdate(dialog, context);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // Closing the window is turned into Cancel, so that EndUpdate is the one way out and
        // returns the result.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_DESTROY:
        // Stops the timer here too, for a dialog destroyed without passing through EndUpdate.
        KillTimer(dialog, ANIMATION_TIMER);
        // The slot is cleared before the memory is freed, so a message arriving after this one
        // gets null and not a dangling pointer.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        if (context)
            HeapFree(GetProcessHeap(), 0, context);
        return FALSE;
    default:
        return AnswerHelpMessage(context ? context->uiData : nullptr, message, wParam, lParam, kHelpPairs);
    }
}

int CH_BiDiUpdate(HWND dialog, BOOL show, UiData* uiData, LPCSTR port)
{
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(uiData->printer, 2));
    char name[FIRST_PORT_CHARS + 1] = {};
    HANDLE opened = nullptr;
    if (info && info->pPrinterName) {
        // The name is needed in ANSI form for GetPrinterChars. If the printer's record cannot be
        // read it stays empty, the printer is not asked, and the update counts as unanswered.
        AnsiCut(info->pPrinterName, 0, name, FIRST_PORT_CHARS);
        // Administering is what storing the names needs; the sheet's own
        // handle serves a user who may not.
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
        if (!OpenPrinterW(info->pPrinterName, &opened, &defaults))
            opened = nullptr;
    }
    // The names are written through the handle opened here when there is one, otherwise through
    // the sheet's. Only the former is closed at the end; the sheet keeps its own.
    HANDLE printer = opened ? opened : uiData->printer;
    LPVOID answer = nullptr;
    HMODULE module = nullptr;
    const BOOL asked = name[0] && GetPrinterChars(name, port ? port : "", NPA_REQUEST_ALL, &answer, &module);
    const auto* data = asked ? static_cast<const NPADATA*>(answer) : nullptr;
    // Two things must hold: the request succeeded, and the report itself says the printer
    // answered. The outcome is kept in a local because the report is gone by the time of the
    // return.
    const BOOL answered = data && data->answered;
    if (answered) {
        // Storing comes before showing, since the list reads the user names back from the
        // printer's data and would otherwise show the old ones.
        WriteMailboxNames(dialog, data, uiData, printer);
        WriteMediaTypeNames(dialog, data, uiData, printer);
        if (show) {
            SetDlgItemTextA(dialog, IDC_BIDI_STATUS, LangString(IDS_ANSWERED).c_str());
            InitBiDiUpdateListCntrl(dialog, data, uiData);
        }
        // Runs whether or not the list is shown, so a caller without the show flag still gets the
        // options updated.
        BiDiUpdateOptions(data, uiData);
    } else if (show) {
        SetDlgItemTextA(dialog, IDC_BIDI_STATUS, LangString(IDS_SILENT).c_str());
    }
    // data points into the answer, so everything that uses the report must come before this call.
    // It is reached on the silent path as well.
    FreePrinterChars(answer, module);
    if (opened)
        ClosePrinter(opened);
    FreeRecord(info);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return answered ? 1 : 0;
}

void InitBiDiUpdateListCntrl(HWND dialog, const NPADATA* data, UiData* uiData)
{
    HWND list = GetDlgItem(dialog, IDC_BIDI_LIST);
    if (!list)
        return;
    RECT client = {};
    GetClientRect(list, &client);
    // Half the width is taken after setting aside the vertical scroll bar, so both columns still
    // fit when it appears: 417 less 17 gives 200 each.
    const int width = (client.right - client.left - GetSystemMetrics(SM_CXVSCROLL)) / 2;
    const int widths[] = {width, width};
    AddListViewColumns(list, widths, 2, IDS_FIRST_COLUMN, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM,
                       LVCFMT_LEFT);
    // One counter passes through all four sections, so each continues where the last one stopped.
    // The columns must exist first, because AddRow writes into the second.
    int row = 0;
    AddGeneralPrtInfoToBiDiUpdateListCntrl(list, data, uiData, &row);
    AddInstOptInfoToBiDiUpdateListCntrl(list, data, uiData, &row);
    AddMailBoxInfoToBiDiUpdateListCntrl(list, data, uiData, uiData->printer, &row);
    AddMediaTypeInfoToBiDiUpdateListCntrl(list, data, uiData, uiData->printer, &row);
}

// Label and text run in step: info[0] goes with text 381 and info[2] with 383. A text that does
// not convert leaves its value blank but keeps the row.
void AddGeneralPrtInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData*, int* row)
{
    AddRow(list, row, LangString(IDS_GENERAL_HEADER), std::string());
    for (DWORD i = 0; i < GENERAL_TEXTS; ++i)
        AddRow(list, row, LangString(IDS_GENERAL_FIRST + i), PrinterText(data->info[i]));
    AddRow(list, row, std::string(), std::string());
}

void AddInstOptInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData* uiData, int* row)
{
    AddRow(list, row, LangString(IDS_OPTIONS_HEADER), std::string());
    for (const TListedOption& option : kListedOptions) {
        if (option.value == VALUE_FAX_CARD && FamilyWithoutFaxCard(uiData))
            continue;
        WCHAR text[SHEET_OPTION_STRING + 1] = {};
        // The label comes from the sheet's own option text and the value from the report. An
        // option the lookup does not find gets no row, even if the printer reported it.
        if (GetOptionString(uiData, option.keyword, text))
            AddRow(list, row, Ansi(text), OptionValue(option, data, uiData));
    }
    AddRow(list, row, std::string(), std::string());
}

// The section depends on the installable option "OutputBins", while its rows come from the options
// of the "KWOutputBin" feature; both must be present for names to be listed.
void AddMailBoxInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData* uiData, HANDLE printer, int* row)
{
    AddUserNamesSection(list, data, uiData, printer, row, FEAT_USER_NAMES_MAILBOXES, IDS_BINS_HEADER,
                        HasFeature(uiData, "OutputBins", TRUE));
}

// Here the feature that is tested, "KWMediaType", is also the one whose options are listed, so it
// is looked up as a plain feature and not as an installable option.
void AddMediaTypeInfoToBiDiUpdateListCntrl(HWND list, const NPADATA* data, UiData* uiData, HANDLE printer,
                                           int* row)
{
    AddUserNamesSection(list, data, uiData, printer, row, FEAT_USER_NAMES_MEDIA, IDS_MEDIA_HEADER,
                        HasFeature(uiData, "KWMediaType", FALSE));
}
