#include "PortValues.h"

#include <vector>

BOOL QueryPortText(CRegistry& key, LPCTSTR name, DWORD capacity, CString& text)
{
    // Room for the text, its NUL and one more, so that the read always ends
    // in a NUL even for a value stored without one.
    std::vector<TCHAR> buffer(capacity + 2, 0);
    DWORD size = capacity + 1;
    if (!key.QueryValue(name, NULL, buffer.data(), &size))
        return FALSE;
    text = buffer.data();
    return TRUE;
}
