// Stands in for the shell's file operation, as far as deleting goes, and
// for its change notices; see Shell.h for where they differ from Windows.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/Shell.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"

namespace {

// Deeper folders than this are not walked: the tree is refused, not the stack.
constexpr int kMaxDepth = 256;

// The cases listed here take precedence over the general table of QvErrnoToWin32, which handles
// the rest.
DWORD ErrnoError(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    default:
        return QvErrnoToWin32(err);
    }
}

// Removes what name is in the folder dirFd: a folder with its contents, any
// other entry (a link too) as itself.
DWORD RemoveEntry(int dirFd, const char* name, int depth)
{
    struct stat st;
    // The entry is examined without following links, so a link to a folder is unlinked below like
    // a file and its target keeps its contents.
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoError(errno);
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0 ? ERROR_SUCCESS : ErrnoError(errno);
    // Depth is 0 for the entry DeleteName passes, so folders at depths 0 to 255 are walked and one
    // at 256 is refused. Each level keeps a descriptor open while its children are removed.
    if (depth >= kMaxDepth)
        return ERROR_FILENAME_EXCED_RANGE;
    // If the folder was replaced by a link after the check above, O_NOFOLLOW makes this fail
    // instead of walking into the target.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ErrnoError(errno);
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return ErrnoError(errno);
    }
    // The names are collected before anything is removed, since deleting entries during readdir
    // may change what it still returns.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    DWORD error = ERROR_SUCCESS;
    for (const std::string& child : names) {
        error = RemoveEntry(::dirfd(folder), child.c_str(), depth + 1);
        // The first failure ends the walk; what was removed before it stays removed.
        if (error)
            break;
    }
    ::closedir(folder);
    if (error)
        return error;
    // The folder has to be empty by now. An entry added since the listing makes this fail with
    // ERROR_DIR_NOT_EMPTY.
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 ? ERROR_SUCCESS : ErrnoError(errno);
}

// Splits the host path into parent and last name, opens the parent and lets RemoveEntry work
// relative to it.
DWORD DeleteName(const char* windowsName)
{
    std::string host = QvHostPath(windowsName);
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash + 1 >= host.size())
        return ERROR_ACCESS_DENIED;
    const std::string parent = slash == 0 ? "/" : host.substr(0, slash);
    const std::string leaf = host.substr(slash + 1);
    // A drive, the machine folder's own entries and the host's top folders
    // are never taken whole.
    if (parent == "/" || parent == QvMachineDir())
        return ERROR_ACCESS_DENIED;
    if (leaf == "." || leaf == "..")
        return ERROR_INVALID_NAME;
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing parent is a missing path, while a missing entry in an existing parent gives
    // ERROR_FILE_NOT_FOUND from RemoveEntry.
    if (fd < 0)
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoError(errno);
    const DWORD error = RemoveEntry(fd, leaf.c_str(), 0);
    ::close(fd);
    return error;
}

// Guards g_notices, which any thread may add to or take from.
std::mutex g_noticesLock;
std::vector<TShellChangeNotice> g_notices;

// The low byte of the flags tells what the item is; the bits above it are masked off. Items that
// are not paths are recorded as empty text.
std::string ItemText(UINT flags, LPCVOID item)
{
    if (!item)
        return std::string();
    if ((flags & 0xFF) == SHCNF_PATHW)
        return QvUtf8((LPCWSTR)item);
    if ((flags & 0xFF) == SHCNF_PATHA)
        return (const char*)item;
    return std::string();
}

} // namespace

// Returns the error as its result, 0 for success, and supports deletion only. Names are handled in
// order up to the first failure, and those already deleted are not brought back.
extern "C" int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA fileOp)
{
    if (!fileOp || !fileOp->pFrom)
        return ERROR_INVALID_PARAMETER;
    fileOp->fAnyOperationsAborted = FALSE;
    if (fileOp->wFunc != FO_DELETE)
        return ERROR_NOT_SUPPORTED;
    // The list ends with an empty name: "a", zero, "b", zero, zero gives a and b, and the second
    // zero in a row stops the loop.
    for (const char* name = fileOp->pFrom; *name; name += std::strlen(name) + 1) {
        if (DWORD error = DeleteName(name))
            return (int)error;
    }
    return 0;
}

extern "C" void WINAPI SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2)
{
    std::lock_guard<std::mutex> lock(g_noticesLock);
    // The texts are copied during the call, so the caller may free its items afterwards.
    g_notices.push_back({eventId, flags, ItemText(flags, item1), ItemText(flags, item2)});
}

// Hands out the notices gathered since the last call and leaves the list empty.
std::vector<TShellChangeNotice> QvTakeShellChangeNotices()
{
    std::lock_guard<std::mutex> lock(g_noticesLock);
    std::vector<TShellChangeNotice> taken;
    taken.swap(g_notices);
    return taken;
}
