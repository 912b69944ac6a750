// The user's "EnableSummary" is no setting of the document: it is written
// as soon as the page is left, so the sheet's Cancel puts back what it was
// when the page was made or last applied. The status window program is the
// package's own file beside this module: it is started by that absolute
// path, never looked up, and the printer's and port's names reach it as
// one quoted argument, so a name that could not stay one argument starts
// nothing.
#include "PostScriptPage.h"

#include <string>

#include "CompanionFiles.h"
#include "JobAccessors.h"
#include "ModuleInit.h"
#include "OutputDestination.h"
#include "PagePattern.h"
#include "PrinterEvents.h"
#include "PrinterRecords.h"
#include "PropSheetServices.h"
#include "UiAccess.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "platform/win32/Utf16.h"

namespace {

enum : int {
    IDC_PS_FIRST = 2450,
    IDC_PS_NO_COMPRESSION = 2451,
    IDC_PS_COMPRESSION = 2452,
    IDC_PS_COMPRESSION2 = 2453,
    IDC_PS_OPTIONS_GROUP = 2454,
    IDC_PS_FORMAT_LABEL = 2456,
    IDC_PS_FORMAT_GROUP = 2457,
    IDC_PS_BINARY = 2458,
    IDC_PS_ASCII = 2459,
    IDC_PS_OPTIONS_LABEL = 2460,
    IDC_PS_CLEAR_MEMORY = 2461,
    IDC_PS_ERROR_HANDLER = 2462,
    IDC_PS_CTRLD_START = 2463,
    IDC_PS_CTRLD_END = 2464,
    IDC_PS_SUMMARY_LABEL = 2465,
    IDC_PS_SUMMARY = 2466,
    IDC_PS_NO_PASSTHROUGH = 2467,
    IDC_PS_JOB_GROUP = 2468,
    IDC_PS_ACCOUNT_LABEL = 2469,
    IDC_PS_ACCOUNT = 2470,
    IDC_PS_LAST = 2470,
    IDC_PS_NOTE = 232,
};

enum : WPARAM { DOCUMENT_SHEET = 0 };
// The encapsulated, archive and overlay files (kinds 5, 6 and 14) are read
// back by programs that take text only: the printer's binary protocol would
// not survive them. A plain PostScript file (kind 4) goes to a printer.
enum : DWORD { TEXT_FILE_KINDS = 0x3, PRINT_HOLD_KINDS = 0x3E0 };
enum : WORD { PROTOCOL_TBCP = 4 };

const DWORD kHelpPairs[] = {2450, 5099, 2451, 5400, 2452, 5403, 2453, 5407, 2454, 5099, 2457, 5099, 2468, 5099,
                            2455, 5402, 2458, 5408, 2459, 5409, 2461, 5405, 2462, 5404, 2463, 5411, 2464, 5412,
                            2465, 5413, 2466, 5413, 2467, 5414, 2469, 5415, 2470, 5415, 3001, 5096, 3002, 5096,
                            2392, 5120, 2393, 5120, 0,    0};

// The check boxes of the first option flags and their bits.
struct TFlagBox {
    int id;
    DWORD bit;
};
const TFlagBox kFlagBoxes[] = {{IDC_PS_ERROR_HANDLER, PSDM_ERROR_HANDLER},
                               {IDC_PS_CLEAR_MEMORY, PSDM_CLEAR_MEMORY},
                               {IDC_PS_CTRLD_START, PSDM_CTRLD_START},
                               {IDC_PS_CTRLD_END, PSDM_CTRLD_END}};

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void Check(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Binary output needs the printer's tagged binary protocol and an output
// that is not one of the text file kinds.
bool BinaryPossible(const UiData* uiData)
{
    return !(uiData->devMode.optionFlags & TEXT_FILE_KINDS) && uiData->ppd
           && (uiData->ppd->protocols & PROTOCOL_TBCP);
}

int CompressionRadio(DWORD flags)
{
    if (flags & PSDM_COMPRESS)
        return IDC_PS_COMPRESSION2;
    return (flags & PSDM_COMPRESS2) ? IDC_PS_COMPRESSION : IDC_PS_NO_COMPRESSION;
}

// Only a job the printer prints, at once or held, is shown before it goes.
bool SummaryShown(DWORD flags)
{
    const DWORD destination = flags & OUTPUT_DESTINATION_BITS;
    return destination == 0 || (destination & PRINT_HOLD_KINDS);
}

void Activate(HWND page, UiData* uiData)
{
    const PSDEVMODE& devMode = uiData->devMode;
    const DWORD flags = devMode.optionFlags;
    CheckRadioButton(page, IDC_PS_NO_COMPRESSION, IDC_PS_COMPRESSION2, CompressionRadio(flags));
    const bool binary = BinaryPossible(uiData);
    EnableWindow(GetDlgItem(page, IDC_PS_BINARY), binary && uiData->mayChange);
    CheckRadioButton(page, IDC_PS_BINARY, IDC_PS_ASCII, binary && (flags & PSDM_TBCP) ? IDC_PS_BINARY : IDC_PS_ASCII);
    for (const TFlagBox& box : kFlagBoxes)
        Check(page, box.id, flags & box.bit);
    Check(page, IDC_PS_NO_PASSTHROUGH, devMode.optionFlags2 & PSDM2_NO_PASSTHROUGH);
    Check(page, IDC_PS_ACCOUNT, devMode.acctTrack != 0);
    Check(page, IDC_PS_SUMMARY, getJobSummary(uiData) != 0);
    const bool summary = SummaryShown(flags);
    EnableWindow(GetDlgItem(page, IDC_PS_SUMMARY_LABEL), summary);
    EnableWindow(GetDlgItem(page, IDC_PS_SUMMARY), summary);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    if (!uiData->mayChange) {
        DisablePageControls(page, IDC_PS_FIRST, IDC_PS_LAST);
        EnableWindow(GetDlgItem(page, IDC_PS_NOTE), FALSE);
    }
}

void Leave(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    DWORD& flags = devMode.optionFlags;
    const bool compression = Checked(page, IDC_PS_COMPRESSION);
    const bool compression2 = !compression && !Checked(page, IDC_PS_NO_COMPRESSION);
    SetFlag(&flags, PSDM_COMPRESS2, compression);
    SetFlag(&flags, PSDM_COMPRESS, compression2);
    SetFlag(&flags, PSDM_TBCP, !Checked(page, IDC_PS_ASCII) && BinaryPossible(uiData));
    for (const TFlagBox& box : kFlagBoxes)
        SetFlag(&flags, box.bit, Checked(page, box.id));
    SetFlag(&devMode.optionFlags2, PSDM2_NO_PASSTHROUGH, Checked(page, IDC_PS_NO_PASSTHROUGH));
    devMode.acctTrack = Checked(page, IDC_PS_ACCOUNT) ? 1 : 0;
    setJobSummary(uiData, Checked(page, IDC_PS_SUMMARY) ? 1 : 0);
}

// The labels and groups change nothing.
bool ChangesSettings(int id)
{
    switch (id) {
    case IDC_PS_OPTIONS_GROUP:
    case IDC_PS_FORMAT_LABEL:
    case IDC_PS_FORMAT_GROUP:
    case IDC_PS_OPTIONS_LABEL:
    case IDC_PS_SUMMARY_LABEL:
    case IDC_PS_JOB_GROUP:
    case IDC_PS_ACCOUNT_LABEL:
        return false;
    default:
        return id >= IDC_PS_FIRST && id <= IDC_PS_LAST;
    }
}

BOOL OnCommand(HWND page, UiData* uiData, int id, WORD code)
{
    if (!ChangesSettings(id))
        return FALSE;
    // A radio chosen clears the others of its group whatever the group's
    // tab order says.
    if (code == BN_CLICKED && id >= IDC_PS_NO_COMPRESSION && id <= IDC_PS_COMPRESSION2)
        CheckRadioButton(page, IDC_PS_NO_COMPRESSION, IDC_PS_COMPRESSION2, id);
    if (code == BN_CLICKED && (id == IDC_PS_BINARY || id == IDC_PS_ASCII))
        CheckRadioButton(page, IDC_PS_BINARY, IDC_PS_ASCII, id);
    HlvPropSheet_Changed(page, uiData);
    return TRUE;
}

BOOL OnNotify(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    switch (notify->hdr.code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        Leave(page, uiData);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        if (!uiData->saved)
            uiData->origEnableSummary = Checked(page, IDC_PS_SUMMARY) ? 1 : 0;
        ApplyPage(page, uiData, notify);
        return TRUE;
    case PSN_RESET:
        setJobSummary(uiData, int(uiData->origEnableSummary));
        return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

enum : UINT { IDS_STATUS_WINDOW_MISSING = 541, IDS_STATUS_WINDOW_FAILED = 542 };
enum : int { STATUS_MESSAGE_CHARS = 293 };

const char kStatusCaption[] = "KQSTATUS";

bool StatusWindowPath(std::u16string* path)
{
    WCHAR full[MAX_PATH];
    if (!GetCompanionPath(GetFileName_StatusWindowEXE(), full, MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    *path = full;
    return true;
}

// The one argument "printer;port;UI;"; false when the printer has no name
// or port, or one of them would not reach the program as it is.
bool StatusArgument(HANDLE printer, std::u16string* argument)
{
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(printer, 2));
    if (!info) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    const std::u16string name = info->pPrinterName ? info->pPrinterName : u"";
    std::u16string port = info->pPortName ? info->pPortName : u"";
    FreeRecord(info);
    port = port.substr(0, port.find(u','));
    if (name.empty() || port.empty() || UnsafeArgument(name.c_str()) || UnsafeArgument(port.c_str())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *argument = name + u";" + port + u";UI;";
    return true;
}

void ShowStatusFailure(UINT textId)
{
    char text[STATUS_MESSAGE_CHARS] = {};
    if (LoadStringA(GetLangResModule(), textId, text, STATUS_MESSAGE_CHARS) <= 0)
        text[0] = '\0';
    MessageBoxA(GetActiveWindow(), text, kStatusCaption, MB_OK | MB_ICONERROR);
}

} // namespace

INT_PTR CALLBACK fnPSDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (UiData* uiData = AttachPageUiData(dialog, lParam))
            uiData->origEnableSummary = DWORD(getJobSummary(uiData));
        return TRUE;
    }
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const PSHNOTIFY*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam));
    default:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs);
    }
}

int IsStatusWindowInstalled(const UiData*)
{
    std::u16string path;
    if (!StatusWindowPath(&path))
        return 0;
    HANDLE file = CreateFileA(QvUtf8(path.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(file);
    return 1;
}

void StatusWindow(const UiData* uiData)
{
    std::u16string path, argument;
    BOOL started = StatusWindowPath(&path) && StatusArgument(uiData->printer, &argument);
    if (started) {
        const std::u16string line = PathArgument(path) + u" " + Quoted(argument.c_str());
        started = LaunchProgram(path.c_str(), line.c_str(), SW_SHOWNORMAL, NORMAL_PRIORITY_CLASS, FALSE);
    }
    if (started)
        return;
    const DWORD error = GetLastError();
    ShowStatusFailure(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? IDS_STATUS_WINDOW_MISSING
                                                                                     : IDS_STATUS_WINDOW_FAILED);
}
