// The service control manager over the service table in the registry and a
// lock file per service in <machine>/services: the program of a running
// service holds "<name>.lock" locked (it gets the locked descriptor when it
// is started, and the lock goes when the program ends, however it ends), and
// the file holds the program's process id. "<name>.stopping" marks a stop
// that was asked for. See WinSvc.h for where it differs from Windows.
#include "platform/service/WinSvc.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/service/ServiceTable.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/HostProgram.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

// Answers the service calls by working from the registry and the lock files afresh each time;
// between calls a handle carries no more than a name and its granted rights. Calls on a service
// pass through Service, which checks the handle's rights and looks the name up again, then read
// values with ReadDword and ReadText and the run state with RunningPid. StartServiceA takes the
// lock, lets Spawn hand it to the program and then writes the process id; ControlService marks the
// stop before it sends the signal. Nothing here waits for a program's end to tidy the table, so a
// service marked for deletion is removed by a later call that comes through DeleteIfMarked.
extern char** environ;

#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000u
#endif

namespace {

const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";
// The descriptor a service program finds its lock on, named to it by the
// environment variable so that the platform's start-up keeps it from the
// program's own children.
const int kServiceFd = 3;
const char kServiceFdVariable[] = "QUORVANE_SERVICE_FD";
// What a non-administrator may ask of the manager and of a service.
const DWORD kManagerReadRights = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS
    | READ_CONTROL;
// SERVICE_START, SERVICE_STOP, SERVICE_CHANGE_CONFIG and DELETE are left out, so a request for one
// of them makes OpenServiceA ask IsAdministrator.
const DWORD kServiceReadRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS
    | SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;

// Counts in this process alone, so changes made by another process do not show here. Atomic, as
// calls may come from several threads.
std::atomic<unsigned long> g_tableChanges{0};

// Call it after the registry change is done: a reader who sees the new count must find the changed
// table.
void TableChanged()
{
    ++g_tableChanges;
}

// Lets a call set its error and return in one statement; FailHandle does the same for calls that
// return a handle.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

SC_HANDLE FailHandle(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// The rights are settled once, when the manager is opened. CreateServiceA and EnumServicesStatusA
// test them here and do not look at the account again.
class ManagerHandle : public QvHandleObject
{
public:
    explicit ManagerHandle(DWORD access) : granted(access) {}
    DWORD granted;
};

// Holds a name and no open key or descriptor, so an open handle does not keep the service in the
// table; Service checks that on each use.
class ServiceHandle : public QvHandleObject
{
public:
    ServiceHandle(const std::string& key, DWORD access) : name(key), granted(access) {}
    std::string name;  // as the table spells it
    DWORD granted;
};

// Turns the current account's name into a SID and asks whether it belongs to the built-in
// Administrators group, S-1-5-32-544. A failed lookup or allocation counts as not being an
// administrator.
bool IsAdministrator()
{
    // The lookup wants room for the domain and the kind of account as well, though just the SID is
    // used afterwards.
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof sid;
    char domain[256];
    DWORD domainLength = sizeof domain;
    SID_NAME_USE use;
    if (!LookupAccountNameA(nullptr, QvAccountName().c_str(), sid, &sidLength, domain, &domainLength, &use))
        return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins))
        return false;
    const bool member = QvSidIsMember(sid, admins);
    // AllocateAndInitializeSid gave this SID, so it goes back through FreeSid, and after the
    // membership test that still reads it.
    FreeSid(admins);
    return member;
}

// Generic rights as the manager and the services map them.
DWORD MapRights(DWORD desired, DWORD all, DWORD read)
{
    // The generic bits are added to, not replaced, so a request may mix them with specific rights.
    // For the manager, GENERIC_WRITE adds 0xF003F & ~0x20015 = 0xD002A, which holds
    // SC_MANAGER_CREATE_SERVICE and so needs an administrator.
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        desired |= all;
    if (desired & (GENERIC_READ | GENERIC_EXECUTE))
        desired |= read;
    if (desired & GENERIC_WRITE)
        desired |= all & ~read;
    // Drops the generic bits and MAXIMUM_ALLOWED once they are mapped, so that the later tests see
    // specific and standard rights alone.
    return desired & (all | STANDARD_RIGHTS_ALL);
}

// A name the table can hold: not empty, at most 256 characters, no slashes.
bool ValidName(LPCSTR name)
{
    if (!name || !*name || std::strlen(name) > 256)
        return false;
    // A backslash would make KeyPath name a key further down the registry, and a slash would make
    // StateFile leave the services folder.
    return std::strpbrk(name, "\\/") == nullptr;
}

// The bytes of a double-zero-terminated list, its last zero included.
DWORD MultiSize(LPCSTR list)
{
    // Each round steps over one string and its zero, and the empty string ends the list. "A", "BC"
    // and the closing zero give 2 + 3 + 1 = 6 bytes. A list without its second zero would be read
    // past its end.
    size_t size = 0;
    while (list[size])
        size += std::strlen(list + size) + 1;
    return (DWORD)size + 1;
}

// Relative to HKEY_LOCAL_MACHINE. The name must have passed ValidName or come from the table
// itself.
std::string KeyPath(const std::string& name)
{
    return std::string(kServicesKey) + "\\" + name;
}

// The table's own spelling of a service name, which is found whatever its case.
bool FindService(const std::string& name, std::string* exact)
{
    // Walks the subkeys and compares without regard to case, to get the stored spelling that
    // handles and listings give back. A key that cannot be opened reads as not found, and *exact
    // is then left as it was.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool found = false;
    char sub[512];
    for (DWORD i = 0;; ++i) {
        // The size goes in as the buffer's room and comes back as the name's length, so it must be
        // set again for each subkey.
        DWORD size = sizeof sub;
        if (RegEnumKeyExA(key, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (::strcasecmp(sub, name.c_str()) == 0) {
            *exact = sub;
            found = true;
            break;
        }
    }
    RegCloseKey(key);
    return found;
}

// One value of the service's key; FALSE when it is missing or of another type.
bool ReadValue(const std::string& name, const char* value, DWORD wanted, std::vector<BYTE>* data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath(name).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // The first query asks for type and size alone. A caller who wants REG_SZ also gets
    // REG_EXPAND_SZ, the type in which ImagePath is written; its variables are not expanded here.
    bool ok = RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && (type == wanted || (wanted == REG_SZ && type == REG_EXPAND_SZ));
    if (ok) {
        data->resize(size);
        // The value may have changed since its size was asked. If it grew, this query fails and
        // the value reads as missing; if it shrank, the resize below cuts the data to what came
        // back.
        ok = RegQueryValueExA(key, value, nullptr, &type, data->data(), &size) == ERROR_SUCCESS;
        data->resize(size);
    }
    RegCloseKey(key);
    return ok;
}

// Leaves *out untouched on failure, so a caller sets its default first, as Status does for the
// service type.
bool ReadDword(const std::string& name, const char* value, DWORD* out)
{
    std::vector<BYTE> data;
    if (!ReadValue(name, value, REG_DWORD, &data) || data.size() != sizeof *out)
        return false;
    std::memcpy(out, data.data(), sizeof *out);
    return true;
}

std::string ReadText(const std::string& name, const char* value)
{
    std::vector<BYTE> data;
    if (!ReadValue(name, value, REG_SZ, &data))
        return {};
    std::string text(data.begin(), data.end());
    // The stored bytes normally include the closing zero, which must not become part of the
    // string; without a zero, find gives npos and the whole text stays. A missing value gives an
    // empty string, the same as an empty one.
    return text.substr(0, text.find('\0'));
}

// The key with everything below it.
LONG DeleteTree(const std::string& path)
{
    HKEY key = nullptr;
    if (LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key); rc != ERROR_SUCCESS)
        return rc;
    // The names are gathered and the key closed before anything is deleted, because deleting while
    // enumerating would shift the indexes and skip subkeys.
    std::vector<std::string> subKeys;
    char sub[512];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof sub;
        if (RegEnumKeyExA(key, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subKeys.push_back(sub);
    }
    RegCloseKey(key);
    for (const std::string& subKey : subKeys)
        if (LONG rc = DeleteTree(path + "\\" + subKey); rc != ERROR_SUCCESS)
            return rc;
    // RegDeleteKeyA does not remove a key that still has subkeys, hence the children first. An
    // error stops the walk, and the subkeys deleted up to then stay deleted.
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

std::string StateFile(const std::string& name, const char* suffix)
{
    // Service names ignore case but host file names may not: "Spooler" and "SPOOLER" must lead to
    // the same "spooler.lock", or two starters could each hold a lock of their own.
    std::string lower = name;
    for (char& c : lower)
        c = (char)std::tolower((unsigned char)c);
    // The folder is made on first use; when it is already there, mkdir fails and that does not
    // matter.
    std::string dir = QvMachineDir() + "/services";
    ::mkdir(dir.c_str(), 0700);
    return dir + "/" + lower + suffix;
}

// The process id of the service's running program, 0 when it does not run.
pid_t RunningPid(const std::string& name)
{
    // Opened without O_CREAT, so asking about a service that was not started leaves no file
    // behind. No lock file means it does not run.
    int fd = ::open(StateFile(name, ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    pid_t pid = 0;
    // The lock decides, not the file's text, as an id from a former run may still stand there. If
    // this probe gets the lock, nobody runs the service, and closing the descriptor gives the lock
    // back.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        char text[32] = {};
        if (::pread(fd, text, sizeof text - 1, 0) > 0)
            pid = (pid_t)std::atoi(text);
        // Lock held and "4711\n" in the file gives 4711; lock held and an empty file gives -1.
        // Callers therefore test against 0 for running and for more than 0 before they use the
        // number as a process id.
        if (pid <= 0)
            pid = -1;  // started, its id not yet written
    }
    ::close(fd);
    return pid;
}

// A service marked for deletion goes once its program has ended.
void DeleteIfMarked(const std::string& name)
{
    DWORD marked = 0;
    // The order matters: the flag is read first, as it is cheap and rarely set, and the tree goes
    // only when no program holds the lock. A marked service that still runs is left for a later
    // call.
    if (ReadDword(name, "DeleteFlag", &marked) && marked && RunningPid(name) == 0
        && DeleteTree(KeyPath(name)) == ERROR_SUCCESS)
        TableChanged();
}

// The table's spelling of a service that is not only waiting to be deleted.
bool FindLiveService(const std::string& name, std::string* exact)
{
    if (!FindService(name, exact))
        return false;
    // The first lookup gives the spelling for the deletion check and the second tells whether the
    // entry outlived it. A marked service whose program still runs is found, so callers that must
    // refuse it read DeleteFlag themselves.
    DeleteIfMarked(*exact);
    return FindService(name, exact);
}

// Builds the state from the lock and the stop marker. Fields not set here, the exit codes among
// them, stay zero.
SERVICE_STATUS_PROCESS Status(const std::string& name)
{
    SERVICE_STATUS_PROCESS status = {};
    DWORD type = SERVICE_WIN32_OWN_PROCESS;
    ReadDword(name, "Type", &type);
    status.dwServiceType = type;
    pid_t pid = RunningPid(name);
    // With the program gone, a marker left from its stop has done its work; left in place, it
    // could make a later run look as if it were stopping.
    if (pid == 0) {
        ::unlink(StateFile(name, ".stopping").c_str());
        status.dwCurrentState = SERVICE_STOPPED;
        return status;
    }
    const bool stopping = ::access(StateFile(name, ".stopping").c_str(), F_OK) == 0;
    status.dwCurrentState = stopping ? SERVICE_STOP_PENDING : SERVICE_RUNNING;
    status.dwControlsAccepted = stopping ? 0 : SERVICE_ACCEPT_STOP;
    status.dwWaitHint = stopping ? 2000 : 0;
    // The -1 of a program whose id is not yet written must not reach the caller as a huge DWORD,
    // so it shows as 0 while the state still says running.
    status.dwProcessId = pid > 0 ? (DWORD)pid : 0;
    return status;
}

// The common entry of the calls on a service handle: all the bits in needed must have been granted
// at opening, and the service must still be in the table. Null means the caller returns at once
// and leaves the last error as it is.
std::shared_ptr<ServiceHandle> Service(SC_HANDLE handle, DWORD needed)
{
    std::shared_ptr<ServiceHandle> service = QvHandleAs<ServiceHandle>(handle);
    if (!service)
        return nullptr;
    if ((service->granted & needed) != needed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string exact;
    // Looks again on each call, since another handle or process may have deleted the service after
    // this one was opened.
    if (!FindLiveService(service->name, &exact)) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    return service;
}

// The environment of a service's program: the caller's, less the account it
// plays, with the descriptor of the program's lock.
std::vector<std::string> ServiceEnvironment()
{
    std::vector<std::string> variables;
    // 14 is the length of "QUORVANE_USER=" with its equals sign, so longer names with that
    // beginning are kept. An inherited descriptor variable is dropped so that the one added below
    // stands alone.
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "QUORVANE_USER=", 14) == 0
            || std::strncmp(*entry, kServiceFdVariable, sizeof kServiceFdVariable - 1) == 0)
            continue;
        variables.push_back(*entry);
    }
    variables.push_back(std::string(kServiceFdVariable) + "=" + std::to_string(kServiceFd));
    return variables;
}

// Starts the program with the lock, which it keeps for as long as it runs.
DWORD Spawn(const std::string& commandLine, DWORD argumentCount, LPCSTR* arguments, int lockFd, pid_t* pid)
{
    // The words of ImagePath come first and the caller's arguments after them; null arguments are
    // skipped. The first word picks the program, so an empty ImagePath without arguments ends in
    // ERROR_PATH_NOT_FOUND.
    std::vector<std::string> args = QvSplitCommandLine(commandLine.c_str());
    for (DWORD i = 0; i < argumentCount; ++i)
        if (arguments && arguments[i])
            args.push_back(arguments[i]);
    if (args.empty())
        return ERROR_PATH_NOT_FOUND;
    const std::string program = QvFindHostProgram(args[0]);
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> hostArgs;
    for (const std::string& arg : args)
        hostArgs.push_back(QvHostArgument(arg));
    // argv and envp point into the strings of hostArgs and variables, so those vectors must be
    // complete before the pointers are taken and must stay unchanged until posix_spawn returns.
    // Both arrays end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : hostArgs)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = ServiceEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy at kServiceFd shares the lock with lockFd, because flock belongs to the open file
    // and not to one descriptor. It comes without the close-on-exec flag, so it survives the start
    // of the program, while the original was opened with O_CLOEXEC and closes there.
    posix_spawn_file_actions_adddup2(&actions, lockFd, kServiceFd);
    // A new process group, so a stop reaches the program alone, not its starter.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // posix_spawn returns its error and need not set errno, so the result itself is mapped to a
    // Windows code below.
    int error = ::posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return error == ENOENT ? ERROR_FILE_NOT_FOUND : error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ERROR_ACCESS_DENIED;
    // The program is this process's child until it ends: someone must reap it.
    std::thread([child = *pid] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return ERROR_SUCCESS;
}

// A service program keeps its lock for itself, not for the programs it starts.
__attribute__((constructor)) void KeepServiceLock()
{
    // Runs when the code is loaded, before main. The descriptor stays open here and so holds the
    // lock, but closes in programs started from here; a child that outlived the service would
    // otherwise keep it looking as if it ran. The variable goes too, so that children do not take
    // their own descriptor of that number for a lock.
    if (const char* fd = ::getenv(kServiceFdVariable)) {
        ::fcntl(std::atoi(fd), F_SETFD, FD_CLOEXEC);
        ::unsetenv(kServiceFdVariable);
    }
}

} // namespace

// A service marked for deletion still counts while its key exists, as nothing is cleaned up here.
bool QvServiceRegistered(const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool QvServiceRunning(const std::string& name)
{
    // The -1 of a program just being started counts as running too.
    return RunningPid(name) != 0;
}

unsigned long QvServiceTableChanges()
{
    return g_tableChanges;
}

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD desiredAccess)
{
    // Both "HOST" and "\\HOST" are compared as "HOST", without regard to case.
    if (machineName && *machineName) {
        std::string machine = machineName;
        if (machine.compare(0, 2, "\\\\") == 0)
            machine = machine.substr(2);
        if (::strcasecmp(machine.c_str(), QvComputerName().c_str()) != 0)
            return FailHandle(RPC_S_SERVER_UNAVAILABLE);
    }
    if (databaseName && ::strcasecmp(databaseName, SERVICES_ACTIVE_DATABASEA) != 0)
        return FailHandle(ERROR_INVALID_NAME);
    // Connecting is granted even when it was not asked for, so an access of 0 still gives a usable
    // handle.
    DWORD granted = MapRights(desiredAccess, SC_MANAGER_ALL_ACCESS, kManagerReadRights) | SC_MANAGER_CONNECT;
    // The account is looked up just when a right outside the read set is left, so that plain
    // readers need no group lookup.
    if ((granted & ~kManagerReadRights) && !IsAdministrator())
        return FailHandle(ERROR_ACCESS_DENIED);
    return QvNewHandle(std::make_shared<ManagerHandle>(granted));
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD desiredAccess)
{
    // Any handle from OpenSCManagerA will do, since each of them carries the right to connect.
    if (!QvHandleAs<ManagerHandle>(manager))
        return nullptr;
    if (!ValidName(serviceName))
        return FailHandle(ERROR_INVALID_NAME);
    std::string exact;
    if (!FindLiveService(serviceName, &exact))
        return FailHandle(ERROR_SERVICE_DOES_NOT_EXIST);
    DWORD granted = MapRights(desiredAccess, SERVICE_ALL_ACCESS, kServiceReadRights);
    if ((granted & ~kServiceReadRights) && !IsAdministrator())
        return FailHandle(ERROR_ACCESS_DENIED);
    // Keeps the table's spelling, not the caller's, so that opening "SPOOLER" gives a handle named
    // "Spooler" if the table has it so.
    return QvNewHandle(std::make_shared<ServiceHandle>(exact, granted));
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR serviceName, LPCSTR displayName, DWORD desiredAccess,
                                DWORD serviceType, DWORD startType, DWORD errorControl, LPCSTR binaryPathName,
                                LPCSTR /*loadOrderGroup*/, LPDWORD tagId, LPCSTR dependencies,
                                LPCSTR serviceStartName, LPCSTR /*password*/)
{
    std::shared_ptr<ManagerHandle> scm = QvHandleAs<ManagerHandle>(manager);
    if (!scm)
        return nullptr;
    // This right lies outside the manager's read set, so OpenSCManagerA granted it to
    // administrators alone; the account is not asked for again here.
    if (!(scm->granted & SC_MANAGER_CREATE_SERVICE))
        return FailHandle(ERROR_ACCESS_DENIED);
    if (!ValidName(serviceName))
        return FailHandle(ERROR_INVALID_NAME);
    // No tags are given out, so a caller who passes a place for one is refused rather than left
    // with an unset number.
    if (!binaryPathName || !*binaryPathName || startType > SERVICE_DISABLED || errorControl > SERVICE_ERROR_CRITICAL
        || (serviceType & ~(SERVICE_KERNEL_DRIVER | SERVICE_FILE_SYSTEM_DRIVER | SERVICE_WIN32_OWN_PROCESS
                            | SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS))
        || tagId)
        return FailHandle(ERROR_INVALID_PARAMETER);
    std::string exact;
    // The lookup also clears a marked service whose program has ended, which frees its name for
    // use at once. One that still runs is reported as marked for deletion.
    if (FindLiveService(serviceName, &exact)) {
        DWORD marked = 0;
        return FailHandle(ReadDword(exact, "DeleteFlag", &marked) && marked ? ERROR_SERVICE_MARKED_FOR_DELETE
                                                                           : ERROR_SERVICE_EXISTS);
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath(serviceName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition);
        rc != ERROR_SUCCESS)
        return FailHandle((DWORD)rc);
    // The disposition settles a race between two creators: one is told that it made the key, and
    // the other must not write its values over it.
    if (disposition != REG_CREATED_NEW_KEY) {
        // Another process created it since the look above.
        RegCloseKey(key);
        return FailHandle(ERROR_SERVICE_EXISTS);
    }
    // The size counts the closing zero, as registry strings are stored with it.
    auto text = [&](const char* name, const std::string& value, DWORD type = REG_SZ) {
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()), (DWORD)value.size() + 1);
    };
    auto number = [&](const char* name, DWORD value) {
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    };
    // The expandable type is one that ReadValue accepts where text is wanted, so StartServiceA can
    // read it back.
    text("ImagePath", binaryPathName, REG_EXPAND_SZ);
    text("DisplayName", displayName && *displayName ? displayName : serviceName);
    text("ObjectName", serviceStartName && *serviceStartName ? serviceStartName : "LocalSystem");
    number("Type", serviceType);
    number("Start", startType);
    number("ErrorControl", errorControl);
    if (dependencies && *dependencies) {
        RegSetValueExA(key, "DependOnService", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(dependencies),
                       MultiSize(dependencies));
    }
    RegCloseKey(key);
    TableChanged();
    // The key was just made with this spelling, so serviceName is already the table's own. The
    // rights need no new account check, as the manager handle had the right to create.
    return QvNewHandle(std::make_shared<ServiceHandle>(serviceName, MapRights(desiredAccess, SERVICE_ALL_ACCESS,
                                                                              kServiceReadRights)));
}

BOOL WINAPI DeleteService(SC_HANDLE handle)
{
    std::shared_ptr<ServiceHandle> service = Service(handle, DELETE);
    if (!service)
        return FALSE;
    DWORD marked = 0;
    if (ReadDword(service->name, "DeleteFlag", &marked) && marked)
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    // The entry of a running service stays, so that its status and its stop still work through the
    // table. The flag blocks new starts and changes, and the change is counted when the key really
    // goes, in DeleteIfMarked.
    if (RunningPid(service->name) != 0) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath(service->name).c_str(), 0, KEY_SET_VALUE, &key)
            != ERROR_SUCCESS)
            return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
        DWORD one = 1;
        RegSetValueExA(key, "DeleteFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        RegCloseKey(key);
        return TRUE;
    }
    // The error of the registry goes back as it is, since it is already a Windows code.
    if (LONG rc = DeleteTree(KeyPath(service->name)); rc != ERROR_SUCCESS)
        return Fail((DWORD)rc);
    TableChanged();
    return TRUE;
}

BOOL WINAPI StartServiceA(SC_HANDLE handle, DWORD argumentCount, LPCSTR* arguments)
{
    std::shared_ptr<ServiceHandle> service = Service(handle, SERVICE_START);
    if (!service)
        return FALSE;
    // A missing DeleteFlag or Start value does not stop the start, as each test needs a successful
    // read first.
    DWORD value = 0;
    if (ReadDword(service->name, "DeleteFlag", &value) && value)
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    if (ReadDword(service->name, "Start", &value) && value == SERVICE_DISABLED)
        return Fail(ERROR_SERVICE_DISABLED);
    // The lock is tried before the file is changed: truncating first would wipe the id of a
    // program that already runs. Once it is held, the old id and an old stop marker go, so that a
    // status call during the start finds no id and reports the service as running with process id
    // 0.
    int fd = ::open(StateFile(service->name, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(ERROR_ACCESS_DENIED);
    // Whoever holds the lock runs the service; two starters cannot both get it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    }
    ::unlink(StateFile(service->name, ".stopping").c_str());
    (void)!::ftruncate(fd, 0);
    pid_t pid = 0;
    // ImagePath is read at each start, so a path changed by ChangeServiceConfigA counts from the
    // next start on.
    DWORD rc = Spawn(ReadText(service->name, "ImagePath"), argumentCount, arguments, fd, &pid);
    if (rc == ERROR_SUCCESS) {
        // Written by the starter, so the program need not know of the file's format. The
        // descriptor closed afterwards is just the starter's copy: after a successful start the
        // program's own copy keeps the lock, and after a failed one the lock is free again.
        const std::string text = std::to_string(pid) + "\n";
        (void)!::pwrite(fd, text.data(), text.size(), 0);
    }
    ::close(fd);
    return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

BOOL WINAPI ControlService(SC_HANDLE handle, DWORD control, LPSERVICE_STATUS status)
{
    // The control picks the right the handle must have, so a handle opened for reading can
    // interrogate but not stop.
    DWORD needed = control == SERVICE_CONTROL_STOP ? SERVICE_STOP
        : control == SERVICE_CONTROL_INTERROGATE   ? SERVICE_INTERROGATE
        : control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE ? SERVICE_PAUSE_CONTINUE
                                                                                  : SERVICE_USER_DEFINED_CONTROL;
    std::shared_ptr<ServiceHandle> service = Service(handle, needed);
    if (!service)
        return FALSE;
    if (!status)
        return Fail(ERROR_INVALID_PARAMETER);
    SERVICE_STATUS_PROCESS now = Status(service->name);
    // SERVICE_STATUS is the first seven fields of SERVICE_STATUS_PROCESS in the same order, so
    // copying its 28 of the 36 bytes fills it. Adding a field to either one at another place would
    // break this.
    std::memcpy(status, &now, sizeof *status);
    // The status is filled before this failure, so the caller still sees the stopped state.
    if (now.dwCurrentState == SERVICE_STOPPED)
        return Fail(ERROR_SERVICE_NOT_ACTIVE);
    if (control == SERVICE_CONTROL_INTERROGATE)
        return TRUE;
    if (control != SERVICE_CONTROL_STOP)
        return Fail(ERROR_INVALID_SERVICE_CONTROL);
    // A second stop request succeeds without a second SIGTERM.
    if (now.dwCurrentState == SERVICE_STOP_PENDING)
        return TRUE;
    // Asked again because the program may have ended since the status was taken. The test for more
    // than 0 matters: kill with -1 would signal every process this user may reach. The marker is
    // made before the signal, so that a status read in between already says stop pending.
    pid_t pid = RunningPid(service->name);
    if (pid > 0) {
        int marker = ::open(StateFile(service->name, ".stopping").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (marker >= 0)
            ::close(marker);
        ::kill(pid, SIGTERM);
    }
    // The caller gets the state after the request: stop pending as a rule, or stopped if the
    // program has already ended.
    now = Status(service->name);
    std::memcpy(status, &now, sizeof *status);
    DeleteIfMarked(service->name);
    return TRUE;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE handle, LPSERVICE_STATUS status)
{
    std::shared_ptr<ServiceHandle> service = Service(handle, SERVICE_QUERY_STATUS);
    if (!service)
        return FALSE;
    if (!status)
        return Fail(ERROR_INVALID_PARAMETER);
    SERVICE_STATUS_PROCESS now = Status(service->name);
    std::memcpy(status, &now, sizeof *status);
    // Comes after the status is copied, so a caller sees the stopped state of a marked service
    // whose program ended during this call; the next call then finds no such service.
    DeleteIfMarked(service->name);
    return TRUE;
}

BOOL WINAPI QueryServiceStatusEx(SC_HANDLE handle, SC_STATUS_TYPE level, LPBYTE buffer, DWORD bufferSize,
                                 LPDWORD bytesNeeded)
{
    if (level != SC_STATUS_PROCESS_INFO)
        return Fail(ERROR_INVALID_LEVEL);
    std::shared_ptr<ServiceHandle> service = Service(handle, SERVICE_QUERY_STATUS);
    if (!service)
        return FALSE;
    if (!bytesNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
    // The size is reported before this test, so a caller can pass a null buffer first to learn it.
    // Nine DWORDs make 36 bytes.
    if (!buffer || bufferSize < sizeof(SERVICE_STATUS_PROCESS))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    SERVICE_STATUS_PROCESS now = Status(service->name);
    std::memcpy(buffer, &now, sizeof now);
    DeleteIfMarked(service->name);
    return TRUE;
}

BOOL WINAPI ChangeServiceConfigA(SC_HANDLE handle, DWORD serviceType, DWORD startType, DWORD errorControl,
                                 LPCSTR binaryPathName, LPCSTR /*loadOrderGroup*/, LPDWORD tagId,
                                 LPCSTR dependencies, LPCSTR serviceStartName, LPCSTR /*password*/,
                                 LPCSTR displayName)
{
    std::shared_ptr<ServiceHandle> service = Service(handle, SERVICE_CHANGE_CONFIG);
    if (!service)
        return FALSE;
    // SERVICE_NO_CHANGE is the largest DWORD, so it has to be let through before the upper limits
    // are tested. An ImagePath may be left alone with null but not emptied.
    if ((startType != SERVICE_NO_CHANGE && startType > SERVICE_DISABLED)
        || (errorControl != SERVICE_NO_CHANGE && errorControl > SERVICE_ERROR_CRITICAL) || tagId
        || (binaryPathName && !*binaryPathName))
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD marked = 0;
    if (ReadDword(service->name, "DeleteFlag", &marked) && marked)
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath(service->name).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
    // A null text and SERVICE_NO_CHANGE are skipped inside these two helpers, so the calls below
    // can list the settings without a test of their own.
    auto text = [&](const char* name, LPCSTR value, DWORD type = REG_SZ) {
        if (value)
            RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value), (DWORD)std::strlen(value) + 1);
    };
    auto number = [&](const char* name, DWORD value) {
        if (value != SERVICE_NO_CHANGE)
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    };
    number("Type", serviceType);
    number("Start", startType);
    number("ErrorControl", errorControl);
    text("ImagePath", binaryPathName, REG_EXPAND_SZ);
    text("ObjectName", serviceStartName);
    text("DisplayName", displayName);
    // Null keeps the old dependencies, while an empty list is written and takes their place.
    if (dependencies) {
        RegSetValueExA(key, "DependOnService", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(dependencies),
                       MultiSize(dependencies));
    }
    RegCloseKey(key);
    return TRUE;
}

BOOL WINAPI EnumServicesStatusA(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
                                LPENUM_SERVICE_STATUSA services, DWORD bufferSize, LPDWORD bytesNeeded,
                                LPDWORD servicesReturned, LPDWORD resumeHandle)
{
    std::shared_ptr<ManagerHandle> scm = QvHandleAs<ManagerHandle>(manager);
    if (!scm)
        return FALSE;
    if (!(scm->granted & SC_MANAGER_ENUMERATE_SERVICE))
        return Fail(ERROR_ACCESS_DENIED);
    if (!serviceType || (serviceType & ~(SERVICE_WIN32 | SERVICE_DRIVER)) || !serviceState
        || (serviceState & ~SERVICE_STATE_ALL) || !bytesNeeded || !servicesReturned)
        return Fail(ERROR_INVALID_PARAMETER);
    struct Entry {
        std::string name, displayName;
        SERVICE_STATUS status;
    };
    std::vector<Entry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // The names are collected before any service is looked at, because FindLiveService may
        // delete a marked one and shift the indexes under a running enumeration.
        std::vector<std::string> names;
        char sub[512];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof sub;
            if (RegEnumKeyExA(key, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(sub);
        }
        RegCloseKey(key);
        for (const std::string& name : names) {
            std::string exact;
            // Skips a service that was just cleaned up or that went since the names were read.
            if (!FindLiveService(name, &exact))
                continue;
            const SERVICE_STATUS_PROCESS now = Status(exact);
            // A service that is stopping still counts as active, as its program has not ended.
            const DWORD state = now.dwCurrentState == SERVICE_STOPPED ? SERVICE_INACTIVE : SERVICE_ACTIVE;
            if (!(now.dwServiceType & serviceType) || !(state & serviceState))
                continue;
            Entry entry{exact, ReadText(exact, "DisplayName"), {}};
            std::memcpy(&entry.status, &now, sizeof entry.status);
            entries.push_back(entry);
        }
    }
    // The resume value is an index into the filtered list, which is built anew on each call, so a
    // follow-up call must pass the same type and state for it to fit.
    const size_t first = resumeHandle ? *resumeHandle : 0;
    auto bytesOf = [](const Entry& entry) {
        // The 2 stands for the closing zeros of both names. Where a record takes 48 bytes,
        // "Spooler" with "Print Spooler" needs 48 + 7 + 13 + 2 = 70.
        return sizeof(ENUM_SERVICE_STATUSA) + entry.name.size() + entry.displayName.size() + 2;
    };
    // Records from the front of the buffer, their names from its back.
    size_t used = 0, next = first;
    char* names = reinterpret_cast<char*>(services) + bufferSize;
    // Since used counts records and names together, the front and the back cannot meet. With 100
    // bytes and two services of 70, the first has its record at 0 and its names at 92 and 78, and
    // the second would need 140, so it stays out. A null buffer takes none and leads to the size
    // alone.
    for (; next < entries.size() && services && used + bytesOf(entries[next]) <= bufferSize; ++next) {
        const Entry& entry = entries[next];
        ENUM_SERVICE_STATUSA& record = services[next - first];
        // Moves the shared cursor down by the text and its zero and returns the new place, so each
        // name ends where the one before it begins.
        auto place = [&names](const std::string& text) {
            names -= text.size() + 1;
            std::memcpy(names, text.c_str(), text.size() + 1);
            return names;
        };
        record.lpServiceName = place(entry.name);
        record.lpDisplayName = place(entry.displayName);
        record.ServiceStatus = entry.status;
        used += bytesOf(entry);
    }
    *servicesReturned = (DWORD)(next - first);
    // Counts just the services left over, not those already returned. In the example above this is
    // 70, enough for a second call that resumes at 1.
    size_t missing = 0;
    for (size_t i = next; i < entries.size(); ++i)
        missing += bytesOf(entries[i]);
    *bytesNeeded = (DWORD)missing;
    // Goes back to 0 when the list is complete, so a caller can loop until then.
    if (resumeHandle)
        *resumeHandle = next < entries.size() ? (DWORD)next : 0;
    return next < entries.size() ? Fail(ERROR_MORE_DATA) : TRUE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE object)
{
    // Turns away handles of other kinds, which CloseHandle by itself might close. Closing a
    // service's handle does not touch its running program, which holds the lock through its own
    // descriptor.
    if (!QvHandleAs<ManagerHandle>(object) && !QvHandleAs<ServiceHandle>(object))
        return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(object);
}
