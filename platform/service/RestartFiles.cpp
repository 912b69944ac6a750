/*
 * Deletes or renames a single file or folder, named by Windows paths, on behalf of a restart. Both
 * operations turn the path into a normalised host path, refuse it if IsProtected knows it, and let
 * OpenParent walk down to the containing folder one part at a time. The final step then works on
 * the last name relative to that open folder, so the path is not resolved a second time. The
 * caller of OpenParent owns the descriptor and closes it. Failures travel as errno and are turned
 * into Win32 codes by ErrnoError.
 */
#include "platform/service/RestartFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

namespace {

// Works on the text alone, without looking at the disk: "." and ".." are folded and trailing
// slashes removed, so "/m/drive_c/x/../a/" becomes "/m/drive_c/a". Paths can then be compared as
// strings. A lone "/" is kept.
std::string Normal(const std::string& hostPath)
{
    std::string normal = std::filesystem::path(hostPath).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string HostOf(const std::string& windowsPath)
{
    return Normal(QvHostPath(windowsPath.c_str()));
}

// An unset variable and an empty one give the same empty string, which IsProtected skips.
std::string Variable(const char* name)
{
    const char* value = ::getenv(name);
    return value ? value : "";
}

// Tells whether the path is itself one of the folders that must stay. The match is on the whole
// path, so a file inside the Windows folder, for instance, is not covered by the folder's entry.
bool IsProtected(const std::string& host)
{
    char folder[MAX_PATH];
    std::vector<std::string> roots;
    // A result below the buffer size means the path fitted; otherwise these roots are left out.
    if (GetWindowsDirectoryA(folder, sizeof folder) < sizeof folder) {
        roots.push_back(folder);
        roots.push_back(std::string(folder) + "\\INF");
        roots.push_back(std::string(folder) + "\\Fonts");
    }
    if (GetSystemDirectoryA(folder, sizeof folder) < sizeof folder) {
        roots.push_back(folder);
        roots.push_back(std::string(folder) + "\\drivers");
        roots.push_back(std::string(folder) + "\\spool\\drivers");
    }
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "CommonProgramFiles",
                             "USERPROFILE", "ALLUSERSPROFILE", "PUBLIC", "ProgramData", "APPDATA"}) {
        if (!Variable(name).empty())
            roots.push_back(Variable(name));
    }
    // The folder of the profiles, and every profile in it.
    const std::string profile = Variable("USERPROFILE");
    // For a profile of C:\Users\me this yields C:\Users. That folder and everything directly in it
    // count as protected, so other users' profiles are covered without being listed.
    const size_t slash = profile.find_last_of("\\/");
    if (slash != std::string::npos) {
        const std::string profiles = HostOf(profile.substr(0, slash));
        if (host == profiles || Normal(std::filesystem::path(host).parent_path().string()) == profiles)
            return true;
    }
    for (const std::string& root : roots)
        if (host == HostOf(root))
            return true;
    // A drive root, a server or share of the UNC tree, or the machine
    // folder's own entries.
    const std::string machine = Normal(QvMachineDir());
    // Paths outside the machine folder are not judged here; OpenParent refuses them.
    if (host.size() <= machine.size() || host.compare(0, machine.size(), machine) != 0)
        return false;
    const std::filesystem::path inside = std::filesystem::path(host.substr(machine.size()));
    // The leading "/" is an element of its own, hence the - 1. "/drive_c" has depth 1 and is
    // protected, "/drive_c/a.txt" has 2 and is not. Below unc the limit is 3: "/unc/server/share"
    // is protected, a file in the share at depth 4 is not.
    const long depth = std::distance(inside.begin(), inside.end()) - 1;
    const bool unc = depth >= 1 && *std::next(inside.begin()) == "unc";
    return depth <= (unc ? 3 : 1);
}

// The parent folder of a host path below the machine folder, opened without
// following any link on the way; -1 with errno otherwise.
int OpenParent(const std::string& host, std::string& leaf)
{
    const std::string machine = Normal(QvMachineDir());
    // The slash is part of the comparison, so that "/m2/a" is not taken to lie below "/m".
    if (host.size() <= machine.size() + 1 || host.compare(0, machine.size() + 1, machine + "/") != 0) {
        errno = EACCES;
        return -1;
    }
    std::vector<std::string> parts;
    for (std::filesystem::path part : std::filesystem::path(host.substr(machine.size() + 1)))
        parts.push_back(part.string());
    // Only what a drive letter or a UNC name reaches, never the machine's own files.
    if (parts.empty() || !(parts[0] == "unc" || (parts[0].size() == 7 && parts[0].rfind("drive_", 0) == 0))) {
        // A length of 7 is "drive_" and one more character, as in "drive_c".
        errno = EACCES;
        return -1;
    }
    // The last part is handed back unopened: it may be missing, as a rename's target often is, or
    // be a link itself.
    leaf = parts.back();
    parts.pop_back();
    int fd = ::open(machine.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& part : parts) {
        if (fd < 0)
            return -1;
        if (part == "." || part == "..") {
            ::close(fd);
            errno = EACCES;
            return -1;
        }
        // Each folder is opened relative to the one before, with links refused, so a link cannot
        // lead the walk out of the machine folder.
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Kept because fstatat and close may change errno before the caller reads it.
        int saved = errno;
        struct stat st;
        // A link on the way is refused, not taken for a missing folder.
        if (next < 0 && ::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            saved = EACCES;
        ::close(fd);
        errno = saved;
        // One descriptor is open at a time: the previous folder is closed once the next was tried.
        // After a failure fd is -1, which ends the walk with the saved errno.
        fd = next;
    }
    return fd;
}

// Settles the codes a restart depends on and leaves the rest to the general mapping. Carry, for
// one, treats the two not-found codes of a delete as success.
DWORD ErrnoError(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    // Removing a folder that still has entries may report either of these two.
    case ENOTEMPTY:
    case EEXIST:
        return ERROR_DIR_NOT_EMPTY;
    case ELOOP:
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    default:
        return QvErrnoToWin32(err);
    }
}

} // namespace

DWORD QvRestartDelete(const std::string& windowsPath)
{
    const std::string host = HostOf(windowsPath);
    if (IsProtected(host))
        return ERROR_ACCESS_DENIED;
    std::string leaf;
    const int parent = OpenParent(host, leaf);
    if (parent < 0)
        return ErrnoError(errno);
    // The entry is examined without following a link, so a link is removed itself and its target
    // stays. The type decides the flag, as unlinkat needs AT_REMOVEDIR for a folder, which must be
    // empty.
    struct stat st;
    DWORD error = ERROR_SUCCESS;
    if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        error = ErrnoError(errno);
    else if (::unlinkat(parent, leaf.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        error = ErrnoError(errno);
    ::close(parent);
    return error;
}

DWORD QvRestartRename(const std::string& existing, const std::string& newName)
{
    const std::string from = HostOf(existing);
    // The new name as given, for its last part: it need not exist yet.
    const std::string to = HostOf(newName);
    // Both ends count: a protected folder may neither be moved away nor be replaced.
    if (IsProtected(from) || IsProtected(to))
        return ERROR_ACCESS_DENIED;
    std::string fromLeaf;
    std::string toLeaf;
    const int fromParent = OpenParent(from, fromLeaf);
    if (fromParent < 0)
        return ErrnoError(errno);
    const int toParent = OpenParent(to, toLeaf);
    if (toParent < 0) {
        // A missing target folder is reported as a missing path, to tell it from a missing source
        // file. The code is worked out before close, which could change errno.
        const DWORD error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoError(errno);
        ::close(fromParent);
        return error;
    }
    DWORD error = ERROR_SUCCESS;
    struct stat st;
    // A folder in the way is never replaced by a file.
    if (::fstatat(toParent, toLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        error = ERROR_ACCESS_DENIED;
    else if (::renameat(fromParent, fromLeaf.c_str(), toParent, toLeaf.c_str()) != 0)
        error = ErrnoError(errno);
    ::close(fromParent);
    ::close(toParent);
    // On success a file that had the new name has been replaced, since renameat does so in one
    // step.
    return error;
}
