#pragma once
// The head of an HTTP reply from a proxy: the status line and the header
// lines in the order received, duplicates included.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

struct CHTTPHeader
{
    CString Name;
    CString Value;
};

class CHTTPHeaders : public CArray<CHTTPHeader, const CHTTPHeader&>
{
public:
    // Parses lines up to the first empty one; text after the last CR LF is
    // one more line. A second parse appends. Returns the number of headers.
    int Parse(LPCTSTR text);
    // Index 0 is the status line, which sets nothing unless it has a version,
    // a code and a reason phrase.
    void ParseLine(LPCTSTR line, int index);
    // The first header of that name, compared without regard to case; NULL
    // when there is none.
    const CHTTPHeader* Find(LPCTSTR name) const;

    int HTTPCode = 0;
    CString httpver;
    CString message;
};
