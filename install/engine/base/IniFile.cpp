/*
 * Keeps an INI file in memory, section by section and key by key in file order, and writes it back
 * without its comments. IniFile owns the sections in m_sections and finds them through m_index,
 * which maps a folded name to the first section that has it. An IniSection pairs m_values for
 * lookup with m_order for sequence, and changes must keep the two in step. Read adds to what is
 * already held and clears m_whole when a limit or a read error left something out; Write uses the
 * encoding that the last Read set.
 */
#include "IniFile.h"

#include <algorithm>

#include "DebugLog.h"
#include "IniLine.h"
#include "TextFile.h"
#include "TextLimits.h"

namespace {

CStdStr AutomaticKey(int counter)
{
    CStdStr key;
    // Pads to three digits: 7 gives "KEY#007", 42 "KEY#042" and 123 "KEY#123". The "#" is what
    // IniSection::Write recognizes such keys by.
    key.Format("KEY#%s%d", counter < 10 ? "00" : (counter < 100 ? "0" : ""), counter);
    return key;
}

} // namespace

// ---- IniSection --------------------------------------------------------------

bool IniSection::GetValue(const CStdStr& key, CStdStr& value) const
{
    const auto found = m_values.find(key);
    // The caller's value is left untouched when the key is missing.
    if (found == m_values.end())
        return false;
    value = found->second;
    return true;
}

bool IniSection::GetCurrentValue(CStdStr& name, CStdStr& value) const
{
    // Does not move on by itself; a loop calls Reset first and Next after each pair, and false
    // ends it.
    if (m_cursor >= m_order.size())
        return false;
    name = m_order[m_cursor];
    if (!IniSection::GetValue(name, value)) {
        GetDebugLog() << "IniSection::GetCurrentValue: internal breakdown on item " << name << std::endl;
        return false;
    }
    return true;
}

bool IniSection::Reset()
{
    m_cursor = 0;
    return !m_order.empty();
}

void IniSection::SetValue(const CStdStr& key, const CStdStr& value)
{
    // Only a key that is new goes into the order, so a changed value keeps its old place and no
    // key is written twice.
    const auto [at, added] = m_values.try_emplace(key, value);
    if (added)
        m_order.push_back(key);
    else
        at->second = value;
}

void IniSection::RemoveValue(const CStdStr& key)
{
    m_values.erase(key);
    const auto at = std::find_if(m_order.begin(), m_order.end(),
                                 [&](const CStdStr& entry) { return entry.CompareNoCase(key.c_str()) == 0; });
    if (at != m_order.end())
        m_order.erase(at);
}

void IniSection::ReplaceText(const CStdStr& search, const CStdStr& replacement, bool inKeys)
{
    for (auto& [key, value] : m_values)
        value.Replace(search.c_str(), replacement.c_str());
    if (!inKeys)
        return;
    // A map's keys cannot be changed in place, so the pairs move to a new map. The order gets the
    // same replacement, since its names must still find their values.
    ValueMap renamed;
    for (auto& [key, value] : m_values) {
        CStdStr name(key);
        name.Replace(search.c_str(), replacement.c_str());
        renamed[name] = value;
    }
    m_values.swap(renamed);
    for (CStdStr& entry : m_order)
        entry.Replace(search.c_str(), replacement.c_str());
}

void IniSection::Merge(const IniSection& other, bool overwrite)
{
    CStdStr present;
    // Walks the other section's map, so keys new to this one are appended in the map's order, not
    // in the other file's.
    for (const auto& [key, value] : other.m_values)
        if (overwrite || !GetValue(key, present))
            SetValue(key, value);
}

bool IniSection::Write(TextFile& file, bool autoKeys) const
{
    bool ok = file.WriteString("[" + m_name + "]\n");
    CStdStr value;
    for (const CStdStr& key : m_order) {
        if (!GetValue(key, value))
            continue;
        // A key with "#" is taken for an automatic one and only its value is written: "KEY#002"
        // with "a.dll" becomes the line "a.dll". The write stands before "&& ok" so that the lines
        // after a failed one are still tried.
        if (autoKeys && key.find('#') != CStdStr::npos)
            ok = file.WriteString(value + "\n") && ok;
        else
            ok = file.WriteString(key + "=" + value + "\n") && ok;
    }
    return file.WriteString("\n") && ok;
}

// ---- IniFile -----------------------------------------------------------------

IniFile::IniFile(bool autoKeys) : m_encoding(TextFile::ENCODING_ANSI), m_autoKeys(autoKeys) {}

IniFile::IniFile(const CStdStr& fileName, bool autoKeys)
    : m_fileName(fileName), m_encoding(TextFile::ENCODING_ANSI), m_autoKeys(autoKeys)
{
    // The result is dropped: a file that cannot be opened leaves an object without sections.
    Read(fileName);
}

IniFile::~IniFile() = default;

void IniFile::Report(size_t line, const char* problem) const
{
    GetDebugLog() << "IniFile::Read " << m_fileName << " [line " << line << "]: " << problem << std::endl;
}

bool IniFile::Read(const CStdStr& path)
{
    TextFile file;
    if (!file.Open(path, TextFile::MODE_READ, TextFile::ENCODING_NONE))
        return false;
    const TextLimits& limits = GetTextLimits();
    IniSection* current = nullptr;
    // Lines of a section refused for the bound go with it, unreported.
    bool skipping = false;
    // A full section is reported at its first refused key only.
    const IniSection* reportedFull = nullptr;
    // Keys already held count towards the limit, so reading several files into one object does not
    // get round it.
    size_t keys = 0;
    for (const auto& section : m_sections)
        keys += section->m_order.size();
    CStdStr line, name, value;
    for (size_t number = 1; file.ReadString(line); ++number) {
        if (file.LineTooLong()) {
            m_whole = false;
            GetDebugLog() << "IniFile::Read " << m_fileName << " [line " << number
                          << "]: Line longer than " << limits.maxLineLength << " characters" << std::endl;
            continue;
        }
        line.Trim();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            name = line.substr(1, line.size() - 2);
            name.Trim();
            if (name.empty()) {
                Report(number, "Empty section");
                continue;
            }
            // A section that exists already is let through even at the limit, as it adds none.
            if (!GetSection(name) && m_sections.size() >= limits.maxSections) {
                GetDebugLog() << "IniFile::Read " << m_fileName << " [line " << number << "]: More than "
                              << limits.maxSections << " sections" << std::endl;
                current = nullptr;
                skipping = true;
                m_whole = false;
                continue;
            }
            // A section that appears again continues the one already held. Automatic keys are
            // numbered from 1 in each section read.
            current = CreateSection(name);
            skipping = false;
            m_keyCounter = 0;
            continue;
        }
        if (skipping)
            continue;
        if (!current) {
            Report(number, "Data found that does not belong to any section");
            continue;
        }
        if (!SplitIniLine(line, name, value)) {
            Report(number, "Could not parse name=value line");
            continue;
        }
        // The bare text becomes the value under a made-up key: as the second such line of its
        // section, "a.dll" is stored as "KEY#002" with the value "a.dll".
        if (m_autoKeys && value.empty()) {
            value = name;
            name = AutomaticKey(++m_keyCounter);
        }
        // The limits apply to new keys only, so a key already held can still change its value in a
        // full section. Running out of keys for the file ends the reading, while a full section
        // only loses its own surplus.
        if (!current->m_values.count(name)) {
            if (keys >= limits.maxKeys) {
                GetDebugLog() << "IniFile::Read " << m_fileName << " [line " << number << "]: More than "
                              << limits.maxKeys << " keys in the file, the rest is not read" << std::endl;
                m_whole = false;
                break;
            }
            if (current->m_order.size() >= limits.maxSectionKeys) {
                if (reportedFull != current)
                    GetDebugLog() << "IniFile::Read " << m_fileName << " [line " << number << "]: More than "
                                  << limits.maxSectionKeys << " keys in the section" << std::endl;
                reportedFull = current;
                m_whole = false;
                continue;
            }
            ++keys;
        }
        current->SetValue(name, value);
    }
    if (file.ReadFailed()) {
        GetDebugLog() << "IniFile::Read " << m_fileName << ": the file could not be read to its end" << std::endl;
        m_whole = false;
    }
    // Never left at ENCODING_NONE, because Write opens its file with this value.
    m_encoding = file.GetEncoding() == TextFile::ENCODING_NONE ? TextFile::ENCODING_ANSI : file.GetEncoding();
    // True says that the file was opened, not that all of it was taken; m_whole tells that.
    return true;
}

bool IniFile::Write(const CStdStr& path)
{
    const CStdStr target = path.empty() ? m_fileName : path;
    if (target.empty()) {
        GetDebugLog() << "IniFile::Write: empty file name!" << std::endl;
        return false;
    }
    TextFile file;
    if (!file.Open(target, TextFile::MODE_WRITE, m_encoding)) {
        GetDebugLog() << "IniFile::Write: Failed to open " << target << " for writing." << std::endl;
        return false;
    }
    bool ok = true;
    for (const auto& section : m_sections)
        ok = section->Write(file, m_autoKeys) && ok;
    // Close is called first so that the file is closed even when a write failed, and its own
    // failure counts as well.
    if (!file.Close() || !ok) {
        GetDebugLog() << "IniFile::Write: Failed to write " << target << "." << std::endl;
        return false;
    }
    return true;
}

IniSection* IniFile::GetSection(const CStdStr& name) const
{
    // The name is folded as it was on indexing; a plain name would miss its entry.
    const auto found = m_index.find(FoldedName(name));
    return found == m_index.end() ? nullptr : found->second;
}

IniSection* IniFile::FindSection(const CStdStr& name) const { return GetSection(name); }

IniSection* IniFile::CreateSection(const CStdStr& name)
{
    if (IniSection* section = GetSection(name))
        return section;
    auto section = std::make_unique<IniSection>(name);
    IniSection* added = section.get();
    AddSection(std::move(section));
    return added;
}

bool IniFile::AddSection(std::unique_ptr<IniSection> section)
{
    if (!section) {
        GetDebugLog() << "IniFile::AddSection: attempted to add a NULL section!" << std::endl;
        return false;
    }
    // Must come before the move, which leaves the pointer empty. A second section of the same name
    // is accepted and written, but lookups go on finding the first.
    IndexSection(section.get());
    m_sections.push_back(std::move(section));
    return true;
}

void IniFile::IndexSection(IniSection* section) { m_index.try_emplace(FoldedName(section->m_name), section); }

void IniFile::UnindexSection(IniSection* section)
{
    const std::string key = FoldedName(section->m_name);
    const auto found = m_index.find(key);
    // A later section of the same name is not the one indexed, so the entry stays.
    if (found == m_index.end() || found->second != section)
        return;
    m_index.erase(found);
    // The next section of that name in file order takes over and can be found from now on. The
    // section itself is skipped because RenameSection calls this while it is still in the list.
    for (const auto& other : m_sections)
        if (other.get() != section && FoldedName(other->m_name) == key) {
            m_index.emplace(key, other.get());
            return;
        }
}

std::unique_ptr<IniSection> IniFile::RemoveSection(const CStdStr& name, bool keep)
{
    IniSection* section = GetSection(name);
    if (!section)
        return nullptr;
    const auto at = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const auto& entry) { return entry.get() == section; });
    // Held here until the end, because UnindexSection still reads the section's name after it has
    // left the list.
    std::unique_ptr<IniSection> taken = std::move(*at);
    m_sections.erase(at);
    UnindexSection(section);
    // Null is also the answer when no section was found, so without keep the caller cannot tell
    // the two apart.
    if (!keep)
        return nullptr;
    return taken;
}

bool IniFile::RenameSection(const CStdStr& oldName, const CStdStr& newName)
{
    IniSection* section = GetSection(oldName);
    if (!section || GetSection(newName))
        return false;
    // Must run before the name changes, as it finds the index entry by the old name.
    UnindexSection(section);
    section->m_name = newName;
    // No section has the new name, so this one is its first.
    IndexSection(section);
    return true;
}

void IniFile::Clear()
{
    // The index holds plain pointers into the sections and goes first. File name and encoding stay
    // as they are.
    m_index.clear();
    m_sections.clear();
    m_whole = true;
}

CStdStr IniFile::GetValue(const CStdStr& section, const CStdStr& key) const
{
    CStdStr value;
    const IniSection* found = GetSection(section);
    // A missing section, a missing key and an empty value all give an empty text;
    // IniSection::GetValue tells them apart.
    if (!found || !found->GetValue(key, value))
        return CStdStr();
    return value;
}

bool IniFile::SetValue(const CStdStr& section, const CStdStr& key, const CStdStr& value)
{
    if (section.empty()) {
        GetDebugLog() << "IniFile::SetValue: section name cannot be empty" << std::endl;
        return false;
    }
    if (key.empty()) {
        GetDebugLog() << "IniFile::SetValue: value name cannot be empty" << std::endl;
        return false;
    }
    IniSection* found = GetSection(section);
    if (!found) {
        auto made = std::make_unique<IniSection>(section);
        found = made.get();
        AddSection(std::move(made));
    }
    found->SetValue(key, value);
    return true;
}

void IniFile::ReplaceText(const IniSection::ValueMap& pairs, bool inKeys)
{
    // Each pair works on the text the ones before it left: if "a" to "b" comes before "b" to "c",
    // an "a" ends as "c". Section names are not changed.
    for (const auto& section : m_sections)
        for (const auto& [search, replacement] : pairs)
            section->ReplaceText(search, replacement, inKeys);
}
