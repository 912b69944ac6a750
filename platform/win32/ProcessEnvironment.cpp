// Who a process is and which machine it belongs to, from /proc; see
// ProcessEnvironment.h. Every file of another process is read through one
// descriptor of its /proc folder, so a process that ends meanwhile fails the
// reads rather than lending its id to the next process to get it.
#include "platform/win32/ProcessEnvironment.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

namespace {

class ProcFolder
{
public:
    explicit ProcFolder(DWORD processId)
        : m_fd(::open(("/proc/" + std::to_string(processId)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~ProcFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ProcFolder(const ProcFolder&) = delete;
    ProcFolder& operator=(const ProcFolder&) = delete;

    int Fd() const { return m_fd; }

private:
    int m_fd;
};

DWORD ProcError(int error)
{
    return error == ENOENT || error == ESRCH ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
}

// The whole file of the process's folder; false with the last error.
bool ReadProcFile(int folder, const char* name, std::string* text)
{
    text->clear();
    int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ProcError(errno));
        return false;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
        text->append(buffer, (size_t)n);
    const int error = errno;
    ::close(fd);
    if (n < 0) {
        SetLastError(ProcError(error));
        return false;
    }
    return true;
}

struct Ids {
    uid_t real = 0;
    uid_t effective = 0;
};

bool ReadIds(int folder, Ids* ids)
{
    std::string status;
    if (!ReadProcFile(folder, "status", &status))
        return false;
    const size_t line = status.find("\nUid:");
    char* end = nullptr;
    if (line != std::string::npos) {
        const char* text = status.c_str() + line + 5;
        ids->real = (uid_t)std::strtoul(text, &end, 10);
        ids->effective = (uid_t)std::strtoul(end, &end, 10);
    }
    if (!end) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// The value of a variable in an environment block, empty when it has none.
std::string Variable(const std::string& block, const char* name)
{
    const std::string key = std::string(name) + "=";
    std::string value;
    for (size_t start = 0; start < block.size();) {
        size_t end = block.find('\0', start);
        if (end == std::string::npos)
            end = block.size();
        if (block.compare(start, key.size(), key) == 0)
            value = block.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return value;
}

std::string PasswdField(uid_t uid, bool home)
{
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) != 0 || !found)
        return std::string();
    return home ? found->pw_dir : found->pw_name;
}

// Root and the owner of the machine folder run the machine and play its
// accounts; nobody else does.
class MachineTrust
{
public:
    MachineTrust()
    {
        struct stat machine;
        m_known = ::stat(QvMachineDir().c_str(), &machine) == 0;
        m_owner = machine.st_uid;
    }
    bool Of(uid_t uid) const { return uid == 0 || (m_known && uid == m_owner); }
    bool Of(const Ids& ids) const { return Of(ids.real) && Of(ids.effective); }

private:
    bool m_known = false;
    uid_t m_owner = 0;
};

DWORD SessionOf(const std::string& claim)
{
    return claim.empty() ? 1 : (DWORD)std::strtoul(claim.c_str(), nullptr, 10);
}

// The identity of a process with those ids and claims (empty: none).
void Identify(const MachineTrust& trust, const Ids& ids, const std::string& user, const std::string& session,
              TQvProcessIdentity* identity)
{
    if (trust.Of(ids)) {
        identity->hostAccount = QvHostAccountName(ids.effective);
        identity->account = user.empty() ? identity->hostAccount : user;
        identity->sessionId = SessionOf(session);
        return;
    }
    // The account that started it, or whose rights it has, is not the
    // machine's: that one it is, whatever its environment says.
    identity->hostAccount = QvHostAccountName(trust.Of(ids.effective) ? ids.real : ids.effective);
    identity->account = identity->hostAccount;
    identity->sessionId = 0;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string QvHostAccountName(uid_t uid)
{
    // Every account name the platform gives goes through here: the host's
    // users are looked up once, not at each call.
    static std::mutex lock;
    static std::unordered_map<uid_t, std::string> names;
    std::lock_guard<std::mutex> guard(lock);
    if (auto found = names.find(uid); found != names.end())
        return found->second;
    std::string name = PasswdField(uid, false);
    // "=" is not allowed in an account name, so no account that a process
    // plays can be taken for this host user.
    if (name.empty())
        name = "uid=" + std::to_string(uid);
    names.emplace(uid, name);
    return name;
}

bool QvProcessIdentity(DWORD processId, TQvProcessIdentity* identity)
{
    const MachineTrust trust;
    if (processId == (DWORD)::getpid()) {
        const char* user = ::getenv("QUORVANE_USER");
        const char* session = ::getenv("QUORVANE_SESSION");
        Identify(trust, Ids{::getuid(), ::geteuid()}, user ? user : "", session ? session : "", identity);
        return true;
    }
    ProcFolder folder(processId);
    if (folder.Fd() < 0) {
        SetLastError(ProcError(errno));
        return false;
    }
    Ids ids;
    if (!ReadIds(folder.Fd(), &ids))
        return false;
    std::string environment;
    // What an untrusted process claims is never read, so the host need not
    // show it.
    if (trust.Of(ids) && !ReadProcFile(folder.Fd(), "environ", &environment))
        return false;
    Identify(trust, ids, Variable(environment, "QUORVANE_USER"), Variable(environment, "QUORVANE_SESSION"), identity);
    return true;
}

bool QvProcessPlaysAccounts()
{
    return MachineTrust().Of(Ids{::getuid(), ::geteuid()});
}

bool QvProcessOnThisMachine(DWORD processId)
{
    struct stat ours;
    if (::stat(QvMachineDir().c_str(), &ours) != 0)
        return false;
    if (processId == (DWORD)::getpid())
        return true;
    ProcFolder folder(processId);
    Ids ids;
    std::string environment;
    if (folder.Fd() < 0 || !ReadIds(folder.Fd(), &ids) || !ReadProcFile(folder.Fd(), "environ", &environment))
        return false;
    // Resolved as the platform resolves its own (QvMachineDir).
    std::string dir = Variable(environment, "QUORVANE_MACHINE_DIR");
    if (dir.empty()) {
        std::string home = Variable(environment, "HOME");
        if (home.empty())
            home = PasswdField(ids.real, true);
        dir = (home.empty() ? std::string("/tmp") : home) + "/.local/state/quorvane";
    }
    dir = WithoutTrailingSlashes(dir);
    // A relative name is the process's own: below its working folder.
    if (dir[0] != '/')
        dir = "cwd/" + dir;
    struct stat theirs;
    return ::fstatat(folder.Fd(), dir.c_str(), &theirs, 0) == 0 && theirs.st_dev == ours.st_dev
           && theirs.st_ino == ours.st_ino;
}
