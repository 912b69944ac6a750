#pragma once
// MD4, MD5 and HMAC-MD5 digests of buffers and files, and their text form: 32
// lower-case hexadecimal digits in digest order.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Digests are 16 bytes.
BOOL MD4Buffer(const BYTE* data, UINT length, BYTE* digest);
BOOL MD5Buffer(const BYTE* data, UINT length, BYTE* digest);
CString MD5BufferHex(const BYTE* data, UINT length);

// The file is read without denying others reading or writing it; a read error
// ends it as its end does. FALSE, and the output untouched, when the file
// cannot be opened.
BOOL GetFileMD4(LPCTSTR path, BYTE* digest);
BOOL GetFileMD4Hex(LPCTSTR path, CString& output);
BOOL GetFileMD5(LPCTSTR path, BYTE* digest);
BOOL GetFileMD5Hex(LPCTSTR path, CString& output);

CString DigestToHex(const BYTE* digest);
BOOL IsSameDigestText(LPCTSTR first, LPCTSTR second);

// RFC 2104 with 64-byte blocks; a key longer than a block is replaced by its
// MD5 digest.
void HMACMD5(const BYTE* key, UINT keyLength, const BYTE* data, UINT dataLength, BYTE* digest);
