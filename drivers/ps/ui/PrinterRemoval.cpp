#include "PrinterRemoval.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "InstalledConfig.h"
#include "PrinterUserKey.h"
#include "StrCopy.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"

namespace {

typedef std::u16string WString;

const char16_t kPrintersKey[] = u"Software\\Hallvik\\Printers";
const char16_t kDefaultPrintersKey[] = u".Default\\Software\\Hallvik\\Printers";
const char16_t kSimpleTextCount[] = u"Number of Simple Text Strings";
const char kSimpleText[] = "SimpleText";
const char16_t kAccountIdCount[] = u"Number of Account IDs";
const char kAccountId[] = "Account ID";
const char16_t kLongestAccountIds[] = u"Maximum Account ID Number";

// The record's name, read no further than its bound; empty for none and for
// one that does not end within it.
std::string BoundedName(LPCSTR name)
{
    if (!name)
        return std::string();
    const size_t length = strnlen(name, PRTOBJ_LONGEST_NAME + 1);
    return length <= PRTOBJ_LONGEST_NAME ? std::string(name, length) : std::string();
}

// The printer's subkey name, the one the driver writes its settings under:
// with every backslash a comma, it names no key below another one.
WString SubkeyName(LPCWSTR printerName)
{
    LPWSTR fixed = FixPrtObjNameForReg(printerName);
    if (!fixed)
        return WString();
    const WString name = fixed;
    HeapFree(GetProcessHeap(), 0, fixed);
    return name;
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The registry folds the case of ASCII letters alone.
bool SameKeyName(const WString& one, const WString& other)
{
    return one.size() == other.size()
           && std::equal(one.begin(), one.end(), other.begin(),
                         [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
}

// Every value of one key into the other, with its type and data.
bool CopyValues(HKEY from, HKEY to)
{
    DWORD longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(from, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                         &longestData, nullptr, nullptr)
        != ERROR_SUCCESS)
        return false;
    std::vector<WCHAR> name(longestName + 1);
    std::vector<BYTE> data(longestData + 1);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
        const LONG found =
            RegEnumValueW(from, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
        if (found == ERROR_NO_MORE_ITEMS)
            return true;
        if (found != ERROR_SUCCESS || RegSetValueExW(to, name.data(), 0, type, data.data(), dataSize) != ERROR_SUCCESS)
            return false;
    }
}

// The question's answer, counted only while the utility left the record as
// it was asked: another maker's module that changed it answered something else.
BOOL Ask(const char* question, LPCSTR printerName)
{
    HMODULE module = LoadConfigUtility();
    if (!module)
        return FALSE;
    BOOL yes = FALSE;
    if (auto ask = reinterpret_cast<PFN_PRTOBJQUESTION>(reinterpret_cast<void*>(GetProcAddress(module, question)))) {
        PRTOBJQUESTION record = {sizeof(PRTOBJQUESTION), PRTOBJQUESTION_VERSION, printerName};
        yes = ask(&record) == 0 && record.size == sizeof(PRTOBJQUESTION)
              && record.version == PRTOBJQUESTION_VERSION;
    }
    FreeLibrary(module);
    return yes;
}

// The text of a global block, read within the block and MAX_PATH; empty
// when it does not end there.
std::string BlockText(HGLOBAL block)
{
    const SIZE_T size = std::min<SIZE_T>(GlobalSize(block), MAX_PATH);
    const char* text = static_cast<const char*>(GlobalLock(block));
    if (!text)
        return std::string();
    const size_t length = strnlen(text, size);
    const std::string copy = length < size ? std::string(text, length) : std::string();
    GlobalUnlock(block);
    return copy;
}

// The data file the utility names for the printer; empty without an answer.
std::string DataFileName(LPCSTR printerName)
{
    HMODULE module = LoadConfigUtility();
    if (!module)
        return std::string();
    std::string name;
    if (auto get = reinterpret_cast<PFN_GETDATAFILENAME>(
            reinterpret_cast<void*>(GetProcAddress(module, "GetDataFileName")))) {
        DATAFILEREQUEST request = {sizeof(DATAFILEREQUEST), DATAFILEREQUEST_VERSION, printerName, nullptr};
        const DWORD answer = get(&request);
        if (request.dataFileName) {
            if (answer == 0 && request.size == sizeof(DATAFILEREQUEST) && request.version == DATAFILEREQUEST_VERSION)
                name = BlockText(request.dataFileName);
            GlobalFree(request.dataFileName);
        }
    }
    FreeLibrary(module);
    return name;
}

bool SameTextFolded(const std::string& one, size_t length, const std::string& other)
{
    return one.size() >= length && other.size() >= length
           && std::equal(one.begin(), one.begin() + std::ptrdiff_t(length), other.begin(), [](char a, char b) {
                  return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
              });
}

std::string FullPath(const std::string& path)
{
    CHAR full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    return length && length < sizeof(full) ? std::string(full, length) : std::string();
}

// The binary PPD beside the data file: the name from the last "." of the
// file's own name replaced by ".bpd". Only a file inside the local driver
// directory, none of the folders below it nor the file a link: the name
// comes from another maker's module, and the deletion must reach nothing
// but the driver's own file. Empty when it is not such a file.
std::string BinaryPpdOf(const std::string& dataFile)
{
    if (dataFile.empty())
        return std::string();
    const std::string full = FullPath(dataFile);
    const size_t nameAt = full.rfind('\\') + 1;
    const size_t dot = full.rfind('.');
    if (full.empty() || dot == std::string::npos || dot < nameAt)
        return std::string();
    const std::string bpd = full.substr(0, dot) + ".bpd";

    CHAR directory[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof(directory),
                                    &needed))
        return std::string();
    std::string root = FullPath(directory);
    if (root.empty())
        return std::string();
    if (root.back() != '\\')
        root += '\\';
    if (bpd.size() <= root.size() || !SameTextFolded(bpd, root.size(), root))
        return std::string();
    for (size_t at = root.size();;) {
        const size_t end = bpd.find('\\', at);
        const DWORD attributes = GetFileAttributesA(bpd.substr(0, end).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return std::string();
        if (end == std::string::npos)
            return attributes & FILE_ATTRIBUTE_DIRECTORY ? std::string() : bpd;
        at = end + 1;
    }
}

std::u16string Numbered(const char* prefix, DWORD number)
{
    return WideString((std::string(prefix) + std::to_string(number)).c_str());
}

// The values prefix1 to prefixN, N the count value's, stopping at the first
// that cannot be deleted, then the count.
void DeleteNumbered(HKEY key, LPCWSTR countName, const char* prefix)
{
    DWORD count = 0, type = 0, size = sizeof(count);
    if (RegQueryValueExW(key, countName, nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size) == ERROR_SUCCESS
        && type == REG_DWORD && size == sizeof(count)) {
        for (DWORD number = 1; number <= count; ++number)
            if (RegDeleteValueW(key, Numbered(prefix, number).c_str()) != ERROR_SUCCESS)
                break;
    }
    RegDeleteValueW(key, countName);
}

template <typename TDelete>
void WithPrintersKey(TDelete deleteValues)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    deleteValues(key);
    RegCloseKey(key);
}

} // namespace

int DeletePrtObj(LPCSTR printerName)
{
    const std::string name = BoundedName(printerName);
    const WString subkey = SubkeyName(WideString(name.c_str()).c_str());
    if (subkey.empty())
        return 0;
    RegDeleteKeyW(HKEY_CURRENT_USER, (WString(kPrintersKey) + u"\\" + subkey).c_str());
    RegDeleteKeyW(HKEY_USERS, (WString(kDefaultPrintersKey) + u"\\" + subkey).c_str());
    if (!DrvIsLastObjectOfThisDriverName(name.c_str()) || !DrvIsLastObjectOfThisDataFile(name.c_str()))
        return 0;
    LastObjectOfThisDataFile_Delete(name.c_str());
    if (DrvIsLastPSObject(name.c_str())) {
        LastPSObject_Delete();
        if (DrvIsLastCustomObject(name.c_str()))
            LastCustomObject_Delete();
    }
    return 0;
}

BOOL RenamePrtObj(LPCSTR oldName, LPCSTR newName)
{
    const WString from = WideString(BoundedName(oldName).c_str());
    const WString to = WideString(BoundedName(newName).c_str());
    return RenameCUSec(to.c_str(), from.c_str());
}

BOOL RenameCUSec(LPCWSTR newName, LPCWSTR oldName)
{
    const WString to = SubkeyName(newName);
    const WString from = SubkeyName(oldName);
    if (to.empty() || from.empty())
        return FALSE;
    HKEY printers = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, KEY_ALL_ACCESS, &printers) != ERROR_SUCCESS)
        return FALSE;
    HKEY old = nullptr;
    if (RegOpenKeyExW(printers, from.c_str(), 0, KEY_READ, &old) != ERROR_SUCCESS) {
        RegCloseKey(printers);
        return FALSE;
    }
    // Onto itself, the copy would change nothing and the deletion take it all.
    BOOL moved = SameKeyName(to, from);
    HKEY moving = nullptr;
    if (!moved
        && RegCreateKeyExW(printers, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &moving, nullptr)
               == ERROR_SUCCESS) {
        const bool copied = CopyValues(old, moving);
        RegCloseKey(moving);
        RegCloseKey(old);
        old = nullptr;
        moved = copied && RegDeleteKeyW(printers, from.c_str()) == ERROR_SUCCESS;
    }
    if (old)
        RegCloseKey(old);
    RegCloseKey(printers);
    return moved;
}

BOOL DrvIsLastObjectOfThisDriverName(LPCSTR printerName)
{
    return Ask("IsLastObjectOfThisDriverName", printerName);
}

BOOL DrvIsLastObjectOfThisDataFile(LPCSTR printerName)
{
    return Ask("IsLastObjectOfThisDataFile", printerName);
}

BOOL DrvIsLastPSObject(LPCSTR printerName)
{
    return Ask("IsLastPSObject", printerName);
}

BOOL DrvIsLastCustomObject(LPCSTR printerName)
{
    return Ask("IsLastCustomObject", printerName);
}

void LastObjectOfThisDataFile_Delete(LPCSTR printerName)
{
    const std::string bpd = BinaryPpdOf(DataFileName(printerName));
    if (!bpd.empty())
        DeleteFileA(bpd.c_str());
}

void LastPSObject_Delete()
{
    WithPrintersKey([](HKEY key) { DeleteNumbered(key, kSimpleTextCount, kSimpleText); });
}

void LastCustomObject_Delete()
{
    WithPrintersKey([](HKEY key) {
        DeleteNumbered(key, kAccountIdCount, kAccountId);
        RegDeleteValueW(key, kLongestAccountIds);
    });
}
