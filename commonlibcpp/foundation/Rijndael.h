#pragma once
// The Rijndael cipher with table-driven rounds (AES of FIPS-197 when the block
// is 16 bytes), and CBC and CTR chaining in place on 16-byte blocks. A block
// handed to the single-block operations is an array of block-words 32-bit
// words, each holding four bytes of the block in big-endian order.
#include "platform/win32/Types.h"

struct RijndaelContext;

typedef void (*RijndaelBlockOperation)(const RijndaelContext& context, DWORD* block);

// The state of one keyed cipher. The operations are chosen by the block size
// at key set-up, so the rounds never test it per block.
struct RijndaelContext {
    DWORD encryptKeys[120] = {};
    DWORD decryptKeys[120] = {}; // schedule of the equivalent inverse cipher
    RijndaelBlockOperation encryptBlock = nullptr;
    RijndaelBlockOperation decryptBlock = nullptr;
    // IV of CBC or counter of CTR, loaded big-endian; the chaining modes use
    // the first four words.
    DWORD chain[8] = {};
    int blockWords = 0;
    int rounds = 0;
};

// Blocks and keys of 16, 24 or 32 bytes; FALSE, and the context unchanged, for
// other sizes. The chaining value is left as it was.
BOOL RijndaelMakeKey(RijndaelContext& context, int blockSize, const BYTE* key, int keyLength);
// FALSE when the context was never keyed.
BOOL RijndaelEncryptBlock(const RijndaelContext& context, DWORD* block);
BOOL RijndaelDecryptBlock(const RijndaelContext& context, DWORD* block);

// Each works in place on ceil(length / 16) blocks and carries the chaining
// value over to the next call; a length of 0 or less does nothing. Only the
// length bytes are read and written: a last partial block is processed as if
// zero bytes filled it, and only its own bytes are written back. For CTR that
// is exact; CBC cipher text of a partial block cannot be deciphered again, so
// CBC callers pad to whole blocks. FALSE, and nothing done, when the context
// is not keyed for 16-byte blocks.
BOOL CbcEncrypt(BYTE* data, int length, RijndaelContext& context);
BOOL CbcDecrypt(BYTE* data, int length, RijndaelContext& context);
// Encrypts and decrypts alike: the data is XORed with the encrypted counter,
// which counts up as one 128-bit big-endian number per block.
BOOL CtrCrypt(BYTE* data, int length, RijndaelContext& context);
