#include "KeySecurity.h"

#include "DebugLog.h"
#include "OpenedKey.h"

namespace {

// The one sub-authority of the Everyone SID.
constexpr DWORD kWorldRid = 0;
constexpr DWORD kEveryoneRights = KEY_READ;
constexpr DWORD kFullControl = KEY_ALL_ACCESS;
// Names of 100 characters or more are passed over.
constexpr DWORD kNameBuffer = 100;

DWORD AllowedAceSize(PSID sid) { return (DWORD)(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(sid); }

void LogFailure(const char* operation, const char* call, const char* name, LONG status)
{
    GetDebugLog() << "KeySecurity::" << operation << ": " << call << " of " << name << " failed (error " << status
                  << ")" << std::endl;
}

} // namespace

KeySecurity::KeySecurity()
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&world, 1, kWorldRid, 0, 0, 0, 0, 0, 0, 0, &m_everyone) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &m_administrators) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &m_system)) {
        GetDebugLog() << "KeySecurity::KeySecurity: AllocateAndInitializeSid failed (error " << GetLastError() << ")"
                      << std::endl;
        return;
    }
    m_acl.resize(sizeof(ACL) + AllowedAceSize(m_everyone) + AllowedAceSize(m_administrators) +
                 AllowedAceSize(m_system));
    PACL acl = (PACL)m_acl.data();
    if (!InitializeAcl(acl, (DWORD)m_acl.size(), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, kEveryoneRights, m_everyone) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, kFullControl, m_administrators) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, kFullControl, m_system) ||
        !InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE)) {
        GetDebugLog() << "KeySecurity::KeySecurity: the access list could not be built (error " << GetLastError()
                      << ")" << std::endl;
        return;
    }
    m_ready = true;
}

KeySecurity::~KeySecurity()
{
    for (PSID sid : {m_everyone, m_administrators, m_system})
        if (sid)
            FreeSid(sid);
}

int KeySecurity::ApplyToKey(const char* machine, HKEY root, const char* keyPath, bool recursive)
{
    const char* path = keyPath ? keyPath : DefaultKeyPath;
    if (!m_ready) {
        GetDebugLog() << "KeySecurity::ApplyToKey: no access list to set on " << path << std::endl;
        return Failed;
    }
    OpenedKey connected;
    LONG status = RegConnectRegistryA(machine && *machine ? machine : nullptr, root, &connected);
    if (status != ERROR_SUCCESS) {
        LogFailure("ApplyToKey", "RegConnectRegistry", machine && *machine ? machine : "this computer", status);
        return Failed;
    }
    OpenedKey key;
    status = RegOpenKeyExA(connected, path, 0, WRITE_DAC, &key);
    if (status != ERROR_SUCCESS) {
        // A missing key is nothing to lock.
        if (status != ERROR_FILE_NOT_FOUND)
            LogFailure("ApplyToKey", "RegOpenKeyEx", path, status);
        return KeyNotOpened;
    }
    status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &m_descriptor);
    key.Close();
    if (status != ERROR_SUCCESS) {
        LogFailure("ApplyToKey", "RegSetKeySecurity", path, status);
        return Failed;
    }
    status = RegOpenKeyExA(connected, path, 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) {
        LogFailure("ApplyToKey", "RegOpenKeyEx", path, status);
        return Failed;
    }
    if (recursive)
        ApplyToSubkeys(key);
    return Applied;
}

void KeySecurity::ApplyToSubkeys(HKEY key)
{
    if (!m_ready)
        return;
    char name[kNameBuffer];
    for (DWORD index = 0;; ++index) {
        DWORD length = kNameBuffer;
        LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return;
        if (status != ERROR_SUCCESS) {
            GetDebugLog() << "KeySecurity::ApplyToSubkeys: sub-key " << index << " passed over (error " << status
                          << ")" << std::endl;
            continue;
        }
        OpenedKey subkey;
        status = RegOpenKeyExA(key, name, 0, WRITE_DAC, &subkey);
        if (status != ERROR_SUCCESS) {
            LogFailure("ApplyToSubkeys", "RegOpenKeyEx", name, status);
            continue;
        }
        status = RegSetKeySecurity(subkey, DACL_SECURITY_INFORMATION, &m_descriptor);
        subkey.Close();
        if (status != ERROR_SUCCESS) {
            LogFailure("ApplyToSubkeys", "RegSetKeySecurity", name, status);
            continue;
        }
        status = RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, &subkey);
        if (status != ERROR_SUCCESS) {
            LogFailure("ApplyToSubkeys", "RegOpenKeyEx", name, status);
            continue;
        }
        ApplyToSubkeys(subkey);
    }
}
