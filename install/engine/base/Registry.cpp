/*
 * Reads, writes, creates and deletes keys and values in the registry of one computer at a time.
 * Key operations turn a short root name into a handle with getRootKey, mostly through openKey,
 * which then opens the key below that root. Root handles are kept in the members: they are opened
 * at first use, shared by later calls and dropped by CloseRoots when the computer changes or the
 * object ends. Deletion rests on IsKeyEmpty and on a recursion that handles sub-keys before their
 * parent, and values pass through RegistryValue on their way in and out.
 */
#include "Registry.h"

#include <cstring>
#include <vector>

#include "DebugLog.h"
#include "OSInfo.h"
#include "OpenedKey.h"

namespace {

// Windows' own alias of HKEY_CURRENT_CONFIG, reached below HKLM as the
// classes root is.
constexpr char kClassesPath[] = "Software\\Classes";
constexpr char kCurrentConfigPath[] = "System\\CurrentControlSet\\Hardware Profiles\\Current";

bool IsPredefined(HKEY key) { return (ULONG_PTR)key >= 0x80000000u && (ULONG_PTR)key < 0x80000100u; }

// A kept root may be a predefined handle, since SetMachine stores HKEY_LOCAL_MACHINE and
// HKEY_USERS as they are; such a handle was not opened here and is only forgotten. The null makes
// KeptRoot and KeptSubRoot open the root anew.
void CloseKept(HKEY& key)
{
    if (key && !IsPredefined(key))
        RegCloseKey(key);
    key = nullptr;
}

// An existing key of a path that CreateKey goes on below: sub-keys may be
// made through it where the caller may make them.
LONG OpenForNewChildren(HKEY parent, const CStdStr& name, HKEY* key)
{
    // The fallback to KEY_READ lets CreateKey pass through a key that forbids new children, which
    // is enough when the next key of the path exists already.
    LONG status = RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ | KEY_CREATE_SUB_KEY, key);
    if (status == ERROR_ACCESS_DENIED)
        status = RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, key);
    return status;
}

} // namespace

Registry::Registry(const CStdStr& machine) : m_machine(machine) {}

Registry::~Registry() { CloseRoots(); }

void Registry::CloseRoots()
{
    CloseKept(m_classes);
    CloseKept(m_config);
    CloseKept(m_localMachine);
    CloseKept(m_users);
}

// CompareNoCase gives 0 for equal names, so naming the same computer again keeps the roots. After
// a real change, handles taken from getRootKey earlier must no longer be used.
void Registry::SetMachine(const CStdStr& machine)
{
    if (!m_machine.CompareNoCase(machine.c_str()))
        return;
    CloseRoots();
    m_machine = machine;
    // An empty name means this computer, whose two main roots need no connection. An object whose
    // name was empty from the start returns above instead, and gets its roots from getRemoteKey at
    // first use.
    if (m_machine.empty()) {
        m_localMachine = HKEY_LOCAL_MACHINE;
        m_users = HKEY_USERS;
    }
}

// The handle is not stored here: a direct caller owns it, while KeptRoot puts it in a member that
// CloseRoots releases.
HKEY Registry::getRemoteKey(HKEY predefined)
{
    HKEY key = nullptr;
    const LONG status = RegConnectRegistryA(m_machine.empty() ? nullptr : m_machine.c_str(), predefined, &key);
    if (status == ERROR_SUCCESS)
        return key;
    GetDebugLog() << "Registry::getRemoteKey: could not access computer " << m_machine << " (error " << status << ")"
                  << std::endl;
    return nullptr;
}

HKEY Registry::KeptRoot(HKEY& kept, HKEY predefined)
{
    // A failed connection leaves the member null, so the next request tries, and logs, again.
    if (!kept)
        kept = getRemoteKey(predefined);
    return kept;
}

HKEY Registry::KeptSubRoot(HKEY& kept, const char* path)
{
    if (kept)
        return kept;
    // Going through the kept HKLM root makes this work for another computer too, over the
    // connection already made.
    HKEY machine = KeptRoot(m_localMachine, HKEY_LOCAL_MACHINE);
    if (!machine)
        return nullptr;
    // Whatever the caller may do there; changes are checked key by key.
    LONG status = RegOpenKeyExA(machine, path, 0, KEY_ALL_ACCESS, &kept);
    if (status == ERROR_ACCESS_DENIED)
        status = RegOpenKeyExA(machine, path, 0, KEY_READ, &kept);
    if (status != ERROR_SUCCESS)
        GetDebugLog() << "Registry::getRootKey: could not open " << path << " (error " << status << ")" << std::endl;
    return kept;
}

HKEY Registry::getRootKey(const CStdStr& root)
{
    if (!root.CompareNoCase("HKLM"))
        return KeptRoot(m_localMachine, HKEY_LOCAL_MACHINE);
    if (!root.CompareNoCase("HKU"))
        return KeptRoot(m_users, HKEY_USERS);
    // This is the machine's part of the classes only. Classes registered for one user, which
    // Windows merges into its own HKEY_CLASSES_ROOT, are not seen through this root.
    if (!root.CompareNoCase("HKCR"))
        return KeptSubRoot(m_classes, kClassesPath);
    // Another computer's current user and configuration are not ours to reach.
    if (!root.CompareNoCase("HKCU"))
        return m_machine.empty() ? HKEY_CURRENT_USER : nullptr;
    if (!root.CompareNoCase("HKCC"))
        return m_machine.empty() ? KeptSubRoot(m_config, kCurrentConfigPath) : nullptr;
    GetDebugLog() << "Registry::getRootKey: invalid root key " << root << std::endl;
    return nullptr;
}

HKEY Registry::openKey(const CStdStr& root, const CStdStr& path, REGSAM access)
{
    HKEY rootKey = getRootKey(root);
    if (!rootKey)
        return nullptr;
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExA(rootKey, path.c_str(), 0, access, &key);
    if (status == ERROR_SUCCESS)
        return key;
    if (status != ERROR_FILE_NOT_FOUND)
        GetDebugLog() << "Registry::openKey: could not open key " << path << " (error code " << status << ")"
                      << std::endl;
    return nullptr;
}

// False also for a key that exists but may not be read; openKey logs that case.
bool Registry::KeyExists(const CStdStr& root, const CStdStr& path)
{
    OpenedKey key(openKey(root, path, KEY_READ));
    return key != nullptr;
}

bool Registry::ValueExists(const CStdStr& root, const CStdStr& path, const CStdStr& name)
{
    OpenedKey key(openKey(root, path, KEY_READ));
    if (!key)
        return false;
    DWORD size = 0;
    // The null buffer asks for the size alone. An empty name stands for the key's unnamed value.
    return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0;
}

bool Registry::IsKeyEmpty(const CStdStr& root, const CStdStr& path)
{
    OpenedKey key(openKey(root, path, KEY_READ));
    // A key that is missing or cannot be opened counts as not empty, which ends the loop of
    // DeleteEmptyKey.
    if (!key)
        return false;
    DWORD subKeys = 0, values = 0, longestValueName = 0;
    const LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                         &longestValueName, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::IsKeyEmpty: could not query key " << path << " (error " << status << ")"
                      << std::endl;
        return false;
    }
    if (subKeys)
        return false;
    // One value with a longest name of 0 can only be the unnamed one: a key with just its default
    // set gives 1 and 0 and is empty, while a key with the single value "Port" gives 1 and 4 and
    // is not. Data in the unnamed value are therefore lost when DeleteEmptyKey removes the key.
    return values == 0 || (values == 1 && longestValueName == 0);
}

bool Registry::ReadValue(const CStdStr& root, const CStdStr& path, const CStdStr& name, RegistryValue& value)
{
    OpenedKey key(openKey(root, path, KEY_READ));
    if (!key)
        return false;
    // The first query gives the size for the buffer, the second the data. A missing or empty value
    // gives false without a log line; one that grew between the two queries no longer fits and is
    // logged as an error.
    DWORD type = REG_NONE, size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return false;
    std::vector<BYTE> data(size);
    const LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size);
    if (status != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::ReadValue: could not query value " << name << " (return code " << status << ")"
                      << std::endl;
        return false;
    }
    // A value that shrank between the queries leaves size below the buffer's length, and only the
    // bytes delivered are passed on.
    if (!value.SetFromData(type, data.data(), size < data.size() ? size : data.size())) {
        GetDebugLog() << "Registry::ReadValue: registry entry " << name << " had unsupported data type " << type
                      << std::endl;
        return false;
    }
    return true;
}

CStdStr Registry::ReadStringValue(const CStdStr& root, const CStdStr& path, const CStdStr& name)
{
    RegistryValue value;
    if (!ReadValue(root, path, name, value))
        return CStdStr();
    CStdStr text;
    switch (value.kind) {
    case RegistryValue::KindDword:
        // The cast makes 0xFFFFFFFF come out as "-1".
        text.Format("%d", (int)value.number);
        break;
    case RegistryValue::KindString:
    case RegistryValue::KindExpandString:
        // Environment variables in an expandable text are left unexpanded.
        text = value.text;
        break;
    default:
        break;
    }
    return text;
}

bool Registry::WriteValue(const CStdStr& root, const CStdStr& path, const CStdStr& name, const RegistryValue& value)
{
    OpenedKey key(openKey(root, path, KEY_ALL_ACCESS));
    if (!key)
        return false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    switch (value.kind) {
    case RegistryValue::KindDword:
        type = REG_DWORD;
        data.resize(sizeof(value.number));
        memcpy(data.data(), &value.number, sizeof(value.number));
        break;
    case RegistryValue::KindString:
    case RegistryValue::KindExpandString:
        type = value.kind == RegistryValue::KindString ? REG_SZ : REG_EXPAND_SZ;
        // The stored size includes the closing zero, so "abc" is written as four bytes.
        data.assign(value.text.begin(), value.text.end());
        data.push_back(0);
        break;
    case RegistryValue::KindBinary:
        // An empty text is accepted and gives no bytes; the value is then written with size 0, and
        // ValueExists answers false for it.
        type = REG_BINARY;
        // A script's typo must not become bytes of zero in the key.
        if (!HexTextToBytes(value.text, data)) {
            GetDebugLog() << "Registry::WriteValue: invalid hexadecimal text " << value.text << std::endl;
            return false;
        }
        break;
    case RegistryValue::KindMultiString:
        GetDebugLog() << "Registry::WriteValue: unsupported registry type Reg_Multi_String" << std::endl;
        return false;
    default:
        GetDebugLog() << "Registry::WriteValue: unsupported registry type " << value.kind << std::endl;
        return false;
    }
    const LONG status = RegSetValueExA(key, name.c_str(), 0, type, data.data(), (DWORD)data.size());
    if (status != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::WriteValue: RegSetValueEx returned with code " << status << std::endl;
        return false;
    }
    return true;
}

bool Registry::DeleteValue(const CStdStr& root, const CStdStr& path, const CStdStr& name)
{
    OpenedKey key(openKey(root, path, KEY_ALL_ACCESS));
    if (!key)
        return false;
    // A value that is already gone counts as a failure too.
    const LONG status = RegDeleteValueA(key, name.c_str());
    if (status != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::DeleteValue: RegDeleteValue returned error code" << status << std::endl;
        return false;
    }
    return true;
}

// Walks the path one name at a time, opening each key or making it, and goes on below it. For
// "A\B\C" the names start at 0, 2 and 4, and the missing third separator ends the loop. An empty
// path, or one with a leading backslash, makes nothing and still gives true. After a failure the
// keys made so far stay.
bool Registry::CreateKey(const CStdStr& root, const CStdStr& path, bool copySecurity)
{
    HKEY rootKey = getRootKey(root);
    if (!rootKey)
        return false;
    HKEY parent = rootKey;
    bool created = true;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const CStdStr name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.empty())
            break;
        HKEY key = nullptr;
        // Opening comes first because RegCreateKeyExA asks for full access, which an existing
        // parent key may refuse.
        if (OpenForNewChildren(parent, name, &key) != ERROR_SUCCESS) {
            DWORD disposition = 0;
            const LONG status = RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                KEY_ALL_ACCESS, nullptr, &key, &disposition);
            if (status != ERROR_SUCCESS) {
                GetDebugLog() << "Registry::CreateKey: RegCreteKeyEx of " << name << " failed with code " << status
                              << std::endl;
                created = false;
                break;
            }
            // Existing keys keep their own security. The new key's full access includes the right
            // to change its DACL, and the parent must still be open to be read. A failed copy is
            // logged but does not fail the creation.
            if (disposition == REG_CREATED_NEW_KEY && copySecurity)
                cloneKeyAccess(parent, key);
        }
        // The root belongs to this object and must stay open; the handles of the keys in between
        // are closed as soon as the walk has moved past them.
        if (parent != rootKey)
            RegCloseKey(parent);
        parent = key;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parent != rootKey)
        RegCloseKey(parent);
    return created;
}

LONG Registry::cloneKeyAccess(HKEY source, HKEY target)
{
    // Windows 9x has no security on registry keys, so there is nothing to copy.
    if (OSInfo().IsWin9x())
        return ERROR_SUCCESS;
    DWORD size = 0;
    LONG status = RegGetKeySecurity(source, DACL_SECURITY_INFORMATION, nullptr, &size);
    // With no buffer given, this error is the expected answer and comes with the needed size;
    // other results end the copy.
    if (status != ERROR_INSUFFICIENT_BUFFER) {
        GetDebugLog() << "Registry::cloneKeyAccess: ruh roh, something went wrong; error " << status << std::endl;
        return status;
    }
    if (size == 0) {
        GetDebugLog() << "Registry::cloneKeyAccess: size is an unbelievable value..." << std::endl;
        return ERROR_INVALID_FUNCTION;
    }
    std::vector<BYTE> descriptor(size);
    status = RegGetKeySecurity(source, DACL_SECURITY_INFORMATION, descriptor.data(), &size);
    if (status != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::cloneKeyAccess: RegGetKeySecurity returned " << status << std::endl;
        return status;
    }
    status = RegSetKeySecurity(target, DACL_SECURITY_INFORMATION, descriptor.data());
    if (status != ERROR_SUCCESS)
        GetDebugLog() << "Registry::cloneKeyAccess: RegSetKeySecurity returned " << status << std::endl;
    return status;
}

bool Registry::DeleteEmptyKey(const CStdStr& root, const CStdStr& path, bool walkUp)
{
    HKEY rootKey = getRootKey(root);
    if (!rootKey)
        return false;
    bool deleted = false;
    CStdStr current = path;
    // Each parent is tested again after its child is gone. With walkUp, "A\B\C" is cut to "A\B"
    // and then to "A", which may go as well; with no backslash left the loop ends before it
    // reaches the root. A deletion that fails further up still leaves the result true.
    while (IsKeyEmpty(root, current)) {
        const LONG status = RegDeleteKeyA(rootKey, current.c_str());
        if (status != ERROR_SUCCESS) {
            GetDebugLog() << "Registry::DeleteEmptyKey: RegDeleteKey returned " << status << std::endl;
            break;
        }
        deleted = true;
        const size_t cut = current.rfind('\\');
        if (!walkUp || cut == std::string::npos || cut == 0)
            break;
        current.resize(cut);
    }
    return deleted;
}

// Sub-keys are cleaned before the key itself, because an NT system refuses to delete a key that
// still has some. With force the key goes with all its values; without it only if IsKeyEmpty holds
// by then, so one remaining value keeps its key and the parents above it.
void Registry::cleanHelper(const CStdStr& root, const CStdStr& path, bool force)
{
    // An empty path is the root itself, whose whole content no script may clear.
    if (path.empty()) {
        GetDebugLog() << "Registry::cleanHelper: no key below " << root << " given" << std::endl;
        return;
    }
    OpenedKey key(openKey(root, path, KEY_ALL_ACCESS));
    if (!key)
        return;
    DWORD subKeys = 0, longestName = 0;
    LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &longestName, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::cleanHelper: could not open " << root << "\\" << path << " (error " << status
                      << ")" << std::endl;
    } else {
        // The reported length leaves out the closing zero, which the buffer must also hold.
        std::vector<char> name(longestName + 2);
        // Counting down keeps the remaining indexes valid: deleting the last of five sub-keys
        // leaves 0 to 3 in place, while counting up would skip a key after each deletion.
        for (DWORD index = subKeys; index-- > 0;) {
            // The call overwrites the length with that of the name found, so it is set to the full
            // buffer size on each pass.
            DWORD length = (DWORD)name.size();
            status = RegEnumKeyExA(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                GetDebugLog() << "Registry::cleanHelper: could not enumerate on key " << root << "\\" << path
                              << " (error " << status << ")" << std::endl;
                break;
            }
            CStdStr child;
            child.Format("%s\\%s", path.c_str(), name.data());
            cleanHelper(root, child, force);
        }
    }
    // Windows removes a deleted key only when its last handle is closed, so this one must be
    // released before the deletion.
    key.Close();
    if (!force) {
        DeleteEmptyKey(root, path, false);
        return;
    }
    // This is also tried after a failed query or enumeration above; the log is the only sign of
    // failure, as nothing is returned.
    status = RegDeleteKeyA(getRootKey(root), path.c_str());
    if (status != ERROR_SUCCESS)
        GetDebugLog() << "Registry::cleanHelper: RegDeleteKey of " << root << "\\" << path << " failed (error "
                      << status << ")" << std::endl;
}

void Registry::Enumerate(const CStdStr& root, const CStdStr& path, RegistryEnumerator& enumerator)
{
    // The visitor learns the registry and key before its first sub-key, and even when the key
    // turns out to be missing.
    enumerator.SetRegistry(this);
    enumerator.SetKey(root, path);
    OpenedKey key(openKey(root, path, KEY_READ));
    if (!key)
        return;
    DWORD subKeys = 0, longestName = 0;
    LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &longestName, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        GetDebugLog() << "Registry::Enumerate: could not open " << root << "\\" << path << " (error " << status << ")"
                      << std::endl;
        return;
    }
    std::vector<char> name(longestName + 2);
    // The count is taken once. A visitor that deletes more than the sub-key it was given can leave
    // the next index beyond the end, which ends the walk with a log line.
    for (DWORD index = subKeys; index-- > 0;) {
        DWORD length = (DWORD)name.size();
        status = RegEnumKeyExA(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            GetDebugLog() << "Registry::Enumerate: could not enumerate on key " << root << "\\" << path << " (error "
                          << status << ")" << std::endl;
            return;
        }
        if (!enumerator.OnSubKey(CStdStr(name.data(), length)))
            return;
    }
}
