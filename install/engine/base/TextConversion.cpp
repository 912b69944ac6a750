/*
 * Converts between the ANSI code page and UTF-16 by asking Windows for the size first, allocating,
 * then converting. Failure in either call gives null, which FromWideString turns into an empty
 * text.
 */
#include "TextConversion.h"

#include <cstring>

#include "platform/win32/CodePage.h"

namespace {

// `length` counts the terminator, so the result always ends in one.
std::unique_ptr<WCHAR[]> Widen(const char* text, int length)
{
    const int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (units < 1)
        return nullptr;
    auto wide = std::make_unique<WCHAR[]>((size_t)units);
    if (MultiByteToWideChar(CP_ACP, 0, text, length, wide.get(), units) < 1)
        return nullptr;
    return wide;
}

} // namespace

std::unique_ptr<char[]> DuplicateString(const CStdStr& text)
{
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

std::unique_ptr<WCHAR[]> ToWideString(const CStdStr& text)
{
    // The explicit length carries zero characters inside the text across; AnsiToWide and
    // WideToAnsi stop at the first one.
    return Widen(text.c_str(), text.Length() + 1);
}

CStdStr FromWideString(LPCWSTR text)
{
    std::unique_ptr<char[]> narrow = WideToAnsi(text);
    return narrow ? CStdStr(narrow.get()) : CStdStr();
}

// Null is replaced before construction, because CStdStr reads small pointer values as resource
// ids.
CStdStr MakeStdStr(const char* text) { return CStdStr(text ? text : ""); }

std::unique_ptr<WCHAR[]> AnsiToWide(const char* text)
{
    return text ? Widen(text, -1) : nullptr;
}

std::unique_ptr<char[]> WideToAnsi(LPCWSTR text)
{
    if (!text)
        return nullptr;
    // The length of -1 makes the count include the terminator. Characters the code page lacks
    // become its default character.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes < 1)
        return nullptr;
    auto narrow = std::make_unique<char[]>((size_t)bytes);
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.get(), bytes, nullptr, nullptr) < 1)
        return nullptr;
    return narrow;
}
