/*
 * Keeps a component script's sections tied to one define table and draws requirement objects and
 * filtered action lines from them. Sections can be made before or after ReadDefines, since both it
 * and CreateSection hand out the table. The defines and the current component should be set before
 * GetExtReq, which stores lines with their references already replaced. GetActions uses the labels
 * of that same stored object, so the requirements must have been evaluated first for labels to
 * count.
 */
#include "Main/CifFile.h"

#include "base/DebugLog.h"
#include "base/DefineNames.h"
#include "base/IniNames.h"
#include "base/ScriptNames.h"

CifFile::~CifFile() = default;

IniSection* CifFile::CreateSection(const CStdStr& name)
{
    if (IniSection* found = GetSection(name))
        return found;
    auto section = std::make_unique<CifSection>(name);
    CifSection* made = section.get();
    // Null until ReadDefines has run, which then reaches this section too.
    made->SetDefines(m_defines.get());
    AddSection(std::move(section));
    return made;
}

CifSection* CifFile::GetCifSection(const CStdStr& name) const
{
    return dynamic_cast<CifSection*>(GetSection(name));
}

void CifFile::ReadDefines(const IniFile* installScript)
{
    CifDefine::DefineMap raw;
    if (const IniSection* defines = GetSection(ScriptNames::DefinesSection))
        raw = defines->GetValues();
    // This destroys any earlier table, to which the sections still point until the loop below
    // gives them the new one.
    m_defines = std::make_unique<CifDefine>(raw, installScript);
    for (const auto& section : GetSections())
        if (auto* cif = dynamic_cast<CifSection*>(section.get()))
            cif->SetDefines(m_defines.get());
    m_definesRead = true;
}

// Reaches only the sections that exist now; CreateSection passes on the table but no component.
void CifFile::SetCurrentComponent(const CStdStr& name)
{
    for (const auto& section : GetSections())
        if (auto* cif = dynamic_cast<CifSection*>(section.get()))
            cif->SetContext(name);
}

bool CifFile::GetInstallDir(const CStdStr& component, CStdStr& value) const
{
    return m_defines && m_defines->Lookup(component, CStdStr("$") + DefineNames::InstallDir + "$", value);
}

CifExtReq* CifFile::GetExtReq(const CStdStr& component, const CStdStr& suffix)
{
    const CStdStr name = component + suffix;
    // Later calls return the same object with its labels and message, even if the component or
    // defines have changed since. The map owns it.
    const auto cached = m_extReqs.find(name);
    if (cached != m_extReqs.end())
        return cached->second.get();
    CifSection* section = GetCifSection(name);
    // A null result is not stored, so a section added later is still found.
    if (!section || !section->Reset())
        return nullptr;
    std::vector<CStdStr> lines;
    CStdStr key, value;
    for (; section->GetCurrentValue(key, value); section->Next())
        lines.push_back(value);
    return m_extReqs.emplace(name, std::make_unique<CifExtReq>(lines)).first->second.get();
}

bool CifFile::GetActions(const CStdStr& component, const CStdStr& suffix, std::vector<CStdStr>& lines)
{
    lines.clear();
    const CifSection* section = GetCifSection(component + suffix);
    if (!section)
        section = GetCifSection(suffix);
    if (!section) {
        // The fixed action suffixes begin with "_": only a section named on
        // its own, as a GoToSection line names one, is worth a line.
        if (suffix.find('_') == std::string::npos)
            GetDebugLog() << "CifFile::GetActions: Invalid section " << suffix << " in Component " << component
                          << std::endl;
        return true;
    }
    std::vector<CStdStr> trueWords = RunningPlatformWords();
    if (const CifExtReq* requirements = GetExtReq(component, ScriptNames::ExtReqSuffix))
        requirements->GetLabels(trueWords);
    CStdStr key, line, rest;
    std::vector<CStdStr> list;
    // Keys are numbered from 001 without gaps: if 003 is missing, 004 is never read.
    for (int number = 1;; ++number) {
        key.Format("%s%03d", IniNames::AutoKeyPrefix, number);
        // References are replaced before the list is split off, so a define may supply words of
        // the list itself.
        if (!section->GetValue(key, line))
            break;
        if (!SplitPlatformList(line, list, rest)) {
            GetDebugLog() << "CifFile::GetActions: Incorrect Action format for action #" << number
                          << " ; Component=" << component << ", Section=" << suffix << ", CIF=" << GetFileName()
                          << std::endl;
            lines.clear();
            return false;
        }
        if (MatchesPlatformList(list, trueWords))
            lines.push_back(rest);
    }
    return true;
}
