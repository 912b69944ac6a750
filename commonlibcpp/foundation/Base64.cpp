#include "foundation/Base64.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int kPadding = 64;

// 0 to 63 for the alphabet, kPadding for "=", -1 for anything else.
int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return kPadding;
    return -1;
}

} // namespace

void Base64EncodeGroup(const BYTE* data, int count, char* output)
{
    if (count < 1)
        return;
    DWORD bits = (DWORD)data[0] << 16;
    if (count > 1)
        bits |= (DWORD)data[1] << 8;
    if (count > 2)
        bits |= data[2];
    output[0] = kAlphabet[(bits >> 18) & 0x3F];
    output[1] = kAlphabet[(bits >> 12) & 0x3F];
    output[2] = count > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
    output[3] = count > 2 ? kAlphabet[bits & 0x3F] : '=';
}

int Base64Encode(const BYTE* data, int length, char* output)
{
    int written = 0;
    for (int i = 0; i < length; i += 3, written += 4)
        Base64EncodeGroup(data + i, length - i < 3 ? length - i : 3, output + written);
    output[written] = 0;
    return written;
}

int Base64DecodeGroup(const char* group, BYTE* output)
{
    int sextets[4];
    for (int i = 0; i < 4; i++) {
        sextets[i] = SextetOf(group[i]);
        if (sextets[i] < 0)
            return 0;
    }
    if (sextets[0] == kPadding || sextets[1] == kPadding)
        return 0;
    int count = 3;
    if (sextets[2] == kPadding)
        count = sextets[3] == kPadding ? 1 : 0;
    else if (sextets[3] == kPadding)
        count = 2;
    if (count == 0)
        return 0;
    DWORD bits = ((DWORD)sextets[0] << 18) | ((DWORD)sextets[1] << 12);
    if (count > 1)
        bits |= (DWORD)sextets[2] << 6;
    if (count > 2)
        bits |= (DWORD)sextets[3];
    output[0] = (BYTE)(bits >> 16);
    if (count > 1)
        output[1] = (BYTE)(bits >> 8);
    if (count > 2)
        output[2] = (BYTE)bits;
    return count;
}

int Base64Decode(char* text, BYTE* output, int& rest)
{
    size_t length = strlen(text);
    size_t whole = length - length % 4;
    int written = 0;
    for (size_t i = 0; i < whole; i += 4)
        written += Base64DecodeGroup(text + i, output + written);
    rest = (int)(length % 4);
    memmove(text, text + whole, (size_t)rest);
    text[rest] = 0;
    return written;
}
