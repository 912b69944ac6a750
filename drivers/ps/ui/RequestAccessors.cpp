/*
 * Moves settings between a UiData and its callers, from three kinds of storage. Image adjustments,
 * flags and memory amounts sit in the UiData's own DEVMODE and printer data, so their setters
 * change memory alone. Names of media and bins go through the Hlv printer-data calls under a
 * prefix joined to a keyword, and the user's values go to a registry key opened through the
 * printer handle. The installed memory is tied to the selected option of the memory feature:
 * setting it moves the selection, and reading it brings the amount back in line when the selection
 * has moved on its own.
 */
#include "RequestAccessors.h"

#include "HlvSpooler.h"
#include "PpdQuery.h"
#include "PrinterUserKey.h"
#include "UiAccess.h"

#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

#include <cstdio>
#include <string>

namespace {

// A user name of a medium or a bin is read into this many bytes.
constexpr DWORD kUserNameBytes = 514;

// Takes the low 16 bits as a signed number, so a field of 0xFFFFFFF6 reads as -10 whatever its
// upper half holds.
int Low16(DWORD field)
{
    return (SHORT)(WORD)(field & 0xFFFF);
}

// A null keyword leaves the bare prefix as the name.
std::u16string ValueName(const char16_t* prefix, LPCWSTR keyword)
{
    std::u16string name(prefix);
    if (keyword)
        name += keyword;
    return name;
}

BOOL ReadUserName(UiData* uiData, const char16_t* prefix, LPCWSTR keyword, LPWSTR buffer, DWORD length)
{
    if (!buffer || length == 0)
        return FALSE;
    // Zeroed and one character longer than the size passed on, so a stored value that fills all
    // 514 bytes without a terminator still ends in a zero.
    BYTE data[kUserNameBytes + sizeof(WCHAR)] = {};
    DWORD type = 0;
    DWORD needed = 0;
    const std::u16string name = ValueName(prefix, keyword);
    if (HlvGetPrinterDataW(uiData->printer, name.c_str(), &type, data, kUserNameBytes, &needed) != ERROR_SUCCESS)
        return FALSE;
    return WriteAnswerW(buffer, length, reinterpret_cast<LPCWSTR>(data));
}

BOOL WriteUserName(UiData* uiData, const char16_t* prefix, LPCWSTR keyword, LPCWSTR text)
{
    const std::u16string name = ValueName(prefix, keyword);
    // A null text removes the value, while an empty one is stored as a lone terminator of two
    // bytes.
    if (!text)
        return HlvDelPrinterDataW(uiData->printer, name.c_str()) == ERROR_SUCCESS;
    std::u16string value(text);
    // The size is in bytes and counts the terminator: a text of four characters is written as 10
    // bytes.
    return HlvSetPrinterDataW(uiData->printer, name.c_str(), REG_SZ, reinterpret_cast<LPBYTE>(value.data()),
                              DWORD((value.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

// The number the choice's keyword spells, 0 for none.
DWORD KeywordNumber(const OPTIONHEAD* option)
{
    DWORD number = 0;
    if (!option || !PpdLeadingNumber(option->list.name, &number))
        return 0;
    return number;
}

// The cast works because the list link is the head of the option; the last option gives null,
// which ends the walks below.
const OPTIONHEAD* NextOption(const OPTIONHEAD* option)
{
    return reinterpret_cast<const OPTIONHEAD*>(option->list.next);
}

} // namespace

int getKeepDuplicates(const UiData* uiData)
{
    return (uiData->devMode.optionFlags & PSDM_KEEP_DUPLICATES) ? 1 : 0;
}

BOOL setKeepDuplicates(UiData* uiData, int value)
{
    SetFlag(&uiData->devMode.optionFlags, PSDM_KEEP_DUPLICATES, value != 0);
    return TRUE;
}

int getContrast(const UiData* uiData)
{
    return Low16(uiData->devMode.contrast);
}

BOOL setContrast(UiData* uiData, int value)
{
    // Cut to 16 bits and then sign-extended, so -10 is stored as 0xFFFFFFF6 and 40000 comes back
    // as -25536.
    uiData->devMode.contrast = DWORD(LONG(SHORT(value)));
    return TRUE;
}

int getBrightness(const UiData* uiData)
{
    return Low16(uiData->devMode.brightness);
}

BOOL setBrightness(UiData* uiData, int value)
{
    uiData->devMode.brightness = DWORD(LONG(SHORT(value)));
    return TRUE;
}

int getSaturation(const UiData* uiData)
{
    return Low16(uiData->devMode.saturation);
}

BOOL setSaturation(UiData* uiData, int value)
{
    uiData->devMode.saturation = DWORD(LONG(SHORT(value)));
    return TRUE;
}

int getGrayCorrection(const UiData* uiData)
{
    // Whatever nonzero value the field holds is answered as 1.
    return uiData->devMode.greyCorrection ? 1 : 0;
}

BOOL setGrayCorrection(UiData* uiData, int value)
{
    uiData->devMode.greyCorrection = value ? 1 : 0;
    return TRUE;
}

int getFineLines(const UiData* uiData)
{
    return uiData->devMode.fineLines ? 1 : 0;
}

BOOL setFineLines(UiData* uiData, int value)
{
    uiData->devMode.fineLines = value ? 1 : 0;
    return TRUE;
}

BOOL getPQMagicNumber(UiData* uiData, LPWSTR buffer, DWORD length)
{
    // The longest text is "_-32768", eight bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "_%d", Low16(uiData->devMode.qualityMagic));
    return WriteAnswer(buffer, length, text);
}

BOOL setPQMagicNumber(UiData* uiData, int value)
{
    // Replaces the low word and keeps the upper one: 0x00050003 set to 7 becomes 0x00050007.
    uiData->devMode.qualityMagic = (uiData->devMode.qualityMagic & 0xFFFF0000u) | WORD(value);
    return TRUE;
}

int getVirtualMemory(const UiData* uiData)
{
    // Rounds down to whole kilobytes, so 2000 bytes read as 1.
    return int(uiData->printerData.freeVm >> 10);
}

BOOL setVirtualMemory(UiData* uiData, int kilobytes)
{
    uiData->printerData.freeVm = DWORD(kilobytes) << 10;
    return TRUE;
}

BOOL setInstalledMemory(UiData* uiData, int amount)
{
    const UIGROUP* memory = uiData->ppd ? uiData->ppd->predefined[GROUP_VMOPTION] : nullptr;
    if (memory && memory->options) {
        // The first option is taken without a comparison, so an amount below every keyword still
        // selects it. The walk stops at the first larger number and therefore needs ascending
        // keywords: with 8, 16 and 32, an amount of 20 passes 16, stops at 32 and selects index 1.
        const OPTIONHEAD* passed = memory->options;
        DWORD count = 0;
        for (const OPTIONHEAD* option = NextOption(passed); option; option = NextOption(option)) {
            if (DWORD(amount) < KeywordNumber(option))
                break;
            passed = option;
            ++count;
        }
        SelectOptionAt(uiData, memory, count);
        const LONG vm = reinterpret_cast<const MEMOPTION*>(passed)->vmOption;
        // A negative vmOption leaves the free memory as it was.
        if (vm >= 0)
            uiData->printerData.freeVm = DWORD(vm);
    }
    // Keeps the amount as given, 20 in the example above, not the keyword of the option it
    // selected.
    uiData->printerData.installedMemory = DWORD(amount);
    return TRUE;
}

int getInstalledMemory(UiData* uiData)
{
    const UIGROUP* memory = uiData->ppd ? uiData->ppd->predefined[GROUP_VMOPTION] : nullptr;
    const BYTE* selection = memory ? FeatureSelection(uiData, memory) : nullptr;
    if (selection) {
        const DWORD amount = uiData->printerData.installedMemory;
        // Finds the index of the option the amount falls under, the last one not above it. When
        // none fits, count runs to the number of options and so differs from a valid selection.
        DWORD count = 0;
        for (const OPTIONHEAD* option = memory->options; option; option = NextOption(option)) {
            if (KeywordNumber(option) <= amount) {
                const OPTIONHEAD* next = NextOption(option);
                if (!next || KeywordNumber(next) > amount)
                    break;
            }
            ++count;
        }
        // A mismatch means the selection no longer belongs to the amount, so the selected option's
        // number replaces the stored one. With 8, 16 and 32, an amount of 20 stays while index 1
        // is selected and becomes 32 once index 2 is. This getter therefore writes to the UiData.
        if (count != *selection) {
            const OPTIONHEAD* selected = memory->options;
            for (DWORD i = 0; selected && i < *selection; ++i)
                selected = NextOption(selected);
            if (selected)
                uiData->printerData.installedMemory = KeywordNumber(selected);
        }
    }
    return int(uiData->printerData.installedMemory);
}

BOOL getCustomTypeName(UiData* uiData, LPCWSTR keyword, LPWSTR buffer, DWORD length)
{
    return ReadUserName(uiData, u"UserMediaName_", keyword, buffer, length);
}

BOOL setCustomTypeName(UiData* uiData, LPCWSTR keyword, LPCWSTR text)
{
    return WriteUserName(uiData, u"UserMediaName_", keyword, text);
}

BOOL getBinName(UiData* uiData, LPCWSTR keyword, LPWSTR buffer, DWORD length)
{
    return ReadUserName(uiData, u"UserMailboxName_", keyword, buffer, length);
}

BOOL setBinName(UiData* uiData, LPCWSTR keyword, LPCWSTR text)
{
    return WriteUserName(uiData, u"UserMailboxName_", keyword, text);
}

LPBYTE getUserRegData(UiData* uiData, LPCWSTR valueName, LPDWORD size)
{
    return GetPtrObjUserRegKeyValue(uiData->printer, HKEY_CURRENT_USER, nullptr, size, valueName);
}

void destroyUserRegData(LPBYTE data)
{
    // Null is accepted, so a caller may pass on a failed read unchecked.
    if (data)
        HeapFree(GetProcessHeap(), 0, data);
}

BOOL setUserRegData(UiData* uiData, LPCWSTR valueName, const BYTE* data, DWORD size, DWORD type)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(uiData->printer, HKEY_CURRENT_USER, &key, TRUE))
        return FALSE;
    const LONG written = RegSetValueExW(key, valueName, 0, type, data, size);
    // Closed before the result is looked at, so a failed write does not leak the handle.
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

int getPermission(const UiData* uiData)
{
    return uiData->mayChange ? 1 : 0;
}
