// CString of MFC over a std::string of UTF-8 bytes. Out-of-range indexes where
// MFC asserts assert here too; counts and positions that MFC clamps are
// clamped the same way.
#include "platform/mfc/String.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace {

const char kWhiteSpace[] = " \t\n\v\f\r";

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

std::string AsciiLowered(const char* text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

LPCTSTR OrEmpty(LPCTSTR text)
{
    return text ? text : "";
}

__attribute__((format(printf, 1, 0))) std::string Formatted(const char* format, va_list args)
{
    if (!format)
        return std::string();
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    if ((size_t)length < sizeof(small))
        return std::string(small, (size_t)length);
    std::string out((size_t)length, '\0');
    va_copy(copy, args);
    std::vsnprintf(out.data(), out.size() + 1, format, copy);
    va_end(copy);
    return out;
}

} // namespace

CString::CString(LPCTSTR text) : m_text(OrEmpty(text))
{
}

CString::CString(LPCTSTR text, int length)
{
    if (text && length > 0)
        m_text.assign(text, (size_t)length);
}

CString::CString(TCHAR ch, int repeat)
{
    if (repeat > 0)
        m_text.assign((size_t)repeat, ch);
}

CString& CString::operator=(LPCTSTR text)
{
    m_text.assign(OrEmpty(text));
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    m_text.assign(1, ch);
    return *this;
}

TCHAR CString::GetAt(int index) const
{
    assert(index >= 0 && index <= GetLength());
    return m_text.c_str()[index];
}

void CString::SetAt(int index, TCHAR ch)
{
    assert(index >= 0 && index < GetLength());
    m_text[(size_t)index] = ch;
}

void CString::SetString(LPCTSTR text)
{
    m_text.assign(OrEmpty(text));
}

void CString::SetString(LPCTSTR text, int length)
{
    if (text && length > 0)
        m_text.assign(text, (size_t)length);
    else
        m_text.clear();
}

CString& CString::operator+=(const CString& text)
{
    m_text.append(text.m_text);
    return *this;
}

CString& CString::operator+=(LPCTSTR text)
{
    m_text.append(OrEmpty(text));
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    m_text.push_back(ch);
    return *this;
}

int CString::Compare(LPCTSTR text) const
{
    return Sign(std::strcmp(m_text.c_str(), OrEmpty(text)));
}

int CString::CompareNoCase(LPCTSTR text) const
{
    const unsigned char* a = (const unsigned char*)m_text.c_str();
    const unsigned char* b = (const unsigned char*)OrEmpty(text);
    for (;; ++a, ++b) {
        unsigned char la = (unsigned char)AsciiLower((char)*a);
        unsigned char lb = (unsigned char)AsciiLower((char)*b);
        if (la != lb)
            return la < lb ? -1 : 1;
        if (!la)
            return 0;
    }
}

int CString::Collate(LPCTSTR text) const
{
    return Sign(std::strcoll(m_text.c_str(), OrEmpty(text)));
}

int CString::CollateNoCase(LPCTSTR text) const
{
    return Sign(std::strcoll(AsciiLowered(m_text.c_str()).c_str(), AsciiLowered(OrEmpty(text)).c_str()));
}

void CString::Format(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    m_text = Formatted(format, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR format, va_list args)
{
    m_text = Formatted(format, args);
}

void CString::AppendFormat(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    // Formatted first: the arguments may point into this text.
    std::string tail = Formatted(format, args);
    va_end(args);
    m_text += tail;
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    const int length = GetLength();
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first >= length)
        return CString();
    if (count > length - first)
        count = length - first;
    return CString(m_text.c_str() + first, count);
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    const int length = GetLength();
    if (count < 0)
        count = 0;
    if (count > length)
        count = length;
    return CString(m_text.c_str() + (length - count), count);
}

CString CString::SpanIncluding(LPCTSTR charSet) const
{
    return Left((int)std::strspn(m_text.c_str(), OrEmpty(charSet)));
}

CString CString::SpanExcluding(LPCTSTR charSet) const
{
    return Left((int)std::strcspn(m_text.c_str(), OrEmpty(charSet)));
}

int CString::Find(TCHAR ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t at = m_text.find(ch, (size_t)start);
    return at == std::string::npos ? -1 : (int)at;
}

int CString::Find(LPCTSTR sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, (size_t)start);
    return at == std::string::npos ? -1 : (int)at;
}

int CString::ReverseFind(TCHAR ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : (int)at;
}

int CString::FindOneOf(LPCTSTR charSet) const
{
    if (!charSet || !*charSet)
        return -1;
    size_t at = m_text.find_first_of(charSet);
    return at == std::string::npos ? -1 : (int)at;
}

int CString::Replace(TCHAR oldChar, TCHAR newChar)
{
    if (oldChar == newChar)
        return 0;
    int count = 0;
    for (char& c : m_text) {
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText)
{
    if (!oldText || !*oldText)
        return 0;
    const size_t oldLength = std::strlen(oldText);
    // Copied first: either text may point into this one.
    const std::string from(oldText, oldLength);
    const std::string to(OrEmpty(newText));
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (size_t at; (at = m_text.find(from, pos)) != std::string::npos; pos = at + oldLength) {
        out.append(m_text, pos, at - pos);
        out += to;
        ++count;
    }
    if (count) {
        out.append(m_text, pos, std::string::npos);
        m_text.swap(out);
    }
    return count;
}

int CString::Remove(TCHAR ch)
{
    const size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return (int)(before - m_text.size());
}

int CString::Insert(int index, TCHAR ch)
{
    index = std::clamp(index, 0, GetLength());
    m_text.insert((size_t)index, 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR text)
{
    index = std::clamp(index, 0, GetLength());
    const std::string inserted(OrEmpty(text));
    m_text.insert((size_t)index, inserted);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    const int length = GetLength();
    if (index < 0)
        index = 0;
    if (count > 0 && index < length)
        m_text.erase((size_t)index, (size_t)std::min(count, length - index));
    return GetLength();
}

CString& CString::MakeUpper()
{
    for (char& c : m_text)
        c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_text)
        c = AsciiLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    // Reversed by characters, not bytes, so the text stays valid UTF-8: after
    // reversing the bytes, each run of continuation bytes and the lead byte
    // behind it is turned back.
    std::reverse(m_text.begin(), m_text.end());
    const size_t size = m_text.size();
    for (size_t i = 0; i < size;) {
        if (((unsigned char)m_text[i] & 0xC0) != 0x80) {
            ++i;
            continue;
        }
        size_t lead = i;
        while (lead < size && ((unsigned char)m_text[lead] & 0xC0) == 0x80)
            ++lead;
        if (lead < size && ((unsigned char)m_text[lead] & 0xC0) == 0xC0) {
            std::reverse(m_text.begin() + (std::ptrdiff_t)i, m_text.begin() + (std::ptrdiff_t)lead + 1);
            i = lead + 1;
        } else {
            i = lead;
        }
    }
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::Trim(TCHAR target)
{
    return TrimRight(target).TrimLeft(target);
}

CString& CString::Trim(LPCTSTR targets)
{
    return TrimRight(targets).TrimLeft(targets);
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhiteSpace);
}

CString& CString::TrimLeft(TCHAR target)
{
    m_text.erase(0, m_text.find_first_not_of(target));
    return *this;
}

CString& CString::TrimLeft(LPCTSTR targets)
{
    if (targets && *targets)
        m_text.erase(0, m_text.find_first_not_of(targets));
    return *this;
}

CString& CString::TrimRight()
{
    return TrimRight(kWhiteSpace);
}

CString& CString::TrimRight(TCHAR target)
{
    size_t last = m_text.find_last_not_of(target);
    m_text.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString& CString::TrimRight(LPCTSTR targets)
{
    if (targets && *targets) {
        size_t last = m_text.find_last_not_of(targets);
        m_text.erase(last == std::string::npos ? 0 : last + 1);
    }
    return *this;
}

CString CString::Tokenize(LPCTSTR tokens, int& start) const
{
    const int length = GetLength();
    if (start >= 0 && start < length) {
        const char* place = m_text.c_str() + start;
        const int including = (int)std::strspn(place, OrEmpty(tokens));
        if (start + including < length) {
            const int excluding = (int)std::strcspn(place + including, OrEmpty(tokens));
            const int from = start + including;
            // One past the delimiter that ends the token, even past the end
            // when the token runs to it: the next call then gives -1.
            start = from + excluding + 1;
            return CString(m_text.c_str() + from, excluding);
        }
    }
    start = -1;
    return CString();
}

LPTSTR CString::GetBuffer()
{
    return m_text.data();
}

LPTSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize((size_t)minLength);
    return m_text.data();
}

LPTSTR CString::GetBufferSetLength(int length)
{
    m_text.resize((size_t)std::max(length, 0));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = (int)std::strlen(m_text.c_str());
    assert(newLength <= GetLength());
    m_text.resize((size_t)std::min(newLength, GetLength()));
}

void CString::ReleaseBufferSetLength(int newLength)
{
    assert(newLength >= 0);
    ReleaseBuffer(std::max(newLength, 0));
}

void CString::Preallocate(int length)
{
    if (length > 0)
        m_text.reserve((size_t)length);
}

void CString::FreeExtra()
{
    m_text.shrink_to_fit();
}

CString operator+(const CString& left, const CString& right)
{
    CString out(left);
    out += right;
    return out;
}

CString operator+(const CString& left, LPCTSTR right)
{
    CString out(left);
    out += right;
    return out;
}

CString operator+(LPCTSTR left, const CString& right)
{
    CString out(left);
    out += right;
    return out;
}

CString operator+(const CString& left, TCHAR right)
{
    CString out(left);
    out += right;
    return out;
}

CString operator+(TCHAR left, const CString& right)
{
    CString out(left);
    out += right;
    return out;
}
