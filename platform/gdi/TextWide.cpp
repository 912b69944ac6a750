// The W forms of the font and text calls: each converts its UTF-16 text and
// calls the A form, so both share one body of drawing and measuring.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/win32/Utf16.h"

namespace {

// count units of text; up to its terminator for -1 where the A form takes
// that, else nothing, as the A forms draw nothing for a negative count.
std::string Narrow(LPCWSTR text, int count, bool terminated = false)
{
    if (!text || count == 0 || (count < 0 && !terminated))
        return std::string();
    return QvUtf8(text, count < 0 ? -1 : count);
}

} // namespace

extern "C" HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font)
        return CreateFontIndirectA(nullptr);
    LOGFONTA narrow{};
    std::memcpy(&narrow, font, offsetof(LOGFONTA, lfFaceName));
    WCHAR face[LF_FACESIZE + 1] = {};
    std::memcpy(face, font->lfFaceName, sizeof(font->lfFaceName));
    // A face name that fills its field has no terminator there.
    std::string name = QvUtf8(face);
    // Cut on a character's first byte, so no half character is left.
    size_t length = std::min<size_t>(name.size(), LF_FACESIZE - 1);
    while (length < name.size() && length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    name.resize(length);
    std::strcpy(narrow.lfFaceName, name.c_str());
    return CreateFontIndirectA(&narrow);
}

extern "C" HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                    DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face)
{
    const std::string name = Narrow(face, -1, true);
    return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, face ? name.c_str() : nullptr);
}

extern "C" BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    if (!text && count > 0)
        return TextOutA(dc, x, y, nullptr, count);
    const std::string narrow = Narrow(text, count);
    return TextOutA(dc, x, y, narrow.c_str(), count < 0 ? count : int(narrow.size()));
}

// The A form places the characters itself and so takes no widths from dx.
extern "C" BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                                   const INT* dx)
{
    if (!text && count > 0)
        return ExtTextOutA(dc, x, y, options, rect, nullptr, count, dx);
    const std::string narrow = Narrow(text, int(count));
    return ExtTextOutA(dc, x, y, options, rect, narrow.c_str(), UINT(narrow.size()), nullptr);
}

extern "C" int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    if (!text)
        return DrawTextA(dc, nullptr, count, rect, format);
    const std::string narrow = Narrow(text, count, true);
    return DrawTextA(dc, narrow.c_str(), int(narrow.size()), rect, format);
}

extern "C" BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    if (!text && count > 0)
        return GetTextExtentPoint32A(dc, nullptr, count, size);
    const std::string narrow = Narrow(text, count);
    return GetTextExtentPoint32A(dc, narrow.c_str(), count < 0 ? count : int(narrow.size()), size);
}
