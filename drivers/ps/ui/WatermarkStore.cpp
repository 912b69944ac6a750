#include "WatermarkStore.h"

#include "HlvSpooler.h"
#include "StrCopy.h"
#include "UiAccess.h"

#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char16_t kCount[] = u"Number of Watermark Strings";
const char16_t kNone[] = u"(None)";
constexpr DWORD kValueChars = WATERMARK_VALUE_BYTES / sizeof(WCHAR);

std::u16string ValueName(DWORD index)
{
    const std::string digits = std::to_string(index);
    return u"Watermark" + std::u16string(digits.begin(), digits.end());
}

// Commas separate the stored fields.
void CopyWithoutCommas(WCHAR* field, LPCWSTR text, DWORD chars)
{
    CopyStringW(field, text ? text : u"", chars);
    for (DWORD i = 0; i < chars && field[i]; ++i) {
        if (field[i] == u',')
            field[i] = u' ';
    }
}

WCHAR Fold(WCHAR c)
{
    if (c == u',')
        return u' ';
    return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c;
}

bool SameNameBlind(LPCWSTR stored, LPCWSTR wanted)
{
    size_t i = 0;
    for (; stored[i] && wanted[i]; ++i) {
        if (Fold(stored[i]) != Fold(wanted[i]))
            return false;
    }
    return stored[i] == wanted[i];
}

bool SameNameExact(LPCWSTR stored, LPCWSTR wanted)
{
    size_t i = 0;
    for (; stored[i] && wanted[i]; ++i) {
        const WCHAR w = wanted[i] == u',' ? WCHAR(u' ') : wanted[i];
        if (stored[i] != w)
            return false;
    }
    return stored[i] == wanted[i];
}

bool ReadRecord(UiData* uiData, DWORD index, BOOL admin, WatermarkRecord* record)
{
    WCHAR value[kValueChars] = {};
    // The last unit stays 0 whatever the value holds.
    if (!getWatermarkData(uiData, index, value, sizeof(value) - sizeof(WCHAR), admin))
        return false;
    return ParseWatermarkValue(value, kValueChars, record);
}

DWORD StoredCount(UiData* uiData, BOOL admin)
{
    const DWORD count = getNumWatermarks(uiData, admin);
    return count > WATERMARK_MAX_INDEX ? WATERMARK_MAX_INDEX : count;
}

// The index of the stored watermark of that name, 0 for none.
DWORD IndexOf(UiData* uiData, LPCWSTR name, BOOL admin)
{
    const DWORD count = StoredCount(uiData, admin);
    WatermarkRecord record;
    for (DWORD index = 1; index <= count; ++index) {
        if (ReadRecord(uiData, index, admin, &record) && SameNameExact(record.name, name))
            return index;
    }
    return 0;
}

BOOL DeleteWatermarkData(UiData* uiData, DWORD index, BOOL admin)
{
    const std::u16string name = ValueName(index);
    if (admin)
        return HlvDelPrinterDataW(uiData->printer, name.c_str()) == ERROR_SUCCESS;
    HKEY key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(uiData->devMode.userKey));
    return key && RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS;
}

// Tenths of the unit from device units, or back, rounded half away from zero.
LONG Scale(LONGLONG value, LONGLONG multiplier, LONGLONG divisor)
{
    if (divisor == 0)
        return 0;
    LONGLONG product = value * multiplier;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const LONGLONG rounded = product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
    return LONG(rounded);
}

LONG ToStored(const WatermarkRecord* record, int device, int unitsPerInch)
{
    return Scale(device, record->units ? 254 : 10, unitsPerInch);
}

int ToDevice(const WatermarkRecord* record, LONG stored, int unitsPerInch)
{
    if (!record->positioned)
        return 0;
    return int(Scale(stored, unitsPerInch, record->units ? 254 : 10));
}

bool IsNone(const WCHAR* name)
{
    return std::u16string_view(name) == kNone;
}

void StoreName(WCHAR* field, LPCWSTR name)
{
    CopyStringW(field, name, WATERMARK_NAME_CHARS);
}

} // namespace

bool IsAdminOrigin(LPCWSTR origin)
{
    return IsWord(origin, "admin");
}

DWORD getNumWatermarks(UiData* uiData, BOOL admin)
{
    DWORD count = 0;
    DWORD size = sizeof(count);
    if (UiGetRegData(uiData->printer, &uiData->devMode, kCount, reinterpret_cast<LPBYTE>(&count), &size, admin) !=
            ERROR_SUCCESS ||
        size != sizeof(count))
        return 0;
    return count;
}

BOOL setNumWatermarks(UiData* uiData, DWORD count, BOOL admin)
{
    return UiSetRegData(uiData->printer, &uiData->devMode, kCount, reinterpret_cast<const BYTE*>(&count), REG_DWORD,
                        sizeof(count), admin) == ERROR_SUCCESS;
}

BOOL getWatermarkData(UiData* uiData, DWORD index, LPWSTR buffer, DWORD size, BOOL admin)
{
    if (index == 0 || index > WATERMARK_MAX_INDEX || !buffer)
        return FALSE;
    const std::u16string name = ValueName(index);
    DWORD read = size;
    return UiGetRegData(uiData->printer, &uiData->devMode, name.c_str(), reinterpret_cast<LPBYTE>(buffer), &read,
                        admin) == ERROR_SUCCESS;
}

BOOL setWatermarkData(UiData* uiData, DWORD index, LPCWSTR text, DWORD size, BOOL admin)
{
    if (index == 0 || index > WATERMARK_MAX_INDEX || !text)
        return FALSE;
    const std::u16string name = ValueName(index);
    return UiSetRegData(uiData->printer, &uiData->devMode, name.c_str(), reinterpret_cast<const BYTE*>(text), REG_SZ,
                        size, admin) == ERROR_SUCCESS;
}

WatermarkRecord* getBlankWatermarkObj()
{
    auto* record =
        static_cast<WatermarkRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WatermarkRecord)));
    if (record)
        record->positioned = 1;
    return record;
}

void destroyWMObj(WatermarkRecord* record)
{
    if (record)
        HeapFree(GetProcessHeap(), 0, record);
}

WatermarkRecord* getWatermarkObj(UiData* uiData, LPCWSTR name, LPCWSTR origin, BOOL* found)
{
    if (found)
        *found = FALSE;
    if (!name || !name[0])
        return nullptr;
    WatermarkRecord* record = getBlankWatermarkObj();
    if (!record)
        return nullptr;
    const BOOL admin = IsAdminOrigin(origin);
    const DWORD count = StoredCount(uiData, admin);
    for (DWORD index = 1; index <= count; ++index) {
        if (ReadRecord(uiData, index, admin, record) && SameNameBlind(record->name, name)) {
            if (found)
                *found = TRUE;
            return record;
        }
    }
    DefaultWatermarkRecord(record, nullptr);
    setWM_Name(record, name);
    return record;
}

BOOL setWatermarkObj(UiData* uiData, const WatermarkRecord* record, LPCWSTR name, LPCWSTR origin)
{
    if (!record || !name)
        return FALSE;
    WCHAR value[kValueChars];
    if (!FormatWatermarkValue(record, value, kValueChars))
        return FALSE;
    const BOOL admin = IsAdminOrigin(origin);
    // The simple text page changes the same values under the same lock.
    CPrinterDataLock lock;
    const DWORD count = StoredCount(uiData, admin);
    DWORD index = IndexOf(uiData, name, admin);
    if (index == 0)
        index = count + 1;
    DWORD length = 0;
    while (value[length])
        ++length;
    if (!setWatermarkData(uiData, index, value, (length + 1) * sizeof(WCHAR), admin))
        return FALSE;
    if (index > count)
        return setNumWatermarks(uiData, index, admin);
    return TRUE;
}

void removeWatermark(UiData* uiData, LPCWSTR name, LPCWSTR origin)
{
    if (!name)
        return;
    const BOOL admin = IsAdminOrigin(origin);
    CPrinterDataLock lock;
    const DWORD count = StoredCount(uiData, admin);
    const DWORD removed = IndexOf(uiData, name, admin);
    if (removed == 0)
        return;
    for (DWORD index = removed; index < count; ++index) {
        WCHAR value[kValueChars] = {};
        if (!getWatermarkData(uiData, index + 1, value, sizeof(value) - sizeof(WCHAR), admin))
            continue;
        DWORD length = 0;
        while (value[length])
            ++length;
        setWatermarkData(uiData, index, value, (length + 1) * sizeof(WCHAR), admin);
    }
    // The count first: a reader never meets a count beyond the values.
    if (setNumWatermarks(uiData, count - 1, admin))
        DeleteWatermarkData(uiData, count, admin);
}

void getWM_Name(const WatermarkRecord* record, LPWSTR buffer, DWORD length)
{
    CopyStringW(buffer, record->name, length);
}

void setWM_Name(WatermarkRecord* record, LPCWSTR name)
{
    CopyWithoutCommas(record->name, name, WATERMARK_NAME_CHARS);
}

void getWM_Text(const WatermarkRecord* record, LPWSTR buffer, DWORD length)
{
    CopyStringW(buffer, record->text, length);
}

void setWM_Text(WatermarkRecord* record, LPCWSTR text)
{
    CopyWithoutCommas(record->text, text, WATERMARK_TEXT_CHARS);
}

void getWM_Font(const WatermarkRecord* record, LPWSTR buffer, DWORD length)
{
    CopyStringW(buffer, record->font, length);
}

// A face name with a comma would move every later field of the stored form.
void setWM_Font(WatermarkRecord* record, LPCWSTR font)
{
    CopyWithoutCommas(record->font, font, WATERMARK_TEXT_CHARS);
}

int getWM_Bold(const WatermarkRecord* record)
{
    return (record->style & 2) ? 1 : 0;
}

void setWM_Bold(WatermarkRecord* record, int on)
{
    record->style = on ? (record->style | 2) : (record->style & ~2);
}

int getWM_Italic(const WatermarkRecord* record)
{
    return (record->style & 1) ? 1 : 0;
}

void setWM_Italic(WatermarkRecord* record, int on)
{
    record->style = on ? (record->style | 1) : (record->style & ~1);
}

int getWM_Underline(const WatermarkRecord* record)
{
    return record->underline ? 1 : 0;
}

void setWM_Underline(WatermarkRecord* record, int on)
{
    record->underline = on ? 1 : 0;
}

int getWM_Outline(const WatermarkRecord* record)
{
    return record->outline ? 1 : 0;
}

void setWM_Outline(WatermarkRecord* record, int on)
{
    record->outline = on ? 1 : 0;
}

int getWM_StrikeOut(const WatermarkRecord* record)
{
    return record->strikeout ? 1 : 0;
}

void setWM_StrikeOut(WatermarkRecord* record, int on)
{
    record->strikeout = on ? 1 : 0;
}

int getWM_Size(const WatermarkRecord* record)
{
    return (record->size + 5) / 10;
}

void setWM_Size(WatermarkRecord* record, int points)
{
    record->size = points * 10;
}

int getWM_Angle(const WatermarkRecord* record)
{
    return record->angle;
}

void setWM_Angle(WatermarkRecord* record, int angle)
{
    record->angle = angle;
}

int getWM_Intensity(const WatermarkRecord* record)
{
    return record->intensity;
}

void setWM_Intensity(WatermarkRecord* record, int intensity)
{
    record->intensity = WORD(intensity);
}

DWORD getWM_Color(const WatermarkRecord* record)
{
    return record->color;
}

void setWM_Color(WatermarkRecord* record, DWORD color)
{
    record->color = color;
}

LPCWSTR getWM_Units(const WatermarkRecord* record)
{
    return record->units ? u"metric" : u"inch";
}

void setWM_Units(WatermarkRecord* record, LPCWSTR units)
{
    record->units = IsWord(units, "inch") ? 0 : 1;
}

int getWM_Xpos(const WatermarkRecord* record, int unitsPerInch)
{
    return ToDevice(record, record->x, unitsPerInch);
}

int getWM_Ypos(const WatermarkRecord* record, int unitsPerInch)
{
    return ToDevice(record, -LONGLONG(record->y), unitsPerInch);
}

void setWM_Xpos(WatermarkRecord* record, int device, int unitsPerInch)
{
    record->x = ToStored(record, device, unitsPerInch);
    record->positioned = 1;
}

void setWM_Ypos(WatermarkRecord* record, int device, int unitsPerInch)
{
    record->y = -ToStored(record, device, unitsPerInch);
    record->positioned = 1;
}

int getWM_CharSet(const WatermarkRecord*)
{
    return 1;
}

void setWM_CharSet(WatermarkRecord*, int) {}

BOOL getWatermarkPage(UiData* uiData, LPWSTR buffer, DWORD length)
{
    const PSDEVMODE& dm = uiData->devMode;
    if (IsNone(dm.watermarkFirst) && IsNone(dm.watermarkOthers))
        return WriteAnswer(buffer, length, "None");
    if (std::u16string_view(dm.watermarkFirst) == std::u16string_view(dm.watermarkOthers) &&
        dm.watermarkFirstShared == dm.watermarkOthersShared)
        return WriteAnswer(buffer, length, "AllPages");
    return WriteAnswer(buffer, length, dm.watermarkPageMode == 1 ? "OddEven" : "FirstOther");
}

BOOL setWatermarkPage(UiData* uiData, LPCWSTR mode)
{
    PSDEVMODE& dm = uiData->devMode;
    dm.watermarkPageMode = IsWord(mode, "OddEven") ? 1 : 0;
    if (IsWord(mode, "None")) {
        StoreName(dm.watermarkFirst, kNone);
        StoreName(dm.watermarkOthers, kNone);
    } else if (IsWord(mode, "AllPages")) {
        std::memcpy(dm.watermarkOthers, dm.watermarkFirst, sizeof(dm.watermarkOthers));
        dm.watermarkOthersShared = dm.watermarkFirstShared;
    }
    return TRUE;
}

BOOL getWatermark1(UiData* uiData, LPWSTR buffer, DWORD length, DWORD* admin)
{
    const PSDEVMODE& dm = uiData->devMode;
    if (IsNone(dm.watermarkFirst)) {
        if (admin)
            *admin = 0;
        return WriteAnswer(buffer, length, "!none_$!");
    }
    if (admin)
        *admin = dm.watermarkFirstShared;
    return WriteAnswerW(buffer, length, dm.watermarkFirst);
}

BOOL getWatermark2(UiData* uiData, LPWSTR buffer, DWORD length, DWORD* admin)
{
    const PSDEVMODE& dm = uiData->devMode;
    if (IsNone(dm.watermarkOthers))
        return WriteAnswer(buffer, length, "!none_$!");
    if (admin)
        *admin = dm.watermarkOthersShared;
    return WriteAnswerW(buffer, length, dm.watermarkOthers);
}

namespace {

// The name a selection stores: the stored watermark's own, or "(None)".
bool SelectionName(UiData* uiData, LPCWSTR name, LPCWSTR origin, WCHAR* stored)
{
    if (IsWord(name, "wmnone")) {
        StoreName(stored, kNone);
        return true;
    }
    WatermarkRecord* record = getWatermarkObj(uiData, name, origin, nullptr);
    if (!record)
        return false;
    StoreName(stored, record->name);
    destroyWMObj(record);
    return true;
}

} // namespace

BOOL setWatermark1(UiData* uiData, LPCWSTR name, LPCWSTR origin, BOOL allPages)
{
    WCHAR stored[WATERMARK_NAME_CHARS] = {};
    if (!SelectionName(uiData, name, origin, stored))
        return FALSE;
    const DWORD shared = IsWord(name, "wmnone") ? 0 : (IsAdminOrigin(origin) ? 1 : 0);
    PSDEVMODE& dm = uiData->devMode;
    StoreName(dm.watermarkFirst, stored);
    dm.watermarkFirstShared = shared;
    if (allPages) {
        StoreName(dm.watermarkOthers, stored);
        dm.watermarkOthersShared = shared;
    }
    return TRUE;
}

BOOL setWatermark2(UiData* uiData, LPCWSTR name, LPCWSTR origin)
{
    WCHAR stored[WATERMARK_NAME_CHARS] = {};
    if (!SelectionName(uiData, name, origin, stored))
        return FALSE;
    PSDEVMODE& dm = uiData->devMode;
    StoreName(dm.watermarkOthers, stored);
    dm.watermarkOthersShared = IsWord(name, "wmnone") ? 0 : (IsAdminOrigin(origin) ? 1 : 0);
    return TRUE;
}

BOOL getPlacement(UiData* uiData, LPWSTR buffer, DWORD length)
{
    return WriteAnswer(buffer, length, uiData->devMode.watermarkOver == 1 ? "over" : "under");
}

BOOL setPlacement(UiData* uiData, LPCWSTR placement)
{
    uiData->devMode.watermarkOver = IsWord(placement, "over") ? 1 : 0;
    return TRUE;
}
