// The list is shared by every printer of the driver and by every job of the
// user, so each routine opens its key anew and reads the count it works on:
// another job may have changed the list since the dialog was made.
#include "AccountTracking.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ErrorMessages.h"
#include "HlvSpooler.h"
#include "ManualDuplex.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PrinterUserKey.h"
#include "UninstallLog.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"

namespace {

const char16_t kListKey[] = u"Software\\Hallvik\\Printers";
const char16_t kMaximumValue[] = u"Maximum Account ID Number";
const char16_t kCountValue[] = u"Number of Account IDs";
const char16_t kIdValue[] = u"Account ID";
const char16_t kCurrentValue[] = u"Current Account ID";
const char16_t kInitialMaximum[] = u"Initial Number of Account IDs";

// What the id box gives and a stored id is read with: more than a user may
// type, so that a longer id chosen from the list is seen, and refused, whole.
enum : DWORD { ID_READ_CHARS = 256, TEXT_CHARS = 256, TITLE_CHARS = 160 };
enum : int { NO_MEMORY_ERROR = 600 };
enum : DWORD { ACCOUNT_HELP_CONTEXT = 5047 };

const DWORD kHelpPairs[] = {IDC_ACCOUNT_LABEL, 7100, IDC_ACCOUNT_ID, 7100, IDC_ACCOUNT_PRINT, 7101, 0, 0};

typedef WCHAR TStoredId[ID_READ_CHARS];

std::u16string IdName(DWORD number)
{
    const std::string digits = std::to_string(number);
    return kIdValue + std::u16string(digits.begin(), digits.end());
}

void Record(HANDLE printer, LPCWSTR value)
{
    LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", kListKey, nullptr, value, nullptr,
                        UNINSTALL_DRIVER_ITEM);
}

// The list's key, created when missing, for one routine.
class CListKey
{
public:
    explicit CListKey(HANDLE printer) : m_printer(printer)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kListKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr)
            != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        Record(printer, nullptr);
    }
    ~CListKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    CListKey(const CListKey&) = delete;
    CListKey& operator=(const CListKey&) = delete;

    BOOL IsOpen() const { return m_key != nullptr; }

    BOOL ReadNumber(LPCWSTR name, DWORD* value) const
    {
        DWORD type = 0, size = sizeof(*value);
        return m_key
               && RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size)
                      == ERROR_SUCCESS
               && type == REG_DWORD && size == sizeof(*value);
    }
    BOOL WriteNumber(LPCWSTR name, DWORD value) const
    {
        if (!m_key
            || RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value))
                   != ERROR_SUCCESS)
            return FALSE;
        Record(m_printer, name);
        return TRUE;
    }
    DWORD Count() const
    {
        DWORD count = 0;
        return ReadNumber(kCountValue, &count) ? count : 0;
    }

    // A text value that does not fit, or of another type, cannot be read.
    BOOL ReadId(DWORD number, TStoredId id) const
    {
        DWORD type = 0, size = sizeof(TStoredId) - sizeof(WCHAR);
        if (!m_key
            || RegQueryValueExW(m_key, IdName(number).c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(id), &size)
                   != ERROR_SUCCESS
            || type != REG_SZ)
            return FALSE;
        id[size / sizeof(WCHAR)] = 0;
        return TRUE;
    }
    BOOL WriteId(DWORD number, LPCWSTR id) const
    {
        const std::u16string name = IdName(number);
        const DWORD size = DWORD((std::char_traits<char16_t>::length(id) + 1) * sizeof(WCHAR));
        if (!m_key
            || RegSetValueExW(m_key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(id), size)
                   != ERROR_SUCCESS)
            return FALSE;
        Record(m_printer, name.c_str());
        return TRUE;
    }
    BOOL MoveId(DWORD from, DWORD to) const
    {
        TStoredId id = {};
        return ReadId(from, id) && WriteId(to, id);
    }
    BOOL DeleteId(DWORD number) const
    {
        return m_key && RegDeleteValueW(m_key, IdName(number).c_str()) == ERROR_SUCCESS;
    }

private:
    HANDLE m_printer;
    HKEY m_key = nullptr;
};

std::u16string LangText(UINT id)
{
    WCHAR text[TEXT_CHARS] = {};
    LoadStringW(GetLangResModule(), id, text, TEXT_CHARS);
    return text;
}

void Tell(HWND dialog, UINT textId)
{
    MessageBoxW(dialog, LangText(textId).c_str(), LangText(IDS_ACCOUNT_CAPTION).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// The title's text, " : " and the printer's name, which the DEVMODE may
// hold without a terminating zero.
void SetTitle(HWND dialog, const UiData* uiData)
{
    std::unique_ptr<WCHAR[]> title(new (std::nothrow) WCHAR[TITLE_CHARS]());
    if (!title) {
        PSError(NO_MEMORY_ERROR);
        return;
    }
    const int loaded = LoadStringW(GetLangResModule(), IDS_ACCOUNT_TITLE, title.get(), TITLE_CHARS - CCHDEVICENAME - 4);
    size_t at = loaded > 0 ? size_t(loaded) : 0;
    for (const char16_t* separator = u" : "; *separator; ++separator)
        title[at++] = *separator;
    const WCHAR* name = uiData->devMode.dm.dmDeviceName;
    for (size_t n = 0; n < CCHDEVICENAME && name[n]; ++n)
        title[at++] = name[n];
    title[at] = 0;
    SetWindowTextW(dialog, title.get());
}

BOOL OnInitDialog(HWND dialog, UiData* uiData)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(uiData));
    if (!uiData) {
        EndDialog(dialog, IDC_ACCOUNT_CANCEL_JOB);
        return TRUE;
    }
    GetMaxNumID(uiData);
    SetTitle(dialog, uiData);
    CenterWindow(dialog);
    HWND box = GetDlgItem(dialog, IDC_ACCOUNT_ID);
    EnumChildWindows(box, EnumWindowsProc, 0);
    KeepConsistency(uiData);
    GetJobIDFromReg(dialog, uiData);
    SendMessageW(box, CB_LIMITTEXT, ACCOUNT_ID_DIGITS, 0);
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    SetFocus(box);
    return FALSE;
}

void OnPrint(HWND dialog, UiData* uiData)
{
    TStoredId id = {};
    GetDlgItemTextW(dialog, IDC_ACCOUNT_ID, id, ID_READ_CHARS);
    const size_t length = std::char_traits<char16_t>::length(id);
    if (length == 0) {
        Tell(dialog, IDS_ACCOUNT_EMPTY);
        return;
    }
    bool digits = true;
    for (size_t n = 0; n < length; ++n)
        digits = digits && id[n] >= u'0' && id[n] <= u'9';
    // The limit binds typing only: a longer id chosen from the list would
    // not fit the DEVMODE's field, and a cut one would charge another account.
    if (!digits || length > ACCOUNT_ID_DIGITS) {
        Tell(dialog, IDS_ACCOUNT_NOT_DIGITS);
        SetFocus(GetDlgItem(dialog, IDC_ACCOUNT_ID));
        return;
    }
    SaveJobIDToReg(id, uiData->printer);
    CHAR* field = uiData->devMode.accountId;
    std::memset(field, 0, sizeof(uiData->devMode.accountId));
    for (size_t n = 0; n < length; ++n)
        field[n] = CHAR(id[n]);
    EndDialog(dialog, IDC_ACCOUNT_PRINT);
}

} // namespace

void GetMaxNumID(UiData* uiData)
{
    const CListKey list(uiData->printer);
    DWORD maximum = 0;
    if (!list.IsOpen() || list.ReadNumber(kMaximumValue, &maximum))
        return;
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(uiData->printer, kInitialMaximum, &type, reinterpret_cast<LPBYTE>(&maximum),
                          sizeof(maximum), &needed)
            != ERROR_SUCCESS
        || type != REG_DWORD)
        return;
    list.WriteNumber(kMaximumValue, maximum);
}

void KeepConsistency(UiData* uiData)
{
    const CListKey list(uiData->printer);
    DWORD maximum = 0;
    if (!list.ReadNumber(kMaximumValue, &maximum))
        return;
    const DWORD count = list.Count();
    if (maximum >= count)
        return;
    DeleteMulJobIDsInReg(maximum, count, uiData);
    list.WriteNumber(kCountValue, maximum);
}

void GetJobIDFromReg(HWND dialog, UiData* uiData)
{
    const CListKey list(uiData->printer);
    const DWORD count = list.Count();
    for (DWORD number = 1; number <= count; ++number) {
        TStoredId id = {};
        if (list.ReadId(number, id))
            SendDlgItemMessageW(dialog, IDC_ACCOUNT_ID, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(id));
    }
}

void SaveJobIDToReg(LPCWSTR id, HANDLE printer)
{
    SetCurAccInReg(id, printer);
    const CListKey list(printer);
    DWORD maximum = 0;
    // Without a maximum the list has no room: nothing is written to it.
    if (!list.ReadNumber(kMaximumValue, &maximum) || maximum == 0)
        return;
    DWORD position = 0;
    if (FindIDInReg(id, &position, printer)) {
        ReorderIDInReg(position, id, printer);
        return;
    }
    DWORD count = list.Count();
    if (count < maximum) {
        if (!list.WriteNumber(kCountValue, ++count))
            return;
    } else if (!DeleteJobIDInReg(printer)) {
        return;
    }
    list.WriteId(count, id);
}

BOOL FindIDInReg(LPCWSTR id, DWORD* position, HANDLE printer)
{
    const CListKey list(printer);
    const DWORD count = list.Count();
    for (DWORD number = 1; number <= count; ++number) {
        TStoredId stored = {};
        if (!list.ReadId(number, stored))
            return FALSE;
        if (std::u16string(stored) == id) {
            *position = number;
            return TRUE;
        }
    }
    return FALSE;
}

void ReorderIDInReg(DWORD position, LPCWSTR id, HANDLE printer)
{
    const CListKey list(printer);
    const DWORD count = list.Count();
    for (DWORD number = position + 1; number <= count; ++number)
        if (!list.MoveId(number, number - 1))
            return;
    list.WriteId(count, id);
}

BOOL DeleteJobIDInReg(HANDLE printer)
{
    const CListKey list(printer);
    if (!list.DeleteId(1))
        return FALSE;
    const DWORD count = list.Count();
    for (DWORD number = 2; number <= count; ++number)
        if (!list.MoveId(number, number - 1))
            break;
    return TRUE;
}

void DeleteMulJobIDsInReg(DWORD maximum, DWORD count, UiData* uiData)
{
    if (maximum >= count)
        return;
    const CListKey list(uiData->printer);
    for (DWORD number = 1; number <= maximum; ++number)
        if (!list.MoveId(count - maximum + number, number))
            break;
    for (DWORD number = maximum + 1; number <= count; ++number)
        if (!list.DeleteId(number))
            break;
}

BOOL SetCurAccInReg(LPCWSTR id, HANDLE printer)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &key, TRUE))
        return FALSE;
    const DWORD size = DWORD((std::char_traits<char16_t>::length(id) + 1) * sizeof(WCHAR));
    const LONG written = RegSetValueExW(key, kCurrentValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(id), size);
    RegCloseKey(key);
    if (written != ERROR_SUCCESS)
        return FALSE;
    if (LPWSTR path = GetPrtObjUserRegKeyPath(printer)) {
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", path, nullptr, kCurrentValue, nullptr,
                            UNINSTALL_PRINTER_ITEM);
        HeapFree(GetProcessHeap(), 0, path);
    }
    return TRUE;
}

BOOL CALLBACK EnumWindowsProc(HWND window, LPARAM)
{
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | ES_NUMBER);
    return TRUE;
}

INT_PTR CALLBACK fnAcctTrackDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(dialog, reinterpret_cast<UiData*>(lParam));
    auto* uiData = reinterpret_cast<UiData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ACCOUNT_PRINT:
            if (uiData)
                OnPrint(dialog, uiData);
            return TRUE;
        case IDC_ACCOUNT_CANCEL_JOB:
        case IDCANCEL:
            EndDialog(dialog, IDC_ACCOUNT_CANCEL_JOB);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        if (!lParam || reinterpret_cast<const NMHDR*>(lParam)->code != UINT(PSN_HELP))
            return FALSE;
        ShowSheetHelp(dialog, uiData, HELP_CONTEXT, ACCOUNT_HELP_CONTEXT);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpPairs);
    default:
        return FALSE;
    }
}
