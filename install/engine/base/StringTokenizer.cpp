/*
 * Takes a text apart destructively: the object is the text still to be read, and NextToken cuts
 * one token and its separator off the front until nothing is left. FindSeparator decides where a
 * token ends, and may itself shorten the text when it resolves an escape. The flags are read at
 * each step, so one object keeps one set of rules throughout.
 */
#include "StringTokenizer.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void TrimBlanksLeft(CStdStr& text)
{
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    text.erase(0, first);
}

void TrimBlanksRight(CStdStr& text)
{
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    text.resize(end);
}

} // namespace

StringTokenizer::StringTokenizer(const CStdStr& text, char separator, int flags)
    : CStdStr(text), m_separator(separator), m_flags(flags)
{
}

bool StringTokenizer::NextToken(CStdStr& token)
{
    token.clear();
    if (m_flags & SKIP_LEADING_BLANKS)
        TrimBlanksLeft(*this);
    if (empty())
        return false;
    int start = 0;
    if ((m_flags & QUOTES) && front() == '"') {
        const size_t closing = find('"', 1);
        // The search for the separator starts at the closing quote, so separators inside the
        // quotes are passed over.
        start = closing == npos ? 0 : (int)closing;
    }
    const int at = FindSeparator(start);
    if (at < 0) {
        token.assign(*this);
        clear();
    } else {
        token.assign(*this, 0, (size_t)at);
        TrimBlanksRight(token);
        erase(0, (size_t)at + 1);
    }
    if ((m_flags & QUOTES) && token.size() >= 2 && token.front() == '"' && token.back() == '"')
        token = token.substr(1, token.size() - 2);
    TrimBlanksLeft(*this);
    return true;
}

void StringTokenizer::GetAllTokens(std::vector<CStdStr>& tokens)
{
    tokens.clear();
    CStdStr token;
    while (NextToken(token))
        tokens.push_back(token);
}

int StringTokenizer::FindSeparator(int start)
{
    size_t from = (size_t)std::max(start, 0);
    for (;;) {
        const size_t at = find(m_separator, from);
        if (at == npos)
            return -1;
        if (!(m_flags & ESCAPES) || at == 0 || (*this)[at - 1] != '\\')
            return (int)at;
        // The separator moves one place left onto the backslash's place.
        erase(at - 1, 1);
        // In a\,b,c the first comma is at 2; erasing the backslash moves it to 1, so the search
        // resumes at 2.
        from = at;
    }
}
