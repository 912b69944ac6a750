// Stands in for GetDateFormat, GetTimeFormat and GetNumberFormat over the
// locale's pictures, names and separators (GetLocaleInfo); see Locale.h.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Locale.h"
#include "platform/win32/Utf16.h"

namespace {

// Reads one item of the locale as text. On failure the text is left as it was and the last error
// is the one GetLocaleInfoA set, so callers that report it call GetLastError straight away. An
// item longer than 255 characters counts as a failure.
bool Item(LCID locale, LCTYPE type, std::string& text)
{
    char buffer[256];
    if (GetLocaleInfoA(locale, type, buffer, sizeof buffer) <= 0)
        return false;
    text = buffer;
    return true;
}

// Monday is the first day name of the locale, Sunday the seventh.
int DayOfWeek(int year, int month, int day)
{
    // Days from 1970-01-01 (a Thursday) by the civil calendar.
    year -= month <= 2;
    // Eras are the 400-year cycles of 146097 days after which the calendar repeats.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // March is month 0 here, and (153 * m + 2) / 5 is the number of days before month m: 31 for
    // April (m = 1), 337 for February (m = 11).
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the distance from 1 March of year 0 to 1970-01-01, so that Thursday gives 0. 29
    // February 2024 gives 19782.
    const long days = (long)era * 146097 + dayOfEra - 719468;
    // The remainder is negative before 1970, so 7 is added before the final modulo; the 3 makes
    // day 0 a Thursday. 19782 gives 3 (Thursday), and -1 gives 2 (Wednesday).
    return (int)(((days % 7) + 7 + 3) % 7);   // 0 Monday .. 6 Sunday
}

// Must pass before DateText runs, which indexes month and day names from these fields. wDayOfWeek
// is not looked at; the weekday is worked out from the date.
bool ValidDate(const SYSTEMTIME& date)
{
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.wYear < 1601 || date.wYear > 30827 || date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1)
        return false;
    const bool leap = (date.wYear % 4 == 0 && date.wYear % 100 != 0) || date.wYear % 400 == 0;
    // The table holds 29 for February, cut to 28 outside leap years: 2000 has a 29 February, 1900
    // does not. The month was checked above, so the index stays within the table.
    return date.wDay <= (date.wMonth == 2 && !leap ? 28 : kDays[date.wMonth - 1]);
}

// The fields are unsigned, so upper bounds are enough. A leap second (60) is refused.
bool ValidTime(const SYSTEMTIME& time)
{
    return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// Pads with zeros on the left and never cuts: 7 at width 2 is "07", 12 at width 1 stays "12".
std::string Padded(int value, size_t width)
{
    std::string text = std::to_string(value);
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

// A picture's pieces: fields (runs of one letter) and the literal text
// between them, quotes resolved.
struct Piece {
    char field;        // 0 for literal text
    size_t run;
    std::string text;
};

// Splits a picture at the letters in fields; any other unquoted character is literal. "d 'de'
// MMMM" with "dMyg" gives field d of run 1, the literals " ", "de" and " ", then field M of run 4.
// The loop header does not advance, so each branch moves i past what it took.
std::vector<Piece> Pieces(const std::string& picture, const char* fields)
{
    std::vector<Piece> pieces;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'' && i + 1 < picture.size() && picture[i + 1] == '\'') {
            // Two quotes are one quote, inside a quoted text or not.
            pieces.push_back({0, 0, "'"});
            i += 2;
        } else if (c == '\'') {
            // A quoted text runs to its closing quote, or to the end of the picture when there is
            // none. Letters inside it are never fields, and a doubled quote is one quote:
            // 'o''clock' gives o'clock.
            std::string literal;
            for (++i; i < picture.size(); ++i) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        literal += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += picture[i];
            }
            pieces.push_back({0, 0, literal});
        } else if (std::strchr(fields, c)) {
            size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            pieces.push_back({c, run, std::string()});
            i += run;
        } else {
            pieces.push_back({0, 0, std::string(1, c)});
            ++i;
        }
    }
    return pieces;
}

// Expects a date that passed ValidDate. A name the locale cannot supply adds nothing, and the rest
// of the date is still written.
std::string DateText(LCID locale, const SYSTEMTIME& date, const std::string& picture)
{
    std::string out, name;
    for (const Piece& piece : Pieces(picture, "dMyg")) {
        switch (piece.field) {
        case 0: out += piece.text; break;
        // One or two letters give the day number, three the abbreviated weekday, four or more the
        // full one. The name constants are consecutive from Monday, so DayOfWeek's 0 to 6 can be
        // added to the first.
        case 'd':
            if (piece.run <= 2)
                out += Padded(date.wDay, piece.run);
            else if (Item(locale, (piece.run == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1)
                                      + (LCTYPE)DayOfWeek(date.wYear, date.wMonth, date.wDay), name))
                out += name;
            break;
        // The same rule as for days; wMonth counts from 1, hence the subtraction before it is
        // added to January's constant.
        case 'M':
            if (piece.run <= 2)
                out += Padded(date.wMonth, piece.run);
            else if (Item(locale, (piece.run == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1)
                                      + (LCTYPE)(date.wMonth - 1), name))
                out += name;
            break;
        case 'y':
            // For 2005, "y" gives "5", "yy" gives "05", and three or more letters give "2005".
            out += piece.run <= 2 ? Padded(date.wYear % 100, piece.run) : Padded(date.wYear, 4);
            break;
        default: break;   // eras: the Gregorian calendar names none
        }
    }
    return out;
}

// Expects a time that passed ValidTime. For 14:05:09 and the picture "h:mm:ss tt" with the marker
// "PM", TIME_NOSECONDS gives "2:05 PM" and TIME_FORCE24HOURFORMAT gives "14:05:09".
std::string TimeText(LCID locale, DWORD flags, const SYSTEMTIME& time, const std::string& picture)
{
    std::string marker;
    // The result is not checked: if the item cannot be read the marker stays empty, and is then
    // handled as one the locale lacks.
    Item(locale, time.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359, marker);
    std::string out;
    // The literal text since the last field written, kept back so a field
    // left out takes its separator with it.
    std::string pending;
    for (const Piece& piece : Pieces(picture, "hHmst")) {
        if (!piece.field) {
            pending += piece.text;
            continue;
        }
        // Forcing 24 hours turns h into H and also drops the marker below; an H in the picture
        // stays 24-hour without the flag.
        const char field = piece.field == 'h' && (flags & TIME_FORCE24HOURFORMAT) ? 'H' : piece.field;
        const bool leftOut = ((flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) && field == 's')
            || ((flags & TIME_NOMINUTESORSECONDS) && field == 'm')
            || ((flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) && field == 't');
        if (leftOut) {
            // Only the text before the field goes. What follows it is collected afresh and stays
            // with the next field, so the space before "tt" survives when the seconds are left
            // out.
            pending.clear();
            continue;
        }
        std::string text;
        switch (field) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        case 'h': text = Padded(time.wHour % 12 ? time.wHour % 12 : 12, piece.run >= 2 ? 2 : 1); break;
        case 'H': text = Padded(time.wHour, piece.run >= 2 ? 2 : 1); break;
        case 'm': text = Padded(time.wMinute, piece.run >= 2 ? 2 : 1); break;
        case 's': text = Padded(time.wSecond, piece.run >= 2 ? 2 : 1); break;
        case 't': text = piece.run >= 2 ? marker : marker.substr(0, 1); break;
        }
        // A marker the locale lacks takes no separator either.
        if (text.empty() && field == 't') {
            pending.clear();
            continue;
        }
        out += pending;
        pending.clear();
        out += text;
    }
    // Literal text after the last field has no field to wait for, so it is added here.
    return out + pending;
}

// The formatted text, or the error that refuses the call.
DWORD FormatDate(LCID locale, DWORD flags, const SYSTEMTIME* date, const char* format, std::string& out)
{
    SYSTEMTIME now;
    if (!date) {
        GetLocalTime(&now);
        date = &now;
    }
    // The order of the checks decides which error is reported: wrong flags come before a date out
    // of range.
    if (format && flags)
        return ERROR_INVALID_FLAGS;
    // The two flags exclude each other. With neither and no picture, the short date is used below.
    if (flags & ~(DWORD)(DATE_SHORTDATE | DATE_LONGDATE) || flags == (DATE_SHORTDATE | DATE_LONGDATE))
        return ERROR_INVALID_FLAGS;
    if (!ValidDate(*date))
        return ERROR_INVALID_PARAMETER;
    std::string picture;
    if (format)
        picture = format;
    else if (!Item(locale, flags & DATE_LONGDATE ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE, picture))
        return GetLastError();
    out = DateText(locale, *date, picture);
    return ERROR_SUCCESS;
}

// Unlike the date flags, the time flags may go with a caller's picture, since they choose which of
// its fields are written.
DWORD FormatTime(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format, std::string& out)
{
    SYSTEMTIME now;
    if (!time) {
        GetLocalTime(&now);
        time = &now;
    }
    if (flags & ~(DWORD)(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT))
        return ERROR_INVALID_FLAGS;
    if (!ValidTime(*time))
        return ERROR_INVALID_PARAMETER;
    std::string picture;
    if (format)
        picture = format;
    else if (!Item(locale, LOCALE_STIMEFORMAT, picture))
        return GetLastError();
    out = TimeText(locale, flags, *time, picture);
    return ERROR_SUCCESS;
}

// The defaults are what a caller without a format gets, with the separators filled in by
// LocaleNumberFormat. GetNumberFormatA fills the structure by position, so the order of the
// members matters.
struct NumberFormat {
    UINT digits = 2;
    UINT leadingZero = 1;
    UINT grouping = 3;
    std::string decimal;
    std::string thousand;
    UINT negativeOrder = 1;
};

// value: "-", digits, ".", digits; rounded half up to the format's digits.
DWORD FormatNumber(const std::string& value, const NumberFormat& format, std::string& out)
{
    size_t at = 0;
    const bool negative = !value.empty() && value[0] == '-';
    at += negative;
    std::string whole, fraction;
    while (at < value.size() && value[at] >= '0' && value[at] <= '9')
        whole += value[at++];
    if (at < value.size() && value[at] == '.')
        for (++at; at < value.size() && value[at] >= '0' && value[at] <= '9';)
            fraction += value[at++];
    // Whatever the scan did not consume refuses the text, such as "1,000", "+5" or a leading
    // space. "5." and ".5" pass, but "" and "-" have no digits. The bound on negativeOrder also
    // keeps the kOrders index below in range.
    if (at != value.size() || (whole.empty() && fraction.empty()) || format.digits > 9 || format.negativeOrder > 4
        || (format.grouping != 0 && format.grouping != 3 && format.grouping != 32))
        return ERROR_INVALID_PARAMETER;
    // Round half up on the digit after the last one kept.
    std::string digits = whole + fraction.substr(0, std::min<size_t>(fraction.size(), format.digits));
    // Zeros fill up to exactly format.digits decimals, so the decimal point can later be found by
    // counting from the right.
    digits += std::string(whole.size() + format.digits - digits.size(), '0');
    // The sign plays no part, so halves move away from zero: "-0.5" with no decimals becomes "-1".
    // Nines turn to zeros as the carry passes, and a carry out of the front adds a digit: "9.996"
    // with two decimals goes from "999" to "1000", then "10.00".
    if (fraction.size() > format.digits && fraction[format.digits] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    std::string integer = digits.substr(0, digits.size() - format.digits);
    const std::string decimals = digits.substr(digits.size() - format.digits);
    // Leading zeros go: "007" becomes "7". When there are only zeros the search finds nothing, and
    // the minimum clears the whole text.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    // Without leadingZero, 0.5 is written ".50"; with no decimals a zero is written regardless, so
    // the number is never empty.
    if (integer.empty() && (format.leadingZero || decimals.empty()))
        integer = std::string(1, '0');
    std::string grouped;
    for (size_t i = 0; i < integer.size(); ++i) {
        // The digits from this one to the end decide whether a group starts here. 1234567 becomes
        // 1,234,567 with 3 and 12,34,567 with 32; the test on i keeps a separator from the front.
        const size_t left = integer.size() - i;
        // Groups of three from the right; with 32, of two after the first three.
        const bool boundary = format.grouping == 3 ? left % 3 == 0
                            : format.grouping == 32 ? (left == 3 || (left > 3 && (left - 3) % 2 == 0))
                                                    : false;
        if (i > 0 && boundary)
            grouped += format.thousand;
        grouped += integer[i];
    }
    std::string number = grouped + (decimals.empty() ? std::string() : format.decimal + decimals);
    // Nothing left but zeros has no sign.
    const bool zero = (integer + decimals).find_first_not_of('0') == std::string::npos;
    if (!negative || zero) {
        out = number;
        return ERROR_SUCCESS;
    }
    static const char* const kOrders[][2] = {{"(", ")"}, {"-", ""}, {"- ", ""}, {"", "-"}, {"", " -"}};
    out = kOrders[format.negativeOrder][0] + number + kOrders[format.negativeOrder][1];
    return ERROR_SUCCESS;
}

// Only the two separators come from the locale; the other members keep their defaults. The second
// item is not read once the first fails, so the last error belongs to the one that failed.
DWORD LocaleNumberFormat(LCID locale, NumberFormat& format)
{
    if (!Item(locale, LOCALE_SDECIMAL, format.decimal) || !Item(locale, LOCALE_STHOUSAND, format.thousand))
        return GetLastError();
    return ERROR_SUCCESS;
}

// The W forms' texts in UTF-8; null stays null.
struct Narrow {
    explicit Narrow(LPCWSTR wide) : isNull(!wide), text(QvUtf8(wide)) {}
    const char* Get() const { return isNull ? nullptr : text.c_str(); }
    bool isNull;
    std::string text;
};

// The common end of the exported functions: call fills the text and returns ERROR_SUCCESS or the
// error to set. A size of 0 may come with a null buffer, as it only asks for the length. The text
// is built in UTF-8 and converted to UTF-16 when Unit is wider than a byte, so the W forms count
// in UTF-16 units.
template <class Unit, class Call>
int Answer(Unit* buffer, int size, Call call)
{
    if (size < 0 || (size > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    if (DWORD error = call(out)) {
        SetLastError(error);
        return 0;
    }
    if constexpr (sizeof(Unit) == 1)
        return QvDeliverText(out, buffer, size);
    else
        return QvDeliverText(QvUtf16(out), buffer, size);
}

} // namespace

extern "C" int WINAPI GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer,
                                     int size)
{
    return Answer(buffer, size, [&](std::string& out) { return FormatDate(locale, flags, date, format, out); });
}

extern "C" int WINAPI GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer,
                                     int size)
{
    const Narrow picture(format);
    // Capturing by reference is enough, because Answer runs the lambda before it returns and
    // picture outlives it.
    return Answer(buffer, size, [&](std::string& out) { return FormatDate(locale, flags, date, picture.Get(), out); });
}

extern "C" int WINAPI GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer,
                                     int size)
{
    return Answer(buffer, size, [&](std::string& out) { return FormatTime(locale, flags, time, format, out); });
}

extern "C" int WINAPI GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer,
                                     int size)
{
    const Narrow picture(format);
    return Answer(buffer, size, [&](std::string& out) { return FormatTime(locale, flags, time, picture.Get(), out); });
}

extern "C" int WINAPI GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR buffer,
                                       int size)
{
    // The return type is spelled out so that the error constants and the DWORD results agree on
    // one type.
    return Answer(buffer, size, [&](std::string& out) -> DWORD {
        NumberFormat number;
        // Flags are refused with or without a format. A null value must be caught here, since
        // FormatNumber takes a std::string, which cannot be built from null.
        if (!value || flags)
            return !value ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FLAGS;
        if (format) {
            // An empty separator is accepted, a null one is not. The strings are copied into
            // number just below.
            if (!format->lpDecimalSep || !format->lpThousandSep)
                return ERROR_INVALID_PARAMETER;
            number = {format->NumDigits, format->LeadingZero, format->Grouping, format->lpDecimalSep,
                      format->lpThousandSep, format->NegativeOrder};
        } else if (DWORD error = LocaleNumberFormat(locale, number)) {
            return error;
        }
        return FormatNumber(value, number, out);
    });
}

extern "C" int WINAPI GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format,
                                       LPWSTR buffer, int size)
{
    const Narrow text(value);
    // A null separator stays null through Narrow, so GetNumberFormatA refuses it just as it does
    // for its own callers.
    const Narrow decimal(format ? format->lpDecimalSep : nullptr), thousand(format ? format->lpThousandSep : nullptr);
    NUMBERFMTA narrowFormat = {};
    // The casts are needed only because the structure's members are not const; GetNumberFormatA
    // just reads them.
    if (format)
        narrowFormat = {format->NumDigits, format->LeadingZero, format->Grouping, const_cast<LPSTR>(decimal.Get()),
                        const_cast<LPSTR>(thousand.Get()), format->NegativeOrder};
    return Answer(buffer, size, [&](std::string& out) -> DWORD {
        const NUMBERFMTA* narrowArgument = format ? &narrowFormat : nullptr;
        // The first call asks for the length, terminator included, and the second fills a string
        // of that size; the terminator is then cut off. An error from the first call is handed on,
        // and Answer sets it again.
        const int n = GetNumberFormatA(locale, flags, text.Get(), narrowArgument, nullptr, 0);
        if (n <= 0)
            return GetLastError();
        std::string narrow((size_t)n, '\0');
        GetNumberFormatA(locale, flags, text.Get(), narrowArgument, narrow.data(), n);
        out = narrow.substr(0, (size_t)n - 1);
        return ERROR_SUCCESS;
    });
}
