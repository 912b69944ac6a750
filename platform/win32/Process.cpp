// Stands in for the process functions of the Windows API over posix_spawn,
// pidfd and /proc; see Process.h for where it differs from Windows.
#include "platform/win32/Process.h"
#include "platform/win32/HostProgram.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/win32/BatchFile.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/ProcessEnvironment.h"
#include "platform/win32/TokenIdentity.h"
#include "platform/win32/internal/FileDescriptor.h"

extern char** environ;

namespace {

// One child of this process, shared by its process and thread handles.
struct ChildState {
    std::mutex lock;
    std::condition_variable started;
    std::string program;
    std::vector<std::string> args;
    std::string directory;
    // The account and session of the token the child was created with;
    // empty for the creator's own.
    std::string account;
    std::string session;
    pid_t pid = 0;
    int pidfd = -1;
    bool pending = false;   // created suspended, not spawned yet
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    // The program's file, held as an image while the child runs, so that a
    // program the platform does not run itself is held too.
    int imageHold = -1;

    ~ChildState();
    // Reaps the child when it has ended; the caller holds the lock.
    void Reap();
};

// This program's own file is held as an image for as long as it runs, as
// Windows holds a running program's; the descriptor closes with the process.
struct COwnImage {
    COwnImage()
    {
        char path[4096];
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
        if (n > 0 && (size_t)n < sizeof path)
            QvHoldImage(std::string(path, (size_t)n));
    }
} g_ownImage;

// Children whose handles were all closed while they ran; reaped later so
// they do not stay zombies for the life of the process.
std::mutex g_orphansLock;
std::vector<pid_t> g_orphans;

ChildState::~ChildState()
{
    if (pidfd >= 0)
        ::close(pidfd);
    if (imageHold >= 0)
        ::close(imageHold);
    if (pid > 0 && !ended) {
        std::lock_guard<std::mutex> guard(g_orphansLock);
        g_orphans.push_back(pid);
    }
}

void ChildState::Reap()
{
    if (ended || pid <= 0)
        return;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return;
    ended = true;
    if (imageHold >= 0)
        ::close(imageHold);
    imageHold = -1;
    if (WIFEXITED(status))
        exitCode = (DWORD)WEXITSTATUS(status);
    else if (WIFSIGNALED(status) && exitCode == STILL_ACTIVE)
        exitCode = 128 + (DWORD)WTERMSIG(status);
}

void ReapOrphans()
{
    std::lock_guard<std::mutex> guard(g_orphansLock);
    std::vector<pid_t> running;
    for (pid_t pid : g_orphans)
        if (::waitpid(pid, nullptr, WNOHANG) == 0)
            running.push_back(pid);
    g_orphans.swap(running);
}

class ProcessObject : public QvHandleObject
{
public:
    ProcessObject(std::shared_ptr<ChildState> child, pid_t pid) : m_child(std::move(child)), m_pid(pid) {}
    // Null for a process that is not a child of this one.
    const std::shared_ptr<ChildState>& Child() const { return m_child; }
    pid_t Pid() const { return m_child ? m_child->pid : m_pid; }
    DWORD Wait(DWORD milliseconds) override;

private:
    std::shared_ptr<ChildState> m_child;
    pid_t m_pid;
};

class ThreadObject : public QvHandleObject
{
public:
    explicit ThreadObject(std::shared_ptr<ChildState> child) : m_child(std::move(child)) {}
    const std::shared_ptr<ChildState>& Child() const { return m_child; }

private:
    std::shared_ptr<ChildState> m_child;
};

// Children spawned by this process, for OpenProcess to share their state.
std::mutex g_childrenLock;
std::vector<std::weak_ptr<ChildState>> g_children;

std::shared_ptr<ChildState> FindChild(pid_t pid)
{
    std::lock_guard<std::mutex> guard(g_childrenLock);
    std::shared_ptr<ChildState> found;
    std::vector<std::weak_ptr<ChildState>> alive;
    for (auto& weak : g_children) {
        if (auto child = weak.lock()) {
            if (child->pid == pid)
                found = child;
            alive.push_back(weak);
        }
    }
    g_children.swap(alive);
    return found;
}

bool IsDriveAbsolute(const char* text)
{
    return std::isalpha((unsigned char)text[0]) && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

// An argument handed to a host program: drive paths become host paths.
std::string HostArgument(const std::string& arg)
{
    if (IsDriveAbsolute(arg.c_str()))
        return QvHostPath(arg.c_str());
    size_t equals = arg.find('=');
    if (equals != std::string::npos && IsDriveAbsolute(arg.c_str() + equals + 1))
        return arg.substr(0, equals + 1) + QvHostPath(arg.c_str() + equals + 1);
    return arg;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(const std::string& path)
{
    return path.size() > 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0;
}

const char kBatchShell[] = "/bin/sh";

bool IsBatchFile(const std::string& path)
{
    return path.size() > 4 && (::strcasecmp(path.c_str() + path.size() - 4, ".bat") == 0 ||
                                ::strcasecmp(path.c_str() + path.size() - 4, ".cmd") == 0);
}

// The platform's batch interpreter, beside libqvplatform.so.
std::string Interpreter()
{
    Dl_info info;
    std::string library;
    if (::dladdr((void*)&Interpreter, &info) != 0 && info.dli_fname)
        library = info.dli_fname;
    const size_t slash = library.rfind('/');
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/qvbatch";
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The command interpreter asked to run one batch file: "cmd.exe /C x.bat" or
// "command.com /C x.bat", with or without the extension or a folder.
bool IsInterpreterCall(const std::string& program, const std::vector<std::string>& args)
{
    const std::string base = BaseName(program);
    static const char* const kNames[] = {"cmd", "cmd.exe", "command", "command.com"};
    bool interpreter = false;
    for (const char* name : kNames)
        interpreter = interpreter || ::strcasecmp(base.c_str(), name) == 0;
    return interpreter && args.size() == 3 && ::strcasecmp(args[1].c_str(), "/C") == 0 && IsBatchFile(args[2]);
}

// The host file of a program path, with or without the ".exe" Windows
// programs are named with.
std::string ExistingProgram(const std::string& hostPath)
{
    if (IsRegularFile(hostPath))
        return hostPath;
    if (EndsWithExe(hostPath) && IsRegularFile(hostPath.substr(0, hostPath.size() - 4)))
        return hostPath.substr(0, hostPath.size() - 4);
    return std::string();
}

std::vector<std::string> Split(const std::string& list, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(separator, start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string FindProgram(const std::string& name)
{
    if (std::strpbrk(name.c_str(), "\\/:"))
        return ExistingProgram(QvHostPath(name.c_str()));
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    for (const std::string& folder : Split(list, ';')) {
        std::string found = ExistingProgram(QvHostPath(folder.c_str()) + "/" + name);
        if (!found.empty())
            return found;
    }
    for (const std::string& folder : Split(list, ':')) {
        std::string found = ExistingProgram(folder + "/" + name);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// The environment of a child started with another account or session: those
// are the child's, and the per-user Windows variables are left for its own
// start-up to set for its account.
std::vector<std::string> ChildEnvironment(const ChildState& child)
{
    static const char* const kReplaced[] = {"QUORVANE_USER=", "QUORVANE_SESSION=", "USERNAME=", "USERPROFILE=",
                                            "APPDATA=", "LOCALAPPDATA=", "HOMEPATH="};
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = false;
        for (const char* prefix : kReplaced)
            replaced = replaced || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
        if (!replaced)
            variables.push_back(*entry);
    }
    variables.push_back("QUORVANE_USER=" + child.account);
    variables.push_back("QUORVANE_SESSION=" + child.session);
    return variables;
}

// Whether the process has ended (a zombie counts as ended).
bool Ended(pid_t pid)
{
    std::string stat;
    int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char buffer[512];
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    if (n > 0)
        stat.assign(buffer, (size_t)n);
    // The state follows the program name, which ends at the last parenthesis.
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// The host shows a new program's environment only once it has taken it over,
// a moment after the spawn returns; until then the child's session
// (ProcessIdToSessionId) would read as none. Waits a bounded while for it.
void AwaitEnvironment(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/environ";
    for (int attempt = 0; attempt < 200; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char byte;
        ssize_t n = ::read(fd, &byte, 1);
        ::close(fd);
        if (n != 0 || Ended(pid))
            return;
        ::usleep(1000);
    }
}

// Spawns the child; the caller holds its lock. FALSE with the last error.
BOOL Spawn(ChildState& child)
{
    std::vector<std::string> hostArgs;
    for (const std::string& arg : child.args)
        hostArgs.push_back(HostArgument(arg));
    std::vector<char*> argv;
    for (std::string& arg : hostArgs)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!child.directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, child.directory.c_str());
    std::vector<std::string> variables;
    std::vector<char*> envp;
    if (!child.account.empty()) {
        variables = ChildEnvironment(child);
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, child.program.c_str(), &actions, nullptr, argv.data(),
                              envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND
                     : error == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                     : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    child.pid = pid;
    child.pidfd = (int)::syscall(SYS_pidfd_open, pid, 0);
    child.imageHold = QvHoldImage(child.program);
    AwaitEnvironment(pid);
    child.pending = false;
    child.started.notify_all();
    return TRUE;
}

// The child's end, waited for up to milliseconds; the caller holds the lock.
bool WaitForEnd(ChildState& child, std::unique_lock<std::mutex>& guard, DWORD milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (child.pending && !child.ended) {
        if (milliseconds == INFINITE)
            child.started.wait(guard);
        else if (child.started.wait_until(guard, deadline) == std::cv_status::timeout)
            return false;
    }
    child.Reap();
    while (!child.ended) {
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                              - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = (int)left.count();
        }
        struct pollfd ready{child.pidfd, POLLIN, 0};
        // Others may ask for the exit code meanwhile: poll without the lock.
        // Without a pidfd (kernels before 5.3) the child is looked at again
        // each millisecond.
        guard.unlock();
        int n = child.pidfd >= 0 ? ::poll(&ready, 1, timeout) : (::usleep(1000), 0);
        guard.lock();
        if (n < 0 && errno != EINTR)
            return false;
        child.Reap();
    }
    return true;
}

DWORD ProcessObject::Wait(DWORD milliseconds)
{
    if (!m_child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> guard(m_child->lock);
    return WaitForEnd(*m_child, guard, milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

} // namespace

std::string QvHostArgument(const std::string& arg)
{
    return HostArgument(arg);
}

std::string QvFindHostProgram(const std::string& name)
{
    return FindProgram(name);
}


std::vector<std::string> QvSplitCommandLine(const char* commandLine)
{
    std::vector<std::string> args;
    if (!commandLine)
        return args;
    const char* p = commandLine;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return args;
    // The program name knows no backslash rules.
    std::string first;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            first += *p++;
        if (*p == '"')
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            first += *p++;
    }
    args.push_back(first);
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t count = 0;
                while (*p == '\\') {
                    ++count;
                    ++p;
                }
                if (*p == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(count, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        args.push_back(arg);
    }
    return args;
}

namespace {

BOOL Create(LPCSTR applicationName, LPSTR commandLine, DWORD creationFlags, LPVOID environment,
            LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation,
            HANDLE token)
{
    if (environment || !startupInfo || !processInformation || (!applicationName && !commandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ReapOrphans();
    auto child = std::make_shared<ChildState>();
    if (token) {
        DWORD session = 0;
        if (!QvTokenIdentity(token, &child->account, &session))
            return FALSE;
        child->session = std::to_string(session);
    }
    child->args = QvSplitCommandLine(commandLine ? commandLine : applicationName);
    std::string name = applicationName ? std::string(applicationName)
                                       : (child->args.empty() ? std::string() : child->args[0]);
    // "cmd.exe /C file.bat" runs the batch file, wherever cmd.exe would be.
    if (IsInterpreterCall(name, child->args)) {
        name = child->args[2];
        child->args.erase(child->args.begin(), child->args.begin() + 2);
    }
    if (child->args.empty())
        child->args.push_back(name);
    child->program = name.empty() ? std::string() : FindProgram(name);
    if (child->program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Windows runs a batch file through its command interpreter, and so does
    // the platform, unless the file is a host script; the host's shell reads
    // that one. Either way the file needs no execute right of its own.
    if (IsBatchFile(child->program)) {
        if (QvIsHostScript(child->program)) {
            child->args[0] = child->program;
            child->args.insert(child->args.begin(), kBatchShell);
            child->program = kBatchShell;
        } else {
            child->args = {Interpreter(), child->program};
            child->program = child->args[0];
        }
    }
    if (::access(child->program.c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (currentDirectory) {
        child->directory = QvHostPath(currentDirectory);
        struct stat st;
        if (::stat(child->directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    {
        std::lock_guard<std::mutex> guard(child->lock);
        if (creationFlags & CREATE_SUSPENDED)
            child->pending = true;
        else if (!Spawn(*child))
            return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        g_children.push_back(child);
    }
    processInformation->dwProcessId = (DWORD)child->pid;
    processInformation->dwThreadId = (DWORD)child->pid;
    processInformation->hThread = QvNewHandle(std::make_shared<ThreadObject>(child));
    processInformation->hProcess = QvNewHandle(std::make_shared<ProcessObject>(child, child->pid));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                                      LPSECURITY_ATTRIBUTES, BOOL, DWORD creationFlags, LPVOID environment,
                                      LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                                      LPPROCESS_INFORMATION processInformation)
{
    return Create(applicationName, commandLine, creationFlags, environment, currentDirectory, startupInfo,
                  processInformation, nullptr);
}

extern "C" BOOL WINAPI CreateProcessAsUserA(HANDLE token, LPCSTR applicationName, LPSTR commandLine,
                                            LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD creationFlags,
                                            LPVOID environment, LPCSTR currentDirectory,
                                            LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation)
{
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Create(applicationName, commandLine, creationFlags, environment, currentDirectory, startupInfo,
                  processInformation, token);
}

extern "C" BOOL WINAPI ProcessIdToSessionId(DWORD processId, DWORD* sessionId)
{
    TQvProcessIdentity identity;
    if (!sessionId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!QvProcessIdentity(processId, &identity))
        return FALSE;
    *sessionId = identity.sessionId;
    return TRUE;
}

BOOL QvProcessAccountName(DWORD processId, std::string* account)
{
    TQvProcessIdentity identity;
    if (!account) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The process's own account, not the one a thread of it impersonates.
    if (!QvProcessIdentity(processId, &identity))
        return FALSE;
    *account = identity.account;
    return TRUE;
}

BOOL QvProcessHostAccountName(DWORD processId, std::string* account)
{
    TQvProcessIdentity identity;
    if (!account) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!QvProcessIdentity(processId, &identity))
        return FALSE;
    *account = identity.hostAccount;
    return TRUE;
}

extern "C" DWORD WINAPI ResumeThread(HANDLE thread)
{
    auto object = QvHandleAs<ThreadObject>(thread);
    if (!object)
        return (DWORD)-1;
    ChildState& child = *object->Child();
    std::lock_guard<std::mutex> guard(child.lock);
    if (!child.pending)
        return 0;
    if (!Spawn(child))
        return (DWORD)-1;
    return 1;
}

extern "C" BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto object = QvHandleAs<ProcessObject>(process);
    if (!object)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!object->Child()) {
        // A process of another parent: only whether it still runs is known.
        if (::kill(object->Pid(), 0) == 0 || errno == EPERM) {
            *exitCode = STILL_ACTIVE;
            return TRUE;
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ChildState& child = *object->Child();
    std::lock_guard<std::mutex> guard(child.lock);
    child.Reap();
    *exitCode = child.exitCode;
    return TRUE;
}

extern "C" BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode)
{
    auto object = QvHandleAs<ProcessObject>(process);
    if (!object)
        return FALSE;
    if (!object->Child()) {
        if (::kill(object->Pid(), SIGKILL) == 0)
            return TRUE;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ChildState& child = *object->Child();
    std::lock_guard<std::mutex> guard(child.lock);
    child.Reap();
    if (child.ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    child.exitCode = exitCode;
    if (child.pending) {
        // Never spawned: it ends here, as a suspended process killed does.
        child.pending = false;
        child.ended = true;
        child.started.notify_all();
        return TRUE;
    }
    ::kill(child.pid, SIGKILL);
    return TRUE;
}

extern "C" DWORD WINAPI GetCurrentProcessId(void)
{
    return (DWORD)::getpid();
}

extern "C" HANDLE WINAPI GetCurrentProcess(void)
{
    return (HANDLE)(LONG_PTR)-1;
}

extern "C" BOOL WINAPI EnumProcesses(DWORD* processIds, DWORD cb, DWORD* bytesReturned)
{
    if (!processIds || !bytesReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DIR* dir = ::opendir("/proc");
    if (!dir) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD count = 0, room = cb / sizeof(DWORD);
    while (dirent* entry = ::readdir(dir)) {
        if (count == room)
            break;
        char* end = nullptr;
        unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (std::isdigit((unsigned char)entry->d_name[0]) && end && !*end)
            processIds[count++] = (DWORD)id;
    }
    ::closedir(dir);
    *bytesReturned = count * (DWORD)sizeof(DWORD);
    return TRUE;
}

extern "C" HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD processId)
{
    std::string folder = "/proc/" + std::to_string(processId);
    struct stat st;
    if (processId == 0 || ::stat(folder.c_str(), &st) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return QvNewHandle(std::make_shared<ProcessObject>(FindChild((pid_t)processId), (pid_t)processId));
}

extern "C" BOOL WINAPI QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR exeName, PDWORD size)
{
    auto object = QvHandleAs<ProcessObject>(process);
    if (!object)
        return FALSE;
    if (flags != 0 || !exeName || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string link = "/proc/" + std::to_string(object->Pid()) + "/exe";
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string path = QvWindowsPath(std::string(buffer.data(), (size_t)n));
    if (path.size() + 1 > *size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(exeName, path.c_str(), path.size() + 1);
    *size = (DWORD)path.size();
    return TRUE;
}
