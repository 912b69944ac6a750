/*
 * Cuts a text at every separator and trims each piece, so the words are one more than the
 * separators: "a,,b" gives "a", "" and "b", and an empty text gives one empty word.
 */
#include "Main/ScriptWords.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

CStdStr TrimBlanks(const CStdStr& text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && IsBlank(text[first]))
        ++first;
    // The bound is first, not 0, so a text of blanks alone ends as an empty string.
    while (end > first && IsBlank(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

std::vector<CStdStr> SplitWords(const CStdStr& text, char separator)
{
    std::vector<CStdStr> words;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        words.push_back(TrimBlanks(text.substr(start, at == CStdStr::npos ? CStdStr::npos : at - start)));
        if (at == CStdStr::npos)
            return words;
        start = at + 1;
    }
}
