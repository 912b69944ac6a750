/*
 * Writes a file item and a registry item to an uninstall log through a library loaded for the one
 * call. LogDataForUninstall tests its arguments first, then the library and the printer's spooler
 * record, and takes the component and the edition from them before it adds anything. A failure
 * ends the recording without a word to the caller, as the function returns nothing. The module
 * name helpers share no state with the log, and each can be called on its own.
 */
#include "UninstallLog.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "StrCopy.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"

namespace {

typedef int (*FINDLOGFILE)(const char* edition, int flag);
typedef int (*ADDFILE)(const char* component, const char* path);
typedef int (*ADDREGISTRY)(const char* component, const char* item);

const char kLogLibrary[] = "HLVLOG.DLL";
// The longest path accepted, without its terminator; the buffer of 260 units holds exactly that
// and the terminator.
const size_t kMaxModulePath = 259;

// The given text, wide form first; none when neither is given.
bool Choose(LPCWSTR wide, LPCSTR narrow, std::string* out)
{
    // Only a null pointer counts as not given: an empty wide text still wins over a narrow one.
    if (wide)
        *out = AnsiString(wide);
    else if (narrow)
        *out = narrow;
    else
        return false;
    return true;
}

// The library with its three exports, released when it goes.
class CLogLibrary
{
public:
    // Each early return leaves the three pointers null, so Ready is the one test for a missing
    // folder, library or export.
    CLogLibrary()
    {
        char folder[MAX_PATH];
        const UINT length = GetSystemDirectoryA(folder, sizeof(folder));
        // A buffer that is too small makes the call return the size it needs, so a length of
        // sizeof(folder) or more means there is no usable path.
        if (length == 0 || length >= sizeof(folder))
            return;
        const std::string path = std::string(folder) + "\\" + kLogLibrary;
        m_module = LoadLibraryA(path.c_str());
        if (!m_module)
            return;
        m_find = reinterpret_cast<FINDLOGFILE>(reinterpret_cast<void*>(GetProcAddress(m_module, "FindLogFile")));
        m_addFile = reinterpret_cast<ADDFILE>(reinterpret_cast<void*>(GetProcAddress(m_module, "AddFile")));
        m_addRegistry =
            reinterpret_cast<ADDREGISTRY>(reinterpret_cast<void*>(GetProcAddress(m_module, "AddRegistry")));
    }
    ~CLogLibrary()
    {
        // The three function pointers point into the module and are dead after this, so the object
        // has to outlive each call through them.
        if (m_module)
            FreeLibrary(m_module);
    }
    // A copy would release the same module twice.
    CLogLibrary(const CLogLibrary&) = delete;
    CLogLibrary& operator=(const CLogLibrary&) = delete;

    bool Ready() const { return m_find && m_addFile && m_addRegistry; }
    FINDLOGFILE m_find = nullptr;
    ADDFILE m_addFile = nullptr;
    ADDREGISTRY m_addRegistry = nullptr;

private:
    HMODULE m_module = nullptr;
};

// The printer's PRINTER_INFO_2, straight from the spooler.
std::vector<BYTE> PrinterInfo(HANDLE printer)
{
    // The first call has no buffer and is expected to fail with the size needed; another outcome
    // gives an empty vector. The strings of the record lie in the same buffer, so the vector must
    // live as long as they are read.
    DWORD needed = 0;
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {};
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(printer, 2, info.data(), needed, &needed))
        return {};
    return info;
}

} // namespace

BOOL isHallvikLogo(DWORD, LPSTR text)
{
    if (!text)
        return FALSE;
    // The cut turns the whole comparison into one of the beginning: "Hallvik PS 600" becomes
    // "Hallvik" and matches, while "Hall" stays as it is and does not. It is made in the caller's
    // text, which must be writable.
    if (std::strlen(text) > 7)
        text[7] = '\0';
    return ::strcasecmp(text, "Hallvik") == 0;
}

LPWSTR HlvGetModuleFileName(HMODULE module, BOOL fullPath)
{
    WCHAR path[kMaxModulePath + 1] = {};
    const DWORD length = GetModuleFileNameW(module, path, kMaxModulePath + 1);
    // A path that does not fit is cut and reported as 260 units, which the test against 259
    // catches.
    if (length == 0 || length > kMaxModulePath || path[length - 1] == u'\\')
        return nullptr;
    LPCWSTR kept = path;
    if (!fullPath)
        for (LPCWSTR at = path; *at; ++at)
            if (*at == u'\\')
                kept = at + 1;
    // For "C:\a\b.dll" the length is 10 and the name starts at 5, so 5 units are copied; the
    // zeroed allocation supplies the terminator.
    const size_t units = (size_t)(path + length - kept);
    auto* copy = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (units + 1) * sizeof(WCHAR)));
    if (copy)
        std::memcpy(copy, kept, units * sizeof(WCHAR));
    return copy;
}

BOOL IsProcPrtFolderLike(HMODULE module)
{
    LPWSTR name = HlvGetModuleFileName(module, FALSE);
    if (!name)
        return FALSE;
    const std::string file = AnsiString(name);
    HeapFree(GetProcessHeap(), 0, name);
    return ::strcasecmp(file.c_str(), "explorer.exe") == 0 || ::strcasecmp(file.c_str(), "vovazi.exe") == 0;
}

void LogDataForUninstall(LPCWSTR printerNameW, LPCSTR printerNameA, HANDLE printer, LPCWSTR filePathW,
                         LPCSTR filePathA, LPCSTR rootName, LPCWSTR keyPathW, LPCSTR keyPathA, LPCWSTR valueNameW,
                         LPCSTR valueNameA, DWORD kind)
{
    // Tested before the library is loaded, so an unknown kind costs nothing.
    if (kind != UNINSTALL_DRIVER_ITEM && kind != UNINSTALL_PRINTER_ITEM)
        return;
    CLogLibrary log;
    if (!log.Ready() || !printer)
        return;
    const std::vector<BYTE> record = PrinterInfo(printer);
    if (record.empty())
        return;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(record.data());
    std::string component = "Drivers";
    if (kind == UNINSTALL_PRINTER_ITEM) {
        std::string name;
        // The narrow name goes first here, the reverse of Choose; without either, the spooler's
        // own name for the printer is used.
        if (printerNameA)
            name = printerNameA;
        else if (printerNameW)
            name = AnsiString(printerNameW);
        else
            name = AnsiString(info->pPrinterName);
        component = "Printer " + name;
    }
    std::string edition = AnsiString(info->pDriverName);
    // isHallvikLogo may shorten the text it is given, which is only this local copy and is
    // replaced by the result at once.
    edition = isHallvikLogo(0, edition.data()) ? "Hallvik" : "Generic";
    // Asked before both adds; an answer other than 0 leaves both items out.
    if (log.m_find(edition.c_str(), 2) != 0)
        return;
    std::string file;
    if (Choose(filePathW, filePathA, &file))
        log.m_addFile(component.c_str(), file.c_str());
    // Root "HKLM", key "Software\X" and value "Y" give HKLM, "Software\X", Y. At most 259
    // characters pass the test below, which leaves the last of the 260 bytes for the terminator.
    std::string key, value;
    if (rootName && Choose(keyPathW, keyPathA, &key)) {
        std::string item = std::string(rootName) + ", \"" + key + "\"";
        if (Choose(valueNameW, valueNameA, &value))
            item += ", " + value;
        // The log's item is a 260-byte record: one that does not fit is left
        // out whole rather than recorded as another key.
        if (item.size() < UNINSTALL_REGISTRY_ITEM_SIZE)
            log.m_addRegistry(component.c_str(), item.c_str());
    }
}
