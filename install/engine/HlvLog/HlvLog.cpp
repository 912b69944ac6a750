#include "HlvLog.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "HlvLogNames.h"
#include "base/DebugLog.h"
#include "base/Mutex.h"
#include "base/SortedList.h"
#include "base/SystemPath.h"
#include "base/UninstallLog.h"
#include "platform/win32/File.h"

namespace {

// A text the log can hold as the caller gave it: present, bounded, on one
// line. A key must also keep its "=" out, which would split it into another
// key and value, and have no blanks at its ends, which the reader trims; an
// uninstall would otherwise remove an item no caller named.
bool Recordable(const char* text, unsigned limit, bool key, const char* what)
{
    if (!text) {
        GetDebugLog() << "HlvLog: no " << what << " given" << std::endl;
        return false;
    }
    const size_t length = std::strlen(text);
    if (length > limit || std::strpbrk(text, "\r\n") || (key && std::strchr(text, '='))) {
        GetDebugLog() << "HlvLog: refused the " << what << " of " << length << " bytes" << std::endl;
        return false;
    }
    if (key && (length == 0 || std::strchr(" \t", text[0]) || std::strchr(" \t", text[length - 1]))) {
        GetDebugLog() << "HlvLog: refused the " << what << " \"" << text << "\"" << std::endl;
        return false;
    }
    return true;
}

bool RecordableName(const char* name, const char* what)
{
    return Recordable(name, HlvLogNames::MaxNameText, false, what);
}

// The log's name of an edition a caller gives; empty for none.
CStdStr EditionName(const char* edition)
{
    if (!edition)
        return CStdStr();
    for (const HlvLogNames::EditionName& row : HlvLogNames::Editions)
        if (CStdStr(edition).CompareNoCase(row.given) == 0)
            return row.logged;
    return edition;
}

// Made on each call from the system directory: the same answer every time
// on one machine.
PathObject LogPath()
{
    PathObject path = SystemPath(SystemPath::SYSTEM);
    if (!path.HasFileName())
        path.SetFileName(HlvLogNames::LogFile);
    return path;
}

// Loads the log file, changes it and writes it back whole, holding the
// mutex throughout; 1 only when the change reached the file.
int ChangeLog(const char* edition, const std::function<bool(UninstallLog&)>& change)
{
    Mutex mutex(HlvLogNames::MutexName);
    if (!mutex.Wait(HlvLogNames::MutexWait)) {
        GetDebugLog() << "HlvLog: the log's mutex was not obtained, nothing is written" << std::endl;
        return 0;
    }
    const PathObject path = LogPath();
    const CStdStr file = path.GetFullPath();
    UninstallLog log(UninstallLog::MODE_EMPTY);
    // Only a missing file is an empty log: one that is there but cannot be
    // read stays as it is, rather than be replaced by this one item.
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            GetDebugLog() << "HlvLog: " << file << " cannot be reached (error " << error << "), nothing is written"
                          << std::endl;
            return 0;
        }
    } else if (!log.ReadPath(path) || !log.IsWhole()) {
        GetDebugLog() << "HlvLog: " << file << " cannot be read whole, nothing is written" << std::endl;
        return 0;
    }
    const CStdStr logged = EditionName(edition);
    if (!logged.empty())
        log.SetEdition(logged);
    if (!change(log))
        return 0;
    return log.SaveTo(path) ? 1 : 0;
}

int AddItem(int kind, const char* component, const char* item, const char* edition)
{
    if (!RecordableName(component, "component") || !Recordable(item, HlvLogNames::MaxItemText, true, "item")
        || (edition && !RecordableName(edition, "edition")))
        return 0;
    return ChangeLog(edition, [&](UninstallLog& log) { return log.AddItem(kind, component, item); });
}

int AddDriver(const char* driver, const char* edition, const char* list)
{
    if (!Recordable(driver, HlvLogNames::MaxNameText, true, "driver name")
        || (edition && !RecordableName(edition, "edition")))
        return 0;
    return ChangeLog(edition, [&](UninstallLog& log) {
        log.SetProperty(list, driver, HlvLogNames::DriverListed);
        return true;
    });
}

// The log as the engine loads it, in the edition a caller names; the
// readers take no lock, so they may see the state before a running write.
void LoadForReading(UninstallLog& log, const char* edition)
{
    log.Load(false, false);
    const CStdStr logged = EditionName(edition);
    if (logged.CompareNoCase(log.GetEdition().c_str()) != 0)
        log.SetEdition(logged);
}

char* CopyForCaller(const CStdStr& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

HLVLOG_API int AddAnyItem(const char* component, const char* item, int kind, const char* edition)
{
    if (kind < UninstallLog::ITEM_COMPONENT || kind > UninstallLog::ITEM_START_FOLDER)
        kind = UninstallLog::ITEM_PROPERTY;
    return AddItem(kind, component, item, edition);
}

HLVLOG_API int AddDirectory(const char* component, const char* path)
{
    return AddItem(UninstallLog::ITEM_DIRECTORY, component, path, nullptr);
}

HLVLOG_API int AddDriverName(const char* driver, const char* edition)
{
    return AddDriver(driver, edition, HlvLogNames::DriverList);
}

HLVLOG_API int AddDriverNameEx(const char* driver, const char* edition, int list)
{
    return AddDriver(driver, edition, list == 1 ? HlvLogNames::DriverListNew : HlvLogNames::DriverList);
}

HLVLOG_API int AddFile(const char* component, const char* path)
{
    return AddItem(UninstallLog::ITEM_FILE, component, path, nullptr);
}

HLVLOG_API int AddRegistry(const char* component, const char* entry)
{
    return AddItem(UninstallLog::ITEM_REGISTRY_VALUE, component, entry, nullptr);
}

HLVLOG_API int AddWholeRegistryKey(const char* component, const char* entry)
{
    return AddItem(UninstallLog::ITEM_REGISTRY_KEY, component, entry, nullptr);
}

HLVLOG_API int FindLogFile(const char*, int)
{
    return 0;
}

HLVLOG_API int DetectLogFile(const char*, int) __attribute__((alias("FindLogFile")));
HLVLOG_API int GetItemStatus(const char*, int) __attribute__((alias("FindLogFile")));
HLVLOG_API int SetItemStatus(const char*, int) __attribute__((alias("FindLogFile")));

HLVLOG_API char* GetAllDriverNames(const char* edition)
{
    return GetAllDriverNamesEx(edition, 0);
}

HLVLOG_API char* GetAllDriverNamesEx(const char* edition, int list)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    LoadForReading(log, edition);
    CStdStringList names;
    log.GetItems(UninstallLog::ITEM_PROPERTY, HlvLogNames::DriverList, names);
    if (list == 1)
        log.GetItems(UninstallLog::ITEM_PROPERTY, HlvLogNames::DriverListNew, names);
    CStdStr text;
    for (const CStdStr& name : names)
        text += name + "\n";
    return CopyForCaller(text);
}

HLVLOG_API void HlvLogFree(void* text)
{
    std::free(text);
}

HLVLOG_API int GetDllVersion(void)
{
    return HlvLogNames::DllVersion;
}

HLVLOG_API const char* GetLogFile(void)
{
    return "";
}

HLVLOG_API void SetLogFile(const char*) {}

HLVLOG_API int IsInstalled(const char* component)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.Load(false, false);
    return log.IsComponentInstalled(component ? component : "", false) ? 1 : 0;
}
