#pragma once
// Stored secrets as "{CRYPTED_VALUE}" followed by upper-case hexadecimal
// AES-256-CBC cipher text (zero IV) of the text, its terminating zero and zero
// bytes up to a whole block; a text without the prefix reads back unchanged.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

constexpr int VALUE_KEY_LENGTH = 32;

// The key the value functions use when their caller passes none: the machine
// value "ValueEncryptionKey" under HKLM "Software\Maltro\Quorvane", 64
// hexadecimal digits, read at each call; without a well-formed value it is
// the built-in key under which the values already stored were written.
void GetDefaultValueKey(BYTE* key);

// A key kept as a setting: the machine value of that name under HKLM
// "Software\Maltro\Quorvane", exactly twice the length in hexadecimal
// digits. FALSE, and the key untouched, when it is absent or malformed (or
// longer than VALUE_KEY_LENGTH bytes).
BOOL ReadKeySetting(LPCTSTR valueName, BYTE* key, int length);

// An empty text gives an empty output, without the prefix. A null key selects
// GetDefaultValueKey. FALSE, and the output untouched, for a text that is not
// UTF-8, which DecryptValue would refuse to give back.
BOOL EncryptValue(LPCTSTR text, CString& output, const BYTE* key = NULL);
// TRUE, and the text itself, when it has no prefix (compared without regard to
// case). FALSE, and the output untouched, when what follows the prefix is not
// whole blocks of upper-case hexadecimal digits, or when it does not decipher
// to UTF-8 text ended by its zero and zero padding within the last block: a
// wrong key or damaged cipher text is refused, not passed on as garbage.
BOOL DecryptValue(LPCTSTR text, CString& output, const BYTE* key = NULL);
BOOL IsEncryptedValue(LPCTSTR text);
// The hexadecimal part alone, under a key the caller must give; an empty text
// still gives one block, holding the zero. Results as above.
BOOL EncryptPlainHex(const BYTE* key, LPCTSTR text, CString& output);
BOOL DecryptPlainHex(const BYTE* key, LPCTSTR hex, CString& output);

// A character counts c - '0' up to '9' (compared as a signed byte) and c - 55
// above, the byte being 16 x high + low modulo 256: exact for upper-case
// hexadecimal, some byte for anything else.
BYTE HexPairToByte(TCHAR high, TCHAR low);
// "%02X " per byte to standard output, 16 to a line with an extra blank before
// the ninth, and a line break at the end.
void HexDump(const BYTE* data, int count);
