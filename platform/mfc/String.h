#pragma once
// CString of MFC. TCHAR is char and the text is UTF-8 bytes, so there is one
// CString (CStringA is the same class). Lengths and indexes count bytes; case
// folding and white space are ASCII only, so the bytes of multibyte characters
// are never changed by MakeUpper, MakeLower, CompareNoCase or Trim. A text
// ends at its first NUL unless a length is given.
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win32/Types.h"

class QVAPI CString
{
public:
    CString() = default;
    CString(LPCTSTR text);                // NULL gives the empty text
    CString(LPCTSTR text, int length);    // exactly length bytes of text
    explicit CString(TCHAR ch, int repeat = 1);
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR text);
    CString& operator=(TCHAR ch);

    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR GetString() const { return m_text.c_str(); }
    int GetLength() const { return (int)m_text.size(); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    // index may be the length, which gives the terminating NUL.
    TCHAR GetAt(int index) const;
    TCHAR operator[](int index) const { return GetAt(index); }
    void SetAt(int index, TCHAR ch);

    void SetString(LPCTSTR text);
    void SetString(LPCTSTR text, int length);

    CString& operator+=(const CString& text);
    CString& operator+=(LPCTSTR text);
    CString& operator+=(TCHAR ch);

    int Compare(LPCTSTR text) const;
    int CompareNoCase(LPCTSTR text) const;
    int Collate(LPCTSTR text) const;
    int CollateNoCase(LPCTSTR text) const;

    void Format(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCTSTR format, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormat(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCTSTR charSet) const;
    CString SpanExcluding(LPCTSTR charSet) const;

    int Find(TCHAR ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR charSet) const;

    int Replace(TCHAR oldChar, TCHAR newChar);
    int Replace(LPCTSTR oldText, LPCTSTR newText);
    int Remove(TCHAR ch);
    int Insert(int index, TCHAR ch);
    int Insert(int index, LPCTSTR text);
    int Delete(int index, int count = 1);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    CString& Trim();
    CString& Trim(TCHAR target);
    CString& Trim(LPCTSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR target);
    CString& TrimLeft(LPCTSTR targets);
    CString& TrimRight();
    CString& TrimRight(TCHAR target);
    CString& TrimRight(LPCTSTR targets);

    CString Tokenize(LPCTSTR tokens, int& start) const;

    // The buffer holds at least minLength characters and a NUL; the text's
    // length is what it was (or minLength if longer) until ReleaseBuffer.
    LPTSTR GetBuffer();
    LPTSTR GetBuffer(int minLength);
    LPTSTR GetBufferSetLength(int length);
    // newLength -1 takes the length up to the first NUL in the buffer.
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength);
    void Preallocate(int length);
    void FreeExtra();

private:
    std::string m_text;
};

typedef CString CStringA;

QVAPI CString operator+(const CString& left, const CString& right);
QVAPI CString operator+(const CString& left, LPCTSTR right);
QVAPI CString operator+(LPCTSTR left, const CString& right);
QVAPI CString operator+(const CString& left, TCHAR right);
QVAPI CString operator+(TCHAR left, const CString& right);

inline bool operator==(const CString& left, const CString& right) { return left.Compare(right) == 0; }
inline bool operator==(const CString& left, LPCTSTR right) { return left.Compare(right) == 0; }
inline bool operator==(LPCTSTR left, const CString& right) { return right.Compare(left) == 0; }
inline bool operator!=(const CString& left, const CString& right) { return left.Compare(right) != 0; }
inline bool operator!=(const CString& left, LPCTSTR right) { return left.Compare(right) != 0; }
inline bool operator!=(LPCTSTR left, const CString& right) { return right.Compare(left) != 0; }
inline bool operator<(const CString& left, const CString& right) { return left.Compare(right) < 0; }
inline bool operator<(const CString& left, LPCTSTR right) { return left.Compare(right) < 0; }
inline bool operator<(LPCTSTR left, const CString& right) { return right.Compare(left) > 0; }
inline bool operator>(const CString& left, const CString& right) { return left.Compare(right) > 0; }
inline bool operator>(const CString& left, LPCTSTR right) { return left.Compare(right) > 0; }
inline bool operator>(LPCTSTR left, const CString& right) { return right.Compare(left) < 0; }
inline bool operator<=(const CString& left, const CString& right) { return left.Compare(right) <= 0; }
inline bool operator<=(const CString& left, LPCTSTR right) { return left.Compare(right) <= 0; }
inline bool operator<=(LPCTSTR left, const CString& right) { return right.Compare(left) >= 0; }
inline bool operator>=(const CString& left, const CString& right) { return left.Compare(right) >= 0; }
inline bool operator>=(const CString& left, LPCTSTR right) { return left.Compare(right) >= 0; }
inline bool operator>=(LPCTSTR left, const CString& right) { return right.Compare(left) <= 0; }

// Hashing by the exact bytes, as the maps compare keys.
template<>
struct std::hash<CString> {
    size_t operator()(const CString& text) const noexcept
    {
        return std::hash<std::string_view>()(std::string_view(text.GetString(), (size_t)text.GetLength()));
    }
};
