#include "foundation/MD4Context.h"
#include "foundation/DigestBlocks.h"

#include <cstring>

namespace {

inline DWORD RotateLeft(DWORD x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline DWORD F(DWORD x, DWORD y, DWORD z)
{
    return (x & y) | (~x & z);
}

inline DWORD G(DWORD x, DWORD y, DWORD z)
{
    return (x & y) | (x & z) | (y & z);
}

inline DWORD H(DWORD x, DWORD y, DWORD z)
{
    return x ^ y ^ z;
}

void Transform(DWORD* state, const BYTE* block)
{
    static const int kOrder2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static const int kShift1[4] = {3, 7, 11, 19};
    static const int kShift2[4] = {3, 5, 9, 13};
    static const int kShift3[4] = {3, 9, 11, 15};
    DWORD x[16];
    for (int i = 0; i < 16; i++, block += 4)
        x[i] = block[0] | ((DWORD)block[1] << 8) | ((DWORD)block[2] << 16) | ((DWORD)block[3] << 24);
    // The words a, b, c, d turn one place each step: v[(16 - i) % 4] is the
    // word the step changes.
    DWORD v[4] = {state[0], state[1], state[2], state[3]};
    for (int i = 0; i < 16; i++) {
        DWORD& a = v[(16 - i) % 4];
        a = RotateLeft(a + F(v[(17 - i) % 4], v[(18 - i) % 4], v[(19 - i) % 4]) + x[i], kShift1[i % 4]);
    }
    for (int i = 0; i < 16; i++) {
        DWORD& a = v[(16 - i) % 4];
        a = RotateLeft(a + G(v[(17 - i) % 4], v[(18 - i) % 4], v[(19 - i) % 4]) + x[kOrder2[i]] + 0x5A827999u,
                       kShift2[i % 4]);
    }
    for (int i = 0; i < 16; i++) {
        DWORD& a = v[(16 - i) % 4];
        a = RotateLeft(a + H(v[(17 - i) % 4], v[(18 - i) % 4], v[(19 - i) % 4]) + x[kOrder3[i]] + 0x6ED9EBA1u,
                       kShift3[i % 4]);
    }
    for (int i = 0; i < 4; i++)
        state[i] += v[i];
}

} // namespace

CMD4Context::CMD4Context()
    : m_state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u}, m_count{0, 0}, m_block{}
{
}

void CMD4Context::Update(const BYTE* data, UINT length)
{
    DigestUpdate(Transform, m_state, m_count, m_block, data, length);
}

void CMD4Context::Final(BYTE* digest)
{
    DigestFinal(Transform, m_state, m_count, m_block, digest);
}
