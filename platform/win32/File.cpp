// Stands in for the file and folder functions of the Windows API over the host
// file system. Where it differs from Windows:
// - Share modes are kept as open-file-description locks in one lock file of the
//   machine folder, a few bytes per open file at an offset hashed from its
//   device and inode, so they hold across threads and processes. Two files
//   whose hashes meet would see each other's share modes; with 2^58 slots that
//   does not happen in practice.
// - The host keeps no settable creation time: GetFileTime gives the birth time
//   where the file system records one, else the earlier of the last change and
//   the last write; SetFileTime ignores a creation time.
// - FILE_FLAG_DELETE_ON_CLOSE removes the name when the flagged handle closes,
//   even while other handles are open (they keep working on the file).
// - Only FILE_ATTRIBUTE_READONLY has a host form (no write bits); files are
//   reported ARCHIVE, never HIDDEN or SYSTEM. A folder cannot be opened.
// - A new file gets the host's default rights unless CreateFile is given a
//   security descriptor with a DACL: then only an allow ACE for a trustee
//   other than the creating account (or CREATOR OWNER, SYSTEM and the
//   Administrators, whom the host does not need bits for) gives group and
//   others read or write bits; a NULL DACL opens the file to everyone.
//   GetTempFileName creates its file readable by its owner only, as the
//   user's own temporary folder keeps it on Windows. Existing files keep
//   their rights, as there. CreateDirectory follows the same rule, a read
//   right letting others list and enter the folder too.
// - GetFileAttributes reports a symbolic link as FILE_ATTRIBUTE_REPARSE_POINT
//   besides the attributes of what it points to.
// - FILE_FLAG_OPEN_REPARSE_POINT on a name that is a symbolic link fails with
//   ERROR_ACCESS_DENIED (ERROR_FILE_EXISTS for CREATE_NEW) where Windows would
//   open the link itself: the host cannot read or write a link, and a caller
//   that asks for the flag means not to reach what it points to.
// - OVERLAPPED is not used with files: they are always synchronous.
// - FILE_APPEND_DATA without FILE_WRITE_DATA or GENERIC_WRITE is the host's
//   O_APPEND: every write goes to the end, whatever the file pointer, and the
//   writes of several processes never overlap.
// - Names under "\\.\pipe\" open the client end of a named pipe (Pipe.h).
// - A loaded module's file and a running program's are held as images in
//   the same lock file: deleting one fails with ERROR_ACCESS_DENIED, opening
//   it for writing with ERROR_SHARING_VIOLATION, renaming it works. A host
//   program is held while the platform process that started it waits for
//   it; a program of the platform holds its own file.
// - Inside the Windows folder (the system folder among it) only the
//   Administrators create, write, delete, rename or copy over files and
//   folders, as its rights give it on Windows: anyone else gets
//   ERROR_ACCESS_DENIED, whatever the host's bits would allow. The account
//   is the thread's, an impersonated one included.
#include "platform/win32/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32/Account.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Pipe.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/internal/FileDescriptor.h"

namespace {

// Access kinds share the bits of the FILE_SHARE_* flags that allow them.
constexpr DWORD kRead = FILE_SHARE_READ;
constexpr DWORD kWrite = FILE_SHARE_WRITE;
constexpr DWORD kDelete = FILE_SHARE_DELETE;
constexpr DWORD kAllKinds = kRead | kWrite | kDelete;

// Byte offsets within a file's slot of the share-mode lock file: one byte per
// access kind held, one per access kind denied to others, and a guard that
// makes testing and taking them one step.
constexpr off_t kHeldAt = 0;
constexpr off_t kDeniedAt = 3;
constexpr off_t kGuardAt = 6;
// Held by every process that has the file mapped as an image (a loaded
// module, a running program): it may be renamed, not deleted or written.
constexpr off_t kImageAt = 7;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string HostParent(const std::string& hostPath)
{
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsHostFolder(const std::string& hostPath)
{
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error Windows gives for a host errno on a path: a missing name is
// ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND.
DWORD PathError(int err, const std::string& hostPath)
{
    if (err == ENOENT)
        return IsHostFolder(HostParent(hostPath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    if (err == ENOTDIR)
        return ERROR_PATH_NOT_FOUND;
    return QvErrnoToWin32(err);
}

template <class T>
T Fail(DWORD error, T result)
{
    SetLastError(error);
    return result;
}

std::string WindowsFolderName(bool system)
{
    const char* root = ::getenv("SystemRoot");
    return std::string(root && *root ? root : "C:\\Windows") + (system ? "\\System32" : "");
}

bool CurrentAccountIsAdministrator()
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof sid;
    char domain[256];
    DWORD domainLength = sizeof domain;
    SID_NAME_USE use;
    return LookupAccountNameA(nullptr, QvAccountName().c_str(), sid, &sidLength, domain, &domainLength, &use)
           && QvSidIsAdministrator(sid);
}

// ERROR_ACCESS_DENIED when the host path lies in the Windows folder and the
// current account is no administrator, else ERROR_SUCCESS. Links and "..",
// and the case of names, are resolved before the paths are compared, so no
// spelling leads around it.
DWORD SystemFolderChangeAllowed(const std::string& hostPath)
{
    std::error_code ignored;
    const std::string folder =
        std::filesystem::weakly_canonical(QvHostPath(WindowsFolderName(false).c_str()), ignored).string();
    const std::string path = std::filesystem::weakly_canonical(hostPath, ignored).string();
    if (folder.empty() || path.size() < folder.size() || ::strncasecmp(path.c_str(), folder.c_str(), folder.size())
        || (path.size() > folder.size() && path[folder.size()] != '/'))
        return ERROR_SUCCESS;
    return CurrentAccountIsAdministrator() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

bool IsReadOnly(mode_t mode)
{
    return !S_ISDIR(mode) && (mode & 0222) == 0;
}

struct HostInfo {
    mode_t mode = 0;
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t links = 0;
    FILETIME creation{}, lastAccess{}, lastWrite{};
};

struct timespec FromStatx(const struct statx_timestamp& t)
{
    struct timespec ts;
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ts;
}

bool StatxInfo(int dirFd, const char* path, int flags, HostInfo& info)
{
    struct statx sx;
    if (::statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    info.mode = sx.stx_mode;
    info.size = sx.stx_size;
    info.device = ((uint64_t)sx.stx_dev_major << 32) | sx.stx_dev_minor;
    info.inode = sx.stx_ino;
    info.links = sx.stx_nlink;
    info.lastAccess = QvFileTimeFromTimespec(FromStatx(sx.stx_atime));
    info.lastWrite = QvFileTimeFromTimespec(FromStatx(sx.stx_mtime));
    if (sx.stx_mask & STATX_BTIME) {
        info.creation = QvFileTimeFromTimespec(FromStatx(sx.stx_btime));
    } else {
        FILETIME changed = QvFileTimeFromTimespec(FromStatx(sx.stx_ctime));
        info.creation = CompareFileTime(&changed, &info.lastWrite) < 0 ? changed : info.lastWrite;
    }
    return true;
}

bool PathInfo(const std::string& hostPath, HostInfo& info)
{
    // A link whose target is gone still names an entry, as on Windows.
    return StatxInfo(AT_FDCWD, hostPath.c_str(), 0, info)
        || (errno == ENOENT && StatxInfo(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, info));
}

bool FdInfo(int fd, HostInfo& info)
{
    return StatxInfo(fd, "", AT_EMPTY_PATH, info);
}

DWORD Attributes(const HostInfo& info)
{
    if (S_ISDIR(info.mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return FILE_ATTRIBUTE_ARCHIVE | (IsReadOnly(info.mode) ? FILE_ATTRIBUTE_READONLY : 0);
}

// --- share modes -----------------------------------------------------------

off_t ShareSlot(uint64_t device, uint64_t inode)
{
    uint64_t x = device * 0x9E3779B97F4A7C15ull ^ inode;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return (off_t)((x & ((1ull << 58) - 1)) * 8);
}

int OpenShareTable()
{
    std::string path = QvMachineDir() + "/share-modes.lock";
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool LockByte(int fd, off_t at, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    int rc;
    do
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// True when another open file description holds a lock on the byte.
bool ByteTaken(int fd, off_t at)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool Conflicts(int table, off_t slot, DWORD kinds, DWORD share)
{
    for (DWORD i = 0; i < 3; ++i) {
        DWORD kind = 1u << i;
        if ((kinds & kind) && ByteTaken(table, slot + kDeniedAt + i))
            return true;
        if (!(share & kind) && ByteTaken(table, slot + kHeldAt + i))
            return true;
    }
    return false;
}

// Takes the share locks of a new handle on the file, or gives the error that
// refuses it. table receives the lock file descriptor that holds them: -1 when
// the handle asks for no data access, which Windows never checks against
// share modes.
DWORD TakeShare(const HostInfo& file, DWORD kinds, DWORD share, int& table)
{
    table = -1;
    if (!kinds)
        return ERROR_SUCCESS;
    table = OpenShareTable();
    if (table < 0)
        return QvErrnoToWin32(errno);
    off_t slot = ShareSlot(file.device, file.inode);
    if (!LockByte(table, slot + kGuardAt, F_WRLCK, true)) {
        DWORD error = QvErrnoToWin32(errno);
        ::close(table);
        table = -1;
        return error;
    }
    DWORD error = ERROR_SUCCESS;
    if (Conflicts(table, slot, kinds, share)) {
        error = ERROR_SHARING_VIOLATION;
    } else {
        for (DWORD i = 0; i < 3 && !error; ++i) {
            DWORD kind = 1u << i;
            if ((kinds & kind) && !LockByte(table, slot + kHeldAt + i, F_RDLCK, false))
                error = QvErrnoToWin32(errno);
            if (!(share & kind) && !LockByte(table, slot + kDeniedAt + i, F_RDLCK, false))
                error = QvErrnoToWin32(errno);
        }
    }
    if (error) {
        ::close(table);
        table = -1;
    } else {
        LockByte(table, slot + kGuardAt, F_UNLCK, false);
    }
    return error;
}

// Whether a path may be deleted or renamed now: every open handle must share
// delete access.
DWORD DeleteAllowed(const HostInfo& file)
{
    int table = OpenShareTable();
    if (table < 0)
        return QvErrnoToWin32(errno);
    bool denied = ByteTaken(table, ShareSlot(file.device, file.inode) + kDeniedAt + 2);
    ::close(table);
    return denied ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

bool ImageHeld(const HostInfo& file)
{
    int table = OpenShareTable();
    if (table < 0)
        return false;
    bool held = ByteTaken(table, ShareSlot(file.device, file.inode) + kImageAt);
    ::close(table);
    return held;
}

// --- file handles ----------------------------------------------------------

class FileObject : public QvHandleObject
{
public:
    FileObject(int fd, int shareTable, DWORD kinds, bool deleteOnClose, std::string hostPath)
        : m_fd(fd), m_shareTable(shareTable), m_kinds(kinds), m_deleteOnClose(deleteOnClose),
          m_hostPath(std::move(hostPath))
    {
    }

    ~FileObject() override
    {
        // The share locks go with the lock file's descriptor.
        ::close(m_fd);
        if (m_shareTable >= 0)
            ::close(m_shareTable);
    }

    BOOL Close() override
    {
        if (m_deleteOnClose)
            ::unlink(m_hostPath.c_str());
        return TRUE;
    }

    BOOL Read(LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) override
    {
        if (read)
            *read = 0;
        if (overlapped)
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
        if (!(m_kinds & kRead))
            return Fail(ERROR_ACCESS_DENIED, FALSE);
        DWORD done = 0;
        while (done < toRead) {
            ssize_t n = ::read(m_fd, (char*)buffer + done, toRead - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fail(QvErrnoToWin32(errno), FALSE);
            if (n == 0)
                break;
            done += (DWORD)n;
        }
        if (read)
            *read = done;
        return TRUE;
    }

    BOOL Write(LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) override
    {
        if (written)
            *written = 0;
        if (overlapped)
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
        if (!(m_kinds & kWrite))
            return Fail(ERROR_ACCESS_DENIED, FALSE);
        DWORD done = 0;
        while (done < toWrite) {
            ssize_t n = ::write(m_fd, (const char*)buffer + done, toWrite - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                if (written)
                    *written = done;
                return Fail(QvErrnoToWin32(errno), FALSE);
            }
            done += (DWORD)n;
        }
        if (written)
            *written = done;
        return TRUE;
    }

    int Fd() const { return m_fd; }
    bool CanWrite() const { return m_kinds & kWrite; }

private:
    int m_fd;
    int m_shareTable;
    DWORD m_kinds;
    bool m_deleteOnClose;
    std::string m_hostPath;
};

std::shared_ptr<FileObject> FileOf(HANDLE file)
{
    return QvHandleAs<FileObject>(file);
}

// Opens a host file with the disposition's create rules; existed tells whether
// the name was there before.
int OpenHost(const std::string& hostPath, int mode, DWORD disposition, mode_t createMode, bool& existed)
{
    const char* path = hostPath.c_str();
    existed = false;
    if (disposition == CREATE_NEW)
        return ::open(path, mode | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    // Open first and create only when missing, so the caller knows which
    // happened; another process may create or remove the name in between.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A FIFO would hold the open until its other end comes; Windows
        // opens no such thing, so the open never waits and the handle
        // reads and writes as a blocking one.
        int fd = ::open(path, mode | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            existed = true;
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0)
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENOENT || disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
            return -1;
        fd = ::open(path, mode | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    // A link to a missing target: it exists, yet cannot be opened or created.
    errno = ENOENT;
    return -1;
}

bool Truncate(const FileObject& file)
{
    if (file.CanWrite())
        return ::ftruncate(file.Fd(), 0) == 0;
    // CREATE_ALWAYS empties the file even through a handle that cannot write.
    std::string self = "/proc/self/fd/" + std::to_string(file.Fd());
    int fd = ::open(self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool SetTimes(int fd, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    auto convert = [](const FILETIME* time) {
        struct timespec ts {};
        // 0xFFFFFFFF/0xFFFFFFFF asks Windows to stop updating the time; here
        // it is left as it is.
        if (!time || (time->dwLowDateTime == 0xFFFFFFFF && time->dwHighDateTime == 0xFFFFFFFF))
            ts.tv_nsec = UTIME_OMIT;
        else
            ts = QvTimespecFromFileTime(*time);
        return ts;
    };
    struct timespec times[2] = {convert(lastAccess), convert(lastWrite)};
    return ::futimens(fd, times) == 0;
}

// --- finding files ---------------------------------------------------------

char Lower(char c)
{
    return (char)std::tolower((unsigned char)c);
}

bool Glob(const char* pattern, const char* name)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}

// Windows wildcard match, without regard to case: "*" and "*.*" match every
// name, a trailing ".*" also matches names without an extension and a
// trailing "." matches only names without one.
bool MatchesPattern(const std::string& pattern, const std::string& name)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    if (Glob(pattern.c_str(), name.c_str()))
        return true;
    size_t n = pattern.size();
    if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0)
        return Glob(pattern.substr(0, n - 2).c_str(), name.c_str());
    if (n >= 2 && pattern[n - 1] == '.' && name.find('.') == std::string::npos)
        return Glob(pattern.substr(0, n - 1).c_str(), name.c_str());
    return false;
}

bool FindOrder(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b)
{
    auto rank = [](const char* name) { return std::strcmp(name, ".") == 0 ? 0 : std::strcmp(name, "..") == 0 ? 1 : 2; };
    int ra = rank(a.cFileName), rb = rank(b.cFileName);
    if (ra != rb)
        return ra < rb;
    int c = ::strcasecmp(a.cFileName, b.cFileName);
    return c != 0 ? c < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
}

class FindObject : public QvHandleObject
{
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAA> entries) : m_entries(std::move(entries)) {}

    BOOL Next(LPWIN32_FIND_DATAA findData)
    {
        if (m_next >= m_entries.size())
            return Fail(ERROR_NO_MORE_FILES, FALSE);
        *findData = m_entries[m_next++];
        return TRUE;
    }

private:
    std::vector<WIN32_FIND_DATAA> m_entries;
    size_t m_next = 0;
};

// --- paths -----------------------------------------------------------------

std::string HostCurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Absolute Windows form of a path, with "." and ".." resolved and the
// separators made "\"; the file system is not consulted. A path with a
// leading separator but no drive is on Z:, as QvHostPath takes it.
std::string FullWindowsPath(const std::string& path)
{
    std::string prefix;
    std::string rest;
    bool unc = IsSeparator(path[0]) && path.size() > 1 && IsSeparator(path[1]);
    if (std::isalpha((unsigned char)path[0]) && path.size() > 1 && path[1] == ':') {
        prefix = std::string(1, (char)std::toupper((unsigned char)path[0])) + ":";
        rest = path.substr(2);
    } else if (unc) {
        // "\\server\share" is the root: ".." never climbs above it.
        size_t p = 2;
        std::string server, share;
        while (p < path.size() && !IsSeparator(path[p]))
            server += path[p++];
        while (p < path.size() && IsSeparator(path[p]))
            ++p;
        while (p < path.size() && !IsSeparator(path[p]))
            share += path[p++];
        prefix = "\\\\" + server + (share.empty() ? "" : "\\" + share);
        rest = path.substr(p);
    } else if (IsSeparator(path[0])) {
        prefix = "Z:";
        rest = path;
    } else {
        std::string current = QvWindowsPath(HostCurrentDirectory());
        prefix = current.substr(0, 2);
        rest = current.substr(2) + "\\" + path;
    }
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : rest) {
        if (IsSeparator(c))
            flush();
        else
            part += c;
    }
    flush();
    std::string result = prefix;
    for (const std::string& p : parts)
        result += "\\" + p;
    if (parts.empty() || IsSeparator(path.back()))
        result += "\\";
    return result;
}

// Copies a Windows result string with the length rules of the Get...Path
// functions: the length without NUL when it fits, else the size needed.
DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer)
{
    if (!buffer || bufferLength < text.size() + 1)
        return (DWORD)text.size() + 1;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return (DWORD)text.size();
}

bool CopyContents(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer.data() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            done += w;
        }
    }
}

std::string LastComponent(const char* windowsPath)
{
    std::string path = windowsPath;
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        cut = (path.size() >= 2 && path[1] == ':') ? 1 : std::string::npos;
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// File rights of an ACE that reach the host's read and write bits.
constexpr ACCESS_MASK kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr ACCESS_MASK kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

bool IsWellKnownSid(PSID sid, BYTE authority, std::initializer_list<DWORD> subAuthorities)
{
    PSID_IDENTIFIER_AUTHORITY id = GetSidIdentifierAuthority(sid);
    if (!id || id->Value[0] || id->Value[1] || id->Value[2] || id->Value[3] || id->Value[4] ||
        id->Value[5] != authority || *GetSidSubAuthorityCount(sid) != subAuthorities.size())
        return false;
    DWORD index = 0;
    for (DWORD sub : subAuthorities)
        if (*GetSidSubAuthority(sid, index++) != sub)
            return false;
    return true;
}

// The trustees whose rights the host's owner bits stand for.
bool IsOwnerSide(PSID sid, PSID creator)
{
    return (creator && EqualSid(sid, creator)) || IsWellKnownSid(sid, 3, {0}) || IsWellKnownSid(sid, 5, {18}) ||
           IsWellKnownSid(sid, 5, {32, 544});
}

// The host mode a new file is created with (see the opening comment).
mode_t NewFileMode(LPSECURITY_ATTRIBUTES security, DWORD flagsAndAttributes)
{
    const mode_t readOnly = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0222 : 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!security || !security->lpSecurityDescriptor ||
        !GetSecurityDescriptorDacl(security->lpSecurityDescriptor, &present, &dacl, &defaulted) || !present ||
        !dacl)
        return 0666 & ~readOnly;
    BYTE creatorBuffer[SECURITY_MAX_SID_SIZE];
    DWORD creatorLength = sizeof(creatorBuffer);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    PSID creator = creatorBuffer;
    if (!LookupAccountNameA(nullptr, QvAccountName().c_str(), creator, &creatorLength, domain, &domainLength, &use))
        creator = nullptr;
    mode_t mode = 0600;
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        LPVOID entry = nullptr;
        if (!GetAce(dacl, i, &entry) || ((ACE_HEADER*)entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const ACCESS_ALLOWED_ACE* ace = (const ACCESS_ALLOWED_ACE*)entry;
        if (IsOwnerSide((PSID)&ace->SidStart, creator))
            continue;
        if (ace->Mask & kReadRights)
            mode |= 0044;
        if (ace->Mask & kWriteRights)
            mode |= 0022;
    }
    return mode & ~readOnly;
}

HANDLE CreateHostFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                      DWORD flagsAndAttributes, mode_t createMode);

} // namespace

extern "C" HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                     LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                                     DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (QvIsPipeName(fileName))
        return QvOpenPipeClient(fileName, desiredAccess);
    return CreateHostFile(fileName, desiredAccess, shareMode, creationDisposition, flagsAndAttributes,
                          NewFileMode(security, flagsAndAttributes));
}

namespace {

HANDLE CreateHostFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                      DWORD flagsAndAttributes, mode_t createMode)
{
    if (!fileName || !*fileName)
        return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    DWORD kinds = 0;
    if (desiredAccess & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL))
        kinds |= kRead;
    if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        kinds |= kWrite;
    if ((desiredAccess & GENERIC_ALL) || (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE))
        kinds |= kDelete;
    if (creationDisposition == TRUNCATE_EXISTING && !(kinds & kWrite))
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);

    std::string hostPath = QvHostPath(fileName);
    const bool changes = (kinds & (kWrite | kDelete)) || (desiredAccess & DELETE) || creationDisposition != OPEN_EXISTING;
    if (changes) {
        if (DWORD error = SystemFolderChangeAllowed(hostPath))
            return Fail(error, INVALID_HANDLE_VALUE);
    }
    int mode = (kinds & kWrite) ? ((kinds & kRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT)
        mode |= O_NOFOLLOW;
    if ((desiredAccess & FILE_APPEND_DATA) && !(desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)))
        mode |= O_APPEND;
    bool existed = false;
    int fd = OpenHost(hostPath, mode, creationDisposition, createMode, existed);
    if (fd < 0) {
        if (errno == EEXIST && creationDisposition == CREATE_NEW)
            return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        if (errno == ELOOP && (mode & O_NOFOLLOW))
            return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        // The host refuses to write a running program's file, as Windows does.
        if (errno == ETXTBSY)
            return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
        return Fail(PathError(errno, hostPath), INVALID_HANDLE_VALUE);
    }
    HostInfo info;
    DWORD error = FdInfo(fd, info) ? ERROR_SUCCESS : QvErrnoToWin32(errno);
    bool truncate = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING);
    if (!error && S_ISDIR(info.mode))
        error = ERROR_ACCESS_DENIED;
    // The host would let the owner (and root) write a read-only file anyway.
    if (!error && existed && IsReadOnly(info.mode) && ((kinds & kWrite) || truncate))
        error = ERROR_ACCESS_DENIED;
    // A mapped image is held open without write sharing, as Windows holds it.
    if (!error && existed && ((kinds & kWrite) || truncate) && ImageHeld(info))
        error = ERROR_SHARING_VIOLATION;
    int table = -1;
    if (!error)
        error = TakeShare(info, kinds, shareMode & kAllKinds, table);
    if (error) {
        ::close(fd);
        return Fail(error, INVALID_HANDLE_VALUE);
    }
    auto file = std::make_shared<FileObject>(fd, table, kinds, (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0,
                                             hostPath);
    // Truncating only now leaves the data alone when a share mode refuses the open.
    if (truncate && !Truncate(*file))
        return Fail(QvErrnoToWin32(errno), INVALID_HANDLE_VALUE);
    if (existed && creationDisposition == CREATE_ALWAYS && (flagsAndAttributes & FILE_ATTRIBUTE_READONLY))
        ::fchmod(fd, info.mode & 07555);
    HANDLE handle = QvNewHandle(file);
    SetLastError(existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return handle;
}

} // namespace

extern "C" BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped)
{
    std::shared_ptr<QvHandleObject> object = QvHandleFromValue(file);
    return object ? object->Read(buffer, toRead, read, overlapped) : FALSE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                                 LPOVERLAPPED overlapped)
{
    std::shared_ptr<QvHandleObject> object = QvHandleFromValue(file);
    return object ? object->Write(buffer, toWrite, written, overlapped) : FALSE;
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE file)
{
    BOOL flushed;
    if (QvFlushPipe(file, flushed))
        return flushed;
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (!f->CanWrite())
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    return ::fsync(f->Fd()) == 0 ? TRUE : Fail(QvErrnoToWin32(errno), FALSE);
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE file)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (!f->CanWrite())
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    off_t at = ::lseek(f->Fd(), 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(f->Fd(), at) != 0)
        return Fail(QvErrnoToWin32(errno), FALSE);
    return TRUE;
}

namespace {

// The new position of a seek, or an error; the pointer is moved only when the
// result is valid, as Windows does.
bool Seek(FileObject& file, LONGLONG distance, DWORD moveMethod, LONGLONG& position)
{
    LONGLONG base;
    switch (moveMethod) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = ::lseek(file.Fd(), 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        base = ::fstat(file.Fd(), &st) == 0 ? st.st_size : -1;
        break;
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER, false);
    }
    if (base < 0)
        return Fail(QvErrnoToWin32(errno), false);
    position = base + distance;
    if (position < 0)
        return Fail(ERROR_NEGATIVE_SEEK, false);
    if (::lseek(file.Fd(), position, SEEK_SET) < 0)
        return Fail(QvErrnoToWin32(errno), false);
    return true;
}

} // namespace

extern "C" DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    auto f = FileOf(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    LONGLONG move = distanceHigh ? (LONGLONG)(((ULONGLONG)(DWORD)*distanceHigh << 32) | (DWORD)distance) : distance;
    LONGLONG position;
    if (!distanceHigh) {
        // Without a high part the result must fit in 32 bits; check before moving.
        LONGLONG probe;
        off_t now = ::lseek(f->Fd(), 0, SEEK_CUR);
        if (!Seek(*f, move, moveMethod, probe))
            return INVALID_SET_FILE_POINTER;
        if (probe > 0xFFFFFFFELL) {
            ::lseek(f->Fd(), now, SEEK_SET);
            return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
        }
        position = probe;
    } else if (!Seek(*f, move, moveMethod, position)) {
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = (LONG)((ULONGLONG)position >> 32);
    // A low part of 0xFFFFFFFF is a valid result with a high part: callers
    // then tell success by the last error.
    SetLastError(NO_ERROR);
    return (DWORD)position;
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer,
                                        DWORD moveMethod)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    LONGLONG position;
    if (!Seek(*f, distance.QuadPart, moveMethod, position))
        return FALSE;
    if (newPointer)
        newPointer->QuadPart = position;
    return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = (DWORD)size.HighPart;
    SetLastError(NO_ERROR);
    return size.LowPart;
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    struct stat st;
    if (::fstat(f->Fd(), &st) != 0)
        return Fail(QvErrnoToWin32(errno), FALSE);
    size->QuadPart = st.st_size;
    return TRUE;
}

extern "C" DWORD WINAPI GetFileType(HANDLE file)
{
    auto f = FileOf(file);
    if (!f)
        return FILE_TYPE_UNKNOWN;
    struct stat st;
    if (::fstat(f->Fd(), &st) != 0)
        return Fail(QvErrnoToWin32(errno), (DWORD)FILE_TYPE_UNKNOWN);
    SetLastError(NO_ERROR);
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

extern "C" BOOL WINAPI GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    HostInfo info;
    if (!FdInfo(f->Fd(), info))
        return Fail(QvErrnoToWin32(errno), FALSE);
    if (creation)
        *creation = info.creation;
    if (lastAccess)
        *lastAccess = info.lastAccess;
    if (lastWrite)
        *lastWrite = info.lastWrite;
    return TRUE;
}

extern "C" BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                   const FILETIME* lastWrite)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (!f->CanWrite())
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    return SetTimes(f->Fd(), lastAccess, lastWrite) ? TRUE : Fail(QvErrnoToWin32(errno), FALSE);
}

extern "C" BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    HostInfo host;
    if (!FdInfo(f->Fd(), host))
        return Fail(QvErrnoToWin32(errno), FALSE);
    info->dwFileAttributes = Attributes(host);
    info->ftCreationTime = host.creation;
    info->ftLastAccessTime = host.lastAccess;
    info->ftLastWriteTime = host.lastWrite;
    info->dwVolumeSerialNumber = (DWORD)(host.device ^ (host.device >> 32));
    info->nFileSizeHigh = (DWORD)(host.size >> 32);
    info->nFileSizeLow = (DWORD)host.size;
    info->nNumberOfLinks = host.links;
    info->nFileIndexHigh = (DWORD)(host.inode >> 32);
    info->nFileIndexLow = (DWORD)host.inode;
    return TRUE;
}

extern "C" HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA findData)
{
    if (!pattern || !*pattern || IsSeparator(pattern[std::strlen(pattern) - 1]))
        return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::string text = pattern;
    size_t cut = text.find_last_of("\\/");
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':')
        cut = 1;
    std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    std::string namePattern = cut == std::string::npos ? text : text.substr(cut + 1);
    std::string hostFolder = folder.empty() ? HostCurrentDirectory() : QvHostPath(folder.c_str());

    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir)
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : QvErrnoToWin32(errno),
                    INVALID_HANDLE_VALUE);
    // The root of a drive has no "." and "..", as on Windows.
    std::string trimmed = hostFolder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    bool driveRoot = QvWindowsPath(trimmed).size() == 3;
    std::string prefix = hostFolder.back() == '/' ? hostFolder : hostFolder + "/";

    std::vector<WIN32_FIND_DATAA> entries;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        bool dots = name == "." || name == "..";
        if ((dots && driveRoot) || name.size() >= MAX_PATH || !MatchesPattern(namePattern, name))
            continue;
        HostInfo info;
        if (!PathInfo(prefix + name, info))
            continue;
        WIN32_FIND_DATAA data{};
        data.dwFileAttributes = Attributes(info);
        data.ftCreationTime = info.creation;
        data.ftLastAccessTime = info.lastAccess;
        data.ftLastWriteTime = info.lastWrite;
        if (!S_ISDIR(info.mode)) {
            data.nFileSizeHigh = (DWORD)(info.size >> 32);
            data.nFileSizeLow = (DWORD)info.size;
        }
        std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
        entries.push_back(data);
    }
    ::closedir(dir);
    if (entries.empty())
        return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::sort(entries.begin(), entries.end(), FindOrder);
    auto find = std::make_shared<FindObject>(std::move(entries));
    find->Next(findData);
    HANDLE handle = QvNewHandle(find);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

extern "C" BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData)
{
    auto f = QvHandleAs<FindObject>(find);
    return f ? f->Next(findData) : FALSE;
}

extern "C" BOOL WINAPI FindClose(HANDLE find)
{
    if (!QvHandleAs<FindObject>(find))
        return FALSE;
    return CloseHandle(find);
}

extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return Fail(ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
    std::string hostPath = QvHostPath(fileName);
    HostInfo info;
    if (!PathInfo(hostPath, info))
        return Fail(PathError(errno, hostPath), INVALID_FILE_ATTRIBUTES);
    struct stat link;
    const bool isLink = ::lstat(hostPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return Attributes(info) | (isLink ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
}

extern "C" BOOL WINAPI SetFileAttributesA(LPCSTR fileName, DWORD attributes)
{
    if (!fileName || !*fileName)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    std::string hostPath = QvHostPath(fileName);
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0)
        return Fail(PathError(errno, hostPath), FALSE);
    if (DWORD error = SystemFolderChangeAllowed(hostPath))
        return Fail(error, FALSE);
    // A read-only folder would refuse new entries on the host, where Windows
    // ignores the attribute on folders.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~(mode_t)0222;
    else if ((mode & 0222) == 0)
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(hostPath.c_str(), mode) != 0)
        return Fail(QvErrnoToWin32(errno), FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI CopyFileA(LPCSTR existing, LPCSTR newName, BOOL failIfExists)
{
    if (!existing || !newName)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // A source that a writer shares for reading (a log being written) can be copied.
    HANDLE from = CreateFileA(existing, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (from == INVALID_HANDLE_VALUE)
        return FALSE;
    auto source = FileOf(from);
    HostInfo info;
    FdInfo(source->Fd(), info);
    DWORD attributes = IsReadOnly(info.mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    HANDLE to = CreateFileA(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, attributes,
                            nullptr);
    if (to == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(from);
        return Fail(error, FALSE);
    }
    auto target = FileOf(to);
    DWORD error = ERROR_SUCCESS;
    // The copy keeps the source's last write time, as Windows does.
    if (!CopyContents(source->Fd(), target->Fd()) || !SetTimes(target->Fd(), &info.lastAccess, &info.lastWrite))
        error = QvErrnoToWin32(errno);
    std::string targetPath = QvHostPath(newName);
    CloseHandle(to);
    CloseHandle(from);
    if (error) {
        ::unlink(targetPath.c_str());
        return Fail(error, FALSE);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI MoveFileA(LPCSTR existing, LPCSTR newName)
{
    return MoveFileExA(existing, newName, MOVEFILE_COPY_ALLOWED);
}

namespace {

std::atomic<QvDelayedMoveRecorder> g_delayedMoveRecorder{nullptr};

// Nothing moves now: the pair waits for the machine's restart, which finds
// the files by these full paths whatever the current folder is then.
BOOL RecordDelayedMove(LPCSTR existing, LPCSTR newName, DWORD flags)
{
    if (!existing || !*existing || (flags & MOVEFILE_COPY_ALLOWED) || (newName && !*newName))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    QvDelayedMoveRecorder recorder = g_delayedMoveRecorder.load();
    if (!recorder)
        return Fail(ERROR_NOT_SUPPORTED, FALSE);
    DWORD error = recorder(FullWindowsPath(existing), newName ? FullWindowsPath(newName) : std::string());
    if (error != ERROR_SUCCESS)
        return Fail(error, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

void QvSetDelayedMoveRecorder(QvDelayedMoveRecorder recorder)
{
    g_delayedMoveRecorder.store(recorder);
}

extern "C" BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags)
{
    if (flags & ~(DWORD)(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_DELAY_UNTIL_REBOOT
                         | MOVEFILE_WRITE_THROUGH))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT)
        return RecordDelayedMove(existing, newName, flags);
    if (!existing || !newName)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    std::string from = QvHostPath(existing);
    HostInfo source;
    if (!PathInfo(from, source))
        return Fail(PathError(errno, from), FALSE);
    if (DWORD error = DeleteAllowed(source))
        return Fail(error, FALSE);
    std::string to = QvHostPath(newName);
    if (DWORD error = SystemFolderChangeAllowed(from); error || (error = SystemFolderChangeAllowed(to)))
        return Fail(error, FALSE);
    HostInfo target;
    bool targetExists = PathInfo(to, target);
    if (targetExists && target.device == source.device && target.inode == source.inode) {
        // The same file under another spelling: the name takes the new case.
        to = HostParent(to) + "/" + LastComponent(newName);
        targetExists = false;
    }
    if (targetExists) {
        if (!replace)
            return Fail(ERROR_ALREADY_EXISTS, FALSE);
        if (S_ISDIR(target.mode) || IsReadOnly(target.mode) || DeleteAllowed(target) != ERROR_SUCCESS
            || ImageHeld(target))
            return Fail(ERROR_ACCESS_DENIED, FALSE);
    }
    int rc = replace ? ::rename(from.c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && errno == EINVAL)
        rc = ::rename(from.c_str(), to.c_str());  // a file system without RENAME_NOREPLACE
    if (rc == 0)
        return TRUE;
    int err = errno;
    if (err == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (err == EXDEV) {
        if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(source.mode))
            return Fail(ERROR_NOT_SAME_DEVICE, FALSE);
        if (!CopyFileA(existing, newName, !replace))
            return FALSE;
        if (::unlink(from.c_str()) != 0)
            return Fail(QvErrnoToWin32(errno), FALSE);
        return TRUE;
    }
    if (err == ENOTEMPTY || err == EISDIR)
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    return Fail(PathError(err, to), FALSE);
}

extern "C" BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags)
{
    if (!existing)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::string from = QvUtf8(existing);
    std::string to = newName ? QvUtf8(newName) : std::string();
    return MoveFileExA(from.c_str(), newName ? to.c_str() : nullptr, flags);
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    std::string hostPath = QvHostPath(fileName);
    HostInfo info;
    if (!StatxInfo(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, info))
        return Fail(PathError(errno, hostPath), FALSE);
    if (S_ISDIR(info.mode) || IsReadOnly(info.mode))
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (DWORD error = SystemFolderChangeAllowed(hostPath))
        return Fail(error, FALSE);
    if (DWORD error = DeleteAllowed(info))
        return Fail(error, FALSE);
    if (ImageHeld(info))
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (::unlink(hostPath.c_str()) != 0)
        return Fail(PathError(errno, hostPath), FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security)
{
    if (!pathName || !*pathName)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    std::string hostPath = QvHostPath(pathName);
    if (DWORD error = SystemFolderChangeAllowed(hostPath))
        return Fail(error, FALSE);
    const mode_t fileMode = NewFileMode(security, 0);
    const mode_t mode = fileMode | ((fileMode & 0444) >> 2) | 0100;
    if (::mkdir(hostPath.c_str(), mode) == 0)
        return TRUE;
    if (errno == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS, FALSE);
    return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : PathError(errno, hostPath), FALSE);
}

extern "C" BOOL WINAPI RemoveDirectoryA(LPCSTR pathName)
{
    if (!pathName || !*pathName)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    std::string hostPath = QvHostPath(pathName);
    if (DWORD error = SystemFolderChangeAllowed(hostPath))
        return Fail(error, FALSE);
    if (::rmdir(hostPath.c_str()) == 0)
        return TRUE;
    int err = errno;
    if (err == ENOTEMPTY || err == EEXIST)
        return Fail(ERROR_DIR_NOT_EMPTY, FALSE);
    if (err == ENOTDIR) {
        struct stat st;
        if (::stat(hostPath.c_str(), &st) == 0)
            return Fail(ERROR_DIRECTORY, FALSE);
    }
    return Fail(PathError(err, hostPath), FALSE);
}

extern "C" UINT WINAPI GetDriveTypeA(LPCSTR rootPathName)
{
    std::string root = rootPathName ? rootPathName : QvWindowsPath(HostCurrentDirectory()).substr(0, 3);
    if (root.size() < 2 || root.size() > 3 || !std::isalpha((unsigned char)root[0]) || root[1] != ':'
        || (root.size() == 3 && !IsSeparator(root[2])))
        return DRIVE_NO_ROOT_DIR;
    char drive = (char)std::tolower((unsigned char)root[0]);
    if (drive == 'c' || drive == 'z' || IsHostFolder(QvMachineDir() + "/drive_" + drive))
        return DRIVE_FIXED;
    return DRIVE_NO_ROOT_DIR;
}

extern "C" DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    std::string path;
    for (const char* name : {"TMP", "TEMP", "USERPROFILE", "SystemRoot"}) {
        char value[MAX_PATH * 4];
        DWORD n = GetEnvironmentVariableA(name, value, sizeof(value));
        if (n > 0 && n < sizeof(value)) {
            path = value;
            break;
        }
    }
    if (path.empty())
        path = "C:\\Windows";
    path = FullWindowsPath(path);
    if (path.back() != '\\')
        path += '\\';
    return CopyOut(path, bufferLength, buffer);
}

extern "C" UINT WINAPI GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    if (!pathName || !tempFileName)
        return Fail(ERROR_INVALID_PARAMETER, 0u);
    std::string folder = pathName;
    if (folder.size() > MAX_PATH - 14)
        return Fail(ERROR_BUFFER_OVERFLOW, 0u);
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += '\\';
    folder += std::string(prefix ? prefix : "").substr(0, 3);
    auto form = [&](UINT number) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%X.tmp", number & 0xFFFF);
        return folder + hex;
    };
    if (unique) {
        std::string name = form(unique);
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return unique;
    }
    // Refused once, not for each of the names it would try.
    if (DWORD error = SystemFolderChangeAllowed(QvHostPath((form(1)).c_str())))
        return Fail(error, 0u);
    // Start where another process is unlikely to be, then count up past
    // names that are taken.
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    UINT start = (UINT)(now.tv_nsec / 1000 ^ now.tv_sec * 31 ^ ::getpid() * 2654435761u) & 0xFFFF;
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT number = (start + i) & 0xFFFF;
        if (!number)
            continue;
        std::string name = form(number);
        HANDLE file = CreateHostFile(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0600);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND)
            return Fail(ERROR_DIRECTORY, 0u);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED)
            return 0;
    }
    return Fail(ERROR_FILE_EXISTS, 0u);
}

extern "C" DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    return CopyOut(QvWindowsPath(HostCurrentDirectory()), bufferLength, buffer);
}

extern "C" BOOL WINAPI SetCurrentDirectoryA(LPCSTR pathName)
{
    if (!pathName || !*pathName)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::string hostPath = QvHostPath(pathName);
    if (::chdir(hostPath.c_str()) == 0)
        return TRUE;
    int err = errno;
    if (err == ENOTDIR) {
        struct stat st;
        if (::stat(hostPath.c_str(), &st) == 0)
            return Fail(ERROR_DIRECTORY, FALSE);
    }
    return Fail(PathError(err, hostPath), FALSE);
}

extern "C" DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName)
        return Fail(ERROR_INVALID_PARAMETER, 0u);
    if (!*fileName)
        return Fail(ERROR_INVALID_NAME, 0u);
    std::string full = FullWindowsPath(fileName);
    DWORD n = CopyOut(full, bufferLength, buffer);
    if (filePart && n == full.size()) {
        size_t slash = full.rfind('\\');
        *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return n;
}

extern "C" DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength)
{
    if (!longPath)
        return Fail(ERROR_INVALID_PARAMETER, 0u);
    std::string path = longPath;
    std::string hostPath = QvHostPath(path.c_str());
    HostInfo info;
    if (!PathInfo(hostPath, info))
        return Fail(PathError(errno, hostPath), 0u);
    return CopyOut(path, bufferLength, shortPath);
}

int QvHoldImage(const std::string& hostPath)
{
    HostInfo info;
    if (!PathInfo(hostPath, info) || !S_ISREG(info.mode))
        return -1;
    int table = OpenShareTable();
    if (table < 0)
        return -1;
    if (!LockByte(table, ShareSlot(info.device, info.inode) + kImageAt, F_RDLCK, false)) {
        ::close(table);
        return -1;
    }
    return table;
}

int QvFileDescriptor(HANDLE file)
{
    std::shared_ptr<FileObject> object = QvHandleAs<FileObject>(file);
    return object ? object->Fd() : -1;
}

namespace {

// The Windows folder is SystemRoot; the system folder beside the programs'
// libraries is its System32, made when missing as Windows always has it.
std::string SystemFolder(bool system)
{
    std::string folder = WindowsFolderName(system);
    std::error_code ignored;
    std::filesystem::create_directories(QvHostPath(folder.c_str()), ignored);
    return folder;
}

UINT CopyOutWide(const std::string& text, UINT size, LPWSTR buffer)
{
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (needed <= 0)
        return 0;
    if (!buffer || size < (UINT)needed)
        return (UINT)needed;
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer, needed);
    return (UINT)needed - 1;
}

} // namespace

extern "C" UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    return CopyOut(SystemFolder(false), size, buffer);
}

extern "C" UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size)
{
    return CopyOutWide(SystemFolder(false), size, buffer);
}

extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    return CopyOut(SystemFolder(true), size, buffer);
}

extern "C" UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size)
{
    return CopyOutWide(SystemFolder(true), size, buffer);
}
