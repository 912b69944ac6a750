#pragma once
// The model entries of one driver list being built from INF files, in the
// order of their creation and found by name: a package of many INF files
// names each model in many of them.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ModelEntry.h"
#include "base/StdStr.h"

class ModelEntries
{
public:
    ModelEntry& Add(const CStdStr& name, const CStdStr& manufacturer);
    // The first entry of the name and, when one is given, the manufacturer,
    // both ignoring case.
    ModelEntry* Find(const CStdStr& name, const CStdStr& manufacturer) const;

    size_t size() const { return m_entries.size(); }
    ModelEntry& operator[](size_t index) const { return *m_entries[index]; }

private:
    std::vector<std::unique_ptr<ModelEntry>> m_entries;
    // By the name in lower case, each name's entries in creation order.
    std::unordered_map<std::string, std::vector<ModelEntry*>> m_byName;
};
