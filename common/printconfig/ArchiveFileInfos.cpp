/*
 * Turns the description of one archived document into a single line of "key=value|" pairs. Format
 * appends the pairs in a fixed order: texts go through Escaped, while numbers and the date are
 * plain digits that need no escaping.
 */
#include "ArchiveFileInfos.h"

namespace {

CString Escaped(const CString& value)
{
    CString text;
    for (int i = 0; i < value.GetLength(); ++i) {
        const TCHAR c = value[i];
        // "%" is escaped as well, so that escapes stay unambiguous: "a|b" becomes "a%7Cb", while a
        // literal "%7C" becomes "%257C".
        switch (c) {
        case '%': text += "%25"; break;
        case '|': text += "%7C"; break;
        case '\r': text += "%0D"; break;
        case '\n': text += "%0A"; break;
        default: text += c; break;
        }
    }
    return text;
}

void AddText(CString& text, LPCTSTR key, const CString& value)
{
    CString pair;
    pair.Format("%s=%s|", key, (LPCTSTR)Escaped(value));
    text += pair;
}

void AddNumber(CString& text, LPCTSTR key, DWORD value)
{
    CString pair;
    pair.Format("%s=%u|", key, value);
    text += pair;
}

} // namespace

CArchiveFileInfos::CArchiveFileInfos() : Owner("nobody")
{
}

CArchiveFileInfos::~CArchiveFileInfos() = default;

CString CArchiveFileInfos::Format() const
{
    CString text;
    AddText(text, "SID", SID);
    AddText(text, "Owner", Owner);
    AddText(text, "Server", Server);
    AddText(text, "Printer", Printer);
    AddText(text, "Document", Document);
    AddText(text, "OriginalFileName", OriginalFileName);
    AddText(text, "ArchiveFileName", ArchiveFileName);
    AddNumber(text, "ArchiveFileSize", ArchiveFileSize);
    CString date;
    // Zero padding keeps the width fixed for calendar values; an unset date gives "0000/00/00
    // 00:00:00".
    date.Format("%s=%04d/%02d/%02d %02d:%02d:%02d|", "ArchiveDate", Year, Month, Day, Hour, Minute, Second);
    text += date;
    AddNumber(text, "NotifyUser", NotifyUser);
    AddNumber(text, "PageCount", PageCount);
    return text;
}
