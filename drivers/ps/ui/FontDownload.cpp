// The character set dialog and the font download with its destination and
// progress dialogs. A download sends each chosen font as a job of its own
// whose pass-through blocks wrap the font in PJL and an exit-server block;
// the abort procedure of those jobs runs the thread's messages, so while
// the fonts go out the dialog and its owner take no input and the dialog
// ignores its commands: nothing of the dialog can end or start another
// download under the loop. The face shown on the printer's panel and the
// password come from outside the driver and are checked before they reach
// the job.
#include "FontDownload.h"

#include <cstring>
#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "FontMetrics.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PpdLexer.h"
#include "PrinterRecords.h"
#include "PrinterUserKey.h"
#include "SheetStrings.h"
#include "ToolKit.h"
#include "UiData.h"
#include "UninstallLog.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"

namespace {

enum : int {
    IDC_DOWNLOAD = 181,
    IDC_ADD = 182,
    IDC_FONTS = 183,
    IDC_FACES = 184,
    IDC_TOTAL = 185,
    IDC_PRINTER_FONTS = 186,
    IDC_REMOVE = 187,
    // ChooseDestination hands CheckRadioButton the range from IDC_TO_MEMORY to IDC_TO_DISK, so the
    // three radios need these neighbouring ids and no other control may take an id between them.
    IDC_TO_MEMORY = 191,
    IDC_TO_FLASH = 192,
    IDC_TO_DISK = 193,
    IDC_FORMAT = 194,
    IDC_DEST_ICON = 195,
    IDC_PROGRESS = 201,
    IDC_CURRENT = 202,
    IDC_COUNT = 203,
    // Second ids that fnCharSetDlg takes as OK and as cancel. EndDialog returns the id that was
    // pressed, so a caller may get 108 or 101 instead of IDOK or IDCANCEL.
    IDC_CHARSET_OK_OTHER = 108,
    IDC_CHARSET_CANCEL_OTHER = 101,
};
enum : UINT { IDD_DOWNLOAD_DEST = 190, IDD_DOWNLOAD_PROGRESS = 200 };
enum : UINT {
    IDS_FLASH_BUSY = 310,
    IDS_DISK_BUSY = 311,
    IDS_FORMAT_CAPTION = 520,
    IDS_FORMAT_DISK = 521,
    IDS_FORMAT_FLASH = 522,
    IDS_FORMATTED_CAPTION = 523,
    IDS_FORMAT_FAILED_CAPTION = 524,
    IDS_FORMATTED_DISK = 525,
    IDS_FORMATTED_FLASH = 526,
    IDS_FORMAT_FAILED_DISK = 527,
    IDS_FORMAT_FAILED_FLASH = 528,
    IDS_REMOVE_CAPTION = 1630,
    IDS_REMOVE_TEXT = 1631,
};
enum : WORD { ICON_DISK = 1003, ICON_FLASH = 1004, ICON_MEMORY = 1005 };
enum : int { DOWNLOAD_FAILED_ERROR = 503 };
enum : DWORD {
    BOX_TEXT_CHARS = 350,
    STATUS_TEXT_CHARS = 32,
    TABLE_NAME_CHARS = 255,
    REGISTRY_NAME_CHARS = 16383,
    // EnumType1Fonts skips the first 4 bytes of a value, so 518 bytes, or 259 UTF-16 units, are
    // left for the two paths and their terminators.
    FONT_DATA_BYTES = 522,
    NUMBER_CHARS = 64,
};
enum : WORD { DOWNLOAD_MODE = 2 };

const WCHAR kType1Key[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Type 1 Installer\\Type 1 Fonts";
const WCHAR kSummaryValue[] = u"EnableSummary";
const WCHAR kPasswordValue[] = u"ExitServerPassword";
const char kDefaultPassword[] = "0";

// The character set bits of the check boxes 2213 to 2218, in their order.
struct TCharSetBox {
    int id;
    DWORD bit;
};
// Bits 0x20 and 0x40 have no box. fnCharSetDlg sets or clears one bit at a time, so they survive
// OK: a stored 0xFF with all six boxes cleared ends as 0x60.
const TCharSetBox kCharSetBoxes[] = {{2213, 0x01}, {2214, 0x02}, {2215, 0x04},
                                     {2216, 0x08}, {2217, 0x10}, {2218, 0x80}};

// Help tables are pairs of a control id and its help topic, and the pair of zeros ends them. A new
// pair has to go before that one.
const DWORD charset_dialog_help_table[] = {2213, 6500, 2214, 6500, 2215, 6500, 2216, 6500,
                                           2217, 6500, 2218, 6500, 0,    0};
const DWORD fonts_dialog_help_table[] = {IDC_DOWNLOAD, 5510, IDC_ADD,    5511, IDC_FONTS,  5512, IDC_TOTAL, 5513,
                                         IDC_PRINTER_FONTS, 5515, IDC_REMOVE, 5514, 0, 0};
const DWORD dest_dialog_help_table[] = {IDC_TO_MEMORY, 5520, IDC_TO_FLASH, 5522, IDC_TO_DISK, 5521,
                                        IDC_FORMAT,    5523, 0,            0};

// The PJL of the jobs: the universal exit and a line's end.
const char kExit[] = "\x1b%-12345X";
const char kEnd[] = "\n";

// What a destination's jobs say: its download target, its format device
// and the texts of its format and confirmation.
struct TDestination {
    DWORD destination;
    const char* target;
    // Null for a destination that cannot be formatted; Format tests it before it uses any of the
    // texts or builds the job.
    const char* device;
    UINT busyText;
    UINT formatText;
    UINT formattedText;
    UINT failedText;
    WORD icon;
    int radio;
};
// Memory has to stay first, because DestinationOf falls back to the first entry. Its text ids of 0
// are not loaded, since Format returns at its null device.
const TDestination kDestinations[] = {
    {DOWNLOAD_TO_MEMORY, "ram", nullptr, 0, 0, 0, 0, ICON_MEMORY, IDC_TO_MEMORY},
    {DOWNLOAD_TO_FLASH, "flash1", "flash1", IDS_FLASH_BUSY, IDS_FORMAT_FLASH, IDS_FORMATTED_FLASH,
     IDS_FORMAT_FAILED_FLASH, ICON_FLASH, IDC_TO_FLASH},
    {DOWNLOAD_TO_DISK, "disk1", "disk1", IDS_DISK_BUSY, IDS_FORMAT_DISK, IDS_FORMATTED_DISK, IDS_FORMAT_FAILED_DISK,
     ICON_DISK, IDC_TO_DISK},
};

// A value that is not in the table gives the memory entry, so the reference is valid for any input
// and callers need no check.
const TDestination& DestinationOf(DWORD destination)
{
    for (const TDestination& entry : kDestinations)
        if (entry.destination == destination)
            return entry;
    return kDestinations[0];
}

// The download dialog's state, in its user long from WM_INITDIALOG to
// WM_DESTROY; the progress dialog lives only while the loop runs.
struct TDownloadDialog {
    UiData* uiData;
    // Null outside DownloadSelected, and also during it when the progress dialog could not be
    // created, so its users test it first.
    HWND progress;
    BOOL busy;
};

// The download running on this thread, for the abort procedure that its
// jobs call: set for the loop's time, the one before it kept.
thread_local TDownloadDialog* t_running = nullptr;

// Ties t_running to a scope, so leaving the loop by break puts the former value back too. The
// abort procedure is given only a device context and a code, which is why it finds the dialog
// through this variable.
class CRunningDownload
{
public:
    explicit CRunningDownload(TDownloadDialog* dialog) : m_previous(t_running) { t_running = dialog; }
    ~CRunningDownload() { t_running = m_previous; }
    // A copy would put the former value back a second time, at the end of its own scope.
    CRunningDownload(const CRunningDownload&) = delete;
    CRunningDownload& operator=(const CRunningDownload&) = delete;

private:
    TDownloadDialog* m_previous;
};

// A metrics file mapped for the fonts' lifetime in the dialog.
struct TMappedMetrics {
    const BYTE* view;
    DWORD size;
};

// Null before WM_INITDIALOG has stored the state and again after WM_DESTROY has cleared it.
TDownloadDialog* DownloadDialogOf(HWND dialog)
{
    return reinterpret_cast<TDownloadDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The length is asked for first, to size the buffer with room for the terminator. The list box may
// report more characters than it then copies, so the text is cut at its first NUL. An index the
// list refuses gives an empty string.
std::u16string ListText(HWND list, LRESULT index)
{
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR || length < 0)
        return std::u16string();
    std::u16string text(size_t(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// Works on multiple-selection lists; on a single-selection one LB_GETSELCOUNT fails and the result
// is empty. The vector is cut to the number of items really delivered.
std::vector<int> Selected(HWND list)
{
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count == LB_ERR || count <= 0)
        return {};
    std::vector<int> items(static_cast<size_t>(count));
    const LRESULT got = SendMessageW(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(items.data()));
    items.resize(got == LB_ERR ? 0 : size_t(got));
    return items;
}

void AddUnlessPresent(HWND list, LPCWSTR name)
{
    // The search from -1 covers the whole list and ignores case, so a name that differs only in
    // case from a listed one is not added.
    if (SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name)) == LB_ERR)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

std::string LangString(UINT id, DWORD chars)
{
    // One char more than asked for holds the terminator, and a longer text is cut. The buffer
    // starts zeroed, so a string that cannot be loaded gives an empty result.
    std::vector<char> text(chars + 1, 0);
    LoadStringA(GetLangResModule(), id, text.data(), int(text.size()));
    return text.data();
}

// A registered path: absolute as given, else a file of the Windows
// directory's fonts folder.
std::u16string FontPath(const std::u16string& path)
{
    // An empty path comes back empty and is not joined to the folder, so Type1Callback can tell
    // that a font has no metrics file. A bare name such as "a.pfm" becomes a file under Fonts,
    // while "C:\\a.pfm" stays as it is.
    if (path.empty() || path[0] == u'\\' || (path.size() > 1 && path[1] == u':'))
        return path;
    WCHAR windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // For a buffer that is too small the call returns the size it needs, so a length of MAX_PATH
    // or more means the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return std::u16string();
    return std::u16string(windows) + u"\\Fonts\\" + path;
}

// The NUL-ended UTF-16 text at *at within the data's bytes, *at moved past
// its end; FALSE when it does not end inside.
BOOL TakeWide(const BYTE* data, DWORD size, DWORD* at, std::u16string* text)
{
    text->clear();
    // Both bytes of a unit must lie inside the data. With the three bytes 41 00 00 the first unit
    // is taken and *at becomes 2, then 3 < 3 fails and the text counts as not ended, without
    // reading past the end.
    for (; *at + 1 < size; *at += 2) {
        const char16_t unit = char16_t(data[*at] | data[*at + 1] << 8);
        // Moving past the terminator lets the next call start at the following text;
        // EnumType1Fonts reads the two paths this way with one position.
        if (unit == 0) {
            *at += 2;
            return TRUE;
        }
        text->push_back(unit);
    }
    return FALSE;
}

// The size ends up in a list item and is read back as 32 bits. A file that cannot be opened or
// measured, or that needs the high half, counts as 0 in the total.
DWORD FileSizeOf(LPCWSTR path)
{
    HANDLE file = CreateFileA(QvUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    return low == INVALID_FILE_SIZE || high ? 0 : low;
}

// The digits of the sum in the user's number format, without the decimals
// that format adds.
std::u16string FormattedTotal(ULONGLONG total)
{
    // The locale call takes only plain digits, so the sum is turned into text first. If formatting
    // fails, those digits are shown unformatted.
    const std::string digits = std::to_string(total);
    const std::u16string value(digits.begin(), digits.end());
    WCHAR formatted[NUMBER_CHARS] = {};
    if (!GetNumberFormatW(LOCALE_USER_DEFAULT, 0, value.c_str(), nullptr, formatted, NUMBER_CHARS))
        return value;
    WCHAR decimal[8] = {};
    std::u16string text = formatted;
    // The returned count includes the terminator, so more than 1 means that there is a separator.
    // The cut is at its last occurrence: 1234567 formatted as "1,234,567.00" becomes "1,234,567".
    // A format without decimals has no separator to find and stays whole.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8) > 1) {
        const size_t at = text.rfind(decimal);
        if (at != std::u16string::npos)
            text.resize(at);
    }
    return text;
}

// Sets all that depends on the selection in the fonts list: the two buttons that act on it and the
// sum of the file sizes Type1Callback stored as item data. It must run again after code changes
// the selection, because LB_SETSEL sends no LBN_SELCHANGE.
void ShowTotal(HWND dialog)
{
    HWND fonts = GetDlgItem(dialog, IDC_FONTS);
    const std::vector<int> selected = Selected(fonts);
    EnableWindow(GetDlgItem(dialog, IDC_DOWNLOAD), !selected.empty());
    EnableWindow(GetDlgItem(dialog, IDC_ADD), !selected.empty());
    ULONGLONG total = 0;
    for (int index : selected) {
        const LRESULT size = SendMessageW(fonts, LB_GETITEMDATA, WPARAM(index), 0);
        // The step through DWORD keeps a size of 2 GB or more from being sign-extended where
        // LRESULT has 32 bits, and the 64-bit sum has room for many large files.
        if (size != LB_ERR)
            total += ULONGLONG(DWORD(size));
    }
    // The formatted string is a temporary that lives until the call returns, so its pointer holds
    // for as long as it is used.
    SetDlgItemTextW(dialog, IDC_TOTAL, selected.empty() ? u"0" : FormattedTotal(total).c_str());
}

void ShowRemovable(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDC_REMOVE), !Selected(GetDlgItem(dialog, IDC_PRINTER_FONTS)).empty());
}

// One pass-through of the bytes; TRUE when the printer took them all.
BOOL PassThrough(HDC dc, const std::string& bytes)
{
    // The block starts with its length in a 16-bit word, low byte first, so more than 65535 bytes
    // cannot be described. For 300 bytes the word is 2C 01 and the block has 302 bytes; success is
    // a return of 300, the count without the word.
    if (bytes.size() > 0xFFFF)
        return FALSE;
    std::string block(2, '\0');
    block[0] = char(bytes.size() & 0xFF);
    block[1] = char(bytes.size() >> 8);
    block += bytes;
    return Escape(dc, POSTSCRIPT_PASSTHROUGH, int(block.size()), block.data(), nullptr) == int(bytes.size());
}

std::string TargetLine(const TDestination& destination)
{
    return std::string(kExit) + "@PJL SET LDOWNLOADTARGET = " + destination.target + kEnd;
}

// The text goes between the quotes unescaped, so a double quote or a line end in it would end the
// PJL string early. SendFormat checks its text with IsSafeFaceText before it gets here.
std::string PanelLine(const std::string& text)
{
    return std::string(kExit) + "@PJL RDYMSG DISPLAY = \"" + text + "\"" + kEnd;
}

std::string ClearPanel()
{
    return std::string(kExit) + "@PJL RDYMSG DISPLAY = \"\"" + kEnd + kExit;
}

// Everything that must come before the font: the panel text, the switch to PostScript, the
// download target, then the exit-server block. The password is written twice and unquoted as
// PostScript source, so it must be one complete token, which GetExitServerPassword makes sure of.
std::string FirstBlock(const std::string& face, const TDestination& destination, const std::string& password)
{
    std::string block = PanelLine(face) + "@PJL ENTER LANGUAGE = POSTSCRIPT" + kEnd + TargetLine(destination);
    block += "%%BeginExitServer: " + password + kEnd + "serverdict begin " + password + " exitserver" + kEnd +
             "%%EndExitServer" + kEnd;
    // Pairs with the restore in SecondBlock. Both test the same condition, so change them
    // together: a restore without this save has no save object to take.
    if (destination.destination != DOWNLOAD_TO_MEMORY)
        block += std::string("save") + kEnd;
    return block;
}

// Follows the font and undoes what FirstBlock set up. The target goes back to ram whatever the
// destination was, the panel text is cleared, and the block ends with the universal exit.
std::string SecondBlock(const TDestination& destination)
{
    std::string block;
    if (destination.destination != DOWNLOAD_TO_MEMORY)
        block += std::string("restore") + kEnd;
    return block + TargetLine(DestinationOf(DOWNLOAD_TO_MEMORY)) + ClearPanel();
}

// The printer's font for the face, asked to be sent; FALSE when the
// printer refused.
BOOL DownloadFace(HDC dc, const TFontMetrics& metrics, const std::string& face)
{
    LOGFONTA logFont;
    FontMetricsLogFont(metrics, face.c_str(), &logFont);
    HFONT font = CreateFontIndirectA(&logFont);
    if (!font)
        return FALSE;
    HGDIOBJ old = SelectObject(dc, font);
    WORD mode = DOWNLOAD_MODE;
    // The escape takes no input data; the mode goes in through the pointer that other escapes use
    // for output. Zero or a negative return counts as refused.
    const BOOL sent = Escape(dc, DOWNLOADFACE, 0, nullptr, &mode) > 0;
    // The old font goes back first, because GDI does not delete a font that is still selected into
    // a device context.
    SelectObject(dc, old);
    DeleteObject(font);
    return sent;
}

// One font's job; FALSE when any step of it failed.
BOOL SendFont(const TDownloadRecord& record, const std::string& face, const TFontMetrics* metrics,
              const std::string& password)
{
    HDC dc = CreateDCW(u"WINSPOOL", record.printerName, nullptr, record.devMode);
    if (!dc)
        return FALSE;
    // Set before StartDocW, so that GDI can call it during the whole job and the progress dialog
    // keeps being drawn.
    SetAbortProc(dc, AbortProc);
    // Each char is widened by value, which gives the right text for ASCII faces.
    const std::u16string name(face.begin(), face.end());
    DOCINFOW doc = {sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    BOOL sent = StartDocW(dc, &doc) > 0;
    if (sent) {
        // Each step runs only if the one before it worked, yet EndDoc runs for every document that
        // was started, and its failure fails the job too. Without metrics the job consists of the
        // two blocks alone.
        const TDestination& destination = DestinationOf(record.destination);
        sent = PassThrough(dc, FirstBlock(face, destination, password));
        if (sent && metrics)
            sent = DownloadFace(dc, *metrics, face);
        if (sent)
            sent = PassThrough(dc, SecondBlock(destination));
        if (EndDoc(dc) <= 0)
            sent = FALSE;
    }
    DeleteDC(dc);
    return sent;
}

// The user's "EnableSummary" cleared (remember) or put back, each change
// recorded for uninstallation; the summary must not ask about font jobs.
struct TSummarySwitch {
    // Holds the former bytes only when existed is TRUE, and zeros otherwise.
    BYTE value[4];
    BOOL existed;
};

void RecordSummaryForUninstall(HANDLE printer, LPCWSTR printerName)
{
    // The path is allocated on the process heap and belongs to this function, which frees it after
    // logging. Without a path nothing is recorded.
    LPWSTR keyPath = GetPrtObjUserRegKeyPath(printer);
    if (!keyPath)
        return;
    LogDataForUninstall(printerName, nullptr, printer, nullptr, nullptr, "hkcu", keyPath, nullptr, kSummaryValue,
                        nullptr, UNINSTALL_DRIVER_ITEM);
    HeapFree(GetProcessHeap(), 0, keyPath);
}

void ClearSummary(HANDLE printer, LPCWSTR printerName, TSummarySwitch* kept)
{
    // Zeroed before the key is opened, so an early return still leaves defined contents for
    // RestoreSummary.
    std::memset(kept, 0, sizeof(*kept));
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &key, TRUE))
        return;
    DWORD type = 0;
    DWORD size = sizeof(kept->value);
    // Only a value that can be read and has exactly four bytes counts as existing; in any other
    // case RestoreSummary deletes the value instead of writing it.
    kept->existed = RegQueryValueExW(key, kSummaryValue, nullptr, &type, kept->value, &size) == ERROR_SUCCESS &&
                    size == sizeof(kept->value);
    if (!kept->existed)
        std::memset(kept->value, 0, sizeof(kept->value));
    const BYTE cleared[4] = {};
    RegSetValueExW(key, kSummaryValue, 0, REG_BINARY, cleared, sizeof(cleared));
    RegCloseKey(key);
    RecordSummaryForUninstall(printer, printerName);
}

void RestoreSummary(HANDLE printer, LPCWSTR printerName, const TSummarySwitch& kept)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &key, TRUE))
        return;
    // A value that did not exist is deleted, not written as zero, so the user's key again lacks it
    // as before the download.
    if (kept.existed)
        RegSetValueExW(key, kSummaryValue, 0, REG_BINARY, kept.value, sizeof(kept.value));
    else
        RegDeleteValueW(key, kSummaryValue);
    RegCloseKey(key);
    RecordSummaryForUninstall(printer, printerName);
}

// The record's printer name, port, devices and help file, from the
// printer; FALSE when the printer cannot be read.
BOOL FillDownloadRecord(UiData* uiData, TDownloadRecord* record)
{
    // Zeroed first, so that after a failure at any step FreeDownloadRecord can tell which strings
    // were filled in. Download calls it after a FALSE as well.
    std::memset(record, 0, sizeof(*record));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(uiData->printer, 2));
    if (!info || !info->pPrinterName) {
        FreeRecord(info);
        return FALSE;
    }
    record->printerName = GetStringFromUnicode(info->pPrinterName, uiData->heap);
    FreeRecord(info);
    if (!record->printerName)
        return FALSE;
    GetFirstPrinterPort(uiData->heap, uiData->printer, record->port);
    record->devices = GetDownloadDevices(uiData->ppd, uiData, record->port);
    record->destination = DOWNLOAD_TO_MEMORY;
    record->helpFile = GetHelpFileName(uiData->printer, uiData->heap);
    // Points into uiData and is not a copy, so the record must not outlive uiData, and
    // FreeDownloadRecord leaves this pointer alone.
    record->devMode = &uiData->devMode.dm;
    return TRUE;
}

// Both strings come from the heap of uiData and must go back to that same heap. The pointers are
// cleared afterwards, so a second call frees nothing.
void FreeDownloadRecord(UiData* uiData, TDownloadRecord* record)
{
    if (record->printerName)
        HeapFree(uiData->heap, 0, record->printerName);
    if (record->helpFile)
        HeapFree(uiData->heap, 0, record->helpFile);
    record->printerName = record->helpFile = nullptr;
}

// The window's enabled state set, the one it had given back.
BOOL SetEnabled(HWND window, BOOL enabled)
{
    if (!window)
        return FALSE;
    // EnableWindow returns nonzero when the window was disabled before, so the negation gives the
    // former enabled state. DownloadSelected passes that back later, which leaves a window
    // disabled if it already was.
    return !EnableWindow(window, enabled);
}

// The fonts chosen in 183 sent one by one, until one fails.
void DownloadSelected(HWND dialog, TDownloadDialog* state, const TDownloadRecord& record)
{
    HWND fonts = GetDlgItem(dialog, IDC_FONTS);
    HWND faces = GetDlgItem(dialog, IDC_FACES);
    HWND printerFonts = GetDlgItem(dialog, IDC_PRINTER_FONTS);
    // Read once before the loop. The indices stay right because the dialog refuses commands while
    // busy, so neither list changes under them.
    const std::vector<int> selected = Selected(fonts);
    char password[EXIT_SERVER_PASSWORD_CHARS + 1] = {};
    GetExitServerPassword(state->uiData->printer, password);

    // The abort procedure dispatches all of the thread's messages while a job runs. Both windows
    // are therefore disabled before the first job, and their former states are kept so that the
    // end of the function gives back exactly those.
    HWND owner = GetWindow(dialog, GW_OWNER);
    const BOOL ownerWasEnabled = SetEnabled(owner, FALSE);
    const BOOL dialogWasEnabled = SetEnabled(dialog, FALSE);
    state->busy = TRUE;
    // Modeless, so the loop goes on while it is shown; the abort procedure handles its messages.
    // If it cannot be created, the fonts are still sent, only without a display.
    state->progress = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_DOWNLOAD_PROGRESS), dialog,
                                         DownloadProgressDlg, 0);
    {
        CRunningDownload running(state);
        const int count = int(selected.size());
        // Counts from 1 for the display and uses k - 1 as index. With three fonts the bar runs
        // from 0 to 3 and stands at 1 while the first one goes out.
        for (int k = 1; k <= count; ++k) {
            const int index = selected[size_t(k - 1)];
            if (state->progress) {
                SendDlgItemMessageW(state->progress, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, count));
                SendDlgItemMessageW(state->progress, IDC_PROGRESS, PBM_SETPOS, WPARAM(k), 0);
                SetDlgItemInt(state->progress, IDC_CURRENT, UINT(k), FALSE);
                SetDlgItemInt(state->progress, IDC_COUNT, UINT(count), FALSE);
            }
            const std::u16string name = ListText(fonts, index);
            // The faces list has the same order as the fonts list, so one index serves both. Its
            // item data is null for a font without metrics and LB_ERR for an index it does not
            // have; both lead to a job without DownloadFace.
            const auto* mapped =
                reinterpret_cast<const TMappedMetrics*>(SendMessageW(faces, LB_GETITEMDATA, WPARAM(index), 0));
            TFontMetrics metrics;
            const BOOL hasMetrics = mapped && LRESULT(mapped) != LB_ERR &&
                                    ReadFontMetrics(mapped->view, mapped->size, &metrics);
            char face[DOWNLOAD_FACE_CHARS + 1] = {};
            DownloadFaceName(hasMetrics ? &metrics : nullptr, name.c_str(), face);
            // The first failure ends the run. Fonts sent before it are already in the printer's
            // list, and Download saves that list even then.
            if (!SendFont(record, face, hasMetrics ? &metrics : nullptr, password)) {
                PSError(DOWNLOAD_FAILED_ERROR);
                break;
            }
            AddUnlessPresent(printerFonts, name.c_str());
        }
    }
    // Index -1 clears the whole selection, also after a failure; Download then refreshes the total
    // and the buttons.
    SendMessageW(fonts, LB_SETSEL, FALSE, -1);
    if (state->progress)
        DestroyWindow(state->progress);
    state->progress = nullptr;
    state->busy = FALSE;
    SetEnabled(dialog, dialogWasEnabled);
    if (owner)
        SetEnabled(owner, ownerWasEnabled);
}

// Runs a download from start to end: the record, the destination dialog that writes the choice
// into it, the jobs, then the saved table. The record must live until after RestoreSummary, which
// uses its printer name.
void Download(HWND dialog, TDownloadDialog* state)
{
    UiData* uiData = state->uiData;
    TDownloadRecord record;
    if (!FillDownloadRecord(uiData, &record)) {
        FreeDownloadRecord(uiData, &record);
        return;
    }
    if (DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_DOWNLOAD_DEST), dialog, DownloadDestDlg,
                        reinterpret_cast<LPARAM>(&record)) != IDOK) {
        FreeDownloadRecord(uiData, &record);
        return;
    }
    TSummarySwitch summary;
    // The switch must enclose all the jobs: cleared before the first one and put back after the
    // last, whether or not a font failed.
    ClearSummary(uiData->printer, record.printerName, &summary);
    DownloadSelected(dialog, state, record);
    RestoreSummary(uiData->printer, record.printerName, summary);
    SavePrinterDownloadedFonts(uiData->printer, GetDlgItem(dialog, IDC_PRINTER_FONTS));
    FreeDownloadRecord(uiData, &record);
    ShowTotal(dialog);
    ShowRemovable(dialog);
}

// Lists the chosen fonts as being on the printer and saves that list, without sending anything to
// the printer.
void AddToPrinter(HWND dialog, TDownloadDialog* state)
{
    HWND fonts = GetDlgItem(dialog, IDC_FONTS);
    HWND printerFonts = GetDlgItem(dialog, IDC_PRINTER_FONTS);
    for (int index : Selected(fonts))
        AddUnlessPresent(printerFonts, ListText(fonts, index).c_str());
    SendMessageW(fonts, LB_SETSEL, FALSE, -1);
    SavePrinterDownloadedFonts(state->uiData->printer, printerFonts);
    ShowTotal(dialog);
}

void RemoveFromPrinter(HWND dialog, TDownloadDialog* state)
{
    WCHAR caption[BOX_TEXT_CHARS + 1] = {};
    WCHAR text[BOX_TEXT_CHARS + 1] = {};
    LoadStringW(GetLangResModule(), IDS_REMOVE_CAPTION, caption, BOX_TEXT_CHARS + 1);
    LoadStringW(GetLangResModule(), IDS_REMOVE_TEXT, text, BOX_TEXT_CHARS + 1);
    if (MessageBoxW(dialog, text, caption, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    HWND printerFonts = GetDlgItem(dialog, IDC_PRINTER_FONTS);
    const std::vector<int> selected = Selected(printerFonts);
    // Deleting from the highest index down keeps the remaining ones right. With items 1 and 3
    // chosen, deleting 1 first would move the old 3 to 2, and the second call would hit the wrong
    // font.
    for (auto at = selected.rbegin(); at != selected.rend(); ++at)
        SendMessageW(printerFonts, LB_DELETESTRING, WPARAM(*at), 0);
    EnableWindow(GetDlgItem(dialog, IDC_REMOVE), FALSE);
    SavePrinterDownloadedFonts(state->uiData->printer, printerFonts);
}

INT_PTR InitDownloadDialog(HWND dialog, UiData* uiData)
{
    // Zeroed memory starts the dialog as not busy and without a progress window. A null uiData or
    // a failed allocation closes the dialog as cancelled.
    auto* state = static_cast<TDownloadDialog*>(
        uiData ? HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(TDownloadDialog)) : nullptr);
    if (!state) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    state->uiData = uiData;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    // A local is enough here, as EnumType1Fonts makes all its callbacks before it returns.
    TType1Lists lists = {GetDlgItem(dialog, IDC_FONTS), GetDlgItem(dialog, IDC_FACES)};
    EnumType1Fonts(Type1Callback, &lists);
    EnumDownloadedPrinterFonts(uiData->printer, PrinterFontsCallback, GetDlgItem(dialog, IDC_PRINTER_FONTS));
    for (int id : {IDC_DOWNLOAD, IDC_ADD, IDC_REMOVE})
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    SetDlgItemTextW(dialog, IDC_TOTAL, u"0");
    return TRUE;
}

// Frees what Type1Callback attached to the faces list: each mapped view and the block that
// describes it. The item data is cleared after each one, so a second call would not free it again.
void ReleaseMetrics(HWND dialog)
{
    HWND faces = GetDlgItem(dialog, IDC_FACES);
    const LRESULT count = faces ? SendMessageW(faces, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
        auto* mapped = reinterpret_cast<TMappedMetrics*>(SendMessageW(faces, LB_GETITEMDATA, WPARAM(i), 0));
        if (!mapped || LRESULT(mapped) == LB_ERR)
            continue;
        UnmapViewOfFile(mapped->view);
        HeapFree(GetProcessHeap(), 0, mapped);
        SendMessageW(faces, LB_SETITEMDATA, WPARAM(i), 0);
    }
}

// The format job of the destination; TRUE when the printer took it all.
BOOL SendFormat(const TDownloadRecord& record, const TDestination& destination)
{
    // The text is shown on the panel and names the job. If it fails the check it becomes empty,
    // and the format goes on with an empty panel text.
    std::string busy = LangString(destination.busyText, STATUS_TEXT_CHARS);
    if (!IsSafeFaceText(busy.c_str(), DWORD(busy.size())))
        busy.clear();
    HDC dc = CreateDCW(u"WINSPOOL", record.printerName, nullptr, record.devMode);
    if (!dc)
        return FALSE;
    const std::u16string name(busy.begin(), busy.end());
    DOCINFOW doc = {sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    BOOL sent = StartDocW(dc, &doc) > 0;
    if (sent) {
        // The device name is appended as a C string, so the destination must have one. Format, the
        // caller, returns before this for memory.
        sent = PassThrough(dc, PanelLine(busy) + "@PJL ENTER LANGUAGE = POSTSCRIPT" + kEnd +
                                   "@PJL LFORMAT DEVICE = " + destination.device + kEnd + ClearPanel());
        if (EndDoc(dc) <= 0)
            sent = FALSE;
    }
    DeleteDC(dc);
    return sent;
}

void Format(HWND dialog, const TDownloadRecord& record)
{
    const TDestination& destination = DestinationOf(record.destination);
    if (!destination.device ||
        GeneralMessage(IDS_FORMAT_CAPTION, destination.formatText, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    if (SendFormat(record, destination))
        GeneralMessage(IDS_FORMATTED_CAPTION, destination.formattedText, MB_OK | MB_ICONINFORMATION);
    else
        ErrorMessage(IDS_FORMAT_FAILED_CAPTION, destination.failedText);
    SetFocus(dialog);
}

// Keeps the record, the radios, the icon and the format button in step. The record changes at
// once, not on OK; after a cancel Download discards it, so the choice has no effect.
void ChooseDestination(HWND dialog, TDownloadRecord* record, DWORD destination)
{
    record->destination = destination;
    const TDestination& chosen = DestinationOf(destination);
    CheckRadioButton(dialog, IDC_TO_MEMORY, IDC_TO_DISK, chosen.radio);
    SendDlgItemMessageW(dialog, IDC_DEST_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconA(GetLangResModule(), MAKEINTRESOURCEA(chosen.icon))), 0);
    EnableWindow(GetDlgItem(dialog, IDC_FORMAT), destination != DOWNLOAD_TO_MEMORY);
}

// The destination dialog keeps a record and not a UiData in its user long, so help is answered
// from the record's file. Without a help file the message is left unanswered.
BOOL AnswerRecordHelp(const TDownloadRecord* record, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!record || !record->helpFile)
        return FALSE;
    if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info)
            WinHelpW(reinterpret_cast<HWND>(info->hItemHandle), record->helpFile, HELP_WM_HELP,
                     reinterpret_cast<ULONG_PTR>(dest_dialog_help_table));
        return TRUE;
    }
    if (message == WM_CONTEXTMENU) {
        WinHelpW(reinterpret_cast<HWND>(wParam), record->helpFile, HELP_CONTEXTMENU,
                 reinterpret_cast<ULONG_PTR>(dest_dialog_help_table));
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK fnCharSetDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* uiData = reinterpret_cast<UiData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        uiData = reinterpret_cast<UiData*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The boxes are set from the mask here and the mask is written back only on OK, so cancel
        // leaves the settings as they were. With a null uiData all boxes start cleared and OK
        // stores nothing.
        for (const TCharSetBox& box : kCharSetBoxes)
            CheckDlgButton(dialog, box.id, uiData && (uiData->devMode.charSetEnable & box.bit) ? BST_CHECKED
                                                                                                 : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDC_CHARSET_OK_OTHER) {
            for (const TCharSetBox& box : kCharSetBoxes) {
                if (!uiData)
                    break;
                if (IsDlgButtonChecked(dialog, box.id) == BST_CHECKED)
                    uiData->devMode.charSetEnable |= box.bit;
                else
                    uiData->devMode.charSetEnable &= ~box.bit;
            }
            EndDialog(dialog, id);
            return TRUE;
        }
        if (id == IDCANCEL || id == IDC_CHARSET_CANCEL_OTHER) {
            EndDialog(dialog, id);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        AnswerHelpMessage(uiData, message, wParam, lParam, charset_dialog_help_table);
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK DownloadFontsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    TDownloadDialog* state = DownloadDialogOf(dialog);
    // Handled before the test for a null state, because it is this message that creates the state.
    // Messages that reach the dialog earlier, such as WM_SETFONT, find none and get the default
    // handling.
    if (message == WM_INITDIALOG)
        return InitDownloadDialog(dialog, reinterpret_cast<UiData*>(lParam));
    if (!state)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // The abort procedure runs this dialog's messages under the loop.
        if (state->busy)
            return TRUE;
        switch (LOWORD(wParam)) {
        case IDC_FONTS:
            if (HIWORD(wParam) != LBN_SELCHANGE)
                return FALSE;
            ShowTotal(dialog);
            ShowRemovable(dialog);
            return TRUE;
        case IDC_PRINTER_FONTS:
            if (HIWORD(wParam) != LBN_SELCHANGE)
                return FALSE;
            ShowRemovable(dialog);
            return TRUE;
        case IDC_ADD: AddToPrinter(dialog, state); return TRUE;
        case IDC_REMOVE: RemoveFromPrinter(dialog, state); return TRUE;
        case IDC_DOWNLOAD: Download(dialog, state); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        if (!state->busy)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        // WM_DESTROY reaches the dialog while its controls still exist, so the faces list can
        // still be read for its item data. The state is freed last, after the user long is
        // cleared, so later messages find null.
        ReleaseMetrics(dialog);
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        HeapFree(GetProcessHeap(), 0, state);
        return FALSE;
    default:
        return AnswerHelpMessage(state->uiData, message, wParam, lParam, fonts_dialog_help_table);
    }
}

INT_PTR CALLBACK DownloadDestDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<TDownloadRecord*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        record = reinterpret_cast<TDownloadRecord*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (!record) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        // Memory is the choice when the printer reports neither device, and its radio stays
        // enabled. With disk alone, disk is chosen and flash disabled; with both, flash is chosen
        // and both radios stay enabled.
        DWORD destination = DOWNLOAD_TO_MEMORY;
        if (record->devices & DOWNLOAD_DISK)
            destination = DOWNLOAD_TO_DISK;
        else
            EnableWindow(GetDlgItem(dialog, IDC_TO_DISK), FALSE);
        // Flash wins over disk.
        if (record->devices & DOWNLOAD_FLASH)
            destination = DOWNLOAD_TO_FLASH;
        else
            EnableWindow(GetDlgItem(dialog, IDC_TO_FLASH), FALSE);
        ChooseDestination(dialog, record, destination);
        return TRUE;
    }
    case WM_COMMAND:
        if (!record)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_TO_MEMORY: ChooseDestination(dialog, record, DOWNLOAD_TO_MEMORY); return TRUE;
        case IDC_TO_FLASH: ChooseDestination(dialog, record, DOWNLOAD_TO_FLASH); return TRUE;
        case IDC_TO_DISK: ChooseDestination(dialog, record, DOWNLOAD_TO_DISK); return TRUE;
        case IDC_FORMAT: Format(dialog, *record); return TRUE;
        // Download goes on only after IDOK. Format leaves the dialog open, so the user can format
        // a device and then still choose where to send the fonts.
        case IDOK:
        case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        default: return FALSE;
        }
    default:
        return AnswerRecordHelp(record, message, wParam, lParam);
    }
}

// Only accepts the default focus. DownloadSelected fills in the controls and destroys the window,
// and a button in it would do nothing here.
INT_PTR CALLBACK DownloadProgressDlg(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

BOOL CALLBACK AbortProc(HDC, int)
{
    HWND progress = t_running ? t_running->progress : nullptr;
    MSG message;
    // Empties the queue without waiting, so the job is held up only by messages already there.
    // IsDialogMessageA comes first, since a modeless dialog gets its keyboard handling from the
    // loop that feeds it.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (progress && IsDialogMessageA(progress, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // TRUE lets the job go on; nothing in this procedure cancels it.
    return TRUE;
}

void EnumType1Fonts(TType1FontProc callback, LPVOID context)
{
    HKEY key = nullptr;
    if (!callback || RegOpenKeyExW(HKEY_LOCAL_MACHINE, kType1Key, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // A name longer than a font's is still listed (the panel gets it cut);
    // a value with more data than a font's is skipped, and the fonts after
    // it are listed still.
    std::vector<WCHAR> name(REGISTRY_NAME_CHARS + 1);
    for (DWORD index = 0;; ++index) {
        BYTE data[FONT_DATA_BYTES] = {};
        // Both counts are overwritten with the lengths read, so they are set again for each value.
        // Otherwise a short name would limit the room for the next one.
        DWORD nameChars = REGISTRY_NAME_CHARS + 1;
        DWORD size = sizeof(data);
        DWORD type = 0;
        const LONG read = RegEnumValueW(key, index, name.data(), &nameChars, nullptr, &type, data, &size);
        if (read == ERROR_MORE_DATA)
            continue;
        if (read != ERROR_SUCCESS)
            break;
        // Two characters of the installer's own, then the two paths.
        DWORD at = 2 * sizeof(WCHAR);
        std::u16string metrics;
        std::u16string outline;
        // The metrics path comes first in the data and the outline second, while the callback
        // takes them the other way round. A value in which either text does not end is skipped and
        // the enumeration goes on.
        if (!TakeWide(data, size, &at, &metrics) || !TakeWide(data, size, &at, &outline))
            continue;
        const std::u16string outlinePath = FontPath(outline);
        const std::u16string metricsPath = FontPath(metrics);
        if (!callback(name.data(), outlinePath.c_str(), metricsPath.c_str(), context))
            break;
    }
    RegCloseKey(key);
}

int Type1Callback(LPCWSTR name, LPCWSTR outlinePath, LPCWSTR metricsPath, LPVOID context)
{
    const auto* lists = static_cast<const TType1Lists*>(context);
    // In a sorted list the new item need not be the last, so the returned index is kept and used
    // for the faces list. If the add fails, nothing is inserted there either and the two lists
    // stay aligned.
    const LRESULT index = SendMessageW(lists->fonts, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (index == LB_ERR || index < 0)
        return 1;
    SendMessageW(lists->fonts, LB_SETITEMDATA, WPARAM(index), LPARAM(FileSizeOf(outlinePath)));
    // The faces keep the fonts' positions; a font without metrics has an
    // empty one.
    TMappedMetrics mapped = {};
    const BYTE* current = nullptr;
    TFontMetrics metrics;
    // A view is kept only if its contents can be read as metrics. From here on a null view stands
    // for each way of having none: no path, a failed mapping or unreadable data.
    if (!metricsPath || !metricsPath[0] || !MAPFILE(metricsPath, &mapped.view, &current, &mapped.size)) {
        mapped.view = nullptr;
    } else if (!ReadFontMetrics(mapped.view, mapped.size, &metrics)) {
        UnmapViewOfFile(mapped.view);
        mapped.view = nullptr;
    }
    const std::string face = mapped.view ? metrics.face : "";
    // LB_INSERTSTRING puts the face at the given position without sorting. If "Beta" lands at 1
    // between "Alpha" and "Gamma", its face goes to 1 as well and the face of "Gamma" moves to 2
    // together with its item data.
    const LRESULT at =
        SendMessageA(lists->faces, LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(face.c_str()));
    // Ownership of the view passes to the list item only when both the insertion and the
    // allocation worked. Otherwise it is unmapped here, as ReleaseMetrics could not find it.
    auto* kept = mapped.view && at != LB_ERR
                     ? static_cast<TMappedMetrics*>(HeapAlloc(GetProcessHeap(), 0, sizeof(TMappedMetrics)))
                     : nullptr;
    if (kept) {
        *kept = mapped;
        SendMessageW(lists->faces, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(kept));
    } else if (mapped.view) {
        UnmapViewOfFile(mapped.view);
    }
    return 1;
}

void EnumDownloadedPrinterFonts(HANDLE printer, TPrinterFontProc callback, LPVOID context)
{
    DWORD size = 0;
    LPBYTE table = CurrentType1DownloadTable(printer, &size);
    std::u16string name;
    // A name is reported when its terminator is reached, so one cut off by the end of the data is
    // dropped. For "A", NUL, NUL the first NUL reports "A" and the second finds an empty name and
    // stops.
    for (DWORD at = 0; callback && at + 1 < size; at += 2) {
        const char16_t unit = char16_t(table[at] | table[at + 1] << 8);
        if (unit != 0) {
            name.push_back(unit);
            continue;
        }
        // An empty name ends the table.
        if (name.empty() || !callback(name.c_str(), context))
            break;
        name.clear();
    }
    FreeType1DownloadTable(table);
}

int PrinterFontsCallback(LPCWSTR name, LPVOID listBox)
{
    SendMessageW(static_cast<HWND>(listBox), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    return 1;
}

// Called twice: with a null buffer it only returns the size, then it fills a buffer of that size.
// The buffer's length is not passed in, so the list must not change between the calls.
DWORD CreateType1DownloadTable(HWND listBox, LPBYTE buffer)
{
    const LRESULT count = SendMessageW(listBox, LB_GETCOUNT, 0, 0);
    // Starts with the final terminator counted, so each name is written at size - 2. For "AB" and
    // "C" the names go to bytes 0 to 5 and 6 to 9, the end mark to 10 and 11, and 12 is returned.
    // An empty list gives the end mark alone.
    DWORD size = sizeof(WCHAR);
    for (LRESULT i = 0; count != LB_ERR && i < count; ++i) {
        std::u16string name = ListText(listBox, i);
        if (name.size() > TABLE_NAME_CHARS)
            name.resize(TABLE_NAME_CHARS);
        const DWORD bytes = DWORD(name.size() + 1) * sizeof(WCHAR);
        if (buffer) {
            for (size_t c = 0; c <= name.size(); ++c) {
                const char16_t unit = c < name.size() ? name[c] : u'\0';
                buffer[size - sizeof(WCHAR) + 2 * c] = BYTE(unit & 0xFF);
                buffer[size - sizeof(WCHAR) + 2 * c + 1] = BYTE(unit >> 8);
            }
        }
        size += bytes;
    }
    if (buffer) {
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
    }
    return size;
}

BOOL SavePrinterDownloadedFonts(HANDLE printer, HWND listBox)
{
    const DWORD size = CreateType1DownloadTable(listBox, nullptr);
    // GPTR gives fixed memory, so the handle can be used as the pointer. It is freed here whether
    // or not saving worked.
    auto* table = static_cast<LPBYTE>(GlobalAlloc(GPTR, size));
    if (!table)
        return FALSE;
    CreateType1DownloadTable(listBox, table);
    const BOOL saved = SaveType1DownloadTable(printer, table, size);
    GlobalFree(table);
    return saved;
}

void GetExitServerPassword(HANDLE printer, LPSTR output)
{
    // The default is in place before anything is read, so each early return leaves a usable
    // password. The caller's buffer needs EXIT_SERVER_PASSWORD_CHARS + 1 chars.
    std::strcpy(output, kDefaultPassword);
    // One unit more than the read may fill stays zero, so the text ends even if the stored value
    // has no terminator. A value one character too long still fits and is then refused by the
    // length check.
    WCHAR value[EXIT_SERVER_PASSWORD_CHARS + 2] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (HlvGetPrinterData(printer, kPasswordValue, &type, reinterpret_cast<LPBYTE>(value),
                          sizeof(value) - sizeof(WCHAR), &needed) != ERROR_SUCCESS ||
        type != REG_SZ)
        return;
    const std::u16string text = value;
    if (text.empty() || text.size() > EXIT_SERVER_PASSWORD_CHARS)
        return;
    bool number = true;
    // A sign counts only in first place and with something after it: "-5" passes, "-" and "1-" do
    // not.
    for (size_t i = 0; i < text.size(); ++i)
        number = number && ((text[i] >= u'0' && text[i] <= u'9') || (i == 0 && text.size() > 1 &&
                                                                       (text[i] == u'-' || text[i] == u'+')));
    // A string literal without the characters that would end or escape it.
    bool literal = text.size() >= 2 && text.front() == u'(' && text.back() == u')';
    // Looks only at what is between the outer parentheses: "(abc)" and "()" pass, "(a)b)" fails at
    // the inner one. Refusing backslashes also keeps the closing parenthesis from being escaped.
    for (size_t i = 1; literal && i + 1 < text.size(); ++i)
        literal = text[i] >= 0x20 && text[i] < 0x7F && text[i] != u'(' && text[i] != u')' && text[i] != u'\\';
    if (!number && !literal)
        return;
    // Both accepted forms are plain ASCII, so narrowing each unit to a char loses nothing.
    for (size_t i = 0; i < text.size(); ++i)
        output[i] = char(text[i]);
    output[text.size()] = 0;
}
