#include "SimpleTextStore.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "HlvSpooler.h"
#include "UiAccess.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/WinError.h"

namespace {

const WCHAR kCountName[] = u"Number of Watermark Strings";
const WCHAR kValuePrefix[] = u"Watermark";

std::u16string ValueName(DWORD index)
{
    const std::string digits = std::to_string(index);
    return kValuePrefix + std::u16string(digits.begin(), digits.end());
}

std::u16string_view FieldText(const WCHAR* field)
{
    size_t length = 0;
    while (length < SIMPLETEXT_TEXT_CHARS && field[length])
        ++length;
    return std::u16string_view(field, length);
}

// The part of a text that a reader sees as its field.
std::u16string_view StoredPart(const WCHAR* field)
{
    const std::u16string_view text = FieldText(field);
    return text.substr(0, text.find(u','));
}

void CopyField(std::u16string_view text, WCHAR* field)
{
    const size_t copied = text.size() < SIMPLETEXT_TEXT_CHARS - 1 ? text.size() : SIMPLETEXT_TEXT_CHARS - 1;
    std::memset(field, 0, SIMPLETEXT_TEXT_CHARS * sizeof(WCHAR));
    std::memcpy(field, text.data(), copied * sizeof(WCHAR));
}

// A decimal number with its sign, as the driver writes them; what follows
// the digits is not read, and a number beyond the field's range is its
// nearest bound.
long long Number(std::u16string_view text, long long lowest, long long highest)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        if (value <= 0xFFFFFFFFLL)
            value = value * 10 + (text[at] - u'0');
    }
    if (negative)
        value = -value;
    return value < lowest ? lowest : value > highest ? highest : value;
}

LONG Signed(std::u16string_view text)
{
    return LONG(Number(text, INT32_MIN, INT32_MAX));
}

WORD Word(std::u16string_view text)
{
    return WORD(Number(text, 0, 0xFFFF));
}

DWORD Unsigned(std::u16string_view text)
{
    return DWORD(Number(text, 0, 0xFFFFFFFFLL));
}

HKEY UserKey(const PSDEVMODE* devMode)
{
    return devMode ? reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(devMode->userKey)) : nullptr;
}

DWORD ValueSize(HANDLE printer, const PSDEVMODE* devMode, LPCWSTR valueName, DWORD source, DWORD* needed)
{
    DWORD type = 0;
    *needed = 0;
    if (source) {
        const DWORD result = HlvGetPrinterData(printer, valueName, &type, nullptr, 0, needed);
        return result == ERROR_MORE_DATA ? DWORD(ERROR_SUCCESS) : result;
    }
    HKEY key = UserKey(devMode);
    if (!key)
        return ERROR_INVALID_HANDLE;
    return DWORD(RegQueryValueExW(key, valueName, nullptr, &type, nullptr, needed));
}

DWORD ReadValue(HANDLE printer, const PSDEVMODE* devMode, LPCWSTR valueName, LPBYTE buffer, DWORD size,
                DWORD source)
{
    DWORD type = 0;
    if (source) {
        DWORD needed = 0;
        return HlvGetPrinterData(printer, valueName, &type, buffer, size, &needed);
    }
    return DWORD(RegQueryValueExW(UserKey(devMode), valueName, nullptr, &type, buffer, &size));
}

DWORD DeleteValue(UiData* uiData, LPCWSTR valueName, DWORD source)
{
    if (source)
        return HlvDelPrinterData(uiData->printer, valueName);
    HKEY key = UserKey(&uiData->devMode);
    return key ? DWORD(RegDeleteValueW(key, valueName)) : DWORD(ERROR_INVALID_HANDLE);
}

// The record's form written as value index: the write's result.
DWORD WriteRecord(UiData* uiData, DWORD index, const WCHAR* form, DWORD source)
{
    DWORD length = 0;
    while (form[length])
        ++length;
    const std::u16string name = ValueName(index);
    return SetRegData(uiData, name.c_str(), reinterpret_cast<const BYTE*>(form), REG_SZ,
                      (length + 1) * sizeof(WCHAR), source);
}

DWORD WriteCount(UiData* uiData, DWORD count, DWORD source)
{
    return SetRegData(uiData, kCountName, reinterpret_cast<const BYTE*>(&count), REG_DWORD, sizeof(count), source);
}

} // namespace

int BuildSimpleTextInfoStr(LPWSTR buffer, DWORD chars, const SimpleTextRecord* record)
{
    if (!buffer || !record)
        return 0;
    const std::u16string_view text = StoredPart(record->text);
    const std::u16string_view face = StoredPart(record->faceName);
    // An empty field is not counted by a reader: every later one would move.
    if (text.empty() || face.empty())
        return 0;
    std::u16string form(text);
    form += u',';
    form += face;
    const long long numbers[] = {record->style,     record->scriptIndex, record->size,    record->angle,
                                 record->positioned, record->x,          record->y,       record->units,
                                 record->underline, record->strikeOut,   record->outline, record->color,
                                 record->intensity, record->charSet};
    for (long long number : numbers) {
        const std::string digits = std::to_string(number);
        form += u',';
        form.append(digits.begin(), digits.end());
    }
    const std::u16string_view name = StoredPart(record->name);
    if (!name.empty() && name != text) {
        form += u',';
        form += name;
    }
    if (form.size() + 1 > chars || form.size() + 1 > SIMPLETEXT_VALUE_CHARS)
        return 0;
    std::memcpy(buffer, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
    return 1;
}

BOOL ParseSimpleTextInfoStr(LPCWSTR value, DWORD chars, SimpleTextRecord* record)
{
    if (!value || !record)
        return FALSE;
    DWORD length = 0;
    while (length < chars && value[length])
        ++length;
    if (length > SIMPLETEXT_VALUE_CHARS)
        return FALSE;
    std::vector<std::u16string_view> fields;
    const std::u16string_view whole(value, length);
    for (size_t at = 0; at <= whole.size();) {
        size_t end = whole.find(u',', at);
        if (end == std::u16string_view::npos)
            end = whole.size();
        if (end > at)
            fields.push_back(whole.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < SIMPLETEXT_FIELDS)
        return FALSE;
    SimpleTextRecord parsed;
    std::memset(&parsed, 0, sizeof(parsed));
    parsed.source = record->source;
    CopyField(fields[0], parsed.text);
    CopyField(fields[1], parsed.faceName);
    parsed.style = Signed(fields[2]);
    parsed.scriptIndex = Signed(fields[3]);
    parsed.size = Signed(fields[4]);
    parsed.angle = Signed(fields[5]);
    parsed.positioned = Signed(fields[6]);
    parsed.x = Signed(fields[7]);
    parsed.y = Signed(fields[8]);
    parsed.units = Signed(fields[9]);
    parsed.underline = Word(fields[10]);
    parsed.strikeOut = Word(fields[11]);
    parsed.outline = Unsigned(fields[12]);
    parsed.color = Unsigned(fields[13]);
    parsed.intensity = Word(fields[14]);
    parsed.charSet = Word(fields[15]);
    CopyField(fields.size() > SIMPLETEXT_FIELDS ? fields[SIMPLETEXT_FIELDS] : fields[0], parsed.name);
    *record = parsed;
    return TRUE;
}

void ToWatermarkRecord(const SimpleTextRecord* record, WatermarkRecord* watermark)
{
    std::memset(watermark, 0, sizeof(*watermark));
    static_assert(sizeof(watermark->text) == sizeof(record->text) && sizeof(watermark->font) == sizeof(record->faceName));
    std::memcpy(watermark->text, record->text, sizeof(watermark->text));
    std::memcpy(watermark->font, record->faceName, sizeof(watermark->font));
    watermark->style = record->style;
    watermark->reserved = record->scriptIndex;
    watermark->size = record->size;
    watermark->angle = record->angle;
    watermark->positioned = record->positioned;
    watermark->x = record->x;
    watermark->y = record->y;
    watermark->units = record->units;
    watermark->underline = record->underline;
    watermark->strikeout = record->strikeOut;
    watermark->outline = LONG(record->outline);
    watermark->color = record->color;
    watermark->intensity = record->intensity;
    watermark->charSet = record->charSet;
    const std::u16string_view name = FieldText(record->name);
    const size_t copied = name.size() < WATERMARK_NAME_CHARS - 1 ? name.size() : WATERMARK_NAME_CHARS - 1;
    std::memcpy(watermark->name, name.data(), copied * sizeof(WCHAR));
}

DWORD GetRegData(HANDLE printer, const PSDEVMODE* devMode, LPCWSTR valueName, LPBYTE buffer, DWORD size,
                 DWORD source)
{
    if (!valueName || (!buffer && size))
        return ERROR_INVALID_PARAMETER;
    DWORD needed = 0;
    if (const DWORD asked = ValueSize(printer, devMode, valueName, source, &needed); asked != ERROR_SUCCESS)
        return asked;
    if (needed > size)
        return ERROR_MORE_DATA;
    // Read aside, so that a value grown since its size was asked leaves the
    // caller's buffer as it was.
    std::vector<BYTE> value(needed);
    if (const DWORD read = ReadValue(printer, devMode, valueName, value.data(), needed, source); read != ERROR_SUCCESS)
        return read;
    if (needed)
        std::memcpy(buffer, value.data(), needed);
    return ERROR_SUCCESS;
}

DWORD SetRegData(UiData* uiData, LPCWSTR valueName, const BYTE* data, DWORD type, DWORD size, DWORD source)
{
    if (!uiData)
        return ERROR_INVALID_PARAMETER;
    return UiSetRegData(uiData->printer, &uiData->devMode, valueName, data, type, size, source ? TRUE : FALSE);
}

DWORD GetNumberOfSimpleTexts(HANDLE printer, const PSDEVMODE* devMode, DWORD source)
{
    DWORD count = 0;
    if (GetRegData(printer, devMode, kCountName, reinterpret_cast<LPBYTE>(&count), sizeof(count), source) !=
        ERROR_SUCCESS)
        return 0;
    return count > SIMPLETEXT_MAX_INDEX ? SIMPLETEXT_MAX_INDEX : count;
}

BOOL GetSimpleTextInfoFromReg(HANDLE printer, const PSDEVMODE* devMode, DWORD index, DWORD source,
                              SimpleTextRecord* record)
{
    if (!record || index == 0 || index > SIMPLETEXT_MAX_INDEX)
        return FALSE;
    WCHAR value[SIMPLETEXT_VALUE_CHARS + 1] = {};
    const std::u16string name = ValueName(index);
    if (GetRegData(printer, devMode, name.c_str(), reinterpret_cast<LPBYTE>(value), SIMPLETEXT_VALUE_BYTES, source) !=
        ERROR_SUCCESS)
        return FALSE;
    SimpleTextRecord parsed;
    parsed.source = source ? SIMPLETEXT_SOURCE_PRINTER : SIMPLETEXT_SOURCE_USER;
    if (!ParseSimpleTextInfoStr(value, SIMPLETEXT_VALUE_CHARS, &parsed))
        return FALSE;
    *record = parsed;
    return TRUE;
}

int ParseSimpleTextInReg(HANDLE printer, const PSDEVMODE* devMode, SimpleTextLookup* lookup)
{
    if (!lookup)
        return 0;
    const std::u16string wanted(FieldText(lookup->record.text));
    const DWORD source = lookup->record.source;
    const DWORD count = GetNumberOfSimpleTexts(printer, devMode, source);
    for (DWORD index = 1; index <= count; ++index) {
        if (GetSimpleTextInfoFromReg(printer, devMode, index, source, &lookup->record) &&
            FieldText(lookup->record.name) == wanted)
            return 1;
    }
    return 0;
}

int FindSimpleTextInReg(UiData* uiData, LPCWSTR text, LPVOID, DWORD* index, DWORD source)
{
    if (!uiData || !text)
        return 0;
    const std::u16string_view wanted(text);
    const DWORD count = GetNumberOfSimpleTexts(uiData->printer, &uiData->devMode, source);
    SimpleTextRecord record;
    for (DWORD at = 1; at <= count; ++at) {
        if (GetSimpleTextInfoFromReg(uiData->printer, &uiData->devMode, at, source, &record) &&
            FieldText(record.text) == wanted) {
            if (index)
                *index = at;
            return 1;
        }
    }
    return 0;
}

int AddSimpleTextInfoToReg(UiData* uiData, PSDEVMODE*, const SimpleTextRecord* record, DWORD source)
{
    WCHAR form[SIMPLETEXT_VALUE_CHARS];
    if (!uiData || !BuildSimpleTextInfoStr(form, SIMPLETEXT_VALUE_CHARS, record))
        return 0;
    CPrinterDataLock lock;
    const DWORD count = GetNumberOfSimpleTexts(uiData->printer, &uiData->devMode, source);
    if (count >= SIMPLETEXT_MAX_INDEX)
        return 0;
    return WriteRecord(uiData, count + 1, form, source) == ERROR_SUCCESS &&
           WriteCount(uiData, count + 1, source) == ERROR_SUCCESS;
}

int EditSimpleTextInfoInReg(UiData* uiData, PSDEVMODE*, const SimpleTextRecord* record, LPCWSTR oldText,
                            DWORD source)
{
    WCHAR form[SIMPLETEXT_VALUE_CHARS];
    if (!uiData || !BuildSimpleTextInfoStr(form, SIMPLETEXT_VALUE_CHARS, record))
        return 0;
    CPrinterDataLock lock;
    DWORD index = 0;
    if (!FindSimpleTextInReg(uiData, oldText, nullptr, &index, source))
        return 0;
    return WriteRecord(uiData, index, form, source) == ERROR_SUCCESS;
}

void DeleteSimpleTextInfoFromReg(UiData* uiData, LPCWSTR text, PSDEVMODE*, DWORD source)
{
    if (!uiData)
        return;
    CPrinterDataLock lock;
    DWORD removed = 0;
    if (!FindSimpleTextInReg(uiData, text, nullptr, &removed, source))
        return;
    const DWORD count = GetNumberOfSimpleTexts(uiData->printer, &uiData->devMode, source);
    for (DWORD index = removed; index < count; ++index) {
        WCHAR value[SIMPLETEXT_VALUE_CHARS + 1] = {};
        const std::u16string next = ValueName(index + 1);
        const std::u16string name = ValueName(index);
        // A value no reader takes in is not carried down; its place is left
        // empty rather than holding the deleted record.
        const DWORD moved =
            GetRegData(uiData->printer, &uiData->devMode, next.c_str(), reinterpret_cast<LPBYTE>(value),
                       SIMPLETEXT_VALUE_BYTES, source) == ERROR_SUCCESS
                ? WriteRecord(uiData, index, value, source)
                : DeleteValue(uiData, name.c_str(), source);
        if (moved != ERROR_SUCCESS && moved != ERROR_FILE_NOT_FOUND)
            return;
    }
    if (WriteCount(uiData, count - 1, source) == ERROR_SUCCESS)
        DeleteValue(uiData, ValueName(count).c_str(), source);
}
