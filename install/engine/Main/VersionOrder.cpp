/*
 * Compares two versions field by field as numbers, the first unequal pair deciding, and by their
 * count of fields when all shared ones are equal.
 */
#include "Main/VersionOrder.h"

#include <cctype>
#include <vector>

#include "Main/ScriptWords.h"

namespace {

// Leading decimal digits only; saturating, so a field of many digits
// cannot wrap into a smaller one.
unsigned long long FieldValue(const CStdStr& field)
{
    unsigned long long value = 0;
    for (char c : field) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Tested before the multiplication, so value * 10 + digit cannot pass the largest value.
        if (value > (~0ULL - digit) / 10)
            return ~0ULL;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

bool IsVersionNotOlder(const CStdStr& scriptVersion, const CStdStr& loggedVersion)
{
    if (scriptVersion.empty() || loggedVersion.empty())
        return true;
    const std::vector<CStdStr> script = SplitWords(scriptVersion, '.');
    const std::vector<CStdStr> logged = SplitWords(loggedVersion, '.');
    // For "10.3" against "10.12" the second pair is 3 and 12, so the answer is false, although "3"
    // sorts after "12" as text.
    for (size_t i = 0; i < script.size() && i < logged.size(); ++i) {
        const unsigned long long ours = FieldValue(script[i]);
        const unsigned long long theirs = FieldValue(logged[i]);
        if (ours != theirs)
            return ours > theirs;
    }
    return script.size() >= logged.size();
}
