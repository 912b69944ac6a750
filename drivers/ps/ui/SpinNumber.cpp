/*
 * Turns a spin control's text into a LONG that counts in units of the last decimal, and turns such
 * a LONG back into text. ReadSpinSeparators fills the separators a format points to, so it has to
 * run before ParseSpinText and FormatSpinValue. ParseSpinText is given a plain reading by its
 * caller and hands that back when the text holds no separator; otherwise it works out the value
 * itself. Reading and writing cap the decimals in the same way, so both use the same scale.
 */
#include "SpinNumber.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/Locale.h"
#include "platform/win32/Profile.h"

namespace {

// Default handed to GetProfileStringA, so that a missing key can be told from an empty one. It has
// to fit whole in ReadSeparator's 16-byte buffer, or the comparison there would fail.
constexpr char kNotFound[] = "not found";

LONGLONG Scale(WORD decimals)
{
    LONGLONG scale = 1;
    for (WORD i = 0; i < decimals; ++i)
        scale *= 10;
    return scale;
}

// Caps the count at 9, so Scale gives at most 1000000000 and a 32-bit integer part times the scale
// still fits 64 bits.
WORD Decimals(const TSpinNumberFormat& format)
{
    return format.decimals < SPIN_MAX_DECIMALS ? format.decimals : WORD(SPIN_MAX_DECIMALS);
}

// The byte count of the UTF-8 character at text, 0 when none starts there.
size_t CharacterBytes(const char* text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t bytes = 0;
    if (lead == 0)
        return 0;
    if (lead < 0x80)
        bytes = 1;
    else if ((lead & 0xE0) == 0xC0)
        bytes = 2;
    else if ((lead & 0xF0) == 0xE0)
        bytes = 3;
    else if ((lead & 0xF8) == 0xF0)
        bytes = 4;
    // A terminator is no continuation byte, so a sequence cut short ends the loop before it reads
    // past the text.
    for (size_t i = 1; i < bytes; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0;
    return bytes;
}

// The first character of text into the slot; false when text starts with none.
bool TakeFirstCharacter(const char* text, char (&slot)[SPIN_SEPARATOR_BYTES])
{
    const size_t bytes = CharacterBytes(text);
    if (bytes == 0)
        return false;
    std::memcpy(slot, text, bytes);
    slot[bytes] = '\0';
    return true;
}

void ReadSeparator(const char* key, LCTYPE type, const char* fallback, char (&slot)[SPIN_SEPARATOR_BYTES])
{
    char text[16] = "";
    GetProfileStringA("intl", key, kNotFound, text, sizeof text);
    // An empty entry yields no character and falls through to the locale, just as a missing key
    // does.
    if (std::strcmp(text, kNotFound) != 0 && TakeFirstCharacter(text, slot))
        return;
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) > 0 && TakeFirstCharacter(text, slot))
        return;
    TakeFirstCharacter(fallback, slot);
}

bool HasUnit(const TSpinNumberFormat& format)
{
    return format.unit && format.unit[0] != ' ';
}

// The text with as many blanks at its end as its unit has bytes, when it
// holds the unit.
std::string WithoutUnit(const std::string& text, const TSpinNumberFormat& format)
{
    if (!HasUnit(format))
        return text;
    const size_t length = std::strlen(format.unit);
    if (text.find(format.unit) == std::string::npos)
        return text;
    std::string blanked = text;
    blanked.replace(blanked.size() - length, length, length, ' ');
    return blanked;
}

// An empty separator matches nothing. If it did match, OnlySeparatorsAndDigits would advance by 0
// bytes and loop for ever.
bool At(const std::string& text, size_t at, const char* separator)
{
    const size_t length = std::strlen(separator);
    return length > 0 && text.compare(at, length, separator) == 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t SkipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

// The magnitude that still fits a LONG of that sign.
bool FitsLong(ULONGLONG magnitude, bool negative)
{
    return magnitude <= (negative ? ULONGLONG(INT32_MAX) + 1 : ULONGLONG(INT32_MAX));
}

LONG Signed(ULONGLONG magnitude, bool negative)
{
    // Negated in 64 bits, since 2147483648 fits a LONG only with the minus.
    return negative ? LONG(-LONGLONG(magnitude)) : LONG(magnitude);
}

// Digits the user typed are a value no wider than 32 bits.
void AddDigit(ULONGLONG& value, char digit, bool& overflow)
{
    value = value * 10 + ULONGLONG(digit - '0');
    // Past 32 bits the value is pinned to 4294967296, so the next multiplication by 10 cannot wrap
    // 64 bits however many digits follow. The flag stays set, as the pinned value is no result.
    if (value > ULONGLONG(UINT32_MAX)) {
        overflow = true;
        value = ULONGLONG(UINT32_MAX) + 1;
    }
}

bool OnlySeparatorsAndDigits(const std::string& text, size_t at, const TSpinSeparators& separators)
{
    const bool spaceDecimal = std::strcmp(separators.decimal, " ") == 0;
    while (at < text.size()) {
        const char c = text[at];
        // A blank ends the scan, as the unit's place holds blanks by now. When the decimal
        // separator is itself a space, the blank has to be matched below instead.
        if (c == ' ' && !spaceDecimal)
            return true;
        if (IsDigit(c) || c == '+') {
            ++at;
        } else if (At(text, at, separators.minus)) {
            at += std::strlen(separators.minus);
        } else if (At(text, at, separators.decimal)) {
            at += std::strlen(separators.decimal);
        } else if (At(text, at, separators.thousand)) {
            at += std::strlen(separators.thousand);
        } else {
            return false;
        }
    }
    return true;
}

bool HoldsSeparator(const std::string& text, const TSpinNumberFormat& format)
{
    const TSpinSeparators& separators = *format.separators;
    const auto holds = [&](const char* separator) {
        return separator[0] != '\0' && text.find(separator) != std::string::npos;
    };
    // A minus counts only without decimals: there "-5" goes to ParseSeparated, whereas with 2
    // decimals it takes the caller's plain value.
    return holds(separators.decimal) || holds(separators.thousand) ||
           (format.decimals == 0 && holds(separators.minus));
}

// Integer and fraction digits are gathered apart and joined at the scale. With 2 decimals,
// "1,234.5" gives 1234 and 5, the 5 is padded to 50, and the value is 1234 * 100 + 50 = 123450.
LONG ParseSeparated(const std::string& text, size_t at, const TSpinNumberFormat& format)
{
    const TSpinSeparators& separators = *format.separators;
    bool negative = false;
    if (At(text, at, separators.minus)) {
        negative = true;
        at += std::strlen(separators.minus);
    }
    bool overflow = false;
    ULONGLONG integer = 0;
    bool inFraction = false;
    while (at < text.size()) {
        if (IsDigit(text[at])) {
            AddDigit(integer, text[at], overflow);
            ++at;
        } else if (At(text, at, separators.decimal)) {
            // Tested before the thousands separator, so the decimal meaning wins if the two are
            // the same.
            at += std::strlen(separators.decimal);
            inFraction = true;
            break;
        } else if (At(text, at, separators.thousand)) {
            at += std::strlen(separators.thousand);
        } else {
            break;
        }
    }
    const WORD decimals = Decimals(format);
    ULONGLONG fraction = 0;
    WORD taken = 0;
    // Digits beyond the format's decimals are dropped, not rounded: "1.239" with 2 decimals is
    // 123.
    for (; inFraction && taken < decimals && at < text.size() && IsDigit(text[at]); ++at, ++taken)
        fraction = fraction * 10 + ULONGLONG(text[at] - '0');
    for (; taken < decimals; ++taken)
        fraction *= 10;
    if (overflow)
        return SPIN_INVALID;
    const ULONGLONG magnitude = integer * ULONGLONG(Scale(decimals)) + fraction;
    return FitsLong(magnitude, negative) ? Signed(magnitude, negative) : SPIN_INVALID;
}

} // namespace

void ReadSpinSeparators(TSpinSeparators& separators)
{
    ReadSeparator("sDecimal", LOCALE_SDECIMAL, ".", separators.decimal);
    ReadSeparator("sThousand", LOCALE_STHOUSAND, ",", separators.thousand);
    TakeFirstCharacter("-", separators.minus);
}

LONG ReadPlainSpinInteger(const std::string& text, const TSpinNumberFormat& format)
{
    const std::string number = WithoutUnit(text, format);
    size_t at = SkipBlanks(number, 0);
    bool negative = false;
    if (format.isSigned && at < number.size() && number[at] == '-') {
        negative = true;
        ++at;
    }
    const size_t firstDigit = at;
    bool overflow = false;
    ULONGLONG magnitude = 0;
    for (; at < number.size() && IsDigit(number[at]); ++at)
        AddDigit(magnitude, number[at], overflow);
    // Anything but blanks after the digits makes this no plain integer: "12.5" reads as 0, and "12
    // pt" with the unit pt as 12.
    if (at == firstDigit || SkipBlanks(number, at) != number.size())
        return 0;
    if (overflow || !FitsLong(magnitude, negative))
        return SPIN_INVALID;
    return Signed(magnitude, negative);
}

LONG SpinWholeUnits(LONG plain, const TSpinNumberFormat& format)
{
    if (plain == SPIN_INVALID)
        return SPIN_INVALID;
    // The product is taken in 64 bits and checked afterwards: 12 with 2 decimals is 1200, whereas
    // 30000000 would be 3000000000 and is refused.
    const LONGLONG scaled = LONGLONG(plain) * Scale(Decimals(format));
    return scaled > INT32_MAX || scaled < INT32_MIN ? LONG(SPIN_INVALID) : LONG(scaled);
}

LONG ParseSpinText(const std::string& text, const TSpinNumberFormat& format, LONG plain)
{
    const TSpinSeparators& separators = *format.separators;
    const std::string number = WithoutUnit(text, format);
    const size_t start = SkipBlanks(number, 0);
    if (!format.isSigned && At(number, start, separators.minus))
        return SPIN_INVALID;
    if (!OnlySeparatorsAndDigits(number, start, separators))
        return SPIN_INVALID;
    // The character check has come first, so "12a" is SPIN_INVALID rather than whatever plain
    // holds.
    if (!HoldsSeparator(number, format))
        return plain;
    return ParseSeparated(number, start, format);
}

std::string FormatSpinValue(LONG value, const TSpinNumberFormat& format)
{
    const TSpinSeparators& separators = *format.separators;
    const WORD decimals = Decimals(format);
    const LONGLONG scale = Scale(decimals);
    // Division truncates toward zero, so both parts carry the sign: -1234567 with 2 decimals
    // splits into -12345 and -67 and shows as "-12,345.67".
    const LONGLONG whole = LONGLONG(value) / scale;
    const LONGLONG fraction = LONGLONG(value) % scale;
    const std::string digits = std::to_string(whole < 0 ? -whole : whole);
    // The sign comes from value, not from whole, which is 0 for -5 with 2 decimals; that shows as
    // "-0.05".
    std::string text = value < 0 ? separators.minus : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in 1234567 a separator goes before the 2 and the 5,
        // where 6 and 3 are left.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separators.thousand;
        text += digits[i];
    }
    if (decimals > 0) {
        const std::string fractionDigits = std::to_string(fraction < 0 ? -fraction : fraction);
        text += separators.decimal;
        // Puts back the leading zeros that to_string leaves out, so 5 with 2 decimals becomes
        // "05".
        text.append(decimals - fractionDigits.size(), '0');
        text += fractionDigits;
    }
    if (HasUnit(format)) {
        text += ' ';
        text += format.unit;
    }
    return text;
}
