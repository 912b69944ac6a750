// The registry API over CRegistryStore: handles, access masks, the predefined
// roots and the buffer rules of the Windows functions. HKEY_CURRENT_USER is
// HKEY_USERS\<SID of the current account>, looked up whenever it is used,
// HKEY_USERS\.DEFAULT is the default user's hive, there from the start, and
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes (Windows merges in
// the user's classes as well). Two rules guard the keys. The machine keys'
// rule, which guards the default user's hive too: every account reads them,
// only administrators change them (a write, a deletion, a new key or new
// security is refused with ERROR_ACCESS_DENIED), checked at the change. A
// key's own descriptor, where it has one, is checked when the key is opened,
// as Windows does. Both are made against the account
// the process started as: neither a thread's impersonation (the spooler
// around a monitor's calls) nor a later change of QUORVANE_USER (tests that
// play several users in one process) changes it, as neither changes a
// Windows process's own token.
#include "platform/registry/WinReg.h"

#include <pthread.h>
#include <strings.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/registry/internal/KeySecurity.h"
#include "platform/registry/internal/RegistrySeed.h"
#include "platform/registry/internal/RegistryStore.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/ProcessEnvironment.h"

namespace {

struct OpenKey {
    int64_t id = 0;
    REGSAM access = 0;
    uint64_t generation = 0;
    bool machine = false;
};

// A key as one call sees it: a handle's key or a predefined root's.
struct Target {
    int64_t id = 0;
    REGSAM access = 0;
    bool predefined = false;
    // Below HKEY_LOCAL_MACHINE, where only administrators may change keys.
    bool machine = false;
};

// All registry state of the process. Never destroyed: modules may still close
// keys while the process exits.
struct Registry {
    Registry() { ::pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork); }

    static void LockForFork();
    static void UnlockAfterFork();

    std::mutex lock;
    CRegistryStore store{QvKeySecurityIsPrivate};
    std::unordered_map<uintptr_t, OpenKey> keys;
    // Handle values are never reused, so a stale one is refused rather than
    // reaching another key.
    uintptr_t nextHandle = 0x100;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

// A fork while another thread is inside a call would leave the child's lock
// taken for good.
void Registry::LockForFork()
{
    TheRegistry().lock.lock();
}

void Registry::UnlockAfterFork()
{
    TheRegistry().lock.unlock();
}

bool IsPredefined(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

// Splits "a\b\c" into its names; one leading and one trailing "\" are
// tolerated. FALSE when a name inside the path is empty.
bool SplitPath(LPCSTR subKey, std::vector<std::string>* names)
{
    names->clear();
    if (!subKey)
        return true;
    std::string path = subKey;
    if (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (path.empty())
        return true;
    size_t start = 0;
    while (true) {
        size_t end = path.find('\\', start);
        std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.empty())
            return false;
        names->push_back(name);
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Runs one attempt of a call, and again once the private store is open when
// the attempt met a key whose contents are there, or when it read the two
// stores across another process's move between them; an attempt that asks
// for another has changed nothing, its transaction ended with it.
template <class Attempt>
LONG WithPrivateStore(CRegistryStore& store, Attempt&& attempt)
{
    // The mover commits the second file right after the first; stores still
    // apart after a second mean a move was cut short, which the next writer
    // mends.
    constexpr int kApartAttempts = 2000;
    bool opened = false;
    for (int apart = 0;;) {
        LONG result = attempt();
        if (result == CRegistryStore::kPrivateStoreNeeded && !opened) {
            if (LONG refused = store.OpenPrivate())
                return refused;
            opened = true;
            continue;
        }
        if (result == CRegistryStore::kStoresApart && ++apart < kApartAttempts) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        if (result == CRegistryStore::kPrivateStoreNeeded || result == CRegistryStore::kStoresApart)
            return ERROR_REGISTRY_IO_FAILED;
        return result;
    }
}

// Finds or creates the keys of a path below a root; the creation only takes
// the write lock when something is missing. `made` fills the last key when
// this call creates it, in the same transaction.
LONG EnsurePath(CRegistryStore& store, int64_t root, const std::vector<std::string>& names, int64_t* id,
                const std::function<LONG(int64_t)>& made = nullptr)
{
    return WithPrivateStore(store, [&] {
        {
            CRegistryStore::Transaction transaction(store, false);
            if (LONG result = transaction.Begin())
                return result;
            LONG result = ERROR_SUCCESS;
            *id = root;
            for (const std::string& name : names)
                if ((result = store.FindChild(*id, name, id)) != ERROR_SUCCESS)
                    break;
            if (result != ERROR_FILE_NOT_FOUND)
                return result;
        }
        CRegistryStore::Transaction transaction(store, true);
        if (LONG result = transaction.Begin())
            return result;
        *id = root;
        bool created = false;
        for (const std::string& name : names) {
            LONG result = store.FindChild(*id, name, id);
            created = result == ERROR_FILE_NOT_FOUND;
            if (created)
                result = store.CreateChild(*id, name, id);
            if (result != ERROR_SUCCESS)
                return result;
        }
        if (created && made)
            if (LONG result = made(*id))
                return result;
        return transaction.Commit();
    });
}

LONG Resolve(Registry& registry, HKEY key, Target* target)
{
    CRegistryStore& store = registry.store;
    if (IsPredefined(key)) {
        target->access = KEY_ALL_ACCESS;
        target->predefined = true;
        target->machine = key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT;
        if (key == HKEY_LOCAL_MACHINE) {
            target->id = store.MachineRoot();
            return ERROR_SUCCESS;
        }
        if (key == HKEY_USERS) {
            target->id = store.UsersRoot();
            return ERROR_SUCCESS;
        }
        // Windows loads the account's hive at logon; here it appears on first
        // use, with the values a new profile starts with.
        if (key == HKEY_CURRENT_USER) {
            const std::string account = QvAccountName();
            return EnsurePath(store, store.UsersRoot(), {QvAccountSid(account)}, &target->id,
                              [&](int64_t hive) { return QvSeedAccountHive(store, hive, account); });
        }
        return EnsurePath(store, store.MachineRoot(), {"Software", "Classes"}, &target->id);
    }
    auto found = registry.keys.find((uintptr_t)key);
    if (found == registry.keys.end())
        return ERROR_INVALID_HANDLE;
    // The machine folder changed under the handle: its key is in another database.
    if (found->second.generation != store.Generation())
        return ERROR_KEY_DELETED;
    target->id = found->second.id;
    target->access = found->second.access;
    target->predefined = false;
    target->machine = found->second.machine;
    return ERROR_SUCCESS;
}

HKEY NewHandle(Registry& registry, int64_t id, REGSAM access, bool machine)
{
    uintptr_t value = registry.nextHandle;
    registry.nextHandle += 4;
    // Keep clear of the predefined roots' values.
    if (registry.nextHandle >= 0x80000000u && registry.nextHandle < 0x80001000u)
        registry.nextHandle = 0x80001000u;
    registry.keys[value] = OpenKey{id, QvMapKeyAccess(access), registry.store.Generation(), machine};
    return (HKEY)value;
}

// QUORVANE_USER of the environment the process started with, else the host
// user that owns it; another host user than the machine's owner or root
// claims nothing.
std::string StartupAccount()
{
    std::string account;
    if (!QvProcessPlaysAccounts()) {
        QvProcessHostAccountName(GetCurrentProcessId(), &account);
        return account;
    }
    std::ifstream in("/proc/self/environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = "QUORVANE_USER=";
    for (size_t start = 0; start < environment.size();) {
        size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        if (environment.compare(start, name.size(), name) == 0 && end > start + name.size())
            return environment.substr(start + name.size(), end - start - name.size());
        start = end + 1;
    }
    QvProcessHostAccountName(GetCurrentProcessId(), &account);
    return account;
}

// The account the process started as, as the keys' checks see it: its SID
// (empty when the name is unknown, which no DACL grants anything) and whether
// it is an administrator. The callers' last error is theirs: the account
// lookup leaves its own.
struct StartupIdentity {
    QvKeySecurityBytes sid;
    bool admin = false;
};

const StartupIdentity& Startup()
{
    static const StartupIdentity identity = [] {
        const DWORD lastError = GetLastError();
        StartupIdentity found;
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidLength = sizeof sid;
        char domain[256];
        DWORD domainLength = sizeof domain;
        SID_NAME_USE use;
        if (LookupAccountNameA(nullptr, StartupAccount().c_str(), sid, &sidLength, domain, &domainLength, &use)) {
            found.sid.assign(sid, sid + GetLengthSid(sid));
            found.admin = QvSidIsAdministrator(sid);
        }
        SetLastError(lastError);
        return found;
    }();
    return identity;
}

// ERROR_ACCESS_DENIED for a change of a machine key by a process that did
// not start as an administrator.
LONG RefuseMachineChange(bool machine)
{
    if (!machine)
        return ERROR_SUCCESS;
    return Startup().admin ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RefuseMachineChange(const Target& target)
{
    return RefuseMachineChange(target.machine);
}

// Whether a path from the target, whose first key is first (0 for none),
// lies under the machine keys' rule: the default user's hive is the
// machine's, changed by administrators only, as the machine keys are.
bool UnderMachineRule(CRegistryStore& store, const Target& target, int64_t first)
{
    return target.machine || (first && target.id == store.UsersRoot() && store.IsDefaultUserRoot(first));
}

// ERROR_ACCESS_DENIED when the key has a descriptor whose DACL does not give
// the starting account every right asked, or when its contents lie in the
// private store and this process may not open that file, whatever account it
// claims; a key without a descriptor is open to all.
LONG CheckKeyAccess(CRegistryStore& store, int64_t id, REGSAM wanted)
{
    QvKeySecurityBytes security;
    if (LONG result = store.GetSecurity(id, &security))
        return result;
    if (security.empty())
        return ERROR_SUCCESS;
    if (!QvKeySecurityGrants(security, Startup().sid, QvMapKeyAccess(wanted)))
        return ERROR_ACCESS_DENIED;
    return store.ReachContents(id);
}

QvKeySecurityBytes AdministratorsSid()
{
    return QvKeySecurityNtSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
}

// The owner Windows gives a new object: the Administrators group for an
// administrator, the account itself otherwise.
QvKeySecurityBytes CreatorOwner()
{
    if (Startup().admin)
        return AdministratorsSid();
    return Startup().sid;
}

// What a key without a descriptor of its own is, described as one: machine
// keys are read by every account and changed by administrators, other keys
// are open to all (a null DACL).
LONG ImpliedSecurity(bool machine, QvKeySecurityBytes* security)
{
    BYTE buffer[256];
    PACL acl = reinterpret_cast<PACL>(buffer);
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    QvKeySecurityBytes administrators = AdministratorsSid();
    QvKeySecurityBytes system = QvKeySecurityNtSid({SECURITY_LOCAL_SYSTEM_RID});
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    QvKeySecurityBytes everyone(GetSidLengthRequired(1));
    InitializeSid(everyone.data(), &world, 1);
    *GetSidSubAuthority(everyone.data(), 0) = 0;
    SetSecurityDescriptorOwner(&absolute, administrators.data(), FALSE);
    if (machine) {
        InitializeAcl(acl, sizeof buffer, ACL_REVISION);
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, administrators.data());
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, system.data());
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone.data());
    }
    SetSecurityDescriptorDacl(&absolute, TRUE, machine ? acl : nullptr, FALSE);
    return QvKeySecurityCopy(&absolute, security);
}

// The key's descriptor as RegGetKeySecurity gives it: the stored one, else
// the implied one.
LONG EffectiveSecurity(CRegistryStore& store, const Target& target, QvKeySecurityBytes* security)
{
    if (LONG result = store.GetSecurity(target.id, security))
        return result;
    return security->empty() ? ImpliedSecurity(target.machine, security) : (LONG)ERROR_SUCCESS;
}

// Runs one call on a key: resolves the handle, checks the access the call
// needs and that the key still exists, all inside one transaction that is
// committed when a writing call succeeds.
template <class Body>
LONG WithKey(HKEY key, REGSAM needed, bool write, Body&& body)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (LONG result = registry.store.Open())
        return result;
    Target target;
    if (LONG result = Resolve(registry, key, &target))
        return result;
    if ((target.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return WithPrivateStore(registry.store, [&] {
        CRegistryStore::Transaction transaction(registry.store, write);
        if (LONG result = transaction.Begin())
            return result;
        bool exists = false;
        if (LONG result = registry.store.KeyExists(target.id, &exists))
            return result;
        if (!exists)
            return (LONG)ERROR_KEY_DELETED;
        LONG result = body(registry, target);
        if (result == ERROR_SUCCESS && write)
            result = transaction.Commit();
        return result;
    });
}

std::string ValueName(LPCSTR name)
{
    return name ? std::string(name) : std::string();
}

// Copies a name into a caller's buffer of *cch characters, the NUL included.
// A buffer too small is left alone and *cch tells the size it needs.
bool FitName(const std::string& name, LPDWORD cch)
{
    if (*cch < name.size() + 1) {
        *cch = (DWORD)name.size() + 1;
        return false;
    }
    return true;
}

void CopyName(const std::string& name, LPSTR buffer, LPDWORD cch)
{
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *cch = (DWORD)name.size();
}

void EmptyClass(LPSTR keyClass, LPDWORD cchClass)
{
    if (keyClass && cchClass && *cchClass > 0)
        keyClass[0] = '\0';
    if (cchClass)
        *cchClass = 0;
}

void ToFileTime(ULONGLONG written, PFILETIME fileTime)
{
    if (fileTime) {
        fileTime->dwLowDateTime = (DWORD)written;
        fileTime->dwHighDateTime = (DWORD)(written >> 32);
    }
}

bool IsLocalMachineName(LPCSTR name)
{
    if (!name || !*name)
        return true;
    if (name[0] == '\\' && name[1] == '\\')
        name += 2;
    return ::strcasecmp(name, QvComputerName().c_str()) == 0;
}

} // namespace

extern "C" LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR subKey, DWORD options, REGSAM samDesired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> names;
    bool wellFormed = SplitPath(subKey, &names);
    return WithKey(hKey, 0, false, [&](Registry& registry, const Target& target) {
        // A path with an empty name inside can name no key.
        if (!wellFormed)
            return (LONG)ERROR_FILE_NOT_FOUND;
        int64_t id = target.id;
        int64_t first = 0;
        for (const std::string& name : names) {
            if (LONG found = registry.store.FindChild(id, name, &id))
                return found;
            first = first ? first : id;
        }
        if (LONG refused = CheckKeyAccess(registry.store, id, samDesired))
            return refused;
        *result = NewHandle(registry, id, samDesired, UnderMachineRule(registry.store, target, first));
        return (LONG)ERROR_SUCCESS;
    });
}

extern "C" LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                       REGSAM samDesired, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                       LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> names;
    if (!SplitPath(subKey, &names))
        return ERROR_BAD_PATHNAME;
    QvKeySecurityBytes given;
    if (security && security->lpSecurityDescriptor)
        if (LONG invalid = QvKeySecurityCopy(security->lpSecurityDescriptor, &given))
            return invalid;
    HKEY created = nullptr;
    bool createdNew = false;
    LONG status = WithKey(hKey, KEY_CREATE_SUB_KEY, true, [&](Registry& registry, const Target& target) {
        createdNew = false;
        int64_t id = target.id;
        int64_t first = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const int64_t parent = id;
            LONG found = registry.store.FindChild(parent, names[i], &id);
            if (found == ERROR_FILE_NOT_FOUND) {
                if (LONG refused = RefuseMachineChange(UnderMachineRule(registry.store, target, first)))
                    return refused;
                // The handle's own key was checked when it was opened.
                if (i > 0)
                    if (LONG refused = CheckKeyAccess(registry.store, parent, KEY_CREATE_SUB_KEY))
                        return refused;
                QvKeySecurityBytes above, mine;
                if (LONG result = registry.store.GetSecurity(parent, &above))
                    return result;
                // The caller's descriptor is the last key's; the keys made on
                // the way there only inherit.
                const bool last = i + 1 == names.size();
                if (LONG result = QvKeySecurityForChild(above, last ? given : QvKeySecurityBytes(), CreatorOwner(),
                                                        &mine))
                    return result;
                found = registry.store.CreateChild(parent, names[i], &id);
                if (found == ERROR_SUCCESS && !mine.empty())
                    found = registry.store.SetSecurity(id, mine);
                createdNew = true;
            }
            if (found != ERROR_SUCCESS)
                return found;
            first = first ? first : id;
        }
        if (LONG refused = CheckKeyAccess(registry.store, id, samDesired))
            return refused;
        created = NewHandle(registry, id, samDesired, UnderMachineRule(registry.store, target, first));
        return (LONG)ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
        // The handle was made before the commit failed: take it back.
        if (created)
            RegCloseKey(created);
        return status;
    }
    *result = created;
    if (disposition)
        *disposition = createdNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                        LPDWORD cbData)
{
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, KEY_QUERY_VALUE, false, [&](Registry& registry, const Target& target) {
        CRegistryStore::Value value;
        if (LONG found = registry.store.GetValue(target.id, ValueName(valueName), &value))
            return found;
        if (type)
            *type = value.type;
        DWORD size = (DWORD)value.data.size();
        if (data && *cbData < size) {
            *cbData = size;
            return (LONG)ERROR_MORE_DATA;
        }
        if (data && size)
            std::memcpy(data, value.data.data(), size);
        if (cbData)
            *cbData = size;
        return (LONG)ERROR_SUCCESS;
    });
}

extern "C" LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                      DWORD cbData)
{
    if (!data && cbData)
        return ERROR_NOACCESS;
    return WithKey(hKey, KEY_SET_VALUE, true, [&](Registry& registry, const Target& target) {
        if (LONG refused = RefuseMachineChange(target))
            return refused;
        return registry.store.SetValue(target.id, ValueName(valueName), type, data, cbData);
    });
}

extern "C" LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD reserved,
                                     LPSTR keyClass, LPDWORD cchClass, PFILETIME lastWriteTime)
{
    if (!name || !cchName)
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, KEY_ENUMERATE_SUB_KEYS, false, [&](Registry& registry, const Target& target) {
        std::string child;
        ULONGLONG written = 0;
        if (LONG found = registry.store.ChildAt(target.id, index, &child, &written))
            return found;
        if (!FitName(child, cchName))
            return (LONG)ERROR_MORE_DATA;
        CopyName(child, name, cchName);
        EmptyClass(keyClass, cchClass);
        ToFileTime(written, lastWriteTime);
        return (LONG)ERROR_SUCCESS;
    });
}

extern "C" LONG WINAPI RegEnumValueA(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD cchValueName, LPDWORD reserved,
                                     LPDWORD type, LPBYTE data, LPDWORD cbData)
{
    if (!valueName || !cchValueName || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, KEY_QUERY_VALUE, false, [&](Registry& registry, const Target& target) {
        CRegistryStore::Value value;
        if (LONG found = registry.store.ValueAt(target.id, index, &value))
            return found;
        if (type)
            *type = value.type;
        DWORD size = (DWORD)value.data.size();
        bool nameFits = FitName(value.name, cchValueName);
        bool dataFits = !data || *cbData >= size;
        if (cbData && (!data || !dataFits))
            *cbData = size;
        // Neither buffer is written unless both fit.
        if (!nameFits || !dataFits)
            return (LONG)ERROR_MORE_DATA;
        CopyName(value.name, valueName, cchValueName);
        if (data) {
            if (size)
                std::memcpy(data, value.data.data(), size);
            *cbData = size;
        }
        return (LONG)ERROR_SUCCESS;
    });
}

extern "C" LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR valueName)
{
    return WithKey(hKey, KEY_SET_VALUE, true, [&](Registry& registry, const Target& target) {
        if (LONG refused = RefuseMachineChange(target))
            return refused;
        return registry.store.DeleteValue(target.id, ValueName(valueName));
    });
}

extern "C" LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> names;
    bool wellFormed = SplitPath(subKey, &names);
    return WithKey(hKey, 0, true, [&](Registry& registry, const Target& target) {
        if (!wellFormed)
            return (LONG)ERROR_FILE_NOT_FOUND;
        // With no subkey the handle's own key goes, which takes DELETE on it;
        // the roots stay.
        if (names.empty() && (target.predefined || !(target.access & DELETE)))
            return (LONG)ERROR_ACCESS_DENIED;
        int64_t id = target.id;
        int64_t parent = 0;
        int64_t first = 0;
        for (const std::string& name : names) {
            parent = id;
            if (LONG found = registry.store.FindChild(id, name, &id))
                return found;
            first = first ? first : id;
        }
        bool hasChildren = false;
        if (LONG result = registry.store.HasChildren(id, &hasChildren))
            return result;
        if (hasChildren)
            return (LONG)ERROR_ACCESS_DENIED;
        if (LONG refused = RefuseMachineChange(UnderMachineRule(registry.store, target, first)))
            return refused;
        if (LONG refused = CheckKeyAccess(registry.store, id, DELETE))
            return refused;
        if (LONG result = registry.store.DeleteKey(id))
            return result;
        return parent ? registry.store.Touch(parent) : (LONG)ERROR_SUCCESS;
    });
}

extern "C" LONG WINAPI RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION information,
                                         PSECURITY_DESCRIPTOR securityDescriptor)
{
    if (!securityDescriptor)
        return ERROR_INVALID_PARAMETER;
    // No account here holds the privilege a SACL takes.
    if (information & SACL_SECURITY_INFORMATION)
        return ERROR_PRIVILEGE_NOT_HELD;
    QvKeySecurityBytes given;
    if (LONG invalid = QvKeySecurityCopy(securityDescriptor, &given))
        return invalid;
    REGSAM needed = 0;
    if (information & DACL_SECURITY_INFORMATION)
        needed |= WRITE_DAC;
    if (information & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION))
        needed |= WRITE_OWNER;
    return WithKey(hKey, needed, true, [&](Registry& registry, const Target& target) {
        if (LONG refused = RefuseMachineChange(target))
            return refused;
        QvKeySecurityBytes current, merged;
        if (LONG result = EffectiveSecurity(registry.store, target, &current))
            return result;
        if (LONG result = QvKeySecurityMerge(current, information, given, &merged))
            return result;
        return registry.store.SetSecurity(target.id, merged);
    });
}

extern "C" LONG WINAPI RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION information,
                                         PSECURITY_DESCRIPTOR securityDescriptor, LPDWORD cbSecurityDescriptor)
{
    if (!cbSecurityDescriptor)
        return ERROR_INVALID_PARAMETER;
    if (information & SACL_SECURITY_INFORMATION)
        return ERROR_PRIVILEGE_NOT_HELD;
    return WithKey(hKey, READ_CONTROL, false, [&](Registry& registry, const Target& target) {
        QvKeySecurityBytes stored, selected;
        if (LONG result = EffectiveSecurity(registry.store, target, &stored))
            return result;
        if (LONG result = QvKeySecuritySelect(stored, information, &selected))
            return result;
        if (!securityDescriptor || *cbSecurityDescriptor < selected.size()) {
            *cbSecurityDescriptor = (DWORD)selected.size();
            return (LONG)ERROR_INSUFFICIENT_BUFFER;
        }
        std::memcpy(securityDescriptor, selected.data(), selected.size());
        *cbSecurityDescriptor = (DWORD)selected.size();
        return (LONG)ERROR_SUCCESS;
    });
}

extern "C" LONG WINAPI RegCloseKey(HKEY hKey)
{
    if (IsPredefined(hKey))
        return ERROR_SUCCESS;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.keys.erase((uintptr_t)hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

extern "C" LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR keyClass, LPDWORD cchClass, LPDWORD reserved,
                                        LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                                        LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD cbSecurityDescriptor,
                                        PFILETIME lastWriteTime)
{
    return WithKey(hKey, KEY_QUERY_VALUE, false, [&](Registry& registry, const Target& target) {
        CRegistryStore::KeyInfo info;
        if (LONG result = registry.store.GetKeyInfo(target.id, &info))
            return result;
        QvKeySecurityBytes security;
        if (cbSecurityDescriptor)
            if (LONG result = EffectiveSecurity(registry.store, target, &security))
                return result;
        EmptyClass(keyClass, cchClass);
        for (auto [out, number] : {std::pair{subKeys, info.subKeys}, std::pair{maxSubKeyLen, info.maxSubKeyLen},
                                   std::pair{maxClassLen, (DWORD)0}, std::pair{values, info.values},
                                   std::pair{maxValueNameLen, info.maxValueNameLen},
                                   std::pair{maxValueLen, info.maxValueLen},
                                   std::pair{cbSecurityDescriptor, (DWORD)security.size()}})
            if (out)
                *out = number;
        ToFileTime(info.written, lastWriteTime);
        return (LONG)ERROR_SUCCESS;
    });
}

extern "C" LONG WINAPI RegFlushKey(HKEY hKey)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (LONG result = registry.store.Open())
        return result;
    Target target;
    if (LONG result = Resolve(registry, hKey, &target))
        return result;
    return registry.store.Flush();
}

extern "C" LONG WINAPI RegConnectRegistryA(LPCSTR machineName, HKEY hKey, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!IsLocalMachineName(machineName))
        return ERROR_BAD_NETPATH;
    if (hKey != HKEY_LOCAL_MACHINE && hKey != HKEY_USERS)
        return ERROR_INVALID_HANDLE;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (LONG status = registry.store.Open())
        return status;
    int64_t root = hKey == HKEY_LOCAL_MACHINE ? registry.store.MachineRoot() : registry.store.UsersRoot();
    *result = NewHandle(registry, root, KEY_ALL_ACCESS, hKey == HKEY_LOCAL_MACHINE);
    return ERROR_SUCCESS;
}
