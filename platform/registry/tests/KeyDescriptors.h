/*
 * Builds the security descriptors that registry key tests hand to the API, and wraps the calls
 * that create machine keys, set their DACL and write text. SIDs are made once as byte vectors and
 * go into Entry values, and Descriptor turns a list of those into one self-relative block ready
 * for CreateMachineKey or SetDacl. An ACL that cannot be built shows as a test failure, not as a
 * return value.
 */
#pragma once
// Security descriptors of registry keys as the tests give them, and the
// machine keys made with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/WinReg.h"

namespace {

typedef std::vector<BYTE> Bytes;

// Fills the sub-authorities in the order of the list. Two of them make a SID of 8 + 2 * 4 = 16
// bytes.
inline Bytes NtSid(std::initializer_list<DWORD> rids, SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY)
{
    Bytes sid(GetSidLengthRequired((UCHAR)rids.size()));
    InitializeSid(sid.data(), &authority, (BYTE)rids.size());
    DWORD index = 0;
    for (DWORD rid : rids)
        *GetSidSubAuthority(sid.data(), index++) = rid;
    return sid;
}

const Bytes kAdministrators = NtSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
const Bytes kUsers = NtSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
const Bytes kSystem = NtSid({SECURITY_LOCAL_SYSTEM_RID});
const Bytes kEveryone = NtSid({0}, SECURITY_WORLD_SID_AUTHORITY);

struct Entry {
    Bytes sid;
    BYTE flags;
    ACCESS_MASK mask;
    bool operator==(const Entry& other) const
    {
        return sid == other.sid && flags == other.flags && mask == other.mask;
    }
};

// A self-relative descriptor with an allow ACE for each entry.
inline Bytes Descriptor(const std::vector<Entry>& entries, bool protectedDacl = false, const Bytes& owner = {})
{
    // After the 8-byte ACL header each ACE takes 8 bytes and its SID, 24 for a two-part one, so 21
    // such entries fit.
    BYTE buffer[512];
    PACL acl = reinterpret_cast<PACL>(buffer);
    EXPECT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    for (Entry entry : entries)
        EXPECT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, entry.flags, entry.mask, entry.sid.data()));
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
    // The absolute descriptor only points at the owner and the ACL, so both must live until
    // MakeSelfRelativeSD has copied them.
    Bytes ownerCopy = owner;
    if (!ownerCopy.empty())
        SetSecurityDescriptorOwner(&absolute, ownerCopy.data(), FALSE);
    if (protectedDacl)
        absolute.Control |= SE_DACL_PROTECTED;
    // The first call fails by design and only reports the length to allocate.
    DWORD length = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &length);
    Bytes result(length);
    EXPECT_TRUE(MakeSelfRelativeSD(&absolute, result.data(), &length));
    return result;
}

// Without a result pointer a failed create is a test failure; with one the caller judges the
// status. The key is null after a failure, otherwise the caller closes it.
inline HKEY CreateMachineKey(const char* path, const Bytes& security = {}, LONG* result = nullptr,
                      DWORD* disposition = nullptr, REGSAM access = KEY_ALL_ACCESS)
{
    Bytes sd = security;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, sd.empty() ? nullptr : sd.data(), FALSE};
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, sd.empty() ? nullptr : &attributes,
                                  &key, disposition);
    if (result)
        *result = status;
    else
        EXPECT_EQ(ERROR_SUCCESS, status) << path;
    return key;
}

inline LONG SetDacl(HKEY key, const Bytes& security, SECURITY_INFORMATION extra = 0)
{
    Bytes sd = security;
    return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION | extra, sd.data());
}

inline LONG WriteText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
}

} // namespace
