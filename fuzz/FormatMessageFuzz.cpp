// The driver's error message formatting: a message text of the language
// module, which its translator writes, against the values a caller passes.
// The input is the format text, one 8-bit character each, up to a zero
// byte; then the values, each a kind byte (number, text, bytes) and its
// data: a number's four bytes, or a length byte and that many UTF-16 units
// or bytes. Every text and span lies in a buffer of exactly its size, and the
// result in one of its 256 characters, so the sanitizer sees any read or
// write past them; the result must end within them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "ui/ErrorMessages.h"

namespace {

struct TArgReader {
    const uint8_t* at;
    const uint8_t* end;

    size_t Left() const { return size_t(end - at); }
    uint8_t Byte() { return at < end ? *at++ : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(input, 0, size));
    const size_t formatChars = zero ? size_t(zero - input) : size;
    std::unique_ptr<WCHAR[]> format(new WCHAR[formatChars + 1]);
    for (size_t i = 0; i < formatChars; ++i)
        format[i] = WCHAR(input[i]);
    format[formatChars] = 0;

    TArgReader reader{zero ? zero + 1 : input + size, input + size};
    std::vector<TFormatArg> args;
    std::vector<std::unique_ptr<WCHAR[]>> texts;
    std::vector<std::unique_ptr<BYTE[]>> spans;
    while (reader.Left()) {
        const uint8_t kind = reader.Byte() % 4;
        if (kind == 0) {
            DWORD value = 0;
            for (int i = 0; i < 4; ++i)
                value |= DWORD(reader.Byte()) << (8 * i);
            args.push_back(FormatNumber(LONG(value)));
        } else if (kind == 1) {
            const size_t units = std::min<size_t>(reader.Byte(), reader.Left() / 2);
            texts.emplace_back(new WCHAR[units + 1]);
            for (size_t i = 0; i < units; ++i) {
                const uint8_t low = reader.Byte();
                texts.back()[i] = WCHAR(low | (reader.Byte() << 8));
            }
            texts.back()[units] = 0;
            args.push_back(FormatText(texts.back().get()));
        } else if (kind == 2) {
            const size_t count = std::min<size_t>(reader.Byte(), reader.Left());
            spans.emplace_back(new BYTE[count ? count : 1]);
            std::memcpy(spans.back().get(), reader.at, count);
            reader.at += count;
            args.push_back(FormatBytes(spans.back().get(), WORD(count)));
        } else {
            args.push_back(FormatText(nullptr));
        }
    }

    std::unique_ptr<WCHAR[]> result(new WCHAR[FORMAT_RESULT_CHARS]);
    BuildFormatMessage(result.get(), format.get(), args.data(), args.size());
    QvFuzzExpect(result[FORMAT_RESULT_CHARS - 1] == 0, "the result ends within its 256 characters");
    return 0;
}
