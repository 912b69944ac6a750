#include "base/Resolver.h"

#include <map>
#include <vector>

#include "base/NlsFile.h"
#include "base/SystemVariable.h"
#include "base/TextLimits.h"

namespace {

// Texts that name texts are followed this many levels down; deeper
// references stay as written.
constexpr int kMaxDepth = 16;

// The characters of a reference name: those of section and key names
// ("Setup.Title", "Msg_2-a"), and every byte of a multi-byte character. A
// "%" of a conversion ("%s of %u") or of a percentage opens none.
bool IsReferenceCharacter(char c)
{
    const unsigned char u = (unsigned char)c;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
        || c == '-' || u >= 0x80;
}

// One expansion of one text: each value is worked out once, on a chain of
// the names being worked out, and nothing grows past the longest line the
// installer reads, so a file of texts naming each other many times over
// ends quickly.
class Expansion
{
public:
    explicit Expansion(const Resolver& resolver) : m_resolver(resolver), m_limit(GetTextLimits().maxLineLength) {}

    CStdStr Expand(const CStdStr& text, int depth)
    {
        CStdStr expanded;
        size_t at = 0;
        while (at < text.size()) {
            const char c = text[at];
            size_t end = CStdStr::npos;
            const CStdStr* value = nullptr;
            CStdStr variable;
            if (c == '%' && (end = FindReferenceEnd(text, at)) != CStdStr::npos) {
                value = Value(text.substr(at + 1, end - at - 1), depth);
            } else if (c == '$' && (end = FindVariableEnd(text, at)) != CStdStr::npos) {
                variable = GetSystemVariable(text.substr(at + 1, end - at - 1));
                value = &variable;
            }
            if (end == CStdStr::npos) {
                expanded += c;
                ++at;
                continue;
            }
            if (value && expanded.size() + value->size() <= m_limit)
                expanded += *value;
            else
                expanded.append(text, at, end + 1 - at);
            at = end + 1;
        }
        return expanded;
    }

private:
    // None when the name stays as written: met again inside its own value,
    // or too deep.
    const CStdStr* Value(const CStdStr& name, int depth)
    {
        if (depth >= kMaxDepth)
            return nullptr;
        for (const CStdStr& open : m_chain)
            if (open == name)
                return nullptr;
        const auto known = m_values.find(name);
        if (known != m_values.end())
            return &known->second;
        m_chain.push_back(name);
        CStdStr value = Expand(m_resolver.Lookup(name), depth + 1);
        m_chain.pop_back();
        return &m_values.emplace(name, std::move(value)).first->second;
    }

    const Resolver& m_resolver;
    const size_t m_limit;
    std::vector<CStdStr> m_chain;
    std::map<std::string, CStdStr> m_values;
};

} // namespace

size_t FindReferenceEnd(const CStdStr& text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && IsReferenceCharacter(text[end]))
        ++end;
    return end > at + 1 && end < text.size() && text[end] == '%' ? end : CStdStr::npos;
}

CStdStr Resolver::Lookup(const CStdStr& name) const
{
    return NlsFile::GetText(name);
}

CStdStr Resolver::Resolve(const CStdStr& text, const Resolver& resolver)
{
    return Expansion(resolver).Expand(text, 0);
}

CStdStr Resolver::ResolveText(const CStdStr& text)
{
    static const Resolver languageTexts;
    return Resolve(text, languageTexts);
}
