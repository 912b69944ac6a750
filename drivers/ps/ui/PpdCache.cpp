/*
 * Hands out parsed PPDs for a printer's driver data file and keeps one of them for sharing, with a
 * count of its holders. LoadPpdFile takes the file's path from the printer's driver record, then
 * either counts another holder of the cached PPD or parses the file; UnloadPpdFile takes back
 * either kind and tells them apart by the pointer. InitPpdCache has to run before anything takes
 * the lock, and FreePpdCache after the last use. A count of zero leaves the PPD cached, to be
 * reused or replaced by a later load.
 */
#include "PpdCache.h"
#include "BinaryPpd.h"
#include "CompanionFiles.h"
#include "PpdFont.h"
#include "PrinterRecords.h"

#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Time.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

#include <cstring>
#include <string>

namespace {

// Includes the terminating null, so the longest path accepted is 259 bytes of UTF-8.
const size_t kAnsiPathBytes = 260;

// Guards g_cached and g_useCount, which have to change together.
CRITICAL_SECTION g_lock;
PPDOBJ* g_cached = nullptr;
WORD g_useCount = 0;
HMODULE g_fontResources = nullptr;

class TCacheLock
{
public:
    TCacheLock() { EnterCriticalSection(&g_lock); }
    ~TCacheLock() { LeaveCriticalSection(&g_lock); }
    TCacheLock(const TCacheLock&) = delete;
    TCacheLock& operator=(const TCacheLock&) = delete;
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// The text after the last backslash (or slash, which the file functions take alike).
std::string FileName(LPCWSTR path)
{
    const std::string text = QvUtf8(path);
    const size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool ReadLastWrite(LPCWSTR path, FILETIME* lastWrite)
{
    HANDLE file = CreateFileA(QvUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const BOOL ok = GetFileTime(file, nullptr, nullptr, lastWrite);
    CloseHandle(file);
    return ok;
}

// The cached PPD is the data file's when the names match and the file has
// not been written since the cached one was read: a printer whose PPD was
// replaced under the same name gets the new one.
bool IsCachedFile(LPCWSTR dataFile)
{
    FILETIME lastWrite = {};
    // The names are compared first, so the file is opened only when they match; a file that cannot
    // be opened counts as not cached.
    return g_cached && g_cached->path && EqualsNoCase(FileName(g_cached->path), FileName(dataFile)) &&
           ReadLastWrite(dataFile, &lastWrite) && CompareFileTime(&lastWrite, &g_cached->lastWrite) == 0;
}

bool WantsLevel2Fonts(HANDLE printer)
{
    DWORD number = 0;
    return GetRegSwitch(printer, u"PS2Fonts", &number) == ERROR_SUCCESS && number != 0 && g_fontResources;
}

} // namespace

void InitPpdCache(HMODULE fontResources)
{
    InitializeCriticalSection(&g_lock);
    g_cached = nullptr;
    g_useCount = 0;
    g_fontResources = fontResources;
}

void FreePpdCache()
{
    // Flushing takes the lock, so it has to come before the lock is deleted.
    FlushPpdCache();
    DeleteCriticalSection(&g_lock);
    g_fontResources = nullptr;
}

void FlushPpdCache()
{
    TCacheLock lock;
    g_useCount = 0;
    PpdDelete(g_cached);
    g_cached = nullptr;
}

void LockPpdCache()
{
    EnterCriticalSection(&g_lock);
}

void UnlockPpdCache()
{
    LeaveCriticalSection(&g_lock);
}

BOOL ValidateDataFileName(LPCWSTR path)
{
    if (!path)
        return FALSE;
    std::string text = QvUtf8(path);
    if (text.size() >= kAnsiPathBytes)
        return FALSE;
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || !EqualsNoCase(text.substr(dot + 1), "ppd"))
        return FALSE;
    text.resize(dot);
    const size_t backslash = text.rfind('\\');
    if (backslash == std::string::npos)
        return FALSE;
    std::string base = text.substr(backslash + 1);
    if (base.empty())
        return FALSE;
    // The last byte may be anything: "KQDRVP1.PPD" gives "KQDRVP1", then "KQDRVP", which is
    // compared without regard to case.
    base.pop_back();
    return EqualsNoCase(base, GetFileName_DataFile_A());
}

PPDOBJ* LoadPpdFile(HANDLE printer, BOOL useCache)
{
    DRIVER_INFO_2W* driver = (DRIVER_INFO_2W*)MyGetPrinterDriver(printer, 2);
    if (!driver)
        return nullptr;
    LPCWSTR dataFile = driver->pDataFile;
    // The level-2 font list replaces the PPD's own: such a PPD is the
    // printer's alone, never the one other callers share.
    const bool level2Fonts = WantsLevel2Fonts(printer);
    PPDOBJ* ppd = nullptr;
    {
        TCacheLock lock;
        // At languageLevel 2 or below the font list is not replaced, so a printer with the switch
        // on can still share the cached PPD; at 3 it falls through to a parse of its own.
        if (useCache && dataFile && IsCachedFile(dataFile) && !(level2Fonts && g_cached->languageLevel > 2)) {
            ++g_useCount;
            ppd = g_cached;
        } else if (ValidateDataFileName(dataFile)) {
            ppd = PpdCreate(dataFile);
            if (ppd && level2Fonts && ppd->languageLevel > 2) {
                GetPS2Fonts(g_fontResources, ppd);
            } else if (ppd && g_useCount == 0) {
                // With no holders the old PPD can go. While it has one, the new parse stays out of
                // the cache and UnloadPpdFile deletes it.
                PpdDelete(g_cached);
                g_cached = ppd;
                g_useCount = 1;
            }
        }
    }
    // dataFile comes from this record, so the record is released only after the last use of the
    // path.
    FreeRecord(driver);
    return ppd;
}

PPDOBJ* UnloadPpdFile(PPDOBJ* ppd)
{
    if (!ppd)
        return nullptr;
    TCacheLock lock;
    if (ppd == g_cached) {
        // The test keeps the WORD count from wrapping from 0 to 65535.
        if (g_useCount)
            --g_useCount;
    } else {
        PpdDelete(ppd);
    }
    return nullptr;
}
