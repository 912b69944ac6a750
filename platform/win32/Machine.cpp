// The stand-in machine folder, drive mapping, current account and the Windows
// environment of each process. Windows has real drives; here every drive but Z:
// is a folder of the machine folder, and Z: is the host's root.
#include "platform/win32/Machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/ProcessEnvironment.h"
#include "platform/win32/TokenIdentity.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// Each missing folder of the path, made with the mode (less the umask).
void MakeHostDirs(const std::string& path, mode_t mode)
{
    std::string prefix;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        prefix = path.substr(0, pos);
        if (!prefix.empty())
            ::mkdir(prefix.c_str(), mode);
    }
}

std::vector<std::string> SplitComponents(const char* text)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = text; *p; ++p) {
        if (IsSeparator(*p)) {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

// Appends one component to an existing host folder path, finding an entry of
// another case when the exact name does not exist.
std::string JoinCaseBlind(const std::string& dir, const std::string& name, bool& parentExists)
{
    std::string sep = (!dir.empty() && dir.back() == '/') ? "" : "/";
    std::string exact = dir + sep + name;
    if (!parentExists || name == "." || name == "..")
        return exact;
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    std::string found;
    if (DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                break;
            }
        }
        ::closedir(d);
    }
    if (found.empty()) {
        parentExists = false;
        return exact;
    }
    return dir + sep + found;
}

std::string HostCurrentDirectory()
{
    char buffer[4096];
    if (::getcwd(buffer, sizeof(buffer)))
        return buffer;
    return "/";
}

uint32_t Fnv1a(const std::string& text, uint32_t seed)
{
    uint32_t hash = 2166136261u ^ seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

void SetIfMissing(const char* name, const std::string& value, bool replace)
{
    if (replace || !::getenv(name))
        ::setenv(name, value.c_str(), 1);
}

struct EnvironmentAtLoad {
    EnvironmentAtLoad() { QvInitWindowsEnvironment(); }
} g_environmentAtLoad;

} // namespace

std::string QvMachineDir()
{
    std::string dir;
    if (const char* env = ::getenv("QUORVANE_MACHINE_DIR"); env && *env) {
        dir = env;
    } else {
        const char* home = ::getenv("HOME");
        if (!home || !*home) {
            if (passwd* pw = ::getpwuid(::getuid()))
                home = pw->pw_dir;
        }
        dir = std::string(home ? home : "/tmp") + "/.local/state/quorvane";
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // The machine's state is its owner's alone, and so are the folders made
    // to hold it: another account reaches what is meant for it (the
    // spooler's socket) once the owner lets it through (mode 0711).
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        MakeHostDirs(dir, 0700);
    return dir;
}

std::string QvMachinePrivateFolder(const std::string& relative)
{
    const std::string machine = QvMachineDir();
    for (size_t end = relative.find('/'); ; end = relative.find('/', end + 1)) {
        ::mkdir((machine + "/" + relative.substr(0, end)).c_str(), 0700);
        if (end == std::string::npos)
            break;
    }
    return machine + "/" + relative;
}

bool QvWritePrivateFile(const std::string& path, const std::string& text, bool append)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0600);
    if (fd < 0) {
        SetLastError(QvErrnoToWin32(errno));
        return false;
    }
    // One write: lines appended by several processes never mix.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += (size_t)written;
    }
    const int error = errno;
    ::close(fd);
    if (done < text.size()) {
        SetLastError(QvErrnoToWin32(error));
        return false;
    }
    return true;
}

std::string QvHostPath(const char* windowsPath)
{
    if (!windowsPath)
        return std::string();
    const char* rest = windowsPath;
    std::string base;
    if (std::isalpha((unsigned char)rest[0]) && rest[1] == ':') {
        char drive = (char)std::tolower((unsigned char)rest[0]);
        if (drive == 'z') {
            base = "/";
        } else {
            base = QvMachineDir() + "/drive_" + drive;
            ::mkdir(base.c_str(), 0777);
        }
        rest += 2;
    } else if (IsSeparator(rest[0]) && IsSeparator(rest[1])) {
        base = QvMachineDir() + "/unc";
        rest += 2;
    } else if (IsSeparator(rest[0])) {
        base = "/";
    } else {
        base = HostCurrentDirectory();
    }
    bool parentExists = true;
    std::string path = base;
    for (const std::string& part : SplitComponents(rest))
        path = JoinCaseBlind(path, part, parentExists);
    // A trailing separator is kept: a path that names a folder that way must
    // still say so to the calls that care.
    size_t len = std::strlen(windowsPath);
    if (len > 0 && IsSeparator(windowsPath[len - 1]) && path.back() != '/')
        path += '/';
    return path;
}

std::string QvWindowsPath(const std::string& hostPath)
{
    std::string path = hostPath;
    if (path.empty() || path[0] != '/')
        path = HostCurrentDirectory() + "/" + path;
    std::string drives = QvMachineDir() + "/drive_";
    std::string result;
    if (path.compare(0, drives.size(), drives) == 0 && path.size() > drives.size()
        && (path.size() == drives.size() + 1 || path[drives.size() + 1] == '/')) {
        result = std::string(1, (char)std::toupper((unsigned char)path[drives.size()])) + ":";
        path = path.substr(drives.size() + 1);
    } else {
        result = "Z:";
    }
    if (path.empty())
        path.push_back('/');
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return result + path;
}

std::string QvAccountName()
{
    // A thread that impersonates a token acts as the token's account.
    if (std::string impersonated; QvImpersonatedAccount(&impersonated))
        return impersonated;
    TQvProcessIdentity identity;
    QvProcessIdentity((DWORD)::getpid(), &identity);
    return identity.account;
}

std::string QvComputerName()
{
    char host[256] = {};
    if (::gethostname(host, sizeof(host) - 1) != 0 || !host[0])
        std::strcpy(host, "localhost");
    std::string name(host);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        c = (char)std::toupper((unsigned char)c);
    return name;
}

std::string QvAccountSid(const std::string& accountName)
{
    // Windows keeps a random machine SID; a hash of the computer name is as
    // stable here and needs no stored state. The RID stays clear of the
    // well-known ones below 1000.
    std::string machine = QvComputerName();
    uint32_t rid = 1000 + Fnv1a(Lower(accountName), 0) % 0x3FFFFFFFu;
    return "S-1-5-21-" + std::to_string(Fnv1a(machine, 1)) + "-" + std::to_string(Fnv1a(machine, 2)) + "-"
        + std::to_string(Fnv1a(machine, 3)) + "-" + std::to_string(rid);
}

namespace {

struct TDefaultVariable {
    const char* name;
    // The value, with "*" standing for the account's name.
    const char* value;
};

const TDefaultVariable kDefaultVariables[] = {
    {"SystemDrive", "C:"},
    {"SystemRoot", "C:\\Windows"},
    {"windir", "C:\\Windows"},
    {"USERPROFILE", "C:\\Users\\*"},
    {"HOMEDRIVE", "C:"},
    {"HOMEPATH", "\\Users\\*"},
    {"APPDATA", "C:\\Users\\*\\AppData\\Roaming"},
    {"LOCALAPPDATA", "C:\\Users\\*\\AppData\\Local"},
    {"TEMP", "C:\\Users\\*\\AppData\\Local\\Temp"},
    {"TMP", "C:\\Users\\*\\AppData\\Local\\Temp"},
    {"ProgramFiles", "C:\\Program Files"},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
    {"CommonProgramFiles", "C:\\Program Files\\Common Files"},
    {"ProgramData", "C:\\ProgramData"},
    {"ALLUSERSPROFILE", "C:\\ProgramData"},
    {"PUBLIC", "C:\\Users\\Public"},
};

} // namespace

std::string QvDefaultEnvironmentValue(const char* variable, const std::string& account)
{
    for (const TDefaultVariable& entry : kDefaultVariables) {
        if (!variable || std::strcmp(entry.name, variable) != 0)
            continue;
        std::string value = entry.value;
        if (size_t star = value.find('*'); star != std::string::npos)
            value.replace(star, 1, account);
        return value;
    }
    return std::string();
}

std::string QvFolderPath(const QvFolderPlace& place, const std::string& account)
{
    std::string path = QvDefaultEnvironmentValue(place.variable, account);
    if (!path.empty() && *place.below)
        path += std::string("\\") + place.below;
    return path;
}

void QvInitWindowsEnvironment(bool replace)
{
    const std::string account = QvAccountName();
    const std::string computer = QvComputerName();
    SetIfMissing("USERNAME", account, replace);
    SetIfMissing("COMPUTERNAME", computer, replace);
    SetIfMissing("USERDOMAIN", computer, replace);
    for (const TDefaultVariable& entry : kDefaultVariables)
        SetIfMissing(entry.name, QvDefaultEnvironmentValue(entry.name, account), replace);
    // Programs write into these at once; on Windows they always exist.
    for (const char* name : {"TEMP", "TMP", "APPDATA", "LOCALAPPDATA", "SystemRoot"}) {
        const char* value = ::getenv(name);
        if (value && *value)
            MakeHostDirs(QvHostPath(value), 0777);
    }
    // An account's temporary folder is its own, as on Windows: what a
    // program leaves there to be run later (an installer's restart batch)
    // is no other account's to change. Only the profile's own folder: a
    // value the host gave may name a folder all share, such as /tmp.
    for (const char* name : {"TEMP", "TMP"})
        if (const char* value = ::getenv(name); value && QvDefaultEnvironmentValue(name, account) == value)
            ::chmod(QvHostPath(value).c_str(), 0700);
    if (const char* windows = ::getenv("SystemRoot"); windows && *windows)
        for (const char* below : {"\\System32", "\\Fonts", "\\Inf"})
            MakeHostDirs(QvHostPath((std::string(windows) + below).c_str()), 0777);
    // A new profile comes with its desktop and documents folders, where
    // programs save by default.
    if (const char* home = ::getenv("USERPROFILE"); home && *home)
        for (const char* below : {"\\Desktop", "\\Documents"})
            MakeHostDirs(QvHostPath((std::string(home) + below).c_str()), 0777);
}
