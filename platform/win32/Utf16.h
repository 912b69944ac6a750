#pragma once
// The conversions every W form of the platform makes around its UTF-8 A form:
// a W function converts its texts, calls the A one and converts back, so both
// forms share one body. A lone surrogate becomes U+FFFD.
#include <algorithm>
#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

inline std::string QvUtf8(LPCWSTR text, int length = -1)
{
    if (!text || length == 0)
        return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    if (length == -1 && !out.empty())
        out.pop_back();
    return out;
}

inline std::u16string QvUtf16(const char* text, int length = -1)
{
    if (!text || length == 0)
        return std::u16string();
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    std::u16string out(size_t(units > 0 ? units : 0), u'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text, length, out.data(), units);
    if (length == -1 && !out.empty())
        out.pop_back();
    return out;
}

inline std::u16string QvUtf16(const std::string& text) { return QvUtf16(text.data(), (int)text.size()); }

// Copies text and its terminator into a buffer of size units, cut to
// size - 1 units; the units copied without the terminator.
inline int QvCopyWide(const std::u16string& text, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const size_t copied = std::min(text.size(), size_t(size) - 1);
    text.copy(buffer, copied);
    buffer[copied] = u'\0';
    return int(copied);
}

// The answer of the calls that count the terminator (the locale and format
// calls): with size 0 the units the text and its terminator need; else both
// copied and their count, or 0 with ERROR_INSUFFICIENT_BUFFER when they do
// not fit.
template <class Text, class Unit>
int QvDeliverText(const Text& text, Unit* buffer, int size)
{
    const int needed = (int)text.size() + 1;
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.c_str(), text.c_str() + needed, buffer);
    return needed;
}
