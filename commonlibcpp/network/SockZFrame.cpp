/*
 * Supplies the protocol key: the built-in one is copied first, and a registry value replaces it
 * only if it is a string of exactly the right length made of hex digits.
 */
#include "network/SockZFrame.h"

#include <string.h>

#include "platform/registry/WinReg.h"

namespace {

const char kKeyPath[] = "Software\\Maltro\\Quorvane";
const char kKeyValueName[] = "SockZEncryptionKey";

// The key of every peer that predates the setting.
const BYTE kBuiltInKey[SOCKZ_KEY_LENGTH] = {
    0xd0, 0x0d, 0xfe, 0xed, 0xd0, 0x0d, 0xfe, 0xed, 0xd0, 0x0d, 0xfe, 0xed, 0xd0, 0x0d, 0xfe, 0xed,
    0xd0, 0x0d, 0xfe, 0xed, 0xd0, 0x0d, 0xfe, 0xed, 0xd0, 0x0d, 0xfe, 0xed, 0xd0, 0x0d, 0xfe, 0xed,
};

// Takes both cases, so 'B' and 'b' give 11; -1 marks anything else.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void GetSockZProtocolKey(BYTE* key)
{
    memcpy(key, kBuiltInKey, SOCKZ_KEY_LENGTH);
    HKEY handle = NULL;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return;
    char text[2 * SOCKZ_KEY_LENGTH + 2] = {};
    DWORD type = REG_NONE;
    // One byte is held back so that the text stays NUL-terminated for strlen.
    DWORD size = sizeof text - 1;
    LONG result = RegQueryValueEx(handle, kKeyValueName, NULL, &type, (LPBYTE)text, &size);
    RegCloseKey(handle);
    BYTE parsed[SOCKZ_KEY_LENGTH];
    bool valid = result == ERROR_SUCCESS && type == REG_SZ && strlen(text) == 2 * SOCKZ_KEY_LENGTH;
    for (int i = 0; valid && i < SOCKZ_KEY_LENGTH; i++) {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        valid = high >= 0 && low >= 0;
        // "4B" gives 16 * 4 + 11 = 75. Parsing aside keeps a half-read value out of key.
        parsed[i] = (BYTE)(16 * high + low);
    }
    if (valid)
        memcpy(key, parsed, SOCKZ_KEY_LENGTH);
    explicit_bzero(text, sizeof text);
    explicit_bzero(parsed, sizeof parsed);
}
