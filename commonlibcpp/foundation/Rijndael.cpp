#include "foundation/Rijndael.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr BYTE XTime(BYTE x)
{
    return (BYTE)((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

constexpr BYTE Multiply(BYTE a, BYTE b)
{
    BYTE product = 0;
    for (; b != 0; b >>= 1, a = XTime(a))
        if (b & 1)
            product ^= a;
    return product;
}

constexpr BYTE RotateByte(BYTE x, int n)
{
    return (BYTE)((x << n) | (x >> (8 - n)));
}

constexpr DWORD RotateWord(DWORD w, int n)
{
    return n == 0 ? w : (w >> n) | (w << (32 - n));
}

// The tables are built by the compiler from the field arithmetic, so they are
// constant data without 2,000 hand-copied numbers to get wrong.
struct Tables {
    std::array<BYTE, 256> sbox;
    std::array<BYTE, 256> inverseSbox;
    std::array<std::array<DWORD, 256>, 4> encrypt;
    std::array<std::array<DWORD, 256>, 4> decrypt;
};

constexpr Tables MakeTables()
{
    Tables tables{};
    // The powers of 3 run through every non-zero element of GF(2^8), which
    // gives each element's inverse from its logarithm.
    std::array<BYTE, 256> power{};
    std::array<BYTE, 256> logarithm{};
    BYTE x = 1;
    for (int i = 0; i < 255; i++) {
        power[i] = x;
        logarithm[x] = (BYTE)i;
        x = Multiply(x, 3);
    }
    for (int i = 0; i < 256; i++) {
        BYTE inverse = i == 0 ? 0 : power[(255 - logarithm[i]) % 255];
        BYTE s = (BYTE)(inverse ^ RotateByte(inverse, 1) ^ RotateByte(inverse, 2) ^ RotateByte(inverse, 3) ^
                        RotateByte(inverse, 4) ^ 0x63);
        tables.sbox[i] = s;
        tables.inverseSbox[s] = (BYTE)i;
    }
    for (int i = 0; i < 256; i++) {
        BYTE s = tables.sbox[i];
        DWORD e = ((DWORD)Multiply(s, 2) << 24) | ((DWORD)s << 16) | ((DWORD)s << 8) | Multiply(s, 3);
        BYTE v = tables.inverseSbox[i];
        DWORD d = ((DWORD)Multiply(v, 14) << 24) | ((DWORD)Multiply(v, 9) << 16) | ((DWORD)Multiply(v, 13) << 8) |
                  Multiply(v, 11);
        for (int k = 0; k < 4; k++) {
            tables.encrypt[k][i] = RotateWord(e, 8 * k);
            tables.decrypt[k][i] = RotateWord(d, 8 * k);
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

DWORD SubWord(DWORD w)
{
    const auto& s = kTables.sbox;
    return ((DWORD)s[w >> 24] << 24) | ((DWORD)s[(w >> 16) & 0xFF] << 16) | ((DWORD)s[(w >> 8) & 0xFF] << 8) |
           s[w & 0xFF];
}

// InvMixColumns of one round-key word: the decryption tables hold it for the
// inverse S-box of a byte, so the S-box of the byte cancels that out.
DWORD InverseMixColumn(DWORD w)
{
    const auto& s = kTables.sbox;
    const auto& d = kTables.decrypt;
    return d[0][s[w >> 24]] ^ d[1][s[(w >> 16) & 0xFF]] ^ d[2][s[(w >> 8) & 0xFF]] ^ d[3][s[w & 0xFF]];
}

// One full round from in to out; row r of the state moves left by Cr columns.
template <int Nb, int C1, int C2, int C3>
inline void EncryptRound(const DWORD* in, DWORD* out, const DWORD* key)
{
    const auto& t = kTables.encrypt;
#pragma GCC unroll 8
    for (int j = 0; j < Nb; j++)
        out[j] = t[0][in[j] >> 24] ^ t[1][(in[(j + C1) % Nb] >> 16) & 0xFF] ^ t[2][(in[(j + C2) % Nb] >> 8) & 0xFF] ^
                 t[3][in[(j + C3) % Nb] & 0xFF] ^ key[j];
}

// The inverse round: row r moves right by Cr columns.
template <int Nb, int C1, int C2, int C3>
inline void DecryptRound(const DWORD* in, DWORD* out, const DWORD* key)
{
    const auto& t = kTables.decrypt;
#pragma GCC unroll 8
    for (int j = 0; j < Nb; j++)
        out[j] = t[0][in[j] >> 24] ^ t[1][(in[(j + Nb - C1) % Nb] >> 16) & 0xFF] ^
                 t[2][(in[(j + Nb - C2) % Nb] >> 8) & 0xFF] ^ t[3][in[(j + Nb - C3) % Nb] & 0xFF] ^ key[j];
}

// Every Rijndael has an even number of rounds, so the full rounds between
// the first key and the last round go two at a time and one alone, and the
// state never needs copying.
template <int Nb, int C1, int C2, int C3>
void EncryptWords(const RijndaelContext& context, DWORD* block)
{
    const auto& s = kTables.sbox;
    const DWORD* key = context.encryptKeys;
    DWORD state[Nb];
    DWORD next[Nb];
    for (int j = 0; j < Nb; j++)
        state[j] = block[j] ^ key[j];
    int round = 1;
    for (; round + 1 < context.rounds; round += 2) {
        EncryptRound<Nb, C1, C2, C3>(state, next, key + round * Nb);
        EncryptRound<Nb, C1, C2, C3>(next, state, key + (round + 1) * Nb);
    }
    EncryptRound<Nb, C1, C2, C3>(state, next, key + round * Nb);
    key += context.rounds * Nb;
#pragma GCC unroll 8
    for (int j = 0; j < Nb; j++)
        block[j] = (((DWORD)s[next[j] >> 24] << 24) | ((DWORD)s[(next[(j + C1) % Nb] >> 16) & 0xFF] << 16) |
                    ((DWORD)s[(next[(j + C2) % Nb] >> 8) & 0xFF] << 8) | s[next[(j + C3) % Nb] & 0xFF]) ^
                   key[j];
}

template <int Nb, int C1, int C2, int C3>
void DecryptWords(const RijndaelContext& context, DWORD* block)
{
    const auto& s = kTables.inverseSbox;
    const DWORD* key = context.decryptKeys;
    DWORD state[Nb];
    DWORD next[Nb];
    for (int j = 0; j < Nb; j++)
        state[j] = block[j] ^ key[j];
    int round = 1;
    for (; round + 1 < context.rounds; round += 2) {
        DecryptRound<Nb, C1, C2, C3>(state, next, key + round * Nb);
        DecryptRound<Nb, C1, C2, C3>(next, state, key + (round + 1) * Nb);
    }
    DecryptRound<Nb, C1, C2, C3>(state, next, key + round * Nb);
    key += context.rounds * Nb;
#pragma GCC unroll 8
    for (int j = 0; j < Nb; j++)
        block[j] = (((DWORD)s[next[j] >> 24] << 24) | ((DWORD)s[(next[(j + Nb - C1) % Nb] >> 16) & 0xFF] << 16) |
                    ((DWORD)s[(next[(j + Nb - C2) % Nb] >> 8) & 0xFF] << 8) | s[next[(j + Nb - C3) % Nb] & 0xFF]) ^
                   key[j];
}

bool IsSupportedSize(int bytes)
{
    return bytes == 16 || bytes == 24 || bytes == 32;
}

bool IsKeyedForChaining(const RijndaelContext& context)
{
    return context.blockWords == 4 && context.encryptBlock != nullptr && context.decryptBlock != nullptr;
}

void LoadWords(const BYTE* bytes, DWORD* words, int count)
{
    for (int i = 0; i < count; i++, bytes += 4)
        words[i] = ((DWORD)bytes[0] << 24) | ((DWORD)bytes[1] << 16) | ((DWORD)bytes[2] << 8) | bytes[3];
}

void StoreWords(const DWORD* words, BYTE* bytes, int count)
{
    for (int i = 0; i < count; i++, bytes += 4) {
        bytes[0] = (BYTE)(words[i] >> 24);
        bytes[1] = (BYTE)(words[i] >> 16);
        bytes[2] = (BYTE)(words[i] >> 8);
        bytes[3] = (BYTE)words[i];
    }
}

// Hands each 16-byte block to process in place; a last partial block goes
// through a zero-filled copy so nothing past the caller's length is touched.
template <typename Process>
void ForEachBlock(BYTE* data, int length, Process process)
{
    if (length <= 0)
        return;
    int whole = length / 16;
    for (int i = 0; i < whole; i++)
        process(data + 16 * i);
    int tail = length % 16;
    if (tail != 0) {
        BYTE block[16] = {};
        memcpy(block, data + 16 * whole, tail);
        process(block);
        memcpy(data + 16 * whole, block, tail);
    }
}

} // namespace

BOOL RijndaelMakeKey(RijndaelContext& context, int blockSize, const BYTE* key, int keyLength)
{
    if (!IsSupportedSize(blockSize) || !IsSupportedSize(keyLength) || key == NULL)
        return FALSE;
    int nb = blockSize / 4;
    int nk = keyLength / 4;
    int nr = 6 + std::max(nb, nk);
    int total = (nr + 1) * nb;

    DWORD* w = context.encryptKeys;
    std::fill(std::begin(context.encryptKeys), std::end(context.encryptKeys), 0);
    std::fill(std::begin(context.decryptKeys), std::end(context.decryptKeys), 0);
    LoadWords(key, w, nk);
    BYTE roundConstant = 1;
    for (int i = nk; i < total; i++) {
        DWORD t = w[i - 1];
        if (i % nk == 0) {
            t = SubWord((t << 8) | (t >> 24)) ^ ((DWORD)roundConstant << 24);
            roundConstant = XTime(roundConstant);
        } else if (nk > 6 && i % nk == 4) {
            t = SubWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    for (int round = 0; round <= nr; round++)
        for (int j = 0; j < nb; j++) {
            DWORD k = w[(nr - round) * nb + j];
            context.decryptKeys[round * nb + j] = (round == 0 || round == nr) ? k : InverseMixColumn(k);
        }

    switch (nb) {
    case 8:
        context.encryptBlock = EncryptWords<8, 1, 3, 4>;
        context.decryptBlock = DecryptWords<8, 1, 3, 4>;
        break;
    case 6:
        context.encryptBlock = EncryptWords<6, 1, 2, 3>;
        context.decryptBlock = DecryptWords<6, 1, 2, 3>;
        break;
    default:
        context.encryptBlock = EncryptWords<4, 1, 2, 3>;
        context.decryptBlock = DecryptWords<4, 1, 2, 3>;
        break;
    }
    context.blockWords = nb;
    context.rounds = nr;
    return TRUE;
}

BOOL RijndaelEncryptBlock(const RijndaelContext& context, DWORD* block)
{
    if (context.encryptBlock == nullptr)
        return FALSE;
    context.encryptBlock(context, block);
    return TRUE;
}

BOOL RijndaelDecryptBlock(const RijndaelContext& context, DWORD* block)
{
    if (context.decryptBlock == nullptr)
        return FALSE;
    context.decryptBlock(context, block);
    return TRUE;
}

BOOL CbcEncrypt(BYTE* data, int length, RijndaelContext& context)
{
    if (!IsKeyedForChaining(context))
        return FALSE;
    DWORD chain[4];
    std::copy(context.chain, context.chain + 4, chain);
    ForEachBlock(data, length, [&](BYTE* bytes) {
        DWORD block[4];
        LoadWords(bytes, block, 4);
        for (int i = 0; i < 4; i++)
            block[i] ^= chain[i];
        context.encryptBlock(context, block);
        std::copy(block, block + 4, chain);
        StoreWords(block, bytes, 4);
    });
    std::copy(chain, chain + 4, context.chain);
    return TRUE;
}

BOOL CbcDecrypt(BYTE* data, int length, RijndaelContext& context)
{
    if (!IsKeyedForChaining(context))
        return FALSE;
    DWORD chain[4];
    std::copy(context.chain, context.chain + 4, chain);
    ForEachBlock(data, length, [&](BYTE* bytes) {
        DWORD cipher[4];
        DWORD block[4];
        LoadWords(bytes, cipher, 4);
        std::copy(cipher, cipher + 4, block);
        context.decryptBlock(context, block);
        for (int i = 0; i < 4; i++)
            block[i] ^= chain[i];
        std::copy(cipher, cipher + 4, chain);
        StoreWords(block, bytes, 4);
    });
    std::copy(chain, chain + 4, context.chain);
    return TRUE;
}

BOOL CtrCrypt(BYTE* data, int length, RijndaelContext& context)
{
    if (!IsKeyedForChaining(context))
        return FALSE;
    DWORD counter[4];
    std::copy(context.chain, context.chain + 4, counter);
    ForEachBlock(data, length, [&](BYTE* bytes) {
        DWORD stream[4];
        std::copy(counter, counter + 4, stream);
        context.encryptBlock(context, stream);
        BYTE keyStream[16];
        StoreWords(stream, keyStream, 4);
        for (int i = 0; i < 16; i++)
            bytes[i] ^= keyStream[i];
        for (int i = 3; i >= 0; i--)
            if (++counter[i] != 0)
                break;
    });
    std::copy(counter, counter + 4, context.chain);
    return TRUE;
}
