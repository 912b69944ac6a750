#include "platform/win32/CodePage.h"

#include <string>
#include "platform/win32/WinError.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// Decodes one UTF-8 sequence at text[i], advancing i; overlong forms,
// surrogates and values beyond U+10FFFF are invalid. An invalid sequence
// gives one replacement for its first byte and goes on at the next.
char32_t DecodeUtf8(const unsigned char* text, size_t length, size_t& i)
{
    size_t start = i;
    unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) { extra = 1; value = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; value = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; value = lead & 0x07; minimum = 0x10000; }
    else return kReplacement;
    for (int k = 0; k < extra; ++k) {
        if (i >= length || (text[i] & 0xC0) != 0x80) {
            i = start + 1;
            return kReplacement;
        }
        value = (value << 6) | (text[i++] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        i = start + 1;
        return kReplacement;
    }
    return value;
}

int Deliver(const std::u16string& out, LPWSTR buffer, int size)
{
    if (size == 0)
        return (int)out.size();
    if ((size_t)size < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(buffer, out.size());
    return (int)out.size();
}

int Deliver(const std::string& out, LPSTR buffer, int size)
{
    if (size == 0)
        return (int)out.size();
    if ((size_t)size < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(buffer, out.size());
    return (int)out.size();
}

}

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR buffer, int size)
{
    if (!KnownCodePage(codePage) || text == NULL || length == 0 || length < -1 || size < 0 ||
        (size > 0 && buffer == NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = length == -1 ? std::char_traits<char>::length(text) + 1 : (size_t)length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string out;
    for (size_t i = 0; i < count;) {
        char32_t c = DecodeUtf8(bytes, count, i);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += (char16_t)(0xD800 + (c >> 10));
            out += (char16_t)(0xDC00 + (c & 0x3FF));
        } else {
            out += (char16_t)c;
        }
    }
    return Deliver(out, buffer, size);
}

extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR buffer, int size,
                                          LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    if (!KnownCodePage(codePage) || text == NULL || length == 0 || length < -1 || size < 0 ||
        (size > 0 && buffer == NULL) || defaultChar != NULL || usedDefaultChar != NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = length == -1 ? std::char_traits<char16_t>::length(text) + 1 : (size_t)length;
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return Deliver(out, buffer, size);
}
