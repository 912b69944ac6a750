#pragma once
// An MD5 digest (RFC 1321) in progress. Final does not reset the context;
// Init starts it again.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CMD5Context
{
public:
    CMD5Context();
    virtual ~CMD5Context() = default;

    void Init();
    void Update(const BYTE* data, UINT length);
    // Pads, appends the bit count and writes the 16-byte digest.
    void Final(BYTE* digest);
    // Final, then the digest as 32 lower-case hexadecimal digits.
    void GetHexDigest(CString& output);

private:
    DWORD m_state[4];
    DWORD m_count[2]; // message bits, low word first
    BYTE m_block[64];
};
