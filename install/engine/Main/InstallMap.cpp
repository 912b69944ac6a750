/*
 * Resolves component names to script objects, reading only the map file and leaving the scripts
 * themselves unread. The entries and the main pointer merely borrow scripts that the owning list
 * holds, so a script may be deleted only when neither refers to it any more. Once a main script is
 * set, it answers every lookup ahead of the entries.
 */
#include "Main/InstallMap.h"

#include <algorithm>

#include "base/DebugLog.h"
#include "base/PathObject.h"
#include "base/ScriptNames.h"

bool InstallMap::Read(const CStdStr& mapFile, const CStdStr& scriptFolder)
{
    const CStdStr mapPath = PathObject(mapFile).GetFullPath();
    IniFile map(false);
    map.Read(mapPath);
    const IniSection* components = map.GetSection(ScriptNames::ComponentsSection);
    if (!components || components->GetKeyCount() == 0) {
        GetDebugLog() << "InstallMap::Read: Missing 'Components' section in map file : File = " << mapPath
                      << std::endl;
        return false;
    }
    for (const CStdStr& key : components->GetKeys()) {
        CStdStr file;
        components->GetValue(key, file);
        // A component without a file gets no entry, so GetScript finds none for it unless a main
        // script is set.
        if (file.empty())
            continue;
        PathObject path;
        path.SetDirectory(scriptFolder);
        path.SetFileName(file);
        const CStdStr fullPath = path.GetFullPath();
        // FindByPath searches the entries made so far, which is how a second component naming the
        // same file gets the first one's script.
        CifFile* script = m_main ? m_main : FindByPath(fullPath);
        if (!script) {
            m_scripts.push_back(std::make_unique<CifFile>(true));
            script = m_scripts.back().get();
            script->SetFileName(fullPath);
        }
        CStdStr name = key;
        m_entries[name.MakeLower()] = script;
    }
    return true;
}

void InstallMap::SetMainFile(CifFile* script)
{
    if (script == m_main)
        return;
    // Entries read while the old main script was set point to it; it may be deleted only if none
    // does.
    const bool mapped = std::any_of(m_entries.begin(), m_entries.end(),
                                    [this](const auto& entry) { return entry.second == m_main; });
    if (m_main && !mapped)
        std::erase_if(m_scripts, [this](const auto& owned) { return owned.get() == m_main; });
    // A script taken from this map is already owned, and a second owner would delete it twice.
    if (script && !Owns(script))
        m_scripts.emplace_back(script);
    m_main = script;
}

CifFile* InstallMap::GetMainFile(const CStdStr& path) const
{
    return m_main ? m_main : FindByPath(PathObject(path).GetFullPath());
}

CifFile* InstallMap::GetScript(const CStdStr& componentName)
{
    if (m_main)
        return m_main;
    CStdStr name = componentName;
    const auto found = m_entries.find(name.MakeLower());
    return found == m_entries.end() ? nullptr : found->second;
}

void InstallMap::Clear()
{
    // The borrowed pointers go before the scripts they point to.
    m_entries.clear();
    m_main = nullptr;
    m_scripts.clear();
}

CifFile* InstallMap::FindByPath(const CStdStr& fullPath) const
{
    for (const auto& [name, script] : m_entries)
        if (script && script->GetFileName().CompareNoCase(fullPath.c_str()) == 0)
            return script;
    return nullptr;
}

bool InstallMap::Owns(const CifFile* script) const
{
    return std::any_of(m_scripts.begin(), m_scripts.end(),
                       [script](const auto& owned) { return owned.get() == script; });
}
