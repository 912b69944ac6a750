#include "base/ModelEntry.h"

#include "base/DriverModelNames.h"
#include "base/StringTokenizer.h"

void ModelEntry::SetValue(const CStdStr& key, const CStdStr& value) { m_keys[key] = value; }

CStdStr ModelEntry::GetValue(const CStdStr& key) const
{
    const auto found = m_keys.find(key);
    return found == m_keys.end() ? CStdStr() : found->second;
}

void ModelEntry::SetOsValue(const CStdStr& key, const CStdStr& value, const CStdStr& language,
                            const CStdStr& platform)
{
    CStdStr name(key);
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
    for (const auto& [key, value] : m_keys)
        if (key.find(DriverModelNames::Name, 1) != CStdStr::npos) {
            only = &key;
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
    auto section = std::make_unique<IniSection>(m_name);
    for (const auto& [key, value] : m_keys)
        section->SetValue(key, value);
    return section;
}
