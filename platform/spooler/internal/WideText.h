/*
 * Converts between UTF-8 and UTF-16 and compares names without regard to ASCII case. Both
 * conversions measure first, then fill a string of exactly that size, and give an empty string
 * when the input is empty or the conversion fails.
 */
#pragma once
// UTF-8 and UTF-16 text of the spooler's records and monitor calls.
#include <string>

#include "platform/win32/CodePage.h"
#include "platform/win32/Types.h"

inline std::u16string QvWide(const std::string& text)
{
    if (text.empty())
        return {};
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::u16string result(units > 0 ? units : 0, u'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), result.data(), units);
    return result;
}

// The text up to its zero, or up to max units.
inline std::string QvNarrow(const WCHAR* text, size_t max = (size_t)-1)
{
    if (!text)
        return {};
    size_t length = 0;
    // The bound is tested before the unit is read, so a full field without a zero is not read past
    // its end.
    while (length < max && text[length])
        ++length;
    if (length == 0)
        return {};
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, (int)length, nullptr, 0, nullptr, nullptr);
    std::string result(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, (int)length, result.data(), bytes, nullptr, nullptr);
    return result;
}

// Names that compare case-blind, as map keys.
inline std::string QvUpperText(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return text;
}

// Folds a to z just as QvUpperText does, so names equal here give equal map keys: WinPrint matches
// winprint, while É and é stay different.
inline bool QvSameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = (char)(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = (char)(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}
