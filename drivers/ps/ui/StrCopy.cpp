/*
 * Converts text between UTF-16, the ANSI code page and UTF-8, and copies it into fixed buffers.
 * The functions that return a string size it with a first conversion call and fill it with a
 * second. Those that write to a caller's buffer treat its tail differently: CopyStringW and
 * CopyStringA zero the whole rest, whereas CopyStr2Unicode and CopyUnicode2Str write a zero after
 * the text and one in the last place, and leave what lies between.
 */
#include "StrCopy.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/CodePage.h"

namespace {

size_t WideLength(LPCWSTR text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

} // namespace

std::string AnsiString(LPCWSTR text)
{
    if (!text)
        return std::string();
    // The length of -1 makes the count include the terminator, so 1 means an empty text and 0 a
    // failure.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string converted(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, converted.data(), bytes, nullptr, nullptr);
    // Drops the terminator the call wrote, which the string would otherwise count as a character.
    converted.resize(size_t(bytes) - 1);
    return converted;
}

std::u16string WideString(LPCSTR text)
{
    if (!text)
        return std::u16string();
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 1)
        return std::u16string();
    std::u16string converted(size_t(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, converted.data(), units);
    converted.resize(size_t(units) - 1);
    return converted;
}

void CopyStr2Unicode(LPWSTR destination, LPCSTR text, int length)
{
    if (!destination || !text)
        return;
    if (length <= 0)
        length = (int)std::strlen(text) + 1;
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // A failed conversion leaves a single zero here, so the destination becomes an empty text.
    std::u16string wide(size_t(needed > 0 ? needed : 1), u'\0');
    if (needed > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed);
    size_t kept = std::min(WideLength(wide.c_str()), size_t(length - 1));
    // A high surrogate in the last place has lost its other half to the cut, so it goes too.
    if (kept > 0 && IsHighSurrogate(wide[kept - 1]))
        --kept;
    std::memcpy(destination, wide.data(), kept * sizeof(WCHAR));
    destination[kept] = 0;
    destination[length - 1] = 0;
}

void CopyUnicode2Str(LPSTR destination, LPCWSTR text, int length)
{
    if (!destination || !text)
        return;
    if (length < 1)
        length = (int)WideLength(text) + 1;
    int at = 0;
    // Character by character, so that a cut never leaves half a multi-byte
    // sequence at the end.
    for (LPCWSTR p = text; *p;) {
        // A surrogate pair has to be converted in one call, as neither half is a character alone.
        // Reading p[1] stays within the text, since p[0] is not its terminator.
        const int units = IsHighSurrogate(p[0]) && p[1] >= 0xDC00 && p[1] <= 0xDFFF ? 2 : 1;
        char bytes[8];
        const int count = WideCharToMultiByte(CP_ACP, 0, p, units, bytes, sizeof(bytes), nullptr, nullptr);
        if (count <= 0 || at + count > length - 1)
            break;
        std::memcpy(destination + at, bytes, (size_t)count);
        at += count;
        p += units;
    }
    destination[at] = '\0';
    destination[length - 1] = '\0';
}

int CopyUnicode2utf8(LPSTR destination, LPCWSTR text, int size)
{
    if (!destination || size < 1)
        return 0;
    int at = 0;
    for (LPCWSTR p = text; p && *p; ++p) {
        const unsigned unit = *p;
        // Units from 0x800 up take three bytes: 0x20AC becomes E2 82 AC.
        const int count = unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        // With a size of 8 up to 4 bytes of text are written; with a size below 5 only the
        // terminator is.
        if (at + count > size - 4)
            break;
        if (count == 1) {
            destination[at++] = (char)unit;
        } else if (count == 2) {
            destination[at++] = (char)(0xC0 | (unit >> 6));
            destination[at++] = (char)(0x80 | (unit & 0x3F));
        } else {
            destination[at++] = (char)(0xE0 | (unit >> 12));
            destination[at++] = (char)(0x80 | ((unit >> 6) & 0x3F));
            destination[at++] = (char)(0x80 | (unit & 0x3F));
        }
    }
    destination[at] = '\0';
    return at;
}

LPCWSTR StripDirPrefixW(LPCWSTR path)
{
    if (!path)
        return path;
    // The result points into path, so it lives no longer than path does. A path that ends in a
    // backslash gives an empty name.
    LPCWSTR name = path;
    for (LPCWSTR p = path; *p; ++p)
        if (*p == u'\\')
            name = p + 1;
    return name;
}

LPCSTR StripDirPrefixA(LPCSTR path)
{
    if (!path)
        return path;
    const char* last = std::strrchr(path, '\\');
    return last ? last + 1 : path;
}

void CopyStringW(LPWSTR destination, LPCWSTR source, size_t length)
{
    if (!destination || length == 0)
        return;
    size_t at = 0;
    // The bound is tested before source[at], so at most length - 1 characters of the source are
    // read.
    for (; source && at + 1 < length && source[at]; ++at)
        destination[at] = source[at];
    for (; at < length; ++at)
        destination[at] = 0;
}

void CopyStringA(LPSTR destination, LPCSTR source, size_t size)
{
    if (!destination || size == 0)
        return;
    size_t at = 0;
    for (; source && at + 1 < size && source[at]; ++at)
        destination[at] = source[at];
    std::memset(destination + at, 0, size - at);
}
