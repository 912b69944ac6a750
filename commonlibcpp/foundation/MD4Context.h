#pragma once
// An MD4 digest (RFC 1320) in progress. Final does not reset the context: a
// digest is started again with a new context.
#include "platform/win32/Types.h"

class CMD4Context
{
public:
    CMD4Context();
    virtual ~CMD4Context() = default;

    void Update(const BYTE* data, UINT length);
    // Pads, appends the bit count and writes the 16-byte digest.
    void Final(BYTE* digest);

private:
    DWORD m_state[4];
    DWORD m_count[2]; // message bits, low word first
    BYTE m_block[64];
};
