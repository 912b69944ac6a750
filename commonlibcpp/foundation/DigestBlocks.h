#pragma once
// The block buffering and length padding that MD4 and MD5 share: both take
// 64-byte blocks, count the message in bits, low word first, and pad to 56
// bytes of the last block before the 8-byte bit count.
#include <cstring>

#include "platform/win32/Types.h"

typedef void (*DigestTransform)(DWORD* state, const BYTE* block);

inline void DigestUpdate(DigestTransform transform, DWORD* state, DWORD* count, BYTE* block, const BYTE* data,
                         UINT length)
{
    if (length == 0)
        return;
    UINT index = (count[0] >> 3) & 0x3F;
    count[0] += length << 3;
    if (count[0] < (length << 3))
        count[1]++;
    count[1] += length >> 29;

    UINT used = 0;
    UINT free = 64 - index;
    if (length >= free) {
        memcpy(block + index, data, free);
        transform(state, block);
        for (used = free; length - used >= 64; used += 64)
            transform(state, data + used);
        index = 0;
    }
    memcpy(block + index, data + used, length - used);
}

inline void DigestFinal(DigestTransform transform, DWORD* state, DWORD* count, BYTE* block, BYTE* digest)
{
    static const BYTE kPadding[64] = {0x80};
    BYTE bits[8];
    for (int i = 0; i < 8; i++)
        bits[i] = (BYTE)(count[i / 4] >> (8 * (i % 4)));
    UINT index = (count[0] >> 3) & 0x3F;
    DigestUpdate(transform, state, count, block, kPadding, index < 56 ? 56 - index : 120 - index);
    DigestUpdate(transform, state, count, block, bits, 8);
    for (int i = 0; i < 16; i++)
        digest[i] = (BYTE)(state[i / 4] >> (8 * (i % 4)));
}
