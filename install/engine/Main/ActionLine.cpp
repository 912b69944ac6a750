/*
 * Cuts an action line into words in one pass from left to right, each turn taking the text up to
 * the next comma that lies outside a leading quote. The line a, "b,c", gives the two words a and
 * b,c.
 */
#include "Main/ActionLine.h"

#include "Main/ScriptWords.h"

std::vector<CStdStr> SplitActionLine(const CStdStr& text)
{
    std::vector<CStdStr> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at < text.size() && text[at] == '"') {
            // An unclosed quote takes the rest of the line.
            const size_t close = text.find('"', at + 1);
            at = close == CStdStr::npos ? text.size() : close + 1;
        }
        const size_t comma = text.find(',', at);
        const size_t end = comma == CStdStr::npos ? text.size() : comma;
        CStdStr word = TrimBlanks(text.substr(start, end - start));
        // Nothing but blanks after the last comma is no word.
        if (comma == CStdStr::npos && word.empty())
            break;
        // Done after the test for an empty last word, so a closing pair of quotes with nothing
        // between them still counts as a word.
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
            word = word.substr(1, word.size() - 2);
        words.push_back(word);
        at = comma == CStdStr::npos ? text.size() : comma + 1;
    }
    return words;
}
