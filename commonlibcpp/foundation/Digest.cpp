#include "foundation/Digest.h"

#include <string.h>

#include "foundation/MD4Context.h"
#include "foundation/MD5Context.h"
#include "platform/win32/File.h"

namespace {

const DWORD kChunkSize = 65536;

template <typename Context>
BOOL DigestFile(LPCTSTR path, BYTE* digest)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    Context context;
    BYTE chunk[kChunkSize];
    DWORD read = 0;
    while (ReadFile(file, chunk, kChunkSize, &read, NULL) && read > 0)
        context.Update(chunk, read);
    CloseHandle(file);
    context.Final(digest);
    return TRUE;
}

template <typename Context>
BOOL DigestFileHex(LPCTSTR path, CString& output)
{
    BYTE digest[16];
    if (!DigestFile<Context>(path, digest))
        return FALSE;
    output = DigestToHex(digest);
    return TRUE;
}

} // namespace

BOOL MD4Buffer(const BYTE* data, UINT length, BYTE* digest)
{
    CMD4Context context;
    context.Update(data, length);
    context.Final(digest);
    return TRUE;
}

BOOL MD5Buffer(const BYTE* data, UINT length, BYTE* digest)
{
    CMD5Context context;
    context.Update(data, length);
    context.Final(digest);
    return TRUE;
}

CString MD5BufferHex(const BYTE* data, UINT length)
{
    BYTE digest[16];
    MD5Buffer(data, length, digest);
    return DigestToHex(digest);
}

BOOL GetFileMD4(LPCTSTR path, BYTE* digest)
{
    return DigestFile<CMD4Context>(path, digest);
}

BOOL GetFileMD4Hex(LPCTSTR path, CString& output)
{
    return DigestFileHex<CMD4Context>(path, output);
}

BOOL GetFileMD5(LPCTSTR path, BYTE* digest)
{
    return DigestFile<CMD5Context>(path, digest);
}

BOOL GetFileMD5Hex(LPCTSTR path, CString& output)
{
    return DigestFileHex<CMD5Context>(path, output);
}

CString DigestToHex(const BYTE* digest)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[33];
    for (int i = 0; i < 16; i++) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    text[32] = 0;
    return CString(text);
}

BOOL IsSameDigestText(LPCTSTR first, LPCTSTR second)
{
    // Case folding of CString touches ASCII letters only, so the bytes of a
    // multibyte character are never taken for another's.
    return CString(first).CompareNoCase(second) == 0;
}

void HMACMD5(const BYTE* key, UINT keyLength, const BYTE* data, UINT dataLength, BYTE* digest)
{
    // The pads hold the key: they are wiped before returning.
    BYTE block[64] = {};
    if (keyLength > 64)
        MD5Buffer(key, keyLength, block);
    else if (keyLength > 0)
        memcpy(block, key, keyLength);
    BYTE pad[64];
    BYTE inner[16];
    CMD5Context context;
    for (int i = 0; i < 64; i++)
        pad[i] = block[i] ^ 0x36;
    context.Update(pad, 64);
    context.Update(data, dataLength);
    context.Final(inner);
    context.Init();
    for (int i = 0; i < 64; i++)
        pad[i] = block[i] ^ 0x5C;
    context.Update(pad, 64);
    context.Update(inner, 16);
    context.Final(digest);
    explicit_bzero(block, sizeof block);
    explicit_bzero(pad, sizeof pad);
    explicit_bzero(inner, sizeof inner);
}
