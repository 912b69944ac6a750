#include "SheetServices.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "CompanionFiles.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "PpdObj.h"
#include "PrinterChars.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

enum : DWORD { EDF_PATH_CHARS = 520 };

const WCHAR kWatermarkCount[] = u"Number of Watermark Strings";

typedef DWORD (*PFN_GetDrvNPAData)(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer);
typedef void (*PFN_FreeDrvNPAData)(LPVOID answer);

FARPROC Export(HMODULE module, const char* name)
{
    return GetProcAddress(module, name);
}

std::u16string SystemFile(LPCWSTR name)
{
    WCHAR folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::u16string();
    return std::u16string(folder, length) + u"\\" + name;
}

UIGROUP* FindFeature(const UIGROUP* features, const char* name)
{
    for (LISTOBJ* node = (LISTOBJ*)features; node; node = node->next)
        if (node->name && std::strcmp(node->name, name) == 0)
            return (UIGROUP*)node;
    return nullptr;
}

LPSTR CopyName(const char* text, DWORD length)
{
    auto* copy = static_cast<LPSTR>(std::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

BOOL CommunicationModulePresent()
{
    // Found the way its load would find it, and mapped as data only: its
    // presence says the printer can answer at all, and none of its code runs
    // for the question.
    const std::u16string communication = SystemFile(GetFileName_TavroDLL());
    HMODULE found = communication.empty() ? nullptr : LoadLibraryExW(communication.c_str(), nullptr,
                                                                     LOAD_LIBRARY_AS_DATAFILE);
    if (!found)
        return FALSE;
    FreeLibrary(found);
    return TRUE;
}

} // namespace

DWORD GetRegData(HANDLE printer, const PSDEVMODE* holder, LPCWSTR valueName, LPBYTE buffer, DWORD bufferSize,
                 LPDWORD selector)
{
    if (!selector || !valueName)
        return ERROR_INVALID_PARAMETER;
    DWORD type = 0;
    if (*selector == 0) {
        // The key is the one this process opened for the DEVMODE, if any.
        HKEY key = holder ? reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(holder->userKey)) : nullptr;
        if (!key)
            return ERROR_INVALID_HANDLE;
        DWORD size = bufferSize;
        const LONG result = RegQueryValueExW(key, valueName, nullptr, &type, buffer, &size);
        *selector = size;
        return DWORD(result);
    }
    DWORD needed = 0;
    const DWORD result = HlvGetPrinterData(printer, valueName, &type, buffer, bufferSize, &needed);
    *selector = needed;
    return result;
}

int ParseSimpleTextInReg(HANDLE printer, const PSDEVMODE* devMode, SimpleTextLookup* lookup)
{
    if (!lookup)
        return 0;
    WCHAR wanted[WATERMARK_TEXT_CHARS];
    std::memcpy(wanted, lookup->watermark.text, sizeof(wanted));
    wanted[WATERMARK_TEXT_CHARS - 1] = 0;
    const DWORD list = lookup->adminList ? 1 : 0;
    DWORD count = 0;
    DWORD selector = list;
    if (GetRegData(printer, devMode, kWatermarkCount, reinterpret_cast<LPBYTE>(&count), sizeof(count), &selector) !=
        ERROR_SUCCESS)
        return 0;
    if (count > WATERMARK_MAX_INDEX)
        count = WATERMARK_MAX_INDEX;
    for (DWORD index = 1; index <= count; ++index) {
        const std::u16string valueName = u"Watermark" + QvUtf16(std::to_string(index));
        WCHAR value[WATERMARK_VALUE_BYTES / sizeof(WCHAR)] = {};
        selector = list;
        // The last unit stays 0 whatever the value holds.
        if (GetRegData(printer, devMode, valueName.c_str(), reinterpret_cast<LPBYTE>(value), sizeof(value) - 2,
                       &selector) != ERROR_SUCCESS)
            continue;
        if (!ParseWatermarkValue(value, WATERMARK_VALUE_BYTES / sizeof(WCHAR), &lookup->watermark))
            continue;
        if (std::u16string(lookup->watermark.name) == std::u16string(wanted))
            return 1;
    }
    return 0;
}

BOOL GetPrinterChars(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer, HMODULE* module)
{
    if (!answer || !module)
        return FALSE;
    *answer = nullptr;
    *module = nullptr;
    if (!CommunicationModulePresent())
        return FALSE;
    const std::u16string bidi = SystemFile(GetFileName_BiDiUpdateUtilDLL());
    HMODULE loaded = bidi.empty() ? nullptr : LoadLibraryW(bidi.c_str());
    if (!loaded)
        return FALSE;
    auto getData = reinterpret_cast<PFN_GetDrvNPAData>(reinterpret_cast<void*>(Export(loaded, "GetDrvNPAData")));
    if (!getData || getData(printerName, portName, request, answer) != 0) {
        *answer = nullptr;
        FreeLibrary(loaded);
        return FALSE;
    }
    // The answer is the other module's: one that does not hold its own form
    // goes back to it unread.
    if (!CheckedPrinterChars(*answer, request)) {
        FreePrinterChars(*answer, loaded);
        *answer = nullptr;
        return FALSE;
    }
    *module = loaded;
    return TRUE;
}

void FreePrinterChars(LPVOID answer, HMODULE module)
{
    if (!module)
        return;
    auto freeData = reinterpret_cast<PFN_FreeDrvNPAData>(reinterpret_cast<void*>(Export(module, "FreeDrvNPAData")));
    if (freeData)
        freeData(answer);
    FreeLibrary(module);
}

int IsEDFInstalled(const PSDEVMODE*, HANDLE)
{
    WCHAR path[EDF_PATH_CHARS + 1];
    if (!GetCompanionPath(GetFileName_EDFUtilDLL(), path, EDF_PATH_CHARS + 1))
        return 0;
    // Found the way its load would find it, and mapped as data only: none of
    // its code runs for the question.
    HMODULE found = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!found)
        return 0;
    FreeLibrary(found);
    return 1;
}

BYTE GetFontOptIndex(const UiData* uiData)
{
    if (!uiData || !uiData->ppd)
        return 0;
    const UIGROUP* option = FindFeature(uiData->ppd->features, "InstFontSimm");
    if (!option || !option->printerFeature || option->classIndex >= FEATURE_SELECTIONS)
        return 0;
    return uiData->printerData.features[option->classIndex];
}

FeatUserNamesList* CreateFeatUserNamesList(const UIGROUP* features, HANDLE printer, DWORD kind)
{
    const char* featureName = nullptr;
    const char* prefix = nullptr;
    if (kind == FEAT_USER_NAMES_MAILBOXES) {
        featureName = "KWOutputBin";
        prefix = "UserMailboxName_";
    } else if (kind == FEAT_USER_NAMES_MEDIA) {
        featureName = "KWMediaType";
        prefix = "UserMediaName_";
    } else {
        return nullptr;
    }
    const UIGROUP* feature = FindFeature(features, featureName);
    if (!feature)
        return nullptr;
    const DWORD count = UIGROUP_CountOptions(feature);
    auto* list = static_cast<FeatUserNamesList*>(std::calloc(1, sizeof(FeatUserNamesList)));
    if (!list)
        return nullptr;
    list->names = count ? static_cast<LPSTR*>(std::calloc(count, sizeof(LPSTR))) : nullptr;
    if (count && !list->names) {
        std::free(list);
        return nullptr;
    }
    list->count = count;
    DWORD position = 0;
    for (LISTOBJ* option = (LISTOBJ*)UIGROUP_GetOptions(feature); option && position < count;
         option = option->next, ++position) {
        if (!option->name)
            continue;
        const std::u16string valueName = QvUtf16(std::string(prefix) + option->name);
        WCHAR stored[256] = {};
        DWORD type = 0;
        DWORD needed = 0;
        if (HlvGetPrinterData(printer, valueName.c_str(), &type, reinterpret_cast<LPBYTE>(stored),
                              sizeof(stored) - sizeof(WCHAR), &needed) != ERROR_SUCCESS || type != REG_SZ)
            continue;
        char name[512] = {};
        const int length = WideCharToMultiByte(CP_ACP, 0, stored, -1, name, sizeof(name) - 1, nullptr, nullptr);
        if (length > 0)
            list->names[position] = CopyName(name, DWORD(std::strlen(name)));
    }
    return list;
}

void FreeFeatUserNamesList(FeatUserNamesList* list)
{
    if (!list)
        return;
    for (DWORD i = 0; i < list->count; ++i)
        std::free(list->names[i]);
    std::free(list->names);
    std::free(list);
}
