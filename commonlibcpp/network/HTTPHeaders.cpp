#include "network/HTTPHeaders.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

int CHTTPHeaders::Parse(LPCTSTR text)
{
    int index = 0;
    LPCTSTR rest = text ? text : "";
    for (;;) {
        LPCTSTR end = strstr(rest, "\r\n");
        if (!end) {
            ParseLine(rest, index);
            break;
        }
        if (end == rest)
            break;
        ParseLine(CString(rest, (int)(end - rest)), index);
        ++index;
        rest = end + 2;
    }
    return (int)GetSize();
}

void CHTTPHeaders::ParseLine(LPCTSTR line, int index)
{
    const CString text(line);
    if (index == 0) {
        const int first = text.Find(' ');
        if (first < 0 || first + 1 >= text.GetLength())
            return;
        const int second = text.Find(' ', first + 1);
        if (second < 0)
            return;
        httpver = text.Left(first);
        HTTPCode = atoi(text.Mid(first + 1, second - first - 1));
        message = text.Mid(second + 1);
        return;
    }
    CHTTPHeader header;
    const int colon = text.Find(':');
    if (colon < 0) {
        header.Name = text;
    } else {
        header.Name = text.Left(colon);
        header.Name.TrimRight();
        header.Value = text.Mid(colon + 1);
        header.Value.TrimLeft();
    }
    Add(header);
}

const CHTTPHeader* CHTTPHeaders::Find(LPCTSTR name) const
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).Name.CompareNoCase(name) == 0)
            return &GetAt(i);
    return nullptr;
}
