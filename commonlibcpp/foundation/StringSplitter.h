#pragma once
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"

// A string array filled by cutting a text at a separator character or string,
// optionally honouring a quote character, keeping the separators or trimming
// the tokens.
class CStringSplitter : public CStringArray
{
public:
    CStringSplitter(LPCTSTR text = NULL, TCHAR separator = '|', BOOL keepSeparator = FALSE, BOOL trim = FALSE,
                    TCHAR quoteChar = 0);
    // The separator character becomes the vertical bar.
    CStringSplitter(LPCTSTR text, LPCTSTR separator, BOOL keepSeparator = FALSE, BOOL trim = FALSE,
                    TCHAR quoteChar = 0);

    // A separator or quote character of 0 keeps the current one; a NULL text
    // leaves the array empty; the empty text gives one empty token.
    void Split(LPCTSTR text, TCHAR separator = 0, TCHAR quoteChar = 0);
    // An empty separator string cuts nothing: the text is the one token.
    void Split(LPCTSTR text, LPCTSTR separator, TCHAR quoteChar = 0);

    // The empty text at or past the end; a negative index throws
    // CInvalidArgException*.
    CString GetAt(INT_PTR index) const;
    // The token cut to fit the buffer (at a character boundary) with its NUL.
    void GetAt(INT_PTR index, LPTSTR buffer, int bufferSize) const;

    // The first token equal to the text (in its first length characters when
    // length is not -1), or -1.
    INT_PTR Find(LPCTSTR text, BOOL ignoreCase = FALSE, int length = -1) const;
    // Appends every token to the array.
    void CopyTo(CStringArray& strings) const;

    TCHAR GetSeparator() const { return m_separator; }
    TCHAR SetSeparator(TCHAR separator);
    TCHAR GetQuoteChar() const { return m_quoteChar; }
    TCHAR SetQuoteChar(TCHAR quoteChar);
    const CString& GetSeparatorString() const { return m_separatorString; }
    // Separator back to the vertical bar, keeping and trimming off; the quote
    // character stays.
    void ResetOptions();

private:
    void SplitAt(LPCTSTR text, const CString& separator);
    void AddToken(LPCTSTR start, size_t length, const CString* separator);

    CString m_text;
    CString m_separatorString;
    TCHAR m_separator;
    TCHAR m_quoteChar;
    BOOL m_keepSeparator;
    BOOL m_trim;
};
