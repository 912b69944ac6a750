#include "foundation/MD5Context.h"
#include "foundation/DigestBlocks.h"

#include <cstring>

#include "foundation/Digest.h"

namespace {

// floor(|sin(i + 1)| x 2^32), RFC 1321 section 3.4.
const DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline DWORD RotateLeft(DWORD x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline DWORD Mix(int round, DWORD x, DWORD y, DWORD z)
{
    switch (round) {
    case 0:
        return z ^ (x & (y ^ z));
    case 1:
        return y ^ (z & (x ^ y));
    case 2:
        return x ^ y ^ z;
    default:
        return y ^ (x | ~z);
    }
}

// The message word of step i: in order, then from 1 by 5, from 5 by 3 and
// from 0 by 7, modulo 16.
constexpr int WordOf(int i)
{
    return i < 16 ? i : i < 32 ? (1 + 5 * i) % 16 : i < 48 ? (5 + 3 * i) % 16 : (7 * i) % 16;
}

void Transform(DWORD* state, const BYTE* block)
{
    DWORD x[16];
    for (int i = 0; i < 16; i++, block += 4)
        x[i] = block[0] | ((DWORD)block[1] << 8) | ((DWORD)block[2] << 16) | ((DWORD)block[3] << 24);
    // The words a, b, c, d turn one place each step: v[(64 - i) % 4] is the
    // word the step changes. Unrolled, every index is a constant.
    DWORD v[4] = {state[0], state[1], state[2], state[3]};
#pragma GCC unroll 64
    for (int i = 0; i < 64; i++) {
        DWORD& a = v[(64 - i) % 4];
        DWORD b = v[(65 - i) % 4];
        a = b + RotateLeft(a + Mix(i / 16, b, v[(66 - i) % 4], v[(67 - i) % 4]) + x[WordOf(i)] + kSine[i],
                           kShift[i / 16][i % 4]);
    }
    for (int i = 0; i < 4; i++)
        state[i] += v[i];
}

} // namespace

CMD5Context::CMD5Context()
{
    Init();
}

void CMD5Context::Init()
{
    m_state[0] = 0x67452301u;
    m_state[1] = 0xEFCDAB89u;
    m_state[2] = 0x98BADCFEu;
    m_state[3] = 0x10325476u;
    m_count[0] = m_count[1] = 0;
    memset(m_block, 0, sizeof m_block);
}

void CMD5Context::Update(const BYTE* data, UINT length)
{
    DigestUpdate(Transform, m_state, m_count, m_block, data, length);
}

void CMD5Context::Final(BYTE* digest)
{
    DigestFinal(Transform, m_state, m_count, m_block, digest);
}

void CMD5Context::GetHexDigest(CString& output)
{
    BYTE digest[16];
    Final(digest);
    output = DigestToHex(digest);
}
