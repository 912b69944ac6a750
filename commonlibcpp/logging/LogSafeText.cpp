#include "logging/LogSafeText.h"

CString LogSafeText(LPCTSTR text)
{
    CString safe;
    for (LPCTSTR p = text ? text : ""; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c < 0x20 || c == 0x7F)
            safe.AppendFormat("\\x%02X", c);
        else
            safe += (TCHAR)c;
    }
    return safe;
}
