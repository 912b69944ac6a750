// Stands in for the code-page conversions of the Windows API; see CodePage.h.
#include "platform/win32/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/LocaleProfile.h"
#include "platform/win32/WinError.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The iconv names of the named code pages.
const struct {
    UINT codePage;
    const char* name;
} kNamedCodePages[] = {
    {850, "CP850"},   {874, "CP874"},   {1250, "CP1250"}, {1251, "CP1251"},         {1252, "CP1252"},
    {1253, "CP1253"}, {1254, "CP1254"}, {1255, "CP1255"}, {1256, "CP1256"},         {1257, "CP1257"},
    {1258, "CP1258"}, {932, "CP932"},   {936, "CP936"},   {949, "CP949"},           {950, "CP950"},
    {28592, "ISO-8859-2"}, {28595, "ISO-8859-5"},
};

const char* IconvName(UINT codePage)
{
    for (const auto& page : kNamedCodePages)
        if (page.codePage == codePage)
            return page.name;
    return nullptr;
}

// The code page a call converts with: CP_ACP is the profile's.
UINT Resolve(UINT codePage)
{
    return codePage == CP_ACP ? GetACP() : codePage;
}

bool KnownCodePage(UINT codePage) { return codePage == CP_UTF8 || IconvName(codePage); }

// This thread's converters, opened once each: an iconv descriptor serves one
// thread at a time.
class Converters
{
public:
    ~Converters()
    {
        for (auto& [key, descriptor] : m_open)
            ::iconv_close(descriptor);
    }

    iconv_t Get(UINT codePage, bool toWide)
    {
        auto found = m_open.find({codePage, toWide});
        if (found != m_open.end()) {
            ::iconv(found->second, nullptr, nullptr, nullptr, nullptr);
            return found->second;
        }
        const char* name = IconvName(codePage);
        iconv_t descriptor = toWide ? ::iconv_open("UTF-16LE", name) : ::iconv_open(name, "UTF-16LE");
        if (descriptor == (iconv_t)-1)
            return descriptor;
        return m_open[{codePage, toWide}] = descriptor;
    }

private:
    std::map<std::pair<UINT, bool>, iconv_t> m_open;
};

thread_local Converters t_converters;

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

bool DoubleByte(UINT codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// A single-byte page byte by byte, as Windows reads it: iconv would join a
// letter and a combining mark that follows it (1255, 1258) into one.
struct ByteTable {
    char16_t units[256];
    bool defined[256];
};

const ByteTable* TableOf(UINT codePage)
{
    static std::mutex lock;
    static std::map<UINT, ByteTable>* tables = new std::map<UINT, ByteTable>;
    std::lock_guard<std::mutex> guard(lock);
    auto found = tables->find(codePage);
    if (found != tables->end())
        return &found->second;
    iconv_t descriptor = ::iconv_open("UTF-16LE", IconvName(codePage));
    if (descriptor == (iconv_t)-1)
        return nullptr;
    ByteTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        char in = (char)byte;
        char16_t unit[4] = {};
        char* inAt = &in;
        size_t inLeft = 1;
        char* outAt = reinterpret_cast<char*>(unit);
        size_t outLeft = sizeof unit;
        ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        const bool read = ::iconv(descriptor, &inAt, &inLeft, &outAt, &outLeft) != (size_t)-1
            && ::iconv(descriptor, nullptr, nullptr, &outAt, &outLeft) != (size_t)-1;
        table.defined[byte] = read && outLeft == sizeof unit - 2;
        table.units[byte] = table.defined[byte] ? unit[0] : (char16_t)kReplacement;
    }
    ::iconv_close(descriptor);
    return &tables->emplace(codePage, table).first->second;
}

// Where a conversion writes: the caller's buffer, or for a size of 0 a
// scratch piece written over and over, so only its length is counted.
class Sink
{
public:
    Sink(void* buffer, size_t capacity)
        : m_counting(!buffer), m_base(buffer ? (char*)buffer : m_scratch), m_capacity(buffer ? capacity : sizeof m_scratch)
    {
        m_at = m_base;
        m_left = m_capacity;
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    char** At() { return &m_at; }
    size_t* Left() { return &m_left; }
    // Room for more; false when the caller's buffer is full.
    bool MakeRoom()
    {
        if (!m_counting)
            return false;
        m_total += (size_t)(m_at - m_base);
        m_at = m_base;
        m_left = m_capacity;
        return true;
    }
    bool Put(const void* bytes, size_t count)
    {
        if (m_left < count && !MakeRoom())
            return false;
        std::memcpy(m_at, bytes, count);
        m_at += count;
        m_left -= count;
        return true;
    }
    size_t Total() const { return m_total + (size_t)(m_at - m_base); }

private:
    bool m_counting;
    char m_scratch[65536];
    char* m_base;
    size_t m_capacity;
    char* m_at;
    size_t m_left;
    size_t m_total = 0;
};

enum class Converted { Done, Invalid, Full };

Converted SingleByteToWide(UINT codePage, const char* text, size_t count, bool strict, Sink& out)
{
    const ByteTable* table = TableOf(codePage);
    if (!table)
        return Converted::Invalid;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char byte = (unsigned char)text[i];
        if (strict && !table->defined[byte])
            return Converted::Invalid;
        if (!out.Put(&table->units[byte], 2))
            return Converted::Full;
    }
    return Converted::Done;
}

// Tells a converter the text has ended: pages that combine characters hold
// the last one back until then.
bool Finish(iconv_t descriptor, Sink& out)
{
    while (::iconv(descriptor, nullptr, nullptr, out.At(), out.Left()) == (size_t)-1)
        if (errno != E2BIG || !out.MakeRoom())
            return false;
    return true;
}

// Bytes of a named code page to UTF-16.
Converted NamedToWide(UINT codePage, const char* text, size_t count, bool strict, Sink& out)
{
    if (!DoubleByte(codePage))
        return SingleByteToWide(codePage, text, count, strict, out);
    iconv_t descriptor = t_converters.Get(codePage, true);
    if (descriptor == (iconv_t)-1)
        return Converted::Invalid;
    char* in = const_cast<char*>(text);
    size_t inLeft = count;
    while (inLeft > 0) {
        if (::iconv(descriptor, &in, &inLeft, out.At(), out.Left()) != (size_t)-1)
            break;
        if (errno == E2BIG) {
            if (!out.MakeRoom())
                return Converted::Full;
            continue;
        }
        // An invalid or cut sequence: one replacement for its first byte.
        if (strict)
            return Converted::Invalid;
        const char16_t replacement = (char16_t)kReplacement;
        if (!out.Put(&replacement, 2))
            return Converted::Full;
        ++in;
        --inLeft;
        ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    return Finish(descriptor, out) ? Converted::Done : Converted::Full;
}

// UTF-16 to a named code page; what the page lacks becomes the default
// character.
Converted WideToNamed(UINT codePage, const char16_t* text, size_t count, char defaultChar, bool& usedDefault,
                      Sink& out)
{
    iconv_t descriptor = t_converters.Get(codePage, false);
    if (descriptor == (iconv_t)-1)
        return Converted::Invalid;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text));
    size_t inLeft = count * 2;
    while (inLeft > 0) {
        if (::iconv(descriptor, &in, &inLeft, out.At(), out.Left()) != (size_t)-1)
            break;
        if (errno == E2BIG) {
            if (!out.MakeRoom())
                return Converted::Full;
            continue;
        }
        // One character the page lacks: a pair of surrogates is one.
        char16_t unit;
        std::memcpy(&unit, in, 2);
        size_t skip = 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) {
            char16_t next;
            std::memcpy(&next, in + 2, 2);
            if (next >= 0xDC00 && next <= 0xDFFF)
                skip = 4;
        }
        if (!out.Put(&defaultChar, 1))
            return Converted::Full;
        usedDefault = true;
        in += skip;
        inLeft -= skip;
        ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    return Finish(descriptor, out) ? Converted::Done : Converted::Full;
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

extern "C" UINT WINAPI GetACP(void)
{
    const UINT codePage = QvGetLocaleProfile().ansiCodePage;
    return codePage ? codePage : CP_UTF8;
}

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR buffer, int size)
{
    codePage = Resolve(codePage);
    if (!KnownCodePage(codePage) || text == NULL || length == 0 || length < -1 || size < 0 ||
        (size > 0 && buffer == NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = length == -1 ? std::char_traits<char>::length(text) + 1 : (size_t)length;
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    std::u16string out;
    if (codePage != CP_UTF8) {
        // Straight into the caller's buffer, or only counted for a size of 0.
        Sink sink(size ? buffer : nullptr, (size_t)size * 2);
        const Converted result = NamedToWide(codePage, text, count, strict, sink);
        if (result != Converted::Done) {
            SetLastError(result == Converted::Full ? ERROR_INSUFFICIENT_BUFFER : ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return (int)(sink.Total() / 2);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < count;) {
        const size_t start = i;
        char32_t c = DecodeUtf8(bytes, count, i);
        // A replacement for one byte stands for an invalid sequence; U+FFFD itself takes three.
        if (c == kReplacement && strict && i - start == 1) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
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
    codePage = Resolve(codePage);
    if (!KnownCodePage(codePage) || text == NULL || length == 0 || length < -1 || size < 0 ||
        (size > 0 && buffer == NULL) ||
        (codePage == CP_UTF8 && (defaultChar != NULL || usedDefaultChar != NULL))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = length == -1 ? std::char_traits<char16_t>::length(text) + 1 : (size_t)length;
    std::string out;
    if (codePage != CP_UTF8) {
        bool usedDefault = false;
        Sink sink(size ? buffer : nullptr, (size_t)size);
        const Converted result = WideToNamed(codePage, text, count, defaultChar ? *defaultChar : '?', usedDefault, sink);
        if (result != Converted::Done) {
            SetLastError(result == Converted::Full ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (usedDefaultChar)
            *usedDefaultChar = usedDefault ? TRUE : FALSE;
        return (int)sink.Total();
    }
    out.reserve(count * 3);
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
