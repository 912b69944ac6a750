/*
 * Gives section values with their define references replaced and decides whether a bracketed
 * platform list applies to the running system. Both value getters pass through ReplaceDefines,
 * which looks references up in the shared table for the section's current component. The free
 * functions split a list from its entry and match it against the true words; GetPlatformValue
 * applies them to keys, and CifFile applies them to action lines.
 */
#include "Main/CifSection.h"

#include "Main/CifDefine.h"
#include "Main/ScriptWords.h"
#include "base/OSInfo.h"
#include "base/PlatformNames.h"

namespace {

// Not a platform word, so MatchesPlatformList counts it among the labels: a list holding it needs
// no other label to be set.
constexpr char kTrue[] = "TRUE";

// The words that name platforms in a bracketed list, in any letter case.
bool IsPlatformWord(const CStdStr& word)
{
    static const char* const kWords[] = {PlatformNames::Win95, PlatformNames::Win98, PlatformNames::WinME,
                                         PlatformNames::WinNT, PlatformNames::Win2K, PlatformNames::WinXP,
                                         PlatformNames::Win9X, PlatformNames::NtToXp};
    for (const char* known : kWords)
        if (word.CompareNoCase(known) == 0)
            return true;
    return false;
}

bool IsTrueWord(const CStdStr& word, const std::vector<CStdStr>& trueWords)
{
    for (const CStdStr& known : trueWords)
        if (word == known)
            return true;
    return false;
}

} // namespace

bool CifSection::GetValue(const CStdStr& key, CStdStr& value) const
{
    if (!IniSection::GetValue(key, value))
        return false;
    value = ReplaceDefines(value);
    return true;
}

bool CifSection::GetCurrentValue(CStdStr& name, CStdStr& value) const
{
    if (!IniSection::GetCurrentValue(name, value))
        return false;
    value = ReplaceDefines(value);
    return true;
}

bool CifSection::GetPlatformValue(const CStdStr& key, CStdStr& value) const
{
    const std::vector<CStdStr> trueWords = RunningPlatformWords();
    for (const CStdStr& entry : GetKeys()) {
        std::vector<CStdStr> list;
        CStdStr name = entry;
        const size_t close = entry.find(']');
        // A key with "[" but no "]" is compared whole, as SplitPlatformList could not split it.
        if (!entry.empty() && entry[0] == '[' && close != std::string::npos)
            SplitPlatformList(entry, list, name);
        if (name.CompareNoCase(key.c_str()) != 0)
            continue;
        // The value is stored under the full key, brackets included, so the entry and not the bare
        // name is looked up. A key without a list has an empty one, which matches on any platform.
        return MatchesPlatformList(list, trueWords) && GetValue(entry, value);
    }
    return false;
}

CStdStr CifSection::ReplaceDefines(const CStdStr& text) const
{
    if (!m_defines)
        return text;
    // One pass over the text as written: a value put in is never searched
    // for references again, so no value can make the text grow without end.
    CStdStr result;
    size_t copied = 0;
    for (size_t open = text.find('$'); open != std::string::npos;) {
        const size_t close = text.find('$', open + 1);
        if (close == std::string::npos)
            break;
        const CStdStr reference = text.substr(open, close - open + 1);
        CStdStr value;
        // A reference that cannot be looked up stays as written, because copied does not move.
        // With $A$ being "C:" and $B$ unknown, "$A$\x$B$" becomes "C:\x$B$".
        if (m_defines->Lookup(m_context, reference, value)) {
            result += text.substr(copied, open - copied);
            result += value;
            copied = close + 1;
        }
        // The search resumes after the closing "$", so that sign never opens the next reference.
        open = text.find('$', close + 1);
    }
    result += text.substr(copied);
    return result;
}

// Platforms and labels form two groups, and each group that is named needs one true word. A list
// of two platforms and two labels thus needs one of each, and an empty list matches.
bool MatchesPlatformList(const std::vector<CStdStr>& list, const std::vector<CStdStr>& trueWords)
{
    bool platformNamed = false, platformMet = false, otherNamed = false, otherMet = false;
    for (const CStdStr& word : list) {
        // A blank between two commas names nothing.
        if (word.empty())
            continue;
        const bool met = IsTrueWord(word, trueWords);
        if (IsPlatformWord(word)) {
            platformNamed = true;
            platformMet = platformMet || met;
        } else {
            otherNamed = true;
            otherMet = otherMet || met;
        }
    }
    return (!platformNamed || platformMet) && (!otherNamed || otherMet);
}

bool SplitPlatformList(const CStdStr& entry, std::vector<CStdStr>& list, CStdStr& rest)
{
    list.clear();
    if (entry.empty() || entry[0] != '[') {
        rest = entry;
        return true;
    }
    // The first "]" ends the list: "[a,b]run" gives the words a and b and the rest "run". Without
    // one, rest keeps what the caller had in it.
    const size_t close = entry.find(']');
    if (close == std::string::npos)
        return false;
    list = SplitWords(entry.substr(1, close - 1), ',');
    rest = entry.substr(close + 1);
    return true;
}

std::vector<CStdStr> RunningPlatformWords()
{
    std::vector<CStdStr> words{CStdStr(kTrue)};
    OSInfo().GetPlatformNames(words);
    return words;
}
