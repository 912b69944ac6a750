#pragma once
// Which component script describes each component: the "Components"
// section of the install map, or one main script standing for every
// component. The map owns its scripts and deletes each once.
#include <map>
#include <memory>
#include <vector>

#include "Main/CifFile.h"
#include "base/StdStr.h"

class InstallMap
{
public:
    InstallMap() = default;
    virtual ~InstallMap() { Clear(); }
    InstallMap(const InstallMap&) = delete;
    InstallMap& operator=(const InstallMap&) = delete;

    // Maps each component of the map file to its script in the folder,
    // named but not read; components naming one file share its script.
    bool Read(const CStdStr& mapFile, const CStdStr& scriptFolder);
    // The map takes the script; setting the one already set changes nothing.
    void SetMainFile(CifFile* script);
    // The main script, or the mapped one of that full path, letter case
    // ignored; none otherwise.
    CifFile* GetMainFile(const CStdStr& path) const;
    // The main script, or the one mapped to the name in any letter case.
    CifFile* GetScript(const CStdStr& componentName);
    void Clear();

private:
    CifFile* FindByPath(const CStdStr& fullPath) const;
    bool Owns(const CifFile* script) const;

    std::map<CStdStr, CifFile*> m_entries;
    std::vector<std::unique_ptr<CifFile>> m_scripts;
    CifFile* m_main = nullptr;
};
