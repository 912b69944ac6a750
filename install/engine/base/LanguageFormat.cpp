#include "LanguageFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// Wider fields or precisions than this are no format but text.
constexpr size_t kMaxDigits = 3;

size_t Digits(const char* text, size_t at)
{
    size_t end = at;
    while (text[end] >= '0' && text[end] <= '9')
        ++end;
    return end - at;
}

bool Fits(char conversion, FormatArg::Kind kind)
{
    switch (conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        return kind == FormatArg::SIGNED || kind == FormatArg::UNSIGNED || kind == FormatArg::CHARACTER;
    case 'c':
        return kind == FormatArg::CHARACTER || kind == FormatArg::SIGNED || kind == FormatArg::UNSIGNED;
    case 'f': case 'e': case 'E': case 'g': case 'G':
        return kind == FormatArg::REAL;
    case 's':
        return kind == FormatArg::TEXT;
    default:
        return false;
    }
}

} // namespace

CStdStr FormatLanguageText(const CStdStr& text, std::initializer_list<FormatArg> args)
{
    const char* in = text.c_str();
    const FormatArg* next = args.begin();
    CStdStr out;
    for (size_t at = 0; in[at];) {
        if (in[at] != '%') {
            out.push_back(in[at++]);
            continue;
        }
        if (in[at + 1] == '%') {
            out.push_back('%');
            at += 2;
            continue;
        }
        // The conversion as written: flags, width, precision, size prefix, kind.
        size_t end = at + 1;
        while (in[end] && std::strchr("-+ #0", in[end]))
            ++end;
        const size_t width = Digits(in, end);
        end += width;
        size_t precision = 0;
        bool hasPrecision = false;
        if (in[end] == '.') {
            hasPrecision = true;
            precision = Digits(in, end + 1);
            end += 1 + precision;
        }
        const size_t flagsEnd = end;
        if (in[end] == 'h' || in[end] == 'l')
            end += (in[end + 1] == in[end]) ? 2 : 1;
        else if (std::strncmp(in + end, "I64", 3) == 0)
            end += 3;
        const char conversion = in[end];
        if (width > kMaxDigits || (hasPrecision && precision > kMaxDigits) || next == args.end() ||
            !Fits(conversion, next->GetKind())) {
            out.push_back('%');
            ++at;
            continue;
        }
        std::string written(in + at, flagsEnd - at);
        char piece[2048];
        int length = 0;
        switch (conversion) {
        case 'd': case 'i':
            length = std::snprintf(piece, sizeof(piece), (written + "lld").c_str(), next->GetSigned());
            break;
        case 'u': case 'x': case 'X': case 'o':
            length = std::snprintf(piece, sizeof(piece), (written + "ll" + conversion).c_str(), next->GetUnsigned());
            break;
        case 'c':
            length = std::snprintf(piece, sizeof(piece), (written + "c").c_str(),
                                   (int)(unsigned char)next->GetSigned());
            break;
        case 's': {
            // The text goes in whole, however long; width and precision work on it as printf's do.
            const int needed = std::snprintf(nullptr, 0, (written + "s").c_str(), next->GetText());
            if (needed > 0) {
                std::string whole((size_t)needed + 1, '\0');
                std::snprintf(whole.data(), whole.size(), (written + "s").c_str(), next->GetText());
                out.append(whole.data(), (size_t)needed);
            }
            length = 0;
            break;
        }
        default:
            length = std::snprintf(piece, sizeof(piece), (written + conversion).c_str(), next->GetReal());
            break;
        }
        if (length > 0)
            out.append(piece, std::min((size_t)length, sizeof(piece) - 1));
        ++next;
        at = end + 1;
    }
    return out;
}
