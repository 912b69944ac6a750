/*
 * Reads an uninstall log kept by the older installers, from an INI text file or from the registry,
 * and carries it over into an UninstallLog in the present naming. Loading fills the inherited INI
 * sections and then runs Prepare, which moves single keys and values by the OldLogNames tables.
 * ConvertInto later renames whole sections and merges them into the target, leaving this object
 * unchanged. The edition goes into names at both stages, so it has to be set before loading.
 * Deleting the old registry log is a separate step that neither loading nor converting takes.
 */
#include "OldUnstLog.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "DebugLog.h"
#include "FileOp.h"
#include "OldLogNames.h"
#include "Registry.h"
#include "SystemPath.h"
#include "UninstallLog.h"
#include "UninstallLogNames.h"

namespace {

// Names and values of the registry log are read up to this many characters.
constexpr DWORD kRegistryTextLength = 1024;

bool SameName(const CStdStr& a, const CStdStr& b) { return a.CompareNoCase(b.c_str()) == 0; }

// An empty prefix matches every name, so a table walk has to stop at the empty end row before
// testing it.
bool BeginsWith(const CStdStr& name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return name.size() >= length && SameName(name.substr(0, length), prefix);
}

} // namespace

OldUnstLog::OldUnstLog(const PathObject& path) : IniFile(false), m_edition(OldLogNames::DefaultEdition), m_path(path)
{
}

OldUnstLog::OldUnstLog()
    : IniFile(false), m_edition(OldLogNames::DefaultEdition), m_path(SystemPath(SystemPath::SYSTEM))
{
    m_path.SetFileName(OldLogNames::RegistryTextLog);
}

void OldUnstLog::LoadFromFile()
{
    ReadPath(m_path);
    Prepare();
}

// Both sources are gathered before the single Prepare run, which then works on them together.
void OldUnstLog::LoadFromRegistry()
{
    ReadFromRegistry();
    ReadPath(m_path);
    Prepare();
}

bool OldUnstLog::ReadFromRegistry()
{
    Registry registry;
    HKEY key = registry.openKey(OldLogNames::RegistryRoot, OldLogNames::RegistryLogKey, KEY_READ);
    if (!key)
        return true;
    char name[kRegistryTextLength + 1];
    for (DWORD index = 0;; ++index) {
        // The call overwrites the length with that of the name it found, so the full buffer size
        // is set again for each subkey.
        DWORD length = sizeof name;
        const LONG found = RegEnumKeyExA(key, index, name, &length, NULL, NULL, NULL, NULL);
        if (found == ERROR_NO_MORE_ITEMS)
            break;
        if (found != ERROR_SUCCESS)
            continue;
        HKEY subKey = NULL;
        const LONG opened = RegOpenKeyExA(key, name, 0, KEY_READ, &subKey);
        if (opened != ERROR_SUCCESS) {
            GetDebugLog() << "OldUnstLog::ReadFromRegistry: RegOpenKeyEx of subkey " << name << " failed with code "
                          << opened << std::endl;
            continue;
        }
        // Registry sections get their new name and edition ahead of Prepare: "Hlv Scheduler Files"
        // becomes "Scheduler_FILES,No_OEM" under the default edition. The second mapping in
        // convert leaves such a name as it is.
        CStdStr section(name);
        MapComponentName(section);
        CopyRegistryValues(*CreateSection(section), subKey);
        RegCloseKey(subKey);
    }
    RegCloseKey(key);
    return true;
}

void OldUnstLog::CopyRegistryValues(IniSection& section, HKEY key)
{
    char name[kRegistryTextLength + 1];
    BYTE data[kRegistryTextLength + 1];
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = sizeof name;
        // One byte less than the buffer, so the zero written behind the data stays inside it even
        // when all 1024 bytes are filled.
        DWORD dataLength = kRegistryTextLength;
        DWORD type = REG_NONE;
        const LONG found = RegEnumValueA(key, index, name, &nameLength, NULL, &type, data, &dataLength);
        if (found == ERROR_NO_MORE_ITEMS)
            return;
        if (found != ERROR_SUCCESS || type != REG_SZ)
            continue;
        CStdStr valueName(name, nameLength);
        valueName.Trim();
        if (valueName.empty())
            continue;
        // The data need not end in a zero.
        data[dataLength] = 0;
        section.SetValue(valueName, CStdStr((const char*)data));
    }
}

void OldUnstLog::Prepare()
{
    // Row order matters. "Hlv Scheduler" in "Install" first becomes "Scheduler,No_OEM" in "Tools",
    // which also sets "Tools" to "1" in "Install"; a later row then turns that mark into
    // "Tools,No_OEM".
    for (const auto& row : OldLogNames::ValueMoves) {
        if (row[0][0] == '\0')
            break;
        CStdStr texts[4];
        for (int at = 0; at < 4; ++at) {
            texts[at] = row[at];
            texts[at].Replace("%s", m_edition.c_str());
        }
        const auto& [oldSection, oldKey, newSection, newKey] = texts;
        IniSection* from = GetSection(oldSection);
        CStdStr value;
        if (!from || !from->GetValue(oldKey, value))
            continue;
        if (newSection.empty()) {
            from->RemoveValue(oldKey);
            RemoveSection(oldKey, false);
            continue;
        }
        SetValue(newSection, newKey, value);
        // The new value is already written, so a row that maps a key to itself must not remove it.
        if (!SameName(oldSection, newSection) || !SameName(oldKey, newKey))
            from->RemoveValue(oldKey);
        const auto& mark = OldLogNames::InstallMarks[0];
        if (SameName(newSection, mark[0]))
            SetValue(mark[1], mark[0], mark[2]);
    }

    MarkSharedChildren(UninstallLogNames::InstallList);

    if (IniSection* startMenu = GetSection(OldLogNames::StartMenuSection)) {
        CStdStr value;
        // The old value becomes the new key: "SchedulerLink" with the value "Jobs" ends as "Jobs"
        // = "1" in "Scheduler_START". An empty value is dropped.
        for (const auto& row : OldLogNames::StartMenuItems) {
            if (row[0][0] == '\0')
                break;
            if (!startMenu->GetValue(row[0], value))
                continue;
            startMenu->RemoveValue(row[0]);
            if (!value.empty())
                SetValue(row[1], value, row[2]);
        }
        // Taken out before the remaining keys are copied, or the program group would also land
        // among the uninstaller's start-menu entries.
        if (startMenu->GetValue(OldLogNames::ProgramGroupKey, value)) {
            SetValue(OldLogNames::UninstallerSpecialSection + m_edition, OldLogNames::ProgramGroupProperty, value);
            startMenu->RemoveValue(OldLogNames::ProgramGroupKey);
        }
        const CStdStr entries = OldLogNames::UninstallerStartSection + m_edition;
        for (const CStdStr& key : startMenu->GetKeys())
            if (startMenu->GetValue(key, value) && !value.empty())
                SetValue(entries, key, value);
        RemoveSection(OldLogNames::StartMenuSection, false);
    }

    // Keys without a row in the table are lost with the section. The target has no edition yet;
    // convert appends it.
    if (IniSection* scheduler = GetSection(OldLogNames::SchedulerDirSection)) {
        CStdStr value;
        for (const auto& row : OldLogNames::KeyRenames) {
            if (row[0][0] == '\0')
                break;
            if (!scheduler->GetValue(row[0], value))
                continue;
            scheduler->RemoveValue(row[0]);
            if (!value.empty())
                SetValue(OldLogNames::SchedulerSpecialSection, row[1], value);
        }
        RemoveSection(OldLogNames::SchedulerDirSection, false);
    }

    // Comes after the start-menu moves, so it also drops folders they have just written, such as
    // that of "SchedulerFolder". "Uninstaller_START" is not in the list and keeps its folders.
    for (const char* name : OldLogNames::StartSectionsWithoutFolders) {
        if (name[0] == '\0')
            break;
        IniSection* section = GetSection(name);
        if (!section)
            continue;
        const std::vector<CStdStr> keys = section->GetKeys();
        CStdStr value;
        for (const CStdStr& key : keys)
            if (section->GetValue(key, value) && std::atoi(value.c_str()) == 2)
                section->RemoveValue(key);
    }
}

// Walks from the given section through each listed component whose value is "1", recording in its
// "_Special" section that it is shared and which edition installed it. Keys with a comma already
// carry an edition and are passed over.
void OldUnstLog::MarkSharedChildren(const CStdStr& sectionName)
{
    // Each section is marked once, so sections that list each other end.
    std::unordered_set<std::string> seen{FoldedName(sectionName)};
    std::vector<CStdStr> pending{sectionName};
    CStdStr value;
    while (!pending.empty()) {
        const IniSection* section = GetSection(pending.back());
        pending.pop_back();
        if (!section)
            continue;
        const std::vector<CStdStr> keys = section->GetKeys();
        for (const CStdStr& key : keys) {
            if (key.find(',') != CStdStr::npos || !section->GetValue(key, value) || !SameName(value, "1"))
                continue;
            const CStdStr special = key + OldLogNames::SpecialSuffix;
            SetValue(special, UninstallLogNames::Shared, "1");
            SetValue(special, UninstallLogNames::InstalledBy, m_edition);
            if (seen.insert(FoldedName(key)).second)
                pending.push_back(key);
        }
    }
}

void OldUnstLog::ConvertInto(UninstallLog& log) const
{
    for (const auto& section : GetSections())
        convert(*section, log);
}

void OldUnstLog::convert(const IniSection& section, UninstallLog& log) const
{
    CStdStr name = section.GetName();
    MapComponentName(name);
    if (!SameName(name, OldLogNames::DriverListSection)) {
        log.CreateSection(name)->Merge(section, false);
        return;
    }
    CStdStr value;
    for (const CStdStr& driver : section.GetKeys()) {
        if (!section.GetValue(driver, value))
            continue;
        // "1" is what the logging library writes into this section when it
        // has no edition: such an entry is in the present form already.
        CStdStr target = name;
        // An entry with the value "Generic" goes to "DriverList_Special,OEM_HostCD"; one with "1"
        // stays in plain "DriverList_Special".
        if (value != "1") {
            if (SameName(value, OldLogNames::GenericEdition))
                value = OldLogNames::OemEdition;
            target += "," + value + OldLogNames::EditionEnding;
        }
        IniSection* list = log.CreateSection(target);
        if (!list) {
            GetDebugLog() << "OldUnstLog::convert: could not create or find section: " << target << std::endl;
            continue;
        }
        list->SetValue(driver, "1");
    }
}

// Also removes the text file this object was constructed for, so call it only once the log has
// been loaded.
void OldUnstLog::DeleteRegistryLog()
{
    Registry().DeleteKeyTree(OldLogNames::RegistryRoot, OldLogNames::RegistryLogKey);
    if (FileOp::Exists(m_path))
        FileOp::RemoveFile(m_path, 0);
}

// The rename needs the whole name to match, ignoring case, and comes first because the prefixes
// are those of the new names: "SnapIns Files" gets its edition only after becoming "Tools_FILES".
void OldUnstLog::MapComponentName(CStdStr& name) const
{
    for (const auto& row : OldLogNames::SectionRenames) {
        if (row[0][0] == '\0')
            break;
        if (SameName(name, row[0])) {
            name = row[1];
            break;
        }
    }
    for (const char* prefix : OldLogNames::EditionPrefixes) {
        if (prefix[0] == '\0')
            break;
        if (BeginsWith(name, prefix)) {
            AppendEdition(name);
            break;
        }
    }
}

// A comma means the name already has an edition, which keeps repeated mapping from adding a second
// one.
void OldUnstLog::AppendEdition(CStdStr& name) const
{
    if (name.find(',') == CStdStr::npos && !m_edition.empty())
        name += "," + m_edition;
}
