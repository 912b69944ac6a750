#pragma once
// A component script in memory: its sections are CifSections sharing the
// file's define table, and it answers a component's requirement object and
// the action lines of its sections after their platform lists.
#include <map>
#include <memory>
#include <vector>

#include "Main/CifDefine.h"
#include "Main/CifExtReq.h"
#include "Main/CifSection.h"
#include "base/IniFile.h"
#include "base/StdStr.h"

class CifFile : public IniFile
{
public:
    explicit CifFile(bool autoKeys = true) : IniFile(autoKeys) {}
    ~CifFile() override;

    IniSection* CreateSection(const CStdStr& name) override;
    CifSection* GetCifSection(const CStdStr& name) const;

    // Builds the table from the raw values of [Defines] and the install
    // script (may be none; it outlives the file) and gives it to every
    // section.
    void ReadDefines(const IniFile* installScript);
    bool AreDefinesRead() const { return m_definesRead; }
    const CifDefine* GetDefines() const { return m_defines.get(); }

    // The full component name (with its "." and "#" parts) whose defines
    // every section's values take from now on.
    void SetCurrentComponent(const CStdStr& name);
    // The define INSTALL_DIR for that component; false when it has none.
    bool GetInstallDir(const CStdStr& component, CStdStr& value) const;

    // The requirement object of the section component + suffix, built once;
    // none for a missing or empty section.
    CifExtReq* GetExtReq(const CStdStr& component, const CStdStr& suffix);
    // The lines of section component + suffix (or of the section suffix
    // alone) that their platform lists keep, in file order; false, and no
    // lines, only when a list's "]" is missing.
    bool GetActions(const CStdStr& component, const CStdStr& suffix, std::vector<CStdStr>& lines);

private:
    std::unique_ptr<CifDefine> m_defines;
    bool m_definesRead = false;
    std::map<CStdStr, std::unique_ptr<CifExtReq>, CStdStrLess> m_extReqs;
};
