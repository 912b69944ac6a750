#pragma once
// An uninstall log of the package's earlier installers, the text log in INI
// syntax or the registry log beside its text file, rewritten into the
// present naming and merged into an uninstall log when that one loads.
#include "IniFile.h"
#include "platform/registry/WinReg.h"

class UninstallLog;

class OldUnstLog : public IniFile
{
public:
    // An old text log.
    explicit OldUnstLog(const PathObject& path);
    // The registry log and the text file beside it in the system directory.
    OldUnstLog();

    void SetEdition(const CStdStr& edition) { m_edition = edition; }
    const CStdStr& GetEdition() const { return m_edition; }

    // A missing file or key is no error: the old log is empty there.
    void LoadFromFile();
    void LoadFromRegistry();
    bool ReadFromRegistry();
    // Renames and moves what the old installers kept elsewhere, before the
    // conversion.
    void Prepare();
    void ConvertInto(UninstallLog& log) const;
    void DeleteRegistryLog();

    void MapComponentName(CStdStr& name) const;
    void AppendEdition(CStdStr& name) const;
    void MarkSharedChildren(const CStdStr& sectionName);
    void CopyRegistryValues(IniSection& section, HKEY key);

private:
    void convert(const IniSection& section, UninstallLog& log) const;

    CStdStr m_edition;
    PathObject m_path;
};
