/*
 * Converts raw registry data into the fields of a RegistryValue, and hexadecimal text into bytes
 * for writing. SetFromData picks the conversion by the registry type, and both text forms and the
 * strings of a list share TextUpToZero, which looks no further than the given size.
 */
#include "RegistryValue.h"

#include <cstring>

#include "platform/registry/WinReg.h"

namespace {

// The text of the bytes up to the first zero, or all of them.
CStdStr TextUpToZero(const BYTE* data, size_t size)
{
    const void* zero = size ? memchr(data, 0, size) : nullptr;
    const size_t length = zero ? (size_t)((const BYTE*)zero - data) : size;
    return CStdStr((const char*)data, length);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool RegistryValue::SetFromData(DWORD type, const BYTE* data, size_t size)
{
    // Clearing all three fields first keeps a reused object from showing content of its previous
    // kind.
    number = 0;
    text.clear();
    list.clear();
    switch (type) {
    case REG_SZ:
        kind = KindString;
        text = TextUpToZero(data, size);
        return true;
    case REG_EXPAND_SZ:
        kind = KindExpandString;
        text = TextUpToZero(data, size);
        return true;
    case REG_DWORD: {
        kind = KindDword;
        BYTE bytes[4] = {0, 0, 0, 0};
        if (size)
            memcpy(bytes, data, size < sizeof(bytes) ? size : sizeof(bytes));
        // The lowest byte comes first: the two bytes 34 12 are filled up with zeros and give
        // 0x1234. Bytes after the fourth are ignored.
        number = (DWORD)bytes[0] | (DWORD)bytes[1] << 8 | (DWORD)bytes[2] << 16 | (DWORD)bytes[3] << 24;
        return true;
    }
    case REG_MULTI_SZ: {
        kind = KindMultiString;
        size_t position = 0;
        while (position < size) {
            CStdStr item = TextUpToZero(data + position, size - position);
            if (item.empty())
                break;
            // Steps over the string and its zero, and must come before the move empties item. For
            // "ab", zero, "c", zero, zero the position runs 0, 3, 5 and stops at the empty string;
            // a last string without a zero puts it one past the size, which ends the loop.
            position += item.size() + 1;
            list.push_back(std::move(item));
        }
        return true;
    }
    default:
        kind = KindNone;
        return false;
    }
}

bool HexTextToBytes(const CStdStr& text, std::vector<BYTE>& bytes)
{
    bytes.clear();
    std::vector<BYTE> result;
    result.reserve(text.size() / 2 + 1);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        // A missing second digit counts as 0, so "1A2" gives the bytes 1A and 20.
        const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : 0;
        if (high < 0 || low < 0)
            return false;
        result.push_back((BYTE)(high << 4 | low));
    }
    bytes.swap(result);
    return true;
}
