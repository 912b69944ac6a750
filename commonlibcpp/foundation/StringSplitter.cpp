#include "foundation/StringSplitter.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/InvalidArgException.h"

namespace {

const TCHAR kDefaultSeparator = '|';

bool IsContinuationByte(TCHAR ch)
{
    return ((unsigned char)ch & 0xC0) == 0x80;
}

// The first count characters of a UTF-8 text (all of it when shorter), so that
// a multi-byte character counts as one, as the code page rules do on Windows.
CString CharacterPrefix(LPCTSTR text, int count)
{
    const TCHAR* end = text;
    for (int n = 0; *end && n < count; ++n) {
        ++end;
        while (*end && IsContinuationByte(*end))
            ++end;
    }
    return CString(text, (int)(end - text));
}

} // namespace

CStringSplitter::CStringSplitter(LPCTSTR text, TCHAR separator, BOOL keepSeparator, BOOL trim, TCHAR quoteChar)
    : m_separator(separator), m_quoteChar(quoteChar), m_keepSeparator(keepSeparator), m_trim(trim)
{
    Split(text);
}

CStringSplitter::CStringSplitter(LPCTSTR text, LPCTSTR separator, BOOL keepSeparator, BOOL trim, TCHAR quoteChar)
    : m_separator(kDefaultSeparator), m_quoteChar(quoteChar), m_keepSeparator(keepSeparator), m_trim(trim)
{
    Split(text, separator);
}

void CStringSplitter::Split(LPCTSTR text, TCHAR separator, TCHAR quoteChar)
{
    if (separator)
        m_separator = separator;
    if (quoteChar)
        m_quoteChar = quoteChar;
    // A separator of NUL would match the end of the text: it cuts nothing.
    SplitAt(text, m_separator ? CString(m_separator) : CString());
}

void CStringSplitter::Split(LPCTSTR text, LPCTSTR separator, TCHAR quoteChar)
{
    m_separatorString = separator;
    if (quoteChar)
        m_quoteChar = quoteChar;
    SplitAt(text, m_separatorString);
}

void CStringSplitter::SplitAt(LPCTSTR text, const CString& separator)
{
    // Copied first: the text may be one of the tokens about to go.
    const bool isNull = text == NULL;
    const CString work(text);
    RemoveAll();
    m_text = work;
    if (isNull)
        return;
    const size_t separatorLength = (size_t)separator.GetLength();
    const TCHAR* start = work;
    if (separatorLength == 0) {
        AddToken(start, std::strlen(start), NULL);
        return;
    }
    if (!m_quoteChar) {
        while (const TCHAR* found = std::strstr(start, separator)) {
            AddToken(start, (size_t)(found - start), &separator);
            start = found + separatorLength;
        }
        AddToken(start, std::strlen(start), NULL);
        return;
    }
    // The quote state carries over from token to token.
    bool inQuotes = false;
    const TCHAR* at = start;
    while (*at) {
        if (*at == m_quoteChar) {
            inQuotes = !inQuotes;
            ++at;
        } else if (!inQuotes && std::strncmp(at, separator, separatorLength) == 0) {
            AddToken(start, (size_t)(at - start), &separator);
            at += separatorLength;
            start = at;
        } else {
            ++at;
        }
    }
    AddToken(start, (size_t)(at - start), NULL);
}

void CStringSplitter::AddToken(LPCTSTR start, size_t length, const CString* separator)
{
    CString token(start, (int)length);
    if (m_keepSeparator && separator)
        token += *separator;
    if (m_trim)
        token.Trim();
    Add(token);
}

CString CStringSplitter::GetAt(INT_PTR index) const
{
    if (index < 0)
        AfxThrowInvalidArgException();
    if (index >= GetSize())
        return CString();
    return CStringArray::GetAt(index);
}

void CStringSplitter::GetAt(INT_PTR index, LPTSTR buffer, int bufferSize) const
{
    const CString token = GetAt(index);
    if (!buffer || bufferSize <= 0)
        return;
    int length = std::min(token.GetLength(), bufferSize - 1);
    // A character cut in two would leave an invalid byte at the end.
    if (length < token.GetLength())
        while (length > 0 && IsContinuationByte(token[length]))
            --length;
    std::memcpy(buffer, token.GetString(), (size_t)length);
    buffer[length] = '\0';
}

INT_PTR CStringSplitter::Find(LPCTSTR text, BOOL ignoreCase, int length) const
{
    const CString wanted = length < 0 ? CString(text) : CharacterPrefix(text ? text : "", length);
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CString& token = CStringArray::GetAt(i);
        const CString compared = length < 0 ? token : CharacterPrefix(token, length);
        if ((ignoreCase ? compared.CompareNoCase(wanted) : compared.Compare(wanted)) == 0)
            return i;
    }
    return -1;
}

void CStringSplitter::CopyTo(CStringArray& strings) const
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        strings.Add(CStringArray::GetAt(i));
}

TCHAR CStringSplitter::SetSeparator(TCHAR separator)
{
    const TCHAR previous = m_separator;
    m_separator = separator;
    return previous;
}

TCHAR CStringSplitter::SetQuoteChar(TCHAR quoteChar)
{
    const TCHAR previous = m_quoteChar;
    m_quoteChar = quoteChar;
    return previous;
}

void CStringSplitter::ResetOptions()
{
    m_separator = kDefaultSeparator;
    m_keepSeparator = FALSE;
    m_trim = FALSE;
}
