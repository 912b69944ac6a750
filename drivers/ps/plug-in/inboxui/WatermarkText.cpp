/*
 * Replaces the delimited names in a watermark text by values such as the date, the page number or
 * the printer's name. The names and the delimiter come from the module's strings; the text is
 * scanned once from left to right, and each name found is handed to a WatermarkExpansion, which
 * looks its value up. The mode decides where the user name comes from and whether a faulty token
 * refuses the whole text or just drops out. Validation is the same scan without an output buffer.
 */
#include "Watermark.h"

#include <string>
#include <vector>

#include "render/PlugInEscapes.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Locale.h"
#include "platform/win32/SystemVersion.h"

namespace {

// The names' strings, in the order a token is matched against them.
enum WatermarkVariable : UINT {
    // The ids are consecutive, so names[i] belongs to VarUserName + i; a new name must go before
    // VarEnd.
    VarUserName = 161,
    VarShortDate,
    VarLongDate,
    VarDayMonthYear,
    VarTime,
    VarTime24,
    VarTimeHm,
    VarPageNumber,
    VarHostName,
    VarPrinterName,
    VarModelName,
    VarEnd,
};
constexpr UINT kDelimiterString = 172;
constexpr size_t kOutputLimit = kWatermarkTextLimit - 1;
// A computer name is at most 15 characters.
constexpr DWORD kHostNameSize = 16;

char16_t FoldCase(char16_t c)
{
    // The names are French: ASCII and the Latin-1 letters fold, as the
    // dialogs' texts need.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    return c;
}

bool BeginsWithNoCase(const std::u16string& text, size_t at, const std::u16string& name)
{
    // A string that failed to load is empty and would otherwise match every token. `at` must not
    // exceed the text's size, as the subtraction is unsigned.
    if (name.empty() || text.size() - at < name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (FoldCase(text[at + i]) != FoldCase(name[i]))
            return false;
    return true;
}

std::u16string LoadText(HMODULE module, UINT id)
{
    WCHAR buffer[256] = {};
    const int length = LoadStringW(module, id, buffer, 256);
    return std::u16string(buffer, size_t(length > 0 ? length : 0));
}

// A spooler record read by the size query and the read; empty when either fails.
template <class Read>
std::vector<BYTE> ReadRecord(Read read)
{
    DWORD needed = 0;
    // Called without a buffer just to learn the size, so its failure is expected and ignored. The
    // size covers the strings the record points to as well.
    read(nullptr, 0, &needed);
    if (needed == 0)
        return {};
    std::vector<BYTE> record(needed);
    if (!read(record.data(), needed, &needed))
        return {};
    return record;
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Looks up one value at a time from a fixed context. The time is copied, so all dates and times in
// one text agree; the printer and device context are borrowed and must outlive the object.
class WatermarkExpansion
{
public:
    WatermarkExpansion(HANDLE printer, HDC dc, int page, const SYSTEMTIME& time, WatermarkExpandMode mode)
        : m_printer(printer), m_dc(dc), m_page(page), m_time(time), m_mode(mode)
    {
    }

    // FALSE when the value cannot be had: the name matches no value then.
    BOOL Value(UINT variable, std::u16string* value) const
    {
        switch (variable) {
        case VarUserName:
            return UserName(value);
        case VarShortDate:
            return Date(DATE_SHORTDATE, nullptr, value);
        case VarLongDate:
            return Date(DATE_LONGDATE, nullptr, value);
        case VarDayMonthYear:
            // GetDateFormatW takes no date style flag together with a picture, hence the 0.
            return Date(0, u"dd/MM/yyyy", value);
        case VarTime:
            return Time(nullptr, value);
        case VarTime24:
            return Time(u"HH':'mm':'ss", value);
        case VarTimeHm:
            return Time(u"h':'mm tt", value);
        case VarPageNumber: {
            const std::string digits = std::to_string(m_page);
            value->assign(digits.begin(), digits.end());
            return TRUE;
        }
        case VarHostName: {
            WCHAR name[kHostNameSize] = {};
            DWORD size = kHostNameSize;
            if (!GetComputerNameW(name, &size))
                return FALSE;
            *value = Text(name);
            return TRUE;
        }
        case VarPrinterName:
        case VarModelName:
            return PrinterValue(variable, value);
        default:
            return FALSE;
        }
    }

private:
    BOOL UserName(std::u16string* value) const
    {
        // Validation needs no job and no lookup: the name counts as known, with an empty value.
        if (m_mode == ExpandValidation) {
            value->clear();
            return TRUE;
        }
        if (m_mode == ExpandPreview) {
            WCHAR name[257] = {};
            DWORD size = 257;
            if (!GetUserNameW(name, &size))
                return FALSE;
            *value = Text(name);
            return TRUE;
        }
        // In the remaining mode the name is that of the job's owner, read from the spooler by the
        // id the escape returns, not the current user's.
        const DWORD jobId = DWORD(ExtEscape(m_dc, EscJobId, 0, nullptr, 0, nullptr));
        const std::vector<BYTE> job = ReadRecord([&](BYTE* buffer, DWORD size, DWORD* needed) {
            return GetJobW(m_printer, jobId, 1, buffer, size, needed);
        });
        if (job.size() < sizeof(JOB_INFO_1W))
            return FALSE;
        *value = Text(reinterpret_cast<const JOB_INFO_1W*>(job.data())->pUserName);
        return TRUE;
    }

    BOOL Date(DWORD flags, LPCWSTR picture, std::u16string* value) const
    {
        WCHAR text[128] = {};
        if (GetDateFormatW(LOCALE_USER_DEFAULT, flags, &m_time, picture, text, 128) <= 0)
            return FALSE;
        *value = Text(text);
        return TRUE;
    }

    BOOL Time(LPCWSTR picture, std::u16string* value) const
    {
        WCHAR text[128] = {};
        if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &m_time, picture, text, 128) <= 0)
            return FALSE;
        *value = Text(text);
        return TRUE;
    }

    BOOL PrinterValue(UINT variable, std::u16string* value) const
    {
        const std::vector<BYTE> info = ReadRecord([&](BYTE* buffer, DWORD size, DWORD* needed) {
            return GetPrinterW(m_printer, 2, buffer, size, needed);
        });
        if (info.size() < sizeof(PRINTER_INFO_2W))
            return FALSE;
        const auto* printer = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        *value = Text(variable == VarPrinterName ? printer->pPrinterName : printer->pDriverName);
        return TRUE;
    }

    HANDLE m_printer;
    HDC m_dc;
    int m_page;
    SYSTEMTIME m_time;
    WatermarkExpandMode m_mode;
};

}

// Returns the expanded length with its terminator, or 0 when the text is refused; an empty result
// therefore returns 1. With "%" as delimiter, "A%%B" becomes "A%B" and returns 4. Exceeding
// kOutputLimit with literal text refuses it in every mode.
int ExpandWatermarkText(HMODULE module, HANDLE printer, HDC dc, LPCWSTR text, int page, const SYSTEMTIME& time,
                        WatermarkExpandMode mode, LPWSTR out, int outSize)
{
    if (!text)
        return 0;
    // The scan is bounded, so a text without a terminator within the limit is refused, not read
    // further.
    size_t length = 0;
    while (length < size_t(kWatermarkTextLimit) && text[length])
        ++length;
    if (length >= size_t(kWatermarkTextLimit))
        return 0;
    const std::u16string input(text, length);
    const std::u16string delimiterText = LoadText(module, kDelimiterString);
    const char16_t delimiter = delimiterText.empty() ? u'%' : delimiterText[0];
    std::vector<std::u16string> names;
    // A missing string still takes its place as an empty entry, which keeps the index in step with
    // the ids.
    for (UINT id = VarUserName; id < VarEnd; ++id)
        names.push_back(LoadText(module, id));

    const bool lenient = mode == ExpandPreview;
    const WatermarkExpansion expansion(printer, dc, page, time, mode);
    std::u16string result;
    size_t at = 0;
    while (at < input.size()) {
        const size_t first = input.find(delimiter, at);
        const size_t literal = (first == std::u16string::npos ? input.size() : first) - at;
        if (result.size() + literal > kOutputLimit)
            return 0;
        result.append(input, at, literal);
        if (first == std::u16string::npos)
            break;
        const size_t second = input.find(delimiter, first + 1);
        if (second == first + 1) {
            if (result.size() + 1 > kOutputLimit)
                return 0;
            result += delimiter;
            at = second + 1;
            continue;
        }
        if (second == std::u16string::npos) {
            if (!lenient)
                return 0;
            // In the preview an unpaired delimiter takes everything up to and including the next
            // blank with it: "Le 5% net" becomes "Le 5net". Without a blank the rest is dropped.
            const size_t blank = input.find(u' ', first);
            if (blank == std::u16string::npos)
                break;
            at = blank + 1;
            continue;
        }
        bool matched = false;
        for (UINT i = 0; i < names.size() && !matched; ++i) {
            std::u16string value;
            // Names are compared from the opening delimiter on, so their strings have to include
            // it. The value is fetched only after a match, and one that is unavailable or too long
            // counts as no match.
            if (BeginsWithNoCase(input, first, names[i]) && expansion.Value(VarUserName + i, &value) &&
                result.size() + value.size() <= kOutputLimit) {
                result += value;
                matched = true;
            }
        }
        if (!matched && !lenient)
            return 0;
        at = second + 1;
    }
    // A buffer that is too small stays untouched, while the return value still tells the size
    // needed.
    if (out && outSize > 0 && result.size() < size_t(outSize)) {
        result.copy(out, result.size());
        out[result.size()] = u'\0';
    }
    return int(result.size() + 1);
}

// Passes when every delimiter is paired and every name has a value, read from the actual printer
// where a name needs it. A text that expands to nothing passes too.
BOOL ValidateDynamicText(HMODULE module, HANDLE printer, HDC dc, LPCWSTR text)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return ExpandWatermarkText(module, printer, dc, text, 1, now, ExpandValidation, nullptr, 0) > 0;
}
