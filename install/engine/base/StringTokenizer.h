#pragma once
// A text taken apart at one separator character: script lists, dotted
// versions, requirement statements and settings texts.
#include <vector>

#include "StdStr.h"

class StringTokenizer : public CStdStr
{
public:
    enum
    {
        // A token that starts with a double quote runs to the closing one and loses both.
        QUOTES = 1,
        // Blanks before the first token are ignored.
        SKIP_LEADING_BLANKS = 2,
        // A separator behind a backslash is text; the backslash goes.
        ESCAPES = 4,
    };

    StringTokenizer(const CStdStr& text, char separator, int flags);

    bool HasMoreTokens() const { return !empty(); }
    bool NextToken(CStdStr& token);
    void GetAllTokens(std::vector<CStdStr>& tokens);
    int FindSeparator(int start);

private:
    char m_separator;
    int m_flags;
};
