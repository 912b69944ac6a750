/*
 * Gives the settings sheets shared access to a UiData: looking up features and options by keyword,
 * reading and changing selections, and reaching values kept in the printer's data or the user's
 * registry key. A selection is one byte holding an option's position in its list, and
 * FeatureSelection alone decides which record holds that byte, so the functions that read and set
 * options go through it. The registry functions return system error codes, while the text getters
 * report success as a BOOL.
 */
#include "UiAccess.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "PropSheetServices.h"
#include "PpdQuery.h"
#include "StrCopy.h"
#include "UninstallLog.h"

#include "platform/compstui/CompStui.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The uninstall log takes the key as text although the value is written through an open handle, so
// this path must name the key that the handle refers to.
const char kPrintersKeyA[] = "Software\\Hallvik\\Printers";

size_t WideLength(LPCWSTR text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// The settings hold the handle as an integer, which is brought to pointer size before the cast.
// Missing settings and a zero handle both give null, which the callers report as
// ERROR_INVALID_HANDLE.
HKEY UserKey(const PSDEVMODE* settings)
{
    return settings ? reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(settings->userKey)) : nullptr;
}

} // namespace

LISTOBJ* getOptionFromName(LISTOBJ* list, LPCSTR name, BYTE* position)
{
    if (!name)
        return nullptr;
    DWORD passed = 0;
    for (LISTOBJ* node = list; node; node = node->next, ++passed) {
        // Skipped nodes still count through the loop's increment, so the position stays a true
        // list index. The comparison is case-sensitive.
        if (!node->name || !node->name[0] || strcmp(node->name, name) != 0)
            continue;
        // Written only on a match; otherwise the caller's value stays as it was.
        if (position)
            *position = passed < PPD_NO_OPTION ? (BYTE)passed : (BYTE)PPD_NO_OPTION;
        return node;
    }
    return nullptr;
}

LISTOBJ* getOptionFromNameW(LISTOBJ* list, LPCWSTR name, BYTE* position)
{
    if (!name)
        return nullptr;
    // The length -1 makes the count include the terminator, so the converted name is already a
    // closed string for strcmp.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return nullptr;
    std::vector<CHAR> narrow(bytes);
    WideCharToMultiByte(CP_ACP, 0, name, -1, narrow.data(), bytes, nullptr, nullptr);
    return getOptionFromName(list, narrow.data(), position);
}

DWORD UiGetRegData(HANDLE printer, const PSDEVMODE* settings, LPCWSTR valueName, LPBYTE buffer, LPDWORD size,
                   BOOL fromPrinter)
{
    if (!valueName || !size)
        return ERROR_INVALID_PARAMETER;
    DWORD type = 0;
    if (fromPrinter) {
        DWORD needed = 0;
        // The needed size is handed back whatever the result, so a caller whose buffer was too
        // small can still learn it. The value's type is not returned on either path.
        const DWORD result = HlvGetPrinterData(printer, valueName, &type, buffer, *size, &needed);
        *size = needed;
        return result;
    }
    HKEY key = UserKey(settings);
    if (!key)
        return ERROR_INVALID_HANDLE;
    return (DWORD)RegQueryValueExW(key, valueName, nullptr, &type, buffer, size);
}

DWORD UiSetRegData(HANDLE printer, const PSDEVMODE* settings, LPCWSTR valueName, const BYTE* data, DWORD type,
                   DWORD size, BOOL fromPrinter)
{
    if (!valueName)
        return ERROR_INVALID_PARAMETER;
    if (fromPrinter)
        return HlvSetPrinterData(printer, valueName, type, const_cast<LPBYTE>(data), size);
    HKEY key = UserKey(settings);
    if (!key)
        return ERROR_INVALID_HANDLE;
    const LONG result = RegSetValueExW(key, valueName, 0, type, data, size);
    // Only a value that was really written is logged: first the key alone, then the key with the
    // value name. The logging does not affect the returned code.
    if (result == ERROR_SUCCESS) {
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, nullptr,
                            nullptr, UNINSTALL_DRIVER_ITEM);
        LogDataForUninstall(nullptr, nullptr, printer, nullptr, nullptr, "hkcu", nullptr, kPrintersKeyA, valueName,
                            nullptr, UNINSTALL_DRIVER_ITEM);
    }
    return (DWORD)result;
}

BOOL GetModulePath(LPWSTR buffer, DWORD size)
{
    WCHAR path[MAX_PATH] = {};
    // A length of MAX_PATH means the path was cut, so it is refused along with a failed call.
    const DWORD length = GetModuleFileNameW(GetOwnModule(), path, MAX_PATH);
    if (!buffer || length == 0 || length >= MAX_PATH)
        return FALSE;
    DWORD cut = length;
    // Cuts behind the last backslash: "C:\drv\a.dll" has 12 units and cut stops at 7, leaving
    // "C:\drv\". The buffer then needs at least 8 units, which the next test ensures.
    while (cut > 0 && path[cut - 1] != u'\\')
        --cut;
    if (cut == 0 || cut >= size)
        return FALSE;
    memcpy(buffer, path, cut * sizeof(WCHAR));
    buffer[cut] = 0;
    return TRUE;
}

BOOL getPPDName(const UiData* uiData, LPWSTR buffer, DWORD size)
{
    if (!uiData || !uiData->ppd || !uiData->ppd->path || !buffer)
        return FALSE;
    const size_t length = WideLength(uiData->ppd->path);
    // An equal length is refused too, because the terminator needs one more unit.
    if (length >= size)
        return FALSE;
    memcpy(buffer, uiData->ppd->path, (length + 1) * sizeof(WCHAR));
    return TRUE;
}

LPCWSTR getFrameId(const UiData* uiData)
{
    return uiData->printerProperties ? u"PrintProps" : u"DocProps";
}

HANDLE getPrinterHandle(const UiData* uiData)
{
    return uiData->printer;
}

DWORD isPrnProp(const UiData* uiData)
{
    return uiData->printerProperties;
}

void SetbEnableApply(UiData* uiData, DWORD flag)
{
    uiData->enableApply = flag ? 1 : 0;
}

DWORD getSaveSettings(const UiData* uiData)
{
    return uiData->saveSettings;
}

BOOL setSaveSettings(UiData* uiData, DWORD flag)
{
    uiData->saveSettings = flag;
    // Clearing the flag only stores it; the steps below run for a set flag alone, and their
    // outcome does not change the returned TRUE.
    if (flag && uiData->comPropSheet) {
        const LPARAM next = (LPARAM)((ULONG_PTR)uiData->comPropSheetHandle + 1);
        uiData->comPropSheet(uiData->comPropSheetHandle, CPSFUNC_SET_RESULT, next, 1);
    }
    // This depends on enableApply as it stands now, so SetbEnableApply has to be called before the
    // flag is set.
    if (flag && uiData->printerProperties && uiData->enableApply)
        SaveDirectoryServices(uiData);
    return TRUE;
}

BYTE* FeatureSelection(UiData* uiData, const UIGROUP* feature)
{
    // The class index is checked before it is used on either array. The returned pointer leads
    // into the UiData itself, so writing through it changes the record and it must not outlive the
    // UiData.
    if (!feature || feature->classIndex >= FEATURE_SELECTIONS)
        return nullptr;
    return feature->printerFeature ? &uiData->printerData.features[feature->classIndex]
                                   : &uiData->devMode.features[feature->classIndex];
}

void SelectOptionAt(UiData* uiData, const UIGROUP* feature, DWORD position)
{
    BYTE* selection = FeatureSelection(uiData, feature);
    if (!selection)
        return;
    // With 4 options, position 3 is stored and 4 becomes PPD_NO_OPTION. The first test keeps large
    // positions from wrapping in the byte, where 256 would turn into 0.
    const bool present = position < PPD_NO_OPTION && position < UIGROUP_CountOptions(feature);
    *selection = present ? (BYTE)position : (BYTE)PPD_NO_OPTION;
}

const OPTIONHEAD* SelectedFeatureOption(UiData* uiData, const UIGROUP* feature)
{
    const BYTE* selection = FeatureSelection(uiData, feature);
    // A non-null selection also proves that the feature is not null, so its options can be read
    // here.
    return selection ? (const OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)feature->options, *selection) : nullptr;
}

UIGROUP* FindFeatureByKeyword(const UiData* uiData, LPCSTR keyword)
{
    return uiData->ppd ? (UIGROUP*)getOptionFromName((LISTOBJ*)uiData->ppd->features, keyword, nullptr) : nullptr;
}

BOOL WriteAnswer(LPWSTR buffer, DWORD length, LPCSTR text)
{
    if (!buffer)
        return FALSE;
    // With length 0 nothing is written, not even a terminator, yet the answer is still TRUE.
    if (length)
        CopyStr2Unicode(buffer, text, (int)length);
    return TRUE;
}

BOOL WriteAnswerW(LPWSTR buffer, DWORD length, LPCWSTR text)
{
    if (!buffer)
        return FALSE;
    CopyStringW(buffer, text, length);
    return TRUE;
}

bool IsWord(LPCWSTR text, LPCSTR word)
{
    if (!text)
        return false;
    size_t i = 0;
    for (; word[i]; ++i) {
        // The BYTE cast prevents sign extension of characters above 127. A shorter text fails here
        // at its own terminator, so the loop does not read past its end.
        if (text[i] != (WCHAR)(BYTE)word[i])
            return false;
    }
    return text[i] == 0;
}
