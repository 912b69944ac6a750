#include "logging/PatternLayout.h"

#include <cctype>
#include <cstdlib>

#include "logging/LoggerUtility.h"

namespace {

// Only the first modifier characters count, as the width field was read from
// a fixed buffer.
constexpr int kMaxModifiers = 49;

bool IsLetter(TCHAR c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The category's last count components; the whole category when it has fewer.
CString CategoryTail(const CString& category, const CString& option)
{
    if (option.IsEmpty())
        return category;
    const char* start = option;
    char* end = NULL;
    long count = std::strtol(start, &end, 10);
    if (end == start || count <= 0)
        return CString();
    int pos = category.GetLength();
    for (long found = 0; found < count; ++found) {
        pos = category.Left(pos).ReverseFind('.');
        if (pos < 0)
            return category;
    }
    return category.Mid(pos + 1);
}

// The text of one conversion letter; FALSE for a letter that is not one.
BOOL Convert(TCHAR letter, const CString& option, bool hasOption, const CLoggingEvent& event, CString& text)
{
    switch (letter) {
    case 'a': text = event.m_appenderName; return TRUE;
    case 'b': text = event.m_appenderClass; return TRUE;
    case 'c': text = CategoryTail(event.m_category, option); return TRUE;
    case 'd': text = CLoggerUtility::FormatCurrentTime(hasOption ? (LPCTSTR)option : NULL); return TRUE;
    case 'm': text = event.m_message; return TRUE;
    case 'n': text = "\r\n"; return TRUE;
    case 'N': text = "\n"; return TRUE;
    case 'p': text = GetPriorityName(event.m_level); return TRUE;
    case 'r': text.Format("%lu", (unsigned long)(DWORD)event.m_elapsed); return TRUE;
    case 't': text = event.m_thread; return TRUE;
    case 'u': text = CLoggerUtility::GetEnvironmentText("USERNAME"); return TRUE;
    case 'O': text = CLoggerUtility::GetEnvironmentText("COMPUTERNAME"); return TRUE;
    case 'M': text = CLoggerUtility::GetProgramFileName(); return TRUE;
    case 'R': text.Empty(); return TRUE;
    default: return FALSE;
    }
}

} // namespace

LPCTSTR CPatternLayout::GetClassName() const
{
    return "PatternLayout";
}

BOOL CPatternLayout::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CString(name).CompareNoCase("ConversionPattern") == 0) {
        m_pattern = value;
        return TRUE;
    }
    return FALSE;
}

CString CPatternLayout::GetParam(LPCTSTR name) const
{
    if (CString(name).CompareNoCase("ConversionPattern") == 0)
        return m_pattern;
    return CString();
}

BOOL CPatternLayout::Format(const CLoggingEvent& event, CString& text)
{
    const CString& pattern = m_pattern;
    const int length = pattern.GetLength();
    CString out;
    int i = 0;
    while (i < length) {
        TCHAR c = pattern[i];
        if (c == '\\') {
            if (i + 1 < length) {
                TCHAR next = pattern[i + 1];
                if (next == '\\')
                    out += '\\';
                else if (next == 'n')
                    out += "\r\n";
                else if (next == 'N')
                    out += '\n';
            }
            i += 2;
            continue;
        }
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < length && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        int pos = i + 1;
        CString modifiers;
        while (pos < length && !IsLetter(pattern[pos])) {
            if (modifiers.GetLength() < kMaxModifiers)
                modifiers += pattern[pos];
            ++pos;
        }
        if (pos >= length)
            return FALSE;
        TCHAR letter = pattern[pos++];
        CString option;
        bool hasOption = false;
        if (pos < length && pattern[pos] == '{') {
            int close = pattern.Find('}', pos + 1);
            if (close < 0)
                return FALSE;
            option = pattern.Mid(pos + 1, close - pos - 1);
            hasOption = true;
            pos = close + 1;
        }
        CString converted;
        if (!Convert(letter, option, hasOption, event, converted))
            return FALSE;
        bool leftAlign = !modifiers.IsEmpty() && modifiers[0] == '-';
        int width = 0;
        for (int k = leftAlign ? 1 : 0; k < modifiers.GetLength() && std::isdigit((unsigned char)modifiers[k]); ++k)
            width = width * 10 + (modifiers[k] - '0');
        int fill = width - converted.GetLength();
        if (fill > 0 && !leftAlign)
            out += CString(' ', fill);
        out += converted;
        if (fill > 0 && leftAlign)
            out += CString(' ', fill);
        i = pos;
    }
    text = out;
    return TRUE;
}
