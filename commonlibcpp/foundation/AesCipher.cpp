#include "foundation/AesCipher.h"

#include <string.h>

namespace {

void SetKey(AesCipher& cipher, RijndaelContext& context, const BYTE* key, int bits)
{
    cipher.blockSize = 16;
    cipher.keyLength = bits;
    RijndaelMakeKey(context, 16, key, bits / 8);
}

void SetIv(RijndaelContext& context, const BYTE* iv)
{
    for (int i = 0; i < 4; i++, iv += 4)
        context.chain[i] = ((DWORD)iv[0] << 24) | ((DWORD)iv[1] << 16) | ((DWORD)iv[2] << 8) | iv[3];
}

// The round keys are the key in another form: they do not outlive the call.
struct ScopedContext {
    RijndaelContext context;
    ~ScopedContext() { explicit_bzero(&context, sizeof context); }
};

} // namespace

void AesCipherInit(AesCipher& cipher)
{
    cipher = AesCipher();
}

void AesSetEncryptKey128(AesCipher& cipher, const BYTE* key)
{
    SetKey(cipher, cipher.encryptContext, key, 128);
}

void AesSetEncryptKey192(AesCipher& cipher, const BYTE* key)
{
    SetKey(cipher, cipher.encryptContext, key, 192);
}

void AesSetEncryptKey256(AesCipher& cipher, const BYTE* key)
{
    SetKey(cipher, cipher.encryptContext, key, 256);
}

void AesSetDecryptKey128(AesCipher& cipher, const BYTE* key)
{
    SetKey(cipher, cipher.decryptContext, key, 128);
}

void AesSetDecryptKey192(AesCipher& cipher, const BYTE* key)
{
    SetKey(cipher, cipher.decryptContext, key, 192);
}

void AesSetDecryptKey256(AesCipher& cipher, const BYTE* key)
{
    SetKey(cipher, cipher.decryptContext, key, 256);
}

void AesSetEncryptIv(AesCipher& cipher, const BYTE* iv)
{
    SetIv(cipher.encryptContext, iv);
}

void AesSetDecryptIv(AesCipher& cipher, const BYTE* iv)
{
    SetIv(cipher.decryptContext, iv);
}

BOOL AesEncryptCbc(AesCipher& cipher, BYTE* data, int length)
{
    return CbcEncrypt(data, length, cipher.encryptContext);
}

BOOL AesDecryptCbc(AesCipher& cipher, BYTE* data, int length)
{
    return CbcDecrypt(data, length, cipher.decryptContext);
}

BOOL AesEncryptCtr(AesCipher& cipher, BYTE* data, int length)
{
    return CtrCrypt(data, length, cipher.encryptContext);
}

BOOL AesDecryptCtr(AesCipher& cipher, BYTE* data, int length)
{
    return CtrCrypt(data, length, cipher.decryptContext);
}

void AesEncryptBuffer(const BYTE* key, BYTE* data, int length)
{
    ScopedContext scoped;
    RijndaelMakeKey(scoped.context, 16, key, 32);
    CbcEncrypt(data, length, scoped.context);
}

void AesDecryptBuffer(const BYTE* key, BYTE* data, int length)
{
    ScopedContext scoped;
    RijndaelMakeKey(scoped.context, 16, key, 32);
    CbcDecrypt(data, length, scoped.context);
}

void AesDecryptCbc128(const BYTE* key, const BYTE* iv, BYTE* data, int length)
{
    ScopedContext scoped;
    RijndaelMakeKey(scoped.context, 16, key, 16);
    SetIv(scoped.context, iv);
    CbcDecrypt(data, length, scoped.context);
}
