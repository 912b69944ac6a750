/*
 * Gathers one model's keys in a hash map under their folded names and turns them into an ordered
 * section at the end. SetOsValue, AddStream and SetDefaultDriver all store through SetValue.
 * SetDefaultDriver judges by the keys present when it is called, so it belongs after the driver
 * names are set and before MakeSection copies the keys.
 */
#include "base/ModelEntry.h"

#include <algorithm>
#include <vector>

#include "base/DriverModelNames.h"
#include "base/StringTokenizer.h"

void ModelEntry::SetValue(const CStdStr& key, const CStdStr& value)
{
    // An existing key keeps the spelling it was first given and takes only the new value.
    const auto [at, added] = m_keys.try_emplace(FoldedName(key), TKey{key, value});
    if (!added)
        at->second.value = value;
}

CStdStr ModelEntry::GetValue(const CStdStr& key) const
{
    const auto found = m_keys.find(FoldedName(key));
    return found == m_keys.end() ? CStdStr() : found->second.value;
}

void ModelEntry::SetOsValue(const CStdStr& key, const CStdStr& value, const CStdStr& language,
                            const CStdStr& platform)
{
    CStdStr name(key);
    // The language goes before the platform, which keeps its case: key "K" with "0c07" and "p"
    // becomes "K.0C07.p".
    if (!language.empty())
        name += "." + CStdStr(language).MakeUpper();
    if (!platform.empty())
        name += "." + platform;
    SetValue(name, CStdStr(value).MakeUpper());
}

void ModelEntry::AddStream(const CStdStr& stream)
{
    const CStdStr streams = GetValue(DriverModelNames::Streams);
    if (streams.empty()) {
        SetValue(DriverModelNames::Streams, stream);
        return;
    }
    // Whole streams are compared: "PCL" is not among "PCL6".
    StringTokenizer tokens(streams, ',', StringTokenizer::SKIP_LEADING_BLANKS);
    CStdStr present;
    while (tokens.NextToken(present))
        if (present.Trim() == stream)
            return;
    SetValue(DriverModelNames::Streams, streams + "," + stream);
}

void ModelEntry::SetDefaultDriver()
{
    const CStdStr* only = nullptr;
    int names = 0;
    // The search starts at position 1, so a key counts only when at least one character, the
    // stream, stands before the name part. The map's order does not matter, as the key is used
    // only when it is the sole match.
    for (const auto& [folded, key] : m_keys)
        if (key.name.find(DriverModelNames::Name, 1) != CStdStr::npos) {
            only = &key.name;
            ++names;
        }
    if (names != 1)
        return;
    CStdStr stream = only->substr(0, only->find(DriverModelNames::Name, 1));
    stream.MakeUpper();
    if (stream.rfind(DriverModelNames::PclStream, 0) == 0)
        stream = DriverModelNames::PclStream;
    SetValue(DriverModelNames::DefaultDriver, stream);
}

std::unique_ptr<IniSection> ModelEntry::MakeSection() const
{
    std::vector<const TKey*> keys;
    for (const auto& [folded, key] : m_keys)
        keys.push_back(&key);
    // The hash map has no order of its own, so pointers to its keys are sorted, without copying
    // the texts.
    std::sort(keys.begin(), keys.end(), [](const TKey* a, const TKey* b) { return CStdStrLess()(a->name, b->name); });
    auto section = std::make_unique<IniSection>(m_name);
    for (const TKey* key : keys)
        section->SetValue(key->name, key->value);
    return section;
}
