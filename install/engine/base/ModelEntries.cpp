/*
 * Owns the entries in creation order and keeps an index of plain pointers to them by folded name,
 * which Find searches.
 */
#include "base/ModelEntries.h"

ModelEntry& ModelEntries::Add(const CStdStr& name, const CStdStr& manufacturer)
{
    m_entries.push_back(std::make_unique<ModelEntry>(name, manufacturer));
    // The pointer stays good while m_entries grows, since the vector moves the unique_ptr and not
    // the entry.
    m_byName[FoldedName(name)].push_back(m_entries.back().get());
    return *m_entries.back();
}

ModelEntry* ModelEntries::Find(const CStdStr& name, const CStdStr& manufacturer) const
{
    const auto found = m_byName.find(FoldedName(name));
    if (found == m_byName.end())
        return nullptr;
    for (ModelEntry* entry : found->second)
        if (manufacturer.empty() || entry->GetManufacturer().CompareNoCase(manufacturer.c_str()) == 0)
            return entry;
    return nullptr;
}
