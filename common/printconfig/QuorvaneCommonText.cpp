/*
 * Small independent text and percentage helpers that keep no state between calls; most of the text
 * ones read a null input as an empty text.
 */
#include "QuorvaneCommonText.h"

#include <cstring>

#include "foundation/StringSplitter.h"
#include "foundation/ValueEncryption.h"

namespace CQuorvaneCommon {

void SplitHostPort(LPCTSTR text, LPCTSTR defaultPort, CString& host, CString& port)
{
    CStringSplitter pieces(text ? text : "", ':');
    host = pieces.GetAt(0);
    port = pieces.GetSize() > 1 ? pieces.GetAt(1) : CString(defaultPort);
}

CString SanitizeName(LPCTSTR name)
{
    CString safe(name ? name : "");
    for (int i = 0; i < safe.GetLength(); ++i) {
        const unsigned char c = (unsigned char)safe[i];
        // strchr also finds the terminating zero of its list, so a zero byte is excluded first.
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || (c != 0 && std::strchr(" #$'()+-.@_{}~", c) != nullptr);
        if (!kept)
            safe.SetAt(i, '_');
    }
    return safe;
}

CString ExpandPrinterNameFormat(LPCTSTR format, LPCTSTR printerName, LPCTSTR server, DWORD sessionId,
                                LPCTSTR userName)
{
    CString session;
    session.Format("%u", (unsigned)sessionId);
    CString name(format ? format : "");
    // The replacements run one after another on the same text, so a placeholder inside an inserted
    // value is expanded by a later step.
    name.Replace("%PRINTER_NAME%", printerName ? printerName : "");
    name.Replace("%QUORVANES_SERVER%", server ? server : "");
    name.Replace("%REMOTE_NAME%", server ? server : "");
    name.Replace("%SESSION_NUM%", session);
    name.Replace("%USER_NAME%", userName ? userName : "");
    return name;
}

void SplitAtFirstBackslash(LPCTSTR text, CString& before, CString& after)
{
    // Only the first backslash counts: "a\b\c" gives "a" and "b\c".
    const CString whole(text ? text : "");
    const int at = whole.Find('\\');
    if (at < 0)
        return;
    before = whole.Left(at);
    after = whole.Mid(at + 1);
}

BOOL EncryptToHexText(LPCTSTR text, CString& hexText)
{
    return EncryptValue(text, hexText);
}

BOOL DecryptHexText(LPCTSTR hexText, CString& text)
{
    return DecryptValue(hexText, text);
}

double PercentSaved(ULONGLONG part, ULONGLONG whole)
{
    // Converting before multiplying avoids 64-bit overflow. 50 of 200 gives 75; a part larger than
    // the whole gives a negative result, 300 of 200 being -50.
    return whole == 0 ? 100.0 : 100.0 - (double)part * 100.0 / (double)whole;
}

double Percent(ULONGLONG part, ULONGLONG whole)
{
    return whole == 0 ? 0.0 : (double)part * 100.0 / (double)whole;
}

} // namespace CQuorvaneCommon
