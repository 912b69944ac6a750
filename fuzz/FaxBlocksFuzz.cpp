// A stored "FaxInfo" (first byte even) or "CoverPageInfo" (odd) value, the
// bytes after the first of any length: only a value of the block's size is
// read, every text of a block read ends within its field, a value refused
// leaves the block as it was, and a fax number of a block read is never
// taken with a control character in it.
#include <cstring>
#include <string>

#include "ui/FaxBlocks.h"

namespace {

template <size_t N>
bool Ended(const WCHAR (&field)[N])
{
    return std::char_traits<char16_t>::find(field, N, 0) != nullptr;
}

bool HasControl(const WCHAR* text)
{
    for (; *text; ++text)
        if (*text < 0x20 || (*text >= 0x7F && *text <= 0x9F))
            return true;
    return false;
}

template <class T>
void Fill(T& record)
{
    std::memset(&record, 0x5A, sizeof(record));
}

template <class T>
bool Untouched(const T& record)
{
    T filled;
    Fill(filled);
    return std::memcmp(&record, &filled, sizeof(record)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool cover = data[0] & 1;
    const BYTE* value = data + 1;
    const DWORD valueSize = DWORD(size - 1);
    if (!cover) {
        TFaxInfo info;
        Fill(info);
        const BOOL read = ReadFaxInfoBlock(value, valueSize, &info);
        if (read != (valueSize == sizeof(TFaxInfo)))
            __builtin_trap();
        if (!read) {
            if (!Untouched(info))
                __builtin_trap();
            return 0;
        }
        if (!Ended(info.recipient) || !Ended(info.number) || !Ended(info.sender))
            __builtin_trap();
        if (IsFaxNumberDiallable(info.number) && HasControl(info.number))
            __builtin_trap();
        return 0;
    }
    TCoverPageInfo coverPage;
    Fill(coverPage);
    const BOOL read = ReadCoverPageBlock(value, valueSize, &coverPage);
    if (read != (valueSize == sizeof(TCoverPageInfo)))
        __builtin_trap();
    if (!read) {
        if (!Untouched(coverPage))
            __builtin_trap();
        return 0;
    }
    for (const auto& field : coverPage.fields)
        if (!Ended(field))
            __builtin_trap();
    if (!Ended(coverPage.comment))
        __builtin_trap();
    return 0;
}
