/*
 * Builds and opens a printer's per-user registry keys and hands what an installation left for the
 * default user to the current user. A printer's path is formed in one way: the backslashes of its
 * name are replaced and the result is put below the shared key of the chosen root.
 * GetPrtObjUserRegHandle opens or creates that key and reports it to the uninstall log when it
 * creates. RestoreRegKeyInfo takes over the summary switch and the watermarks,
 * MoveHKUDEVMODERegData the DEVMODE data. The latter ends by deleting the printer's default key,
 * so the summary switch can be taken over only before it.
 */
#include "PrinterUserKey.h"

#include <cstring>
#include <string>
#include <vector>

#include "PrinterRecords.h"
#include "UninstallLog.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"

namespace {

typedef std::u16string WString;

const char16_t kPrintersKey[] = u"Software\\Hallvik\\Printers";
// The wide spelling goes to the registry calls, this one to the ANSI parameters of the uninstall
// log. Both must name the same key, or the log would record a key that was never written.
const char kPrintersKeyA[] = "Software\\Hallvik\\Printers";
const char16_t kDefaultUser[] = u".DEFAULT\\";
const char16_t kWatermarkCount[] = u"Number of Watermark Strings";
const char kWatermarkCountA[] = "Number of Watermark Strings";
const char16_t kEnableSummary[] = u"EnableSummary";
// A watermark's text is read into at most 256 bytes.
const DWORD kWatermarkBytes = 256;

// The default user's hive is itself a subkey of HKEY_USERS, so its path needs the ".DEFAULT\"
// prefix; HKEY_CURRENT_USER already is the user's hive.
WString PrintersKey(HKEY root)
{
    return (root == HKEY_USERS ? WString(kDefaultUser) : WString()) + kPrintersKey;
}

// The printer key's path below the root, empty for a name that gives none.
WString PrinterKey(HKEY root, LPCWSTR printerName)
{
    LPWSTR fixed = FixPrtObjNameForReg(printerName);
    if (!fixed)
        return WString();
    // A printer "\\srv\Laser" gives "Software\Hallvik\Printers\,,srv,Laser". Callers must test for
    // an empty path, since an empty subkey name would stand for the root itself.
    const WString path = PrintersKey(root) + u"\\" + fixed;
    HeapFree(GetProcessHeap(), 0, fixed);
    return path;
}

WString PrinterName(HANDLE printer)
{
    LPBYTE record = MyGetPrinter(printer, 2);
    if (!record)
        return WString();
    // The name points into the record, so it is copied before the record is freed.
    LPCWSTR name = reinterpret_cast<PRINTER_INFO_2W*>(record)->pPrinterName;
    const WString copy = name ? name : u"";
    FreeRecord(record);
    return copy;
}

WString WatermarkName(DWORD number)
{
    const std::string digits = std::to_string(number);
    return u"Watermark" + WString(digits.begin(), digits.end());
}

// The text up to its first comma.
WString NameOf(LPCWSTR text)
{
    WString name;
    for (; *text && *text != u','; ++text)
        name += *text;
    return name;
}

void LogValue(HANDLE printer, LPCWSTR keyPath, LPCWSTR value, DWORD kind)
{
    LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", keyPath, nullptr, value, nullptr, kind);
}

// True only for a value of exactly four bytes; the type is not compared. On failure the target may
// have been partly overwritten, so callers must not use it.
bool ReadDword(HKEY key, LPCWSTR name, DWORD* value)
{
    DWORD type = 0, size = sizeof(*value);
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS
           && size == sizeof(*value);
}

// Moves the default user's watermarks after the current user's own.
void MoveWatermarks(HANDLE printer)
{
    HKEY defaults = nullptr;
    if (RegOpenKeyExW(HKEY_USERS, PrintersKey(HKEY_USERS).c_str(), 0, KEY_ALL_ACCESS, &defaults) != ERROR_SUCCESS)
        return;
    DWORD count = 0;
    HKEY own = nullptr;
    DWORD disposition = 0;
    // The count is read first, so a user's key is created only when there is something to take
    // over. Once the count has been moved and deleted, a later call stops here.
    if (ReadDword(defaults, kWatermarkCount, &count)
        && RegCreateKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own,
                           &disposition)
               == ERROR_SUCCESS) {
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr,
                            nullptr, UNINSTALL_DRIVER_ITEM);
        DWORD existing = 0;
        // Only a key that was there before can hold watermarks; a failed read counts as none.
        if (disposition == REG_OPENED_EXISTING_KEY && !ReadDword(own, kWatermarkCount, &existing))
            existing = 0;
        for (DWORD number = 1; number <= count; ++number) {
            const WString from = WatermarkName(number);
            // With 2 watermarks of the user's own and 3 defaults, Watermark1 to Watermark3 become
            // Watermark3 to Watermark5 and the total is 5.
            const WString to = WatermarkName(number + existing);
            // One unit longer than the 256 bytes read and zeroed, so the text ends even if it was
            // stored without its end. A longer value fails the query and is skipped.
            WCHAR text[kWatermarkBytes / sizeof(WCHAR) + 1] = {};
            DWORD type = 0, size = kWatermarkBytes;
            if (RegQueryValueExW(defaults, from.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(text), &size)
                != ERROR_SUCCESS)
                continue;
            // The size comes from the text, not from the query, so the end is always written:
            // "Draft" takes 6 units, 12 bytes.
            const DWORD bytes = DWORD((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
            if (RegSetValueExW(own, to.c_str(), 0, type, reinterpret_cast<const BYTE*>(text), bytes) != ERROR_SUCCESS)
                continue;
            LogValue(printer, kPrintersKey, to.c_str(), UNINSTALL_DRIVER_ITEM);
            // Deleted only after the copy was written, so a failed write leaves the default in
            // place.
            RegDeleteValueW(defaults, from.c_str());
        }
        const DWORD total = count + existing;
        if (RegSetValueExW(own, kWatermarkCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&total), sizeof(total))
            == ERROR_SUCCESS) {
            LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr,
                                kWatermarkCountA, UNINSTALL_DRIVER_ITEM);
            RegDeleteValueW(defaults, kWatermarkCount);
        }
        RegCloseKey(own);
    }
    RegCloseKey(defaults);
}

} // namespace

LPWSTR FixPrtObjNameForReg(LPCWSTR printerName)
{
    if (!printerName || !*printerName)
        return nullptr;
    const size_t units = std::char_traits<char16_t>::length(printerName);
    auto* fixed = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, (units + 1) * sizeof(WCHAR)));
    if (!fixed)
        return nullptr;
    // Runs up to and including the end of the text. A backslash separates registry keys, so left
    // in the name it would turn one printer's key into several nested ones.
    for (size_t at = 0; at <= units; ++at)
        fixed[at] = printerName[at] == u'\\' ? u',' : printerName[at];
    return fixed;
}

LPWSTR GetPrtObjUserRegKeyPath(HANDLE printer)
{
    const WString path = PrinterKey(HKEY_CURRENT_USER, PrinterName(printer).c_str());
    if (path.empty())
        return nullptr;
    // Copied to the process heap because the caller frees it with HeapFree, which a string's own
    // buffer would not allow.
    auto* copy = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, (path.size() + 1) * sizeof(WCHAR)));
    if (copy)
        std::memcpy(copy, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return copy;
}

BOOL GetPrtObjUserRegHandle(HANDLE printer, HKEY root, PHKEY key, BOOL create)
{
    if (!key)
        return FALSE;
    *key = nullptr;
    if (root != HKEY_CURRENT_USER && root != HKEY_USERS)
        return FALSE;
    // The default user's key is the installer's, left for users to come:
    // the driver reads it and moves what it holds, and never writes there,
    // so a user whose own key cannot be had gets no settings under it.
    if (create && root == HKEY_USERS)
        return FALSE;
    const WString name = PrinterName(printer);
    const WString path = PrinterKey(root, name.c_str());
    if (path.empty())
        return FALSE;
    if (!create)
        return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key) == ERROR_SUCCESS;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr) != ERROR_SUCCESS) {
        *key = nullptr;
        return FALSE;
    }
    // The log knows only the current user's keys; the default user's are the installer's.
    if (root == HKEY_CURRENT_USER) {
        // Two records: the shared parent key belongs to the driver, the printer's own key to the
        // printer.
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr,
                            nullptr, UNINSTALL_DRIVER_ITEM);
        LogValue(printer, path.c_str(), nullptr, UNINSTALL_PRINTER_ITEM);
    }
    return TRUE;
}

LPBYTE GetPtrObjUserRegKeyValue(HANDLE printer, HKEY root, HKEY key, LPDWORD size, LPCWSTR valueName)
{
    if (size)
        *size = 0;
    HKEY opened = nullptr;
    // With an open key, printer and root are not used, and the key stays the caller's to close;
    // only a key opened here is closed here.
    if (!key) {
        if (!GetPrtObjUserRegHandle(printer, root, &opened, FALSE))
            return nullptr;
        key = opened;
    }
    LPBYTE value = nullptr;
    DWORD type = 0, needed = 0;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &needed) == ERROR_SUCCESS && needed > 0) {
        value = static_cast<LPBYTE>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed));
        DWORD read = needed;
        // The value may have changed since its size was asked. If it no longer fits or has become
        // shorter, it is dropped rather than returned with a wrong size.
        if (value && (RegQueryValueExW(key, valueName, nullptr, &type, value, &read) != ERROR_SUCCESS || read != needed)) {
            HeapFree(GetProcessHeap(), 0, value);
            value = nullptr;
        }
        if (value && size)
            *size = needed;
    }
    if (opened)
        RegCloseKey(opened);
    return value;
}

void MoveHKUDEVMODERegData(HANDLE printer)
{
    HKEY defaults = nullptr;
    if (!GetPrtObjUserRegHandle(printer, HKEY_USERS, &defaults, FALSE))
        return;
    HKEY own = nullptr;
    if (GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &own, TRUE)) {
        const WString path = PrinterKey(HKEY_CURRENT_USER, PrinterName(printer).c_str());
        for (LPCWSTR name : {u"CurDefPSDEVMODE", u"DefDrvCfgData"}) {
            DWORD size = 0;
            LPBYTE value = GetPtrObjUserRegKeyValue(printer, HKEY_USERS, defaults, &size, name);
            if (!value)
                continue;
            if (RegSetValueExW(own, name, 0, REG_BINARY, value, size) == ERROR_SUCCESS)
                LogValue(printer, path.c_str(), name, UNINSTALL_PRINTER_ITEM);
            HeapFree(GetProcessHeap(), 0, value);
        }
        RegCloseKey(own);
    }
    RegCloseKey(defaults);
    // The key goes with all its values, so the takeover happens once: the next call finds no
    // default key and returns at its start. The handle is closed before the deletion.
    RegDeleteKeyW(HKEY_USERS, PrinterKey(HKEY_USERS, PrinterName(printer).c_str()).c_str());
}

// The name selects the default user's key and the handle the current user's, so both must stand
// for the same printer.
void RestoreRegKeyInfo(LPCWSTR printerName, HANDLE printer)
{
    const WString path = PrinterKey(HKEY_USERS, printerName);
    HKEY defaults = nullptr;
    if (!path.empty() && RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_ALL_ACCESS, &defaults) == ERROR_SUCCESS) {
        BYTE summary[4] = {};
        DWORD type = 0, size = sizeof(summary);
        HKEY own = nullptr;
        if (RegQueryValueExW(defaults, kEnableSummary, nullptr, &type, summary, &size) == ERROR_SUCCESS
            && size == sizeof(summary) && GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &own, TRUE)) {
            if (RegSetValueExW(own, kEnableSummary, 0, REG_BINARY, summary, sizeof(summary)) == ERROR_SUCCESS) {
                LogValue(printer, PrinterKey(HKEY_CURRENT_USER, printerName).c_str(), kEnableSummary,
                         UNINSTALL_PRINTER_ITEM);
                RegDeleteValueW(defaults, kEnableSummary);
            }
            RegCloseKey(own);
        }
        RegCloseKey(defaults);
    }
    // The watermarks lie in the shared key, not in the printer's, so they are moved even when the
    // printer has no default key.
    MoveWatermarks(printer);
}

DWORD IsSimpleTextExist(HKEY key, LPCWSTR text, DWORD count)
{
    if (!key || !text)
        return 0;
    // Only the names are compared: "Draft,48" finds a stored "Draft,72". Missing numbers are
    // passed over, so gaps in the numbering do no harm.
    const WString wanted = NameOf(text);
    for (DWORD number = 1; number <= count; ++number) {
        WCHAR stored[kWatermarkBytes / sizeof(WCHAR) + 1] = {};
        DWORD type = 0, size = kWatermarkBytes;
        if (RegQueryValueExW(key, WatermarkName(number).c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(stored),
                             &size)
                == ERROR_SUCCESS
            && NameOf(stored) == wanted)
            return number;
    }
    return 0;
}
