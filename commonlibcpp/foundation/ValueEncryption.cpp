#include "foundation/ValueEncryption.h"

#include <string.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Rijndael.h"
#include "platform/registry/WinReg.h"

namespace {

const char kPrefix[] = "{CRYPTED_VALUE}";
const int kPrefixLength = 15;
const char kKeyPath[] = "Software\\Maltro\\Quorvane";
const char kKeyValueName[] = "ValueEncryptionKey";

// Values written before the key became a setting were written under this one.
const BYTE kBuiltInKey[VALUE_KEY_LENGTH] = {
    0xb7, 0xb7, 0xe2, 0xe2, 0xb7, 0xb7, 0xe2, 0xe2, 0xb7, 0xb7, 0xe2, 0xe2, 0xb7, 0xb7, 0xe2, 0xe2,
    0xb7, 0xb7, 0xe2, 0xe2, 0xb7, 0xb7, 0xe2, 0xe2, 0xb7, 0xb7, 0xe2, 0xe2, 0xb7, 0xb7, 0xe2, 0xe2,
};

// Plain text, key and round keys of one call; none of them outlives it.
struct WorkingCopy {
    std::vector<BYTE> bytes;
    RijndaelContext context;
    BYTE key[VALUE_KEY_LENGTH] = {};

    // The given key, or the default one when there is none.
    const BYTE* SelectKey(const BYTE* given)
    {
        if (given != NULL)
            return given;
        GetDefaultValueKey(key);
        return key;
    }

    ~WorkingCopy()
    {
        if (!bytes.empty())
            explicit_bzero(bytes.data(), bytes.size());
        explicit_bzero(&context, sizeof context);
        explicit_bzero(key, sizeof key);
    }
};

int HexDigit(char c, bool lowerCaseToo)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (lowerCaseToo && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// UTF-8 without overlong forms or surrogates.
bool IsText(const BYTE* text, size_t length)
{
    static const DWORD kSmallest[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < length) {
        BYTE c = text[i];
        if (c < 0x80) {
            i++;
            continue;
        }
        size_t extra;
        DWORD code;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (length - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; k++) {
            BYTE next = text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A stored value deciphers to text, its zero and zero bytes to the end of the
// last block. Under a wrong key or after damage the bytes are random, and meet
// all of that only by a rare chance, which falls with every further byte.
bool FindValueText(const std::vector<BYTE>& plain, size_t& textLength)
{
    auto zero = std::find(plain.begin(), plain.end(), (BYTE)0);
    if (zero == plain.end() || plain.end() - zero > 16)
        return false;
    if (!std::all_of(zero, plain.end(), [](BYTE b) { return b == 0; }))
        return false;
    textLength = (size_t)(zero - plain.begin());
    return IsText(plain.data(), textLength);
}

} // namespace

BOOL ReadKeySetting(LPCTSTR valueName, BYTE* key, int length)
{
    HKEY handle = NULL;
    if (length <= 0 || length > VALUE_KEY_LENGTH
        || RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return FALSE;
    char text[2 * VALUE_KEY_LENGTH + 2] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof text - 1;
    LONG result = RegQueryValueEx(handle, valueName, NULL, &type, (LPBYTE)text, &size);
    RegCloseKey(handle);
    BYTE parsed[VALUE_KEY_LENGTH];
    bool valid = result == ERROR_SUCCESS && type == REG_SZ && strlen(text) == 2 * (size_t)length;
    for (int i = 0; valid && i < length; i++) {
        int high = HexDigit(text[2 * i], true);
        int low = HexDigit(text[2 * i + 1], true);
        valid = high >= 0 && low >= 0;
        parsed[i] = (BYTE)(16 * high + low);
    }
    if (valid)
        memcpy(key, parsed, length);
    explicit_bzero(text, sizeof text);
    explicit_bzero(parsed, sizeof parsed);
    return valid ? TRUE : FALSE;
}

void GetDefaultValueKey(BYTE* key)
{
    if (!ReadKeySetting(kKeyValueName, key, VALUE_KEY_LENGTH))
        memcpy(key, kBuiltInKey, VALUE_KEY_LENGTH);
}

BOOL EncryptValue(LPCTSTR text, CString& output, const BYTE* key)
{
    if (text == NULL || *text == 0) {
        output = CString();
        return TRUE;
    }
    WorkingCopy work;
    CString hex;
    if (!EncryptPlainHex(work.SelectKey(key), text, hex))
        return FALSE;
    output = kPrefix + hex;
    return TRUE;
}

BOOL DecryptValue(LPCTSTR text, CString& output, const BYTE* key)
{
    if (!IsEncryptedValue(text)) {
        output = text;
        return TRUE;
    }
    WorkingCopy work;
    return DecryptPlainHex(work.SelectKey(key), text + kPrefixLength, output);
}

BOOL IsEncryptedValue(LPCTSTR text)
{
    return text != NULL && strncasecmp(text, kPrefix, kPrefixLength) == 0;
}

BOOL EncryptPlainHex(const BYTE* key, LPCTSTR text, CString& output)
{
    static const char kDigits[] = "0123456789ABCDEF";
    size_t length = text != NULL ? strlen(text) : 0;
    if (!IsText((const BYTE*)text, length))
        return FALSE;
    WorkingCopy work;
    // The zero and the padding: a text whose length plus one is a whole block
    // gets no further block.
    work.bytes.assign((length / 16 + 1) * 16, 0);
    std::copy(text, text + length, work.bytes.begin());
    RijndaelMakeKey(work.context, 16, key, VALUE_KEY_LENGTH);
    CbcEncrypt(work.bytes.data(), (int)work.bytes.size(), work.context);
    std::string hex;
    hex.reserve(2 * work.bytes.size());
    for (BYTE b : work.bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    output = CString(hex.c_str(), (int)hex.size());
    return TRUE;
}

BOOL DecryptPlainHex(const BYTE* key, LPCTSTR hex, CString& output)
{
    size_t length = hex != NULL ? strlen(hex) : 0;
    if (length % 32 != 0)
        return FALSE;
    for (size_t i = 0; i < length; i++)
        if (HexDigit(hex[i], false) < 0)
            return FALSE;
    if (length == 0) {
        output = CString();
        return TRUE;
    }
    WorkingCopy work;
    work.bytes.resize(length / 2);
    for (size_t i = 0; i < work.bytes.size(); i++)
        work.bytes[i] = HexPairToByte(hex[2 * i], hex[2 * i + 1]);
    RijndaelMakeKey(work.context, 16, key, VALUE_KEY_LENGTH);
    CbcDecrypt(work.bytes.data(), (int)work.bytes.size(), work.context);
    size_t textLength = 0;
    if (!FindValueText(work.bytes, textLength))
        return FALSE;
    output = CString((LPCTSTR)work.bytes.data(), (int)textLength);
    return TRUE;
}

BYTE HexPairToByte(TCHAR high, TCHAR low)
{
    auto digit = [](TCHAR c) {
        signed char s = (signed char)c;
        return s <= '9' ? s - 48 : s - 55;
    };
    return (BYTE)((16 * digit(high) + digit(low)) & 0xFF);
}

void HexDump(const BYTE* data, int count)
{
    for (int i = 0; i < count; i++) {
        if (i > 0 && i % 16 == 0)
            putchar('\n');
        if (i % 16 == 8)
            putchar(' ');
        printf("%02X ", data[i]);
    }
    putchar('\n');
}
