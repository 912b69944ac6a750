#include "JobAccessors.h"
#include "HlvSpooler.h"
#include "PrinterRecords.h"
#include "PrinterUserKey.h"
#include "StrCopy.h"
#include "UiAccess.h"
#include "UninstallLog.h"

#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/WinError.h"

#include <cstring>

namespace {

const DWORD kDestinationAndHold = 0x3FF;
const DWORD kFaxCode = 16;
const WCHAR kSummaryValue[] = u"EnableSummary";
const WCHAR kStatusValue[] = u"SWEnable";
enum : DWORD { PIN_DIGITS = 4 };

const DWORD kHoldNameChars = sizeof(PSDEVMODE::holdUserName) / sizeof(WCHAR);

bool LogonUser(WCHAR (&name)[kHoldNameChars])
{
    WCHAR whole[256] = {};
    DWORD size = 256;
    if (!GetUserNameW(whole, &size))
        return false;
    CopyStringW(name, whole, kHoldNameChars);
    return true;
}

WCHAR Folded(WCHAR c)
{
    return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c;
}

bool SameName(LPCWSTR a, LPCWSTR b)
{
    for (; *a && *b; ++a, ++b) {
        if (Folded(*a) != Folded(*b))
            return false;
    }
    return *a == *b;
}

// The field's last byte is its terminator's place, whatever it holds.
template <size_t N> BOOL AnswerNarrow(LPWSTR buffer, DWORD length, const CHAR (&field)[N])
{
    if (!buffer || !length)
        return FALSE;
    CHAR text[N] = {};
    memcpy(text, field, N - 1);
    CopyStr2Unicode(buffer, text, (int)length);
    return TRUE;
}

template <size_t N> BOOL StoreNarrow(CHAR (&field)[N], LPCWSTR text)
{
    if (!text)
        return FALSE;
    CHAR converted[N] = {};
    CopyUnicode2Str(converted, text, (int)N);
    memcpy(field, converted, N);
    return TRUE;
}

} // namespace

int getPrintHold(const UiData* uiData)
{
    return (int)(uiData->devMode.optionFlags & PSDM_PRINTHOLD_MASK);
}

BOOL setPrintHold(UiData* uiData, int kind, BOOL keepDuplicates)
{
    DWORD& flags = uiData->devMode.optionFlags;
    // The kind takes the place of the destination code and the hold bits,
    // never of the flags above them.
    if (kind)
        flags = (flags & ~kDestinationAndHold) | ((DWORD)kind & kDestinationAndHold);
    else
        flags &= ~(PSDM_PRINTHOLD_MASK | PSDM_KEEP_DUPLICATES);
    if (keepDuplicates)
        flags |= PSDM_KEEP_DUPLICATES;
    return TRUE;
}

BOOL getPHUserName(UiData* uiData, LPWSTR buffer, DWORD length)
{
    if (!buffer)
        return FALSE;
    WCHAR* field = uiData->devMode.holdUserName;
    if (!field[0]) {
        WCHAR logon[kHoldNameChars] = {};
        if (LogonUser(logon))
            memcpy(field, logon, sizeof(logon));
    }
    // As the account names: the field's last unit is its terminator's place.
    WCHAR copy[kHoldNameChars] = {};
    memcpy(copy, field, (kHoldNameChars - 1) * sizeof(WCHAR));
    WriteAnswerW(buffer, length, copy);
    return TRUE;
}

BOOL setPHUserName(UiData* uiData, LPCWSTR name)
{
    if (!name)
        return FALSE;
    CopyStringW(uiData->devMode.holdUserName, name, kHoldNameChars);
    return TRUE;
}

BOOL getPHPssd(UiData* uiData, LPWSTR buffer, DWORD length)
{
    if (!buffer || !length)
        return FALSE;
    buffer[0] = 0;
    const PSDEVMODE& devMode = uiData->devMode;
    WCHAR holder[kHoldNameChars] = {};
    memcpy(holder, devMode.holdUserName, (kHoldNameChars - 1) * sizeof(WCHAR));
    WCHAR logon[kHoldNameChars] = {};
    if (!holder[0] || !devMode.holdPin[0] || !LogonUser(logon) || !SameName(holder, logon))
        return TRUE;
    CHAR pin[PIN_DIGITS + 1] = {};
    memcpy(pin, devMode.holdPin, PIN_DIGITS);
    const CHAR* digits = pin;
    while (*digits == '0')
        ++digits;
    WriteAnswer(buffer, length, *digits ? digits : pin);
    return TRUE;
}

BOOL setPHPssd(UiData* uiData, LPCWSTR pin)
{
    // Only what the field holds is taken: one to four ASCII digits.
    if (!pin || !pin[0])
        return FALSE;
    DWORD count = 0;
    for (; pin[count]; ++count) {
        if (count == PIN_DIGITS || pin[count] < u'0' || pin[count] > u'9')
            return FALSE;
    }
    CHAR stored[sizeof(PSDEVMODE::holdPin)] = {};
    memset(stored, '0', PIN_DIGITS - count);
    for (DWORD i = 0; i < count; ++i)
        stored[PIN_DIGITS - count + i] = (CHAR)pin[i];
    memcpy(uiData->devMode.holdPin, stored, sizeof(stored));
    return TRUE;
}

BOOL getAcctCmpName(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return AnswerNarrow(buffer, length, uiData->devMode.senderComputer);
}

BOOL setAcctCmpName(UiData* uiData, LPCWSTR name)
{
    return StoreNarrow(uiData->devMode.senderComputer, name);
}

BOOL getAcctUserName(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return AnswerNarrow(buffer, length, uiData->devMode.senderUser);
}

BOOL setAcctUserName(UiData* uiData, LPCWSTR name)
{
    return StoreNarrow(uiData->devMode.senderUser, name);
}

int getFax(const UiData* uiData)
{
    return (uiData->devMode.optionFlags & PSDM_OUTPUT_MASK) == kFaxCode ? 1 : 0;
}

BOOL setFax(UiData* uiData, int value)
{
    DWORD& flags = uiData->devMode.optionFlags;
    if (value)
        flags = (flags & ~kDestinationAndHold) | kFaxCode;
    else
        flags &= ~kFaxCode;
    return TRUE;
}

int getJobSummary(const UiData* uiData)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(uiData->printer, HKEY_CURRENT_USER, &key, FALSE) || !key)
        return 0;
    DWORD value = 0, type = 0, size = sizeof(value);
    if (RegQueryValueExW(key, kSummaryValue, nullptr, &type, (LPBYTE)&value, &size) != ERROR_SUCCESS)
        value = 0;
    RegCloseKey(key);
    return (int)value;
}

BOOL setJobSummary(UiData* uiData, int value)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(uiData->printer, HKEY_CURRENT_USER, &key, TRUE) || !key)
        return TRUE;
    const DWORD stored = (DWORD)value;
    if (RegSetValueExW(key, kSummaryValue, 0, REG_BINARY, (const BYTE*)&stored, sizeof(stored)) == ERROR_SUCCESS) {
        LPWSTR path = GetPrtObjUserRegKeyPath(uiData->printer);
        LogDataForUninstall(nullptr, nullptr, uiData->printer, nullptr, nullptr, "hkcu", path, nullptr, kSummaryValue,
                            nullptr, UNINSTALL_PRINTER_ITEM);
        if (path)
            HeapFree(GetProcessHeap(), 0, path);
    }
    RegCloseKey(key);
    return TRUE;
}

int getShowPrinterStatus(const UiData* uiData)
{
    BYTE value = 0;
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(uiData->printer, kStatusValue, &type, &value, sizeof(value), &needed) != ERROR_SUCCESS)
        return 1;
    return value ? 1 : 0;
}

BOOL setShowPrinterStatus(UiData* uiData, int value)
{
    if (!CanAccessPrinterData(uiData->printer))
        return TRUE;
    BYTE stored = value ? 1 : 0;
    HlvSetPrinterData(uiData->printer, kStatusValue, REG_BINARY, &stored, sizeof(stored));
    return TRUE;
}
