/*
 * Copies, deletes and creates files and folders, and copes with files that are in use. A path that
 * cannot be deleted at once can join the zombie list, while zombie mode is on, or be handed to
 * replaceOnReboot. Remove sends paths with a file name to RemoveFile and bare directories to
 * deleteDir; the directory walkers RemoveEmptyDir and WipeOutDirectory end in Remove as well.
 * RemoveZombieFiles later runs the listed paths through Remove again. Reboot flag, zombie mode and
 * list sit in one process-wide state, so a mode set by one caller holds for the next.
 */
#include "base/FileOp.h"

#include <cstdlib>
#include <vector>

#include "base/DebugLog.h"
#include "base/FileFind.h"
#include "base/PathNames.h"
#include "base/RestartWork.h"
#include "base/SystemPath.h"
#include "platform/ui/WinVer.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"

namespace {

// Every path query of the file layer asks into this many characters.
constexpr DWORD kQuerySize = 260;

const char kAllEntries[] = "*.*";
const char kTempPrefix[] = "tmp";
const char kTranslation[] = "\\VarFileInfo\\Translation";
const char kFileVersion[] = "\\StringFileInfo\\%08lx\\FileVersion";

struct FileOpState {
    bool rebootRequired = false;
    bool zombieMode = false;
    SortedList<PathObject> zombies{SortedList<PathObject>::UNIQUE};
};

FileOpState& State()
{
    static FileOpState state;
    return state;
}

DWORD AttributesOf(const CStdStr& path)
{
    return GetFileAttributesA(path.c_str());
}

bool IsLink(const CStdStr& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsBareDirectory(const PathObject& path)
{
    return path.HasDirectory() && !path.HasFileName();
}

PathObject EntriesOf(const PathObject& directory)
{
    PathObject pattern;
    pattern.SetDirectory(directory.GetDirectory());
    pattern.SetFileName(kAllEntries);
    return pattern;
}

// A link that stands where a directory is expected goes as a name: what it
// points to is never entered or removed.
bool RemoveLinkItself(const PathObject& path)
{
    if (DeleteFileA(path.GetFullPath().c_str()))
        return true;
    GetDebugLog() << "FileOp::Remove: the link " << path.GetFullPath() << " not removed.  Error code "
                  << GetLastError() << std::endl;
    return false;
}

// A drive ("C:"), a share ("\\server\share") or less.
bool IsDriveOrShareRoot(const CStdStr& directory)
{
    if (directory.empty())
        return true;
    if (directory.Length() == 2 && directory[1] == PathNames::DriveSeparator[0])
        return true;
    if (directory.Length() > 2 && directory[0] == PathNames::Separator[0] && directory[1] == PathNames::Separator[0]) {
        // In "\\srv\share" the separator after the server is at 5 and none follows, so it is a
        // root; "\\srv\share\dir" has another at 11 and is not.
        const size_t server = directory.find(PathNames::Separator[0], 2);
        return server == std::string::npos || directory.find(PathNames::Separator[0], server + 1) == std::string::npos;
    }
    return false;
}

CStdStr Environment(const char* name)
{
    char value[kQuerySize] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, kQuerySize);
    // When the value does not fit, the call returns the size it needs, which exceeds the buffer;
    // such a value counts as unset instead of being cut.
    return length > 0 && length < kQuerySize ? CStdStr(value) : CStdStr();
}

std::vector<PathObject> ProtectedFolders()
{
    std::vector<PathObject> folders;
    for (int kind : {SystemPath::WINDOWS, SystemPath::SYSTEM, SystemPath::INF, SystemPath::FONTS, SystemPath::DRIVERS,
                     SystemPath::PRINTER_DRIVER, SystemPath::PROGRAM_FILES, SystemPath::COMMON_FILES})
        folders.push_back(SystemPath(kind));
    PathObject systemDrivers = SystemPath(SystemPath::SYSTEM);
    systemDrivers.AppendDirectory("drivers");
    folders.push_back(systemDrivers);
    for (const char* name : {"USERPROFILE", "ALLUSERSPROFILE", "PUBLIC", "ProgramData"}) {
        PathObject folder;
        // An unset variable leaves a folder without a directory, which IsProtectedRoot passes
        // over.
        folder.SetDirectory(Environment(name));
        folders.push_back(folder);
    }
    // The folder that holds every account's profile.
    PathObject profile;
    profile.SetDirectory(Environment("USERPROFILE"));
    folders.push_back(profile.GetParent());
    return folders;
}

bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

int Sign(LONG value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

bool LastWriteTime(const PathObject& path, FILETIME& time)
{
    // Access 0 asks for metadata only, so the time can be had without read access to the content.
    HANDLE file = CreateFileA(path.GetFullPath().c_str(), 0, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const BOOL read = GetFileTime(file, NULL, NULL, &time);
    CloseHandle(file);
    return read;
}

// Flag 1 asks only whether the versions differ, so an older file replaces a
// newer one; scripts rely on it, and the log says when it happens.
void LogNewerReplaced(const PathObject& source, const PathObject& destination, int flags)
{
    const bool newerVersion =
        (flags & FileOp::COPY_VERSION_DIFFERS) && FileOp::CompareFileVersions(source, destination) < 0;
    const bool newerTime = (flags & FileOp::COPY_TIME_DIFFERS) && FileOp::IsNewerTime(source, destination) < 0;
    if (newerVersion || newerTime)
        GetDebugLog() << "FileOp::Copy: replacing the newer " << destination.GetFullPath() << " with "
                      << source.GetFullPath() << std::endl;
}

// In zombie mode true means that the path is on the list, not that it is gone.
bool DeferOrSchedule(const PathObject& path)
{
    if (State().zombieMode) {
        State().zombies.Insert(path);
        return true;
    }
    return FileOp::replaceOnReboot(path.GetFullPath(), nullptr);
}

} // namespace

bool FileOp::IsRebootRequired() { return State().rebootRequired; }
void FileOp::SetRebootRequired(bool required) { State().rebootRequired = required; }
bool FileOp::IsZombieMode() { return State().zombieMode; }
// Turning the mode off leaves the listed paths where they are; they wait for RemoveZombieFiles or
// ResetState.
void FileOp::SetZombieMode(bool on) { State().zombieMode = on; }
const SortedList<PathObject>& FileOp::GetZombieList() { return State().zombies; }

void FileOp::ResetState()
{
    State() = FileOpState();
    ClearWinInitList();
}

// Covers the listed folders themselves, not what lies below them: a program's own folder under
// Program Files does not match. A file name in the argument is dropped before comparing.
bool FileOp::IsProtectedRoot(const PathObject& directory)
{
    const CStdStr text = directory.GetDirectory();
    if (IsDriveOrShareRoot(text))
        return true;
    PathObject bare;
    bare.SetDirectory(text);
    for (const PathObject& folder : ProtectedFolders())
        if (folder.HasDirectory() && folder == bare)
            return true;
    return false;
}

// Without a comparing flag the copy is unconditional. With both flags one difference is enough,
// and an older source counts as different too. A time that cannot be read compares as 0, which is
// no difference.
bool FileOp::ShouldCopy(const PathObject& source, const PathObject& destination, int flags)
{
    if (!(flags & (COPY_VERSION_DIFFERS | COPY_TIME_DIFFERS)))
        return true;
    if (!Exists(destination))
        return true;
    if ((flags & COPY_VERSION_DIFFERS) && CompareFileVersions(source, destination) != 0)
        return true;
    return (flags & COPY_TIME_DIFFERS) && IsNewerTime(source, destination) != 0;
}

// Tries in turn a plain copy, renaming the destination out of the way, and a swap at restart. True
// also covers a copy that was not needed and one that waits for the restart, for which the reboot
// flag is set.
bool FileOp::Copy(const PathObject& source, const PathObject& destination, int flags)
{
    if (!ShouldCopy(source, destination, flags))
        return true;
    const CStdStr from = source.GetFullPath();
    const CStdStr to = destination.GetFullPath();
    // Has to come before the copy, since it compares against the old destination.
    if (Exists(destination))
        LogNewerReplaced(source, destination, flags);
    if (CopyFileA(from.c_str(), to.c_str(), FALSE))
        return true;
    DWORD error = GetLastError();
    // Just two errors count as in use: a lock violation, and a sharing violation if the caller
    // asked for that. Others, such as access denied, fail at once.
    if (error != ERROR_LOCK_VIOLATION && !(error == ERROR_SHARING_VIOLATION && (flags & COPY_SHARING_IS_IN_USE))) {
        GetDebugLog() << "FileOp::Copy: CopyFile failed with code " << error << std::endl;
        return false;
    }
    // Compares version and time whatever the caller's flags were, so even an unconditional copy
    // leaves a busy destination that already matches the source.
    if ((flags & COPY_RECHECK_IN_USE) && !ShouldCopy(source, destination, COPY_VERSION_DIFFERS | COPY_TIME_DIFFERS))
        return true;
    GetDebugLog() << "FileOp::Copy: destination file " << to << " is in use.  Trying to rename it..." << std::endl;
    const PathObject temporary = get_temp_name(destination);
    const CStdStr aside = temporary.GetFullPath();
    // Obtaining the name also created an empty file, and MoveFileA does not overwrite an existing
    // one. Without a file name there is nothing to clear, as get_temp_name failed.
    if (temporary.HasFileName())
        DeleteFileA(aside.c_str());
    if (MoveFileA(to.c_str(), aside.c_str())) {
        if (CopyFileA(from.c_str(), to.c_str(), FALSE)) {
            // The old file may still be open under its new name. With flags 0 it is then deferred
            // or left to the restart; the copy has succeeded either way.
            RemoveFile(temporary, 0);
            return true;
        }
        GetDebugLog() << "FileOp::Copy: second CopyFile try failed with code " << GetLastError() << std::endl;
    }
    GetDebugLog() << "FileOp::Copy: that sucker just won't budge.  Replacing " << to << " with " << aside
                  << " after reboot." << std::endl;
    // The new content waits under the temporary name until the restart puts it in the
    // destination's place.
    if (!CopyFileA(from.c_str(), aside.c_str(), FALSE)) {
        GetDebugLog() << "FileOp::Copy: third CopyFile try failed with code " << GetLastError() << std::endl;
        return false;
    }
    replaceOnReboot(aside, to.c_str());
    GetDebugLog() << "! Reboot Required: To replace locked file. Inside FileOp::Copy." << std::endl;
    SetRebootRequired(true);
    return true;
}

bool FileOp::Remove(const PathObject& path, int flags)
{
    // The flags matter to files only; deleteDir takes none.
    if (path.HasFileName())
        return RemoveFile(path, flags);
    if (path.HasDirectory())
        return deleteDir(path);
    GetDebugLog() << "FileOp::Remove: nothin' from nothin' leaves nothin'!" << std::endl;
    return false;
}

bool FileOp::RemoveFile(const PathObject& path, int flags)
{
    const CStdStr full = path.GetFullPath();
    const DWORD attributes = AttributesOf(full);
    // DeleteFileA refuses read-only files, so that bit is cleared and the others are kept: 0x21
    // becomes 0x20.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)
        && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        SetFileAttributesA(full.c_str(), attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
    // REMOVE_DEFER skips the attempt and so overrides REMOVE_NOW_ONLY. Without it, a file that is
    // not there gives false and is not deferred.
    if (!(flags & REMOVE_DEFER)) {
        if (DeleteFileA(full.c_str()))
            return true;
        const DWORD error = GetLastError();
        if ((flags & REMOVE_NOW_ONLY) || IsNotFound(error))
            return false;
    }
    return DeferOrSchedule(path);
}

// With keepDeferring and zombie mode on, paths that still resist go back on the list; without it
// the mode is off during the loop and they go to replaceOnReboot. True means that no path was
// deferred again, not that each one is gone.
bool FileOp::RemoveZombieFiles(bool keepDeferring)
{
    FileOpState& state = State();
    const bool zombieMode = state.zombieMode;
    // The loop runs over a copy because Remove can insert into the live list. That list is emptied
    // first, so deleteDir does not take an old entry for one still scheduled.
    const SortedList<PathObject> zombies = state.zombies;
    state.zombies.clear();
    if (!keepDeferring)
        state.zombieMode = false;
    GetDebugLog() << "FileOp::RemoveZombieFiles: deleting files and directories..." << std::endl;
    for (const PathObject& path : zombies)
        Remove(path, 0);
    GetDebugLog() << "FileOp::RemoveZombieFiles: done." << std::endl;
    state.zombieMode = zombieMode;
    return state.zombies.empty();
}

bool FileOp::IsScheduledForRemoval(const PathObject& path)
{
    return State().zombies.Contains(path);
}

// Goes down the path one folder at a time, entering each prefix to learn whether it exists and
// creating those it cannot find. An empty directory makes nothing and gives true.
bool FileOp::MakePath(const PathObject& path)
{
    char current[kQuerySize] = {};
    const DWORD currentLength = GetCurrentDirectoryA(kQuerySize, current);
    const CStdStr directory = path.GetDirectory();
    bool result = true;
    const char separator = PathNames::Separator[0];
    size_t start = 0;
    if (!directory.empty() && directory[0] == separator) {
        // The server part of a UNC path is no folder to make.
        // A path of one leading backslash names the host's own root here:
        // nothing is made for it.
        const size_t server = directory.find(separator, 2);
        if (server == std::string::npos || directory[1] != separator) {
            GetDebugLog() << "FileOp::MakePath: " << directory << " names no share." << std::endl;
            return false;
        }
        // For "\\srv\share\a" the separator is at 5, so start is 6 and the share is the first part
        // tried.
        start = server + 1;
    } else if (directory.Length() >= 2 && directory[1] == PathNames::DriveSeparator[0]) {
        // "C:\a\b" starts at 3, behind the root, and the prefixes tried are "C:\a\" and "C:\a\b".
        start = directory.Length() >= 3 && directory[2] == separator ? 3 : 2;
    }
    CStdStr built = directory.substr(0, start);
    while (start < directory.size()) {
        const size_t end = directory.find(separator, start);
        const size_t next = end == std::string::npos ? directory.size() : end + 1;
        built += directory.substr(start, next - start);
        start = next;
        if (SetCurrentDirectoryA(built.c_str()))
            continue;
        const DWORD error = GetLastError();
        // Only a missing folder leads to creation; any other error ends the walk.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            GetDebugLog() << "FileOp::MakePath: could not switch to directory " << built << " (Error code: " << error
                          << ")" << std::endl;
            result = false;
            break;
        }
        if (!CreateDirectoryA(built.c_str(), NULL)) {
            GetDebugLog() << "FileOp::MakePath: tried to create directory " << built << " but failed.  (Error code: "
                          << GetLastError() << ")" << std::endl;
            result = false;
            break;
        }
    }
    // Probing moved the current directory of the whole process, so it is put back, also after a
    // failure. A length of 0 or one beyond the buffer means that it was not obtained.
    if (currentLength > 0 && currentLength < kQuerySize)
        SetCurrentDirectoryA(current);
    return result;
}

bool FileOp::DirectoryExists(const PathObject& path, bool create)
{
    if (!path.HasDirectory())
        return false;
    if (create && !MakePath(path))
        return false;
    // Checks the directory part alone; an ordinary file of that name gives false.
    const DWORD attributes = AttributesOf(path.GetDirectory());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileOp::Exists(const PathObject& path)
{
    return AttributesOf(path.GetFullPath()) != INVALID_FILE_ATTRIBUTES;
}

// Empty when there is no file name, no version data or no matching string table; the caller cannot
// tell these apart.
CStdStr FileOp::GetFileVersion(const PathObject& path)
{
    if (!path.HasFileName())
        return CStdStr();
    const CStdStr full = path.GetFullPath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(full.c_str(), &handle);
    if (size == 0)
        return CStdStr();
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(full.c_str(), handle, size, block.data()))
        return CStdStr();
    LPVOID translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), kTranslation, &translation, &length) || length < 2 * sizeof(WORD))
        return CStdStr();
    const WORD* pair = static_cast<const WORD*>(translation);
    CStdStr subBlock;
    // The first translation pair names the string table: language 0x0409 and code page 0x04b0
    // become 040904b0. The width of 8 keeps the leading zero, without which the table would not be
    // found.
    subBlock.Format(kFileVersion, (unsigned long)pair[0] << 16 | pair[1]);
    LPVOID text = nullptr;
    if (!VerQueryValueA(block.data(), subBlock.c_str(), &text, &length) || !text || length == 0)
        return CStdStr();
    // A copy, because text points into block, which ends with this method. Commas become dots, so
    // "5,1,2600,0" reads "5.1.2600.0".
    CStdStr version(static_cast<const char*>(text));
    version.ReplaceChar(',', '.');
    return version;
}

int FileOp::CompareFileVersions(const PathObject& a, const PathObject& b)
{
    return CompareVersions(GetFileVersion(a), GetFileVersion(b));
}

// Positive when a was written later, negative when earlier. 0 stands for equal times and also for
// one that could not be read.
int FileOp::IsNewerTime(const PathObject& a, const PathObject& b)
{
    FILETIME timeA = {}, timeB = {};
    for (const auto& [path, time] : {std::pair<const PathObject&, FILETIME&>{a, timeA}, {b, timeB}}) {
        if (!LastWriteTime(path, time)) {
            GetDebugLog() << "FileOp::IsNewerTime: could not get file time for " << path.GetFullPath() << std::endl;
            return 0;
        }
    }
    return Sign(CompareFileTime(&timeA, &timeB));
}

// Gives 2 for no entries, 1 when each entry is on the zombie list, and 0 at the first other one. A
// directory that cannot be searched also gives 2, and deleteDir learns more when it tries to
// remove it.
int isDirPrettyMuchEmpty(const PathObject& directory)
{
    int result = 2;
    for (FileFind find(EntriesOf(directory)); find.HasEntry(); find.FindNext()) {
        if (find.IsDots())
            continue;
        if (!FileOp::IsScheduledForRemoval(find.GetFoundPath()))
            return 0;
        result = 1;
    }
    return result;
}

// The protection and link checks come before the mode is looked at, so they hold in both modes. A
// directory that is already gone counts as removed.
bool deleteDir(const PathObject& directory)
{
    const CStdStr text = directory.GetDirectory();
    if (FileOp::IsProtectedRoot(directory)) {
        GetDebugLog() << "deleteDir: " << text << " is a protected folder and stays." << std::endl;
        return false;
    }
    if (IsLink(text))
        return RemoveLinkItself(directory);
    if (FileOp::IsZombieMode()) {
        switch (isDirPrettyMuchEmpty(directory)) {
        case 0: GetDebugLog() << "deleteDir: " << text << " was not empty" << std::endl; return false;
        // Its entries are still on disk and RemoveDirectoryA takes only empty folders, so the
        // directory has to wait with them.
        case 1:
            GetDebugLog() << "deleteDir: adding " << directory.GetFullPath() << " to zombie list." << std::endl;
            State().zombies.Insert(directory);
            return true;
        default:
            if (RemoveDirectoryA(text.c_str()) || IsNotFound(GetLastError()))
                return true;
            GetDebugLog() << "deleteDir: " << text << " not removed.  Error code " << GetLastError() << std::endl;
            return false;
        }
    }
    if (RemoveDirectoryA(text.c_str()) || IsNotFound(GetLastError()))
        return true;
    // Outside zombie mode nothing looks at the entries: a folder that still has some fails above
    // and is scheduled too.
    return FileOp::replaceOnReboot(text + PathNames::Separator, nullptr);
}

// Entries already scheduled for removal count as gone. A link is no bare directory, so an
// unscheduled one keeps its folder in place.
bool RemoveEmptyDir(const PathObject& directory, bool recursive)
{
    if (!IsBareDirectory(directory)) {
        GetDebugLog() << "RemoveEmptyDir: the parameter must be a directory!  Passed: " << directory.GetFullPath()
                      << std::endl;
        return false;
    }
    bool qualifies = true;
    for (FileFind find(EntriesOf(directory)); find.HasEntry(); find.FindNext()) {
        if (find.IsDots())
            continue;
        const PathObject entry = find.GetFoundPath();
        if (FileOp::IsScheduledForRemoval(entry))
            continue;
        // A failure only clears qualifies and the loop goes on. With an empty a\x and a file in
        // a\y, a recursive call on a still removes a\x, while a\y and a stay.
        if (!(recursive && IsBareDirectory(entry) && RemoveEmptyDir(entry, true)))
            qualifies = false;
    }
    return qualifies && FileOp::Remove(directory, 0);
}

bool WipeOutDirectory(const PathObject& directory)
{
    if (!IsBareDirectory(directory)) {
        GetDebugLog() << "WipeOutDirectory: the parameter must be a directory!  Passed: " << directory.GetFullPath()
                      << std::endl;
        return false;
    }
    // Asked before the walk, because the same check in deleteDir would come only after the
    // contents were gone.
    if (FileOp::IsProtectedRoot(directory)) {
        GetDebugLog() << "WipeOutDirectory: " << directory.GetDirectory() << " is a protected folder and stays."
                      << std::endl;
        return false;
    }
    if (IsLink(directory.GetDirectory()))
        return RemoveLinkItself(directory);
    bool wiped = true;
    for (FileFind find(EntriesOf(directory)); find.HasEntry(); find.FindNext()) {
        if (find.IsDots())
            continue;
        const PathObject entry = find.GetFoundPath();
        // The removal stands left of && so that it runs even after an earlier failure; the other
        // way round, the first false would spare the remaining entries.
        wiped = (IsBareDirectory(entry) ? WipeOutDirectory(entry) : FileOp::Remove(entry, 0)) && wiped;
    }
    // Tried even when an entry failed. In zombie mode, a folder whose remaining entries are all
    // listed joins the list here.
    return FileOp::Remove(directory, 0) && wiped;
}

PathObject get_temp_name(const PathObject& path)
{
    char name[MAX_PATH] = {};
    const CStdStr directory = path.GetDirectory();
    // With 0 as its number the call picks a free name and creates an empty file for it, which is
    // then the caller's to remove. Failure gives a path without a file name.
    if (!GetTempFileNameA(directory.c_str(), kTempPrefix, 0, name)) {
        GetDebugLog() << "get_temp_name: GetTempFileName in directory " << directory << " failed with code "
                      << GetLastError() << std::endl;
        return PathObject();
    }
    return PathObject(CStdStr(name));
}
