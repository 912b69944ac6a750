#pragma once
// AES over the Rijndael core: a cipher object with a context for each
// direction, and the buffer functions that key a fresh context per call.
#include "foundation/Rijndael.h"
#include "platform/win32/Types.h"

struct AesCipher {
    int blockSize = 16;  // bytes
    int keyLength = 256; // bits, of the last key set-up
    RijndaelContext encryptContext;
    RijndaelContext decryptContext;
};

// Block size 16, key length 256 and both contexts cleared.
void AesCipherInit(AesCipher& cipher);
void AesSetEncryptKey128(AesCipher& cipher, const BYTE* key);
void AesSetEncryptKey192(AesCipher& cipher, const BYTE* key);
void AesSetEncryptKey256(AesCipher& cipher, const BYTE* key);
void AesSetDecryptKey128(AesCipher& cipher, const BYTE* key);
void AesSetDecryptKey192(AesCipher& cipher, const BYTE* key);
void AesSetDecryptKey256(AesCipher& cipher, const BYTE* key);
// 16 bytes into the first four chaining words, big-endian.
void AesSetEncryptIv(AesCipher& cipher, const BYTE* iv);
void AesSetDecryptIv(AesCipher& cipher, const BYTE* iv);
// The chaining functions of Rijndael.h with the context of the direction;
// FALSE when that context has no key yet.
BOOL AesEncryptCbc(AesCipher& cipher, BYTE* data, int length);
BOOL AesDecryptCbc(AesCipher& cipher, BYTE* data, int length);
BOOL AesEncryptCtr(AesCipher& cipher, BYTE* data, int length);
BOOL AesDecryptCtr(AesCipher& cipher, BYTE* data, int length);

// AES-256-CBC in place from a zero chaining value, so calls are independent.
// Callers pad their data to whole 16-byte blocks (see CbcEncrypt).
void AesEncryptBuffer(const BYTE* key, BYTE* data, int length);
void AesDecryptBuffer(const BYTE* key, BYTE* data, int length);
// AES-128-CBC decryption in place from the 16-byte IV.
void AesDecryptCbc128(const BYTE* key, const BYTE* iv, BYTE* data, int length);
