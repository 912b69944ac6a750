#include "PortValues.h"

#include <vector>

namespace {

// UTF-16 characters of a UTF-8 text: two for a four-byte sequence, one for
// any other sequence (and for a stray byte).
size_t Utf16Length(const TCHAR* text)
{
    size_t length = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if ((*p & 0xC0) == 0x80)
            continue;
        length += *p >= 0xF0 ? 2 : 1;
    }
    return length;
}

} // namespace

BOOL QueryPortText(CRegistry& key, LPCTSTR name, DWORD capacity, CString& text)
{
    // A UTF-16 character takes at most three bytes in UTF-8; one more byte
    // for the zero, and a zero after it for a value stored without one.
    const DWORD bytes = capacity * 3 + 1;
    std::vector<TCHAR> buffer(bytes + 1, 0);
    DWORD size = bytes;
    if (!key.QueryValue(name, NULL, buffer.data(), &size) || Utf16Length(buffer.data()) > capacity)
        return FALSE;
    text = buffer.data();
    return TRUE;
}
