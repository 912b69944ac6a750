/*
 * Turns a watermark record into its comma-joined text and back. Both directions use the same fixed
 * order of fields, so a change to one needs the same change in the other. The name comes last,
 * which lets it hold commas of its own.
 */
#include "WatermarkRecord.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

void CopyText(const std::u16string& text, WCHAR* field, size_t chars)
{
    // A field of 100 units takes at most 99 and the terminator; chars must not be 0.
    const size_t copied = text.size() < chars - 1 ? text.size() : chars - 1;
    std::memcpy(field, text.data(), copied * sizeof(WCHAR));
    field[copied] = 0;
}

// A decimal number with its sign; what follows the digits is ignored, as
// the stored values were written by the driver.
long long Number(const std::u16string& text)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long value = 0;
    // "-12pt" gives -12, and a text without digits gives 0. The value is capped after each digit,
    // so a long row of digits cannot overflow, and the cap still lets a full 32-bit colour
    // through.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at] - u'0');
        if (value > 0xFFFFFFFFLL)
            value = 0xFFFFFFFFLL;
    }
    return negative ? -value : value;
}

} // namespace

void DefaultWatermarkRecord(WatermarkRecord* record, LPCWSTR name)
{
    std::memset(record, 0, sizeof(*record));
    CopyText(u" ", record->text, WATERMARK_TEXT_CHARS);
    CopyText(u"Arial", record->font, WATERMARK_TEXT_CHARS);
    // The field counts tenths of a point.
    record->size = 720;
    record->positioned = 1;
    record->intensity = 100;
    record->charSet = 1;
    CopyText(name ? std::u16string(name) : std::u16string(), record->name, WATERMARK_NAME_CHARS);
}

BOOL ParseWatermarkValue(LPCWSTR value, DWORD length, WatermarkRecord* record)
{
    if (!value || !record)
        return FALSE;
    DWORD end = 0;
    // Stops at a terminator or at the length, whichever comes first, so the value need not be
    // terminated.
    while (end < length && value[end])
        ++end;
    if (end == 0)
        return FALSE;
    std::vector<std::u16string> fields(1);
    for (DWORD i = 0; i < end; ++i) {
        // Once the 17th field is open, further commas belong to it: a name "A,B" stays whole.
        if (value[i] == u',' && fields.size() < WATERMARK_FIELDS)
            fields.emplace_back();
        else
            fields.back() += value[i];
    }
    // The fields a short value lacks become empty texts, which Number reads as 0.
    fields.resize(WATERMARK_FIELDS);
    std::memset(record, 0, sizeof(*record));
    CopyText(fields[0], record->text, WATERMARK_TEXT_CHARS);
    CopyText(fields[1], record->font, WATERMARK_TEXT_CHARS);
    LONG* const numbers[] = {&record->style, &record->reserved, &record->size, &record->angle,
                             &record->positioned, &record->x, &record->y, &record->units};
    for (size_t i = 0; i < sizeof(numbers) / sizeof(numbers[0]); ++i)
        *numbers[i] = LONG(Number(fields[2 + i]));
    record->underline = WORD(Number(fields[10]));
    record->strikeout = WORD(Number(fields[11]));
    record->outline = LONG(Number(fields[12]));
    record->color = DWORD(Number(fields[13]));
    record->intensity = WORD(Number(fields[14]));
    record->charSet = WORD(Number(fields[15]));
    // The value's own count of fields decides where its name is.
    size_t given = 1;
    // The list was filled up to 17 above and no longer tells what was given, so the commas are
    // counted: 16 of them make 17 fields.
    for (DWORD i = 0; i < end; ++i)
        given += value[i] == u',';
    CopyText(given >= WATERMARK_FIELDS ? fields[16] : fields[0], record->name, WATERMARK_NAME_CHARS);
    return TRUE;
}

BOOL FormatWatermarkValue(const WatermarkRecord* record, LPWSTR buffer, DWORD chars)
{
    if (!record || !buffer || chars == 0)
        return FALSE;
    auto text = [](const WCHAR* field, size_t size) {
        size_t length = 0;
        // The field's size bounds the search, so a text that fills its field without a terminator
        // is not read past its end.
        while (length < size && field[length])
            ++length;
        return std::u16string(field, length);
    };
    auto number = [](long long value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    std::u16string value = text(record->text, WATERMARK_TEXT_CHARS) + u',' + text(record->font, WATERMARK_TEXT_CHARS);
    // The second number is written as 0 whatever the record's reserved field holds; its place is
    // kept so that the later fields stay where the parser expects them.
    const long long numbers[] = {record->style,     0,                record->size,      record->angle,
                                 record->positioned, record->x,       record->y,         record->units,
                                 record->underline, record->strikeout, record->outline,  record->color,
                                 record->intensity, record->charSet};
    for (long long n : numbers)
        value += u',' + number(n);
    value += u',' + text(record->name, WATERMARK_NAME_CHARS);
    // The terminator counts too, and the buffer is untouched when the text does not fit.
    if (value.size() + 1 > chars)
        return FALSE;
    std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
    return TRUE;
}
