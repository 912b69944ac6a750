/*
 * Converts between the program's UTF-8 texts and UTF-16, measures and cuts texts in UTF-16 units,
 * and rebuilds a narrow DEVMODE as a wide one. The text conversions ask for the needed size first
 * and then convert; a failed size query gives an empty text.
 */
#include "WideText.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/win32/CodePage.h"

namespace {

// The result can be one unit shorter than asked: "a" plus an emoji is three units, and a cut to
// two leaves only "a".
std::u16string Cut(std::u16string wide, size_t units)
{
    if (wide.size() <= units)
        return wide;
    wide.resize(units);
    // Half a pair would become a replacement character.
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
        wide.pop_back();
    return wide;
}

// A fixed name field, which holds no zero when the name fills it.
void WidenName(const BYTE* name, size_t size, WCHAR* wide)
{
    // UTF-8 never yields more units than it has bytes, so a field of size units holds the whole
    // name. A shorter name ends in zero because the caller's buffer starts zeroed.
    const size_t length = std::find(name, name + size, BYTE(0)) - name;
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(name), (int)length, wide, (int)size);
}

} // namespace

std::u16string ToWideText(const CString& text)
{
    const int bytes = text.GetLength();
    if (bytes == 0)
        return {};
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, bytes, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide((size_t)units, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, bytes, wide.data(), units);
    return wide;
}

CString FromWideText(const WCHAR* text, size_t maxUnits)
{
    if (!text)
        return CString();
    size_t length = 0;
    // The limit is tested before the unit is read, so a text without a zero is not read past
    // maxUnits.
    while (length < maxUnits && text[length])
        ++length;
    if (length == 0)
        return CString();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, (int)length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return CString();
    std::string narrow((size_t)bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, (int)length, narrow.data(), bytes, nullptr, nullptr);
    return CString(narrow.data(), bytes);
}

size_t GetWideLength(const CString& text)
{
    return ToWideText(text).size();
}

CString CutToWideLength(const CString& text, size_t units)
{
    // A text that fits is returned as it came, without a round trip through UTF-16.
    const std::u16string wide = ToWideText(text);
    if (wide.size() <= units)
        return text;
    const std::u16string cut = Cut(wide, units);
    return FromWideText(cut.c_str(), cut.size());
}

std::vector<BYTE> ToWideDevMode(const DEVMODEA& mode)
{
    constexpr size_t kFieldsAt = offsetof(DEVMODEA, dmSpecVersion);
    constexpr size_t kFormAt = offsetof(DEVMODEA, dmFormName);
    constexpr size_t kTailAt = offsetof(DEVMODEA, dmLogPixels);
    // Limits the copies to the fields known here; further fields of a longer structure are
    // dropped.
    const size_t size = std::clamp<size_t>(mode.dmSize, kFieldsAt, sizeof(DEVMODEA));
    const size_t formSize = size > kFormAt ? std::min<size_t>(size - kFormAt, CCHFORMNAME) : 0;
    // Each name character grows from one byte to two, so a full 156-byte structure becomes 156 +
    // 32 + 32 = 220.
    const size_t wideSize = size + CCHDEVICENAME + formSize;
    std::vector<BYTE> wide(wideSize + mode.dmDriverExtra, 0);
    auto* out = reinterpret_cast<DEVMODEW*>(wide.data());
    const auto* in = reinterpret_cast<const BYTE*>(&mode);
    WidenName(mode.dmDeviceName, CCHDEVICENAME, out->dmDeviceName);
    std::memcpy(wide.data() + offsetof(DEVMODEW, dmSpecVersion), in + kFieldsAt, std::min(size, kFormAt) - kFieldsAt);
    if (formSize > 0)
        WidenName(mode.dmFormName, formSize, out->dmFormName);
    if (size > kTailAt)
        std::memcpy(wide.data() + offsetof(DEVMODEW, dmLogPixels), in + kTailAt, size - kTailAt);
    // Must follow the field copy, which brought the narrow size along.
    out->dmSize = (WORD)wideSize;
    // The driver's private data begins at the size the input declares, not the limited one, so
    // mode must be followed in memory by its dmDriverExtra bytes.
    std::memcpy(wide.data() + wideSize, in + mode.dmSize, mode.dmDriverExtra);
    return wide;
}
