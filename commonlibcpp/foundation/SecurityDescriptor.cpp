#include "SecurityDescriptor.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <new>

#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.SecurityDescriptor");
    return logger;
}


void TraceLine(LPCTSTR text)
{
    QV_LOG(Log(), LogLevelTrace, "%s", text);
}

// A failing system call, with the last error's text.
void InfoFailure(LPCTSTR operation, LPCTSTR call)
{
    QV_LOG(Log(), LogLevelInfo, "%s: %s %s", operation, call, GetLastErrorText());
}

struct MaskName {
    ACCESS_MASK mask;
    LPCTSTR name;
};

const MaskName kCommonRows[] = {
    {0x10000, "DELETE"}, {0x20000, "READ_CONTROL"}, {0x40000, "WRITE_DAC"}, {0x80000, "WRITE_OWNER"},
    {0x100000, "SYNCHRONIZE"}, {0x200000, "unknown"}, {0x400000, "unknown"}, {0x800000, "unknown"},
    {0x1000000, "ACCESS_SYSTEM_SECURITY"}, {0x2000000, "MAXIMUM_ALLOWED"}, {0x4000000, "unknown"},
    {0x8000000, "unknown"}, {0x10000000, "GENERIC_ALL"}, {0x20000000, "GENERIC_EXECUTE"},
    {0x40000000, "GENERIC_WRITE"}, {0x80000000, "GENERIC_READ"}, {0xFFFF, "SPECIFIC_RIGHTS_ALL"},
    {0xF0000, "STANDARD_RIGHTS_REQUIRED"}, {0x1F0000, "STANDARD_RIGHTS_ALL"},
};

const MaskName kFileRows[] = {
    {0x1, "file: FILE_READ_DATA, dir: FILE_LIST_DIRECTORY"}, {0x2, "file: FILE_WRITE_DATA, dir: FILE_ADD_FILE"},
    {0x4, "file: FILE_APPEND_DATA, dir: FILE_ADD_SUBDIRECTORY"}, {0x8, "FILE_READ_EA"}, {0x10, "FILE_WRITE_EA"},
    {0x20, "file: FILE_EXECUTE, dir: FILE_TRAVERSE"}, {0x40, "FILE_DELETE_CHILD"}, {0x80, "FILE_READ_ATTRIBUTES"},
    {0x100, "FILE_WRITE_ATTRIBUTES"}, {0x200, "unknown"}, {0x400, "unknown"}, {0x800, "unknown"},
    {0x1000, "unknown"}, {0x2000, "unknown"}, {0x4000, "unknown"}, {0x8000, "unknown"},
    {0x1F01FF, "FILE_ALL_ACCESS"}, {0x120089, "FILE_GENERIC_READ"}, {0x120116, "FILE_GENERIC_WRITE"},
    {0x1200A0, "FILE_GENERIC_EXECUTE"},
};

const MaskName kShareRows[] = {
    {0x1, "ACCESS_READ"}, {0x2, "ACCESS_WRITE"}, {0x4, "ACCESS_CREATE"}, {0x8, "ACCESS_EXEC"},
    {0x10, "ACCESS_DELETE"}, {0x20, "ACCESS_ATRIB [sic]"}, {0x40, "ACCESS_PERM"}, {0x80, "unknown"},
    {0x100, "unknown"}, {0x200, "unknown"}, {0x400, "unknown"}, {0x800, "unknown"}, {0x1000, "unknown"},
    {0x2000, "unknown"}, {0x4000, "unknown"}, {0x8000, "ACCESS_GROUP"},
};

const MaskName kKeyRows[] = {
    {0x1, "KEY_QUERY_VALUE"}, {0x2, "KEY_SET_VALUE"}, {0x4, "KEY_CREATE_SUB_KEY"},
    {0x8, "KEY_ENUMERATE_SUB_KEYS"}, {0x10, "KEY_NOTIFY"}, {0x20, "KEY_CREATE_LINK"}, {0x20006, "KEY_WRITE"},
    {0x20019, "KEY_READ"}, {0x20019, "KEY_EXECUTE"}, {0xF003F, "KEY_ALL_ACCESS"},
};

const MaskName kPrinterRows[] = {
    {0x8, "PRINT"}, {0x10004, "PRINTER_MANAGER"}, {0x10010, "DOCUMENT_MANAGER"}, {0x20000, "READ_CONTROL"},
    {0x40000, "WRITE_DAC"}, {0x80000, "WRITE_OWNER"}, {0x10000000, "GENERIC_ALL"},
    {0x20000000, "GENERIC_EXECUTE"}, {0x40000000, "GENERIC_WRITE"}, {0x80000000, "GENERIC_READ"},
};

const LPCTSTR kControlNames[16] = {
    "SE_OWNER_DEFAULTED", "SE_GROUP_DEFAULTED", "SE_DACL_PRESENT", "SE_DACL_DEFAULTED",
    "SE_SACL_PRESENT", "SE_SACL_DEFAULTED", "unknown", "unknown",
    "SE_DACL_AUTO_INHERIT_REQ", "SE_SACL_AUTO_INHERIT_REQ", "SE_DACL_AUTO_INHERITED", "SE_SACL_AUTO_INHERITED",
    "SE_DACL_PROTECTED", "SE_SACL_PROTECTED", "unknown", "SE_SELF_RELATIVE",
};

template<size_t N>
void AppendNames(CString& text, ACCESS_MASK mask, const MaskName (&rows)[N])
{
    for (const MaskName& row : rows) {
        if ((mask & row.mask) == row.mask) {
            if (!text.IsEmpty())
                text += ' ';
            text += row.name;
        }
    }
}

// The SID inside an ACE: object ACEs put it after their flags word and the
// GUIDs those flags declare. Null when the ACE is too short to hold it.
PSID SidOfAce(LPVOID ace)
{
    auto* header = static_cast<ACE_HEADER*>(ace);
    BYTE* base = static_cast<BYTE*>(ace);
    DWORD offset = 8;
    if (header->AceType >= ACCESS_ALLOWED_OBJECT_ACE_TYPE && header->AceType <= SYSTEM_ALARM_OBJECT_ACE_TYPE) {
        if (header->AceSize < 12)
            return nullptr;
        DWORD flags;
        std::memcpy(&flags, base + 8, 4);
        offset = 12;
        if (flags & ACE_OBJECT_TYPE_PRESENT)
            offset += 16;
        if (flags & ACE_INHERITED_OBJECT_TYPE_PRESENT)
            offset += 16;
    }
    if (offset + 8 > header->AceSize || offset + GetLengthSid(base + offset) > header->AceSize)
        return nullptr;
    return base + offset;
}

// Whether an ACE of that type applies to the object itself: an inherit-only
// ACE is there for the objects created below it (a printer's jobs).
bool AppliesAs(LPVOID ace, BYTE type)
{
    auto* header = static_cast<ACE_HEADER*>(ace);
    return header->AceType == type && !(header->AceFlags & INHERIT_ONLY_ACE);
}

LPVOID LocalBlock(SIZE_T size)
{
    LPVOID block = LocalAlloc(LPTR, size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Whether a block lies inside another of the given length.
bool Inside(LPCVOID block, LPCVOID outer, DWORD length)
{
    auto* p = static_cast<const BYTE*>(block);
    auto* o = static_cast<const BYTE*>(outer);
    return p >= o && p < o + length;
}

} // namespace

INT_PTR CSecurityDescriptor::CMemAllocArray::Add(LPCTSTR tag, LPVOID block)
{
    CMemAlloc entry;
    entry.tag = tag;
    entry.block = block;
    return CArray<CMemAlloc>::Add(entry);
}

INT_PTR CSecurityDescriptor::CMemAllocArray::Find(LPVOID block) const
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).block == block)
            return i;
    return -1;
}

void CSecurityDescriptor::CMemAllocArray::Remove(LPVOID block)
{
    INT_PTR index = Find(block);
    if (index >= 0)
        RemoveAt(index);
}

CSecurityDescriptor::CSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, BOOL owns)
{
    if (descriptor) {
        m_descriptor = descriptor;
        m_ownsDescriptor = owns ? 1 : 0;
        return;
    }
    m_descriptor = AllocBlock(SECURITY_DESCRIPTOR_MIN_LENGTH, "CSecurityDescriptor::CSecurityDescriptor");
    m_ownsDescriptor = 1;
    if (!InitializeSecurityDescriptor(m_descriptor, SECURITY_DESCRIPTOR_REVISION))
        QV_LOG(Log(), LogLevelError, "InitializeSecurityDescriptor %s", GetLastErrorText());
}

CSecurityDescriptor::~CSecurityDescriptor()
{
    if (m_ownsDescriptor) {
        FreeBlock(m_replaced ? m_replaced : m_descriptor);
    }
    for (INT_PTR i = m_blocks.GetSize() - 1; i >= 0; --i)
        LocalFree(m_blocks[i].block);
}

LPVOID CSecurityDescriptor::AllocBlock(SIZE_T size, LPCTSTR tag)
{
    LPVOID block = LocalBlock(size);
    if (m_recordBlocks)
        m_blocks.Add(tag, block);
    return block;
}

void CSecurityDescriptor::FreeBlock(LPVOID block)
{
    m_blocks.Remove(block);
    LocalFree(block);
}

BOOL CSecurityDescriptor::GetSecurityDescriptorDacl(BOOL& present, PACL& dacl, BOOL& defaulted)
{
    TraceLine("CSecurityDescriptor::GetSecurityDescriptorDacl");
    BOOL isPresent = FALSE;
    PACL acl = nullptr;
    BOOL isDefaulted = FALSE;
    if (!::GetSecurityDescriptorDacl(m_descriptor, &isPresent, &acl, &isDefaulted)) {
        InfoFailure("CSecurityDescriptor::GetSecurityDescriptorDacl", "GetSecurityDescriptorDacl");
        return FALSE;
    }
    present = isPresent;
    dacl = isPresent ? acl : nullptr;
    defaulted = isPresent ? isDefaulted : FALSE;
    return TRUE;
}

BOOL CSecurityDescriptor::SetSecurityDescriptorDacl(BOOL present, PACL dacl, BOOL defaulted)
{
    TraceLine("CSecurityDescriptor::SetSecurityDescriptorDacl");
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(m_descriptor, &control, &revision) && (control & SE_SELF_RELATIVE)) {
        // Initialising a self-relative descriptor in place would overwrite its
        // parts, the DACL among them: the object takes an absolute one of its
        // own and keeps the caller's until it is destroyed.
        DWORD length = ::GetSecurityDescriptorLength(m_descriptor);
        if (dacl && Inside(dacl, m_descriptor, length)) {
            PACL copy = static_cast<PACL>(AllocBlock(dacl->AclSize, "CSecurityDescriptor::SetSecurityDescriptorDacl"));
            std::memcpy(copy, dacl, dacl->AclSize);
            dacl = copy;
        }
        PSECURITY_DESCRIPTOR absolute
            = AllocBlock(SECURITY_DESCRIPTOR_MIN_LENGTH, "CSecurityDescriptor::SetSecurityDescriptorDacl");
        if (!m_replaced)
            m_replaced = m_descriptor;
        m_descriptor = absolute;
    }
    if (!InitializeSecurityDescriptor(m_descriptor, SECURITY_DESCRIPTOR_REVISION)) {
        InfoFailure("CSecurityDescriptor::SetSecurityDescriptorDacl", "InitializeSecurityDescriptor");
        return FALSE;
    }
    if (!::SetSecurityDescriptorDacl(m_descriptor, present, dacl, defaulted)) {
        InfoFailure("CSecurityDescriptor::SetSecurityDescriptorDacl", "SetSecurityDescriptorDacl");
        return FALSE;
    }
    TraceLine("CSecurityDescriptor::SetSecurityDescriptorDacl ok!!");
    return TRUE;
}

BOOL CSecurityDescriptor::DaclOrFail(LPCTSTR operation, PACL& dacl)
{
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(present, dacl, defaulted))
        return FALSE;
    if (!present) {
        QV_LOG(Log(), LogLevelInfo, "%s: NO DACL present", operation);
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    if (!dacl) {
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    return TRUE;
}

BOOL CSecurityDescriptor::GetAceCount(DWORD& count)
{
    TraceLine("CSecurityDescriptor::GetAceCount");
    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(present, dacl, defaulted))
        return FALSE;
    if (!present || !dacl) {
        count = 0;
        return TRUE;
    }
    ACL_SIZE_INFORMATION info = {};
    if (!::GetAclInformation(dacl, &info, sizeof(info), AclSizeInformation)) {
        InfoFailure("CSecurityDescriptor::GetAceCount", "GetAclInformation");
        return FALSE;
    }
    count = info.AceCount;
    return TRUE;
}

BOOL CSecurityDescriptor::GetAceSid(DWORD index, PSID& sid)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetAceSid: AceIndex=%u", index);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(present, dacl, defaulted))
        return FALSE;
    if (!present || !dacl) {
        Log().Error("NO DACL present");
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    LPVOID ace = nullptr;
    if (!::GetAce(dacl, index, &ace)) {
        InfoFailure("CSecurityDescriptor::GetAceSid", "GetAce");
        return FALSE;
    }
    PSID found = SidOfAce(ace);
    if (!found) {
        SetLastError(ERROR_INVALID_ACL);
        InfoFailure("CSecurityDescriptor::GetAceSid", "GetAce");
        return FALSE;
    }
    sid = found;
    return TRUE;
}

BOOL CSecurityDescriptor::GetAceAccessMask(DWORD index, ACCESS_MASK& mask)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetAceAccessMask: AceIndex=%u", index);
    PACL dacl = nullptr;
    if (!DaclOrFail("CSecurityDescriptor::GetAceAccessMask", dacl))
        return FALSE;
    return GetAceAccessMask(dacl, index, mask);
}

BOOL CSecurityDescriptor::GetAceAccessMask(PACL acl, DWORD index, ACCESS_MASK& mask)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetAceAccessMask(PACL pAcl): AceIndex=%u", index);
    LPVOID ace = nullptr;
    if (!::GetAce(acl, index, &ace)) {
        InfoFailure("CSecurityDescriptor::GetAceAccessMask", "GetAce");
        return FALSE;
    }
    mask = static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask;
    return TRUE;
}

BOOL CSecurityDescriptor::GetAceType(DWORD index, CString& text)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetAceType: AceIndex=%u", index);
    PACL dacl = nullptr;
    if (!DaclOrFail("CSecurityDescriptor::GetAceType", dacl))
        return FALSE;
    LPVOID ace = nullptr;
    if (!::GetAce(dacl, index, &ace)) {
        InfoFailure("CSecurityDescriptor::GetAceType", "GetAce");
        return FALSE;
    }
    switch (static_cast<ACE_HEADER*>(ace)->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE: text = "ACCESS_ALLOWED_ACE_TYPE"; break;
    case ACCESS_DENIED_ACE_TYPE: text = "ACCESS_DENIED_ACE_TYPE"; break;
    case SYSTEM_AUDIT_ACE_TYPE: text = "SYSTEM_AUDIT_ACE_TYPE"; break;
    case SYSTEM_ALARM_ACE_TYPE: text = "SYSTEM_ALARM_ACE_TYPE"; break;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE: text = "ACCESS_ALLOWED_OBJECT_ACE_TYPE"; break;
    case ACCESS_DENIED_OBJECT_ACE_TYPE: text = "ACCESS_DENIED_OBJECT_ACE_TYPE"; break;
    case SYSTEM_AUDIT_OBJECT_ACE_TYPE: text = "SYSTEM_AUDIT_OBJECT_ACE_TYPE"; break;
    case SYSTEM_ALARM_OBJECT_ACE_TYPE: text = "SYSTEM_ALARM_OBJECT_ACE_TYPE"; break;
    default: text = "invalid-ACE-type"; break;
    }
    return TRUE;
}

BOOL CSecurityDescriptor::GetSidAccessMask(PSID sid, ACCESS_MASK& mask)
{
    TraceLine("CSecurityDescriptor::GetSidAccessMask");
    // A deny ACE's mask names rights taken away; adding it here would let a
    // caller that rewrites the SID's ACEs grant them.
    if (!GetSidMaskOfType("CSecurityDescriptor::GetSidAccessMask", sid, ACCESS_ALLOWED_ACE_TYPE, mask))
        return FALSE;
    TraceLine("CSecurityDescriptor::GetSidAccessMask ok!!!");
    return TRUE;
}

BOOL CSecurityDescriptor::GetSidDeniedMask(PSID sid, ACCESS_MASK& mask)
{
    TraceLine("CSecurityDescriptor::GetSidDeniedMask");
    return GetSidMaskOfType("CSecurityDescriptor::GetSidDeniedMask", sid, ACCESS_DENIED_ACE_TYPE, mask);
}

BOOL CSecurityDescriptor::GetSidMaskOfType(LPCTSTR operation, PSID sid, BYTE type, ACCESS_MASK& mask)
{
    DWORD count = 0;
    if (!GetAceCount(count))
        return FALSE;
    PACL dacl = nullptr;
    if (count > 0 && !DaclOrFail(operation, dacl))
        return FALSE;
    ACCESS_MASK result = 0;
    for (DWORD i = 0; i < count; ++i) {
        LPVOID ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            InfoFailure(operation, "GetAce");
            return FALSE;
        }
        if (!AppliesAs(ace, type))
            continue;
        PSID aceSid = SidOfAce(ace);
        if (aceSid && EqualSid(aceSid, sid))
            result |= static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask;
    }
    mask = result;
    return TRUE;
}

BOOL CSecurityDescriptor::HasAccess(PSID sid, ACCESS_MASK mask)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::HasAccess: AccessMask=%08lX", (unsigned long)mask);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(present, dacl, defaulted) || !present)
        return FALSE;
    TRUSTEE trustee;
    BuildTrusteeWithSid(&trustee, sid);
    ACCESS_MASK rights = 0;
    DWORD error = GetEffectiveRightsFromAcl(dacl, &trustee, &rights);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        InfoFailure("CSecurityDescriptor::HasAccess", "GetEffectiveRightsFromAcl");
        return FALSE;
    }
    return (rights & mask) == mask;
}

BOOL CSecurityDescriptor::AddAccessAllowedAce(ACCESS_MASK mask, PSID sid)
{
    static const LPCTSTR kName = "CSecurityDescriptor::AddAccessAllowedAce";
    QV_LOG(Log(), LogLevelTrace, "%s: AccessMask=%08lX", kName, (unsigned long)mask);
    if (!IsValidSid(sid)) {
        SetLastError(ERROR_INVALID_SID);
        InfoFailure(kName, "IsValidSid");
        return FALSE;
    }
    BOOL present = FALSE;
    PACL oldDacl = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(present, oldDacl, defaulted))
        return FALSE;
    ACL_SIZE_INFORMATION info = {0, sizeof(ACL), 0};
    if (present) {
        if (!oldDacl) {
            SetLastError(ERROR_INVALID_ACL);
            InfoFailure(kName, "GetSecurityDescriptorDacl");
            return FALSE;
        }
        if (!::GetAclInformation(oldDacl, &info, sizeof(info), AclSizeInformation)) {
            InfoFailure(kName, "GetAclInformation");
            return FALSE;
        }
    } else {
        defaulted = TRUE;
    }
    const DWORD aceSize = 8 + GetLengthSid(sid);
    const DWORD aclSize = (info.AclBytesInUse + aceSize + 3) & ~3u;
    if (aclSize > 0xFFFF) {
        SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
        InfoFailure(kName, "InitializeAcl");
        return FALSE;
    }
    PACL newDacl = static_cast<PACL>(AllocBlock(aclSize, kName));
    if (!InitializeAcl(newDacl, aclSize, ACL_REVISION)) {
        InfoFailure(kName, "InitializeAcl");
        FreeBlock(newDacl);
        return FALSE;
    }
    if (present && !CopyDacl(newDacl, oldDacl)) {
        FreeBlock(newDacl);
        return FALSE;
    }
    DWORD at = 0;
    while (at < newDacl->AceCount) {
        LPVOID ace = nullptr;
        ::GetAce(newDacl, at, &ace);
        if (static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE)
            break;
        ++at;
    }
    std::vector<BYTE> ace(aceSize);
    ACCESS_ALLOWED_ACE header = {{ACCESS_ALLOWED_ACE_TYPE, 0, (WORD)aceSize}, mask, 0};
    std::memcpy(ace.data(), &header, 8);
    std::memcpy(ace.data() + 8, sid, GetLengthSid(sid));
    if (!::AddAce(newDacl, ACL_REVISION, at, ace.data(), aceSize)) {
        InfoFailure(kName, "AddAce");
        FreeBlock(newDacl);
        return FALSE;
    }
    if (!SetSecurityDescriptorDacl(TRUE, newDacl, defaulted)) {
        FreeBlock(newDacl);
        return FALSE;
    }
    TraceLine("CSecurityDescriptor::AddAccessAllowedAce ok!!");
    return TRUE;
}

BOOL CSecurityDescriptor::AddAccessAllowedAceForAccount(LPCTSTR account, ACCESS_MASK mask)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::AddAccessAllowedAceForAccount: %s", account ? account : "");
    PSID sid = nullptr;
    if (!GetSidFromAccount(account, sid))
        return FALSE;
    BOOL ok = AddAccessAllowedAce(mask, sid);
    LocalFree(sid);
    return ok;
}

BOOL CSecurityDescriptor::AddAccessAllowedAceForTextualSid(LPCTSTR sidText, ACCESS_MASK mask)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::AddAccessAllowedAceForTextualSid: %s", sidText ? sidText : "");
    PSID sid = nullptr;
    if (!GetSidFromTextualSid(sidText, sid))
        return FALSE;
    BOOL ok = AddAccessAllowedAce(mask, sid);
    LocalFree(sid);
    return ok;
}

BOOL CSecurityDescriptor::AddAccessAllowedAceForAdministrators(ACCESS_MASK mask)
{
    TraceLine("CSecurityDescriptor::AddAccessAllowedAceForAdministrators");
    return AddAccessAllowedAceForTextualSid("S-1-5-32-544", mask);
}

BOOL CSecurityDescriptor::AddAce(DWORD index, LPVOID aceList, DWORD length)
{
    static const LPCTSTR kName = "CSecurityDescriptor::AddAce";
    QV_LOG(Log(), LogLevelTrace, "%s: AceIndex=%u", kName, index);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(present, dacl, defaulted))
        return FALSE;
    if (present && !dacl) {
        SetLastError(ERROR_INVALID_ACL);
        InfoFailure(kName, "GetSecurityDescriptorDacl");
        return FALSE;
    }
    ACL_SIZE_INFORMATION info = {0, sizeof(ACL), 0};
    if (present && !::GetAclInformation(dacl, &info, sizeof(info), AclSizeInformation)) {
        InfoFailure(kName, "GetAclInformation");
        return FALSE;
    }
    if (present && info.AclBytesFree >= length) {
        if (!::AddAce(dacl, ACL_REVISION, index, aceList, length)) {
            InfoFailure(kName, "AddAce");
            return FALSE;
        }
        TraceLine("CSecurityDescriptor::AddAce ok!!!");
        return TRUE;
    }
    const DWORD aclSize = (info.AclBytesInUse + length + 3) & ~3u;
    if (aclSize > 0xFFFF) {
        SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
        InfoFailure(kName, "InitializeAcl");
        return FALSE;
    }
    PACL newDacl = static_cast<PACL>(AllocBlock(aclSize, kName));
    if (!InitializeAcl(newDacl, aclSize, ACL_REVISION)) {
        InfoFailure(kName, "InitializeAcl");
        FreeBlock(newDacl);
        return FALSE;
    }
    if ((present && !CopyDacl(newDacl, dacl)) || !AddAce(newDacl, index, aceList, length)
        || !SetSecurityDescriptorDacl(TRUE, newDacl, FALSE)) {
        FreeBlock(newDacl);
        return FALSE;
    }
    TraceLine("CSecurityDescriptor::AddAce ok!!!");
    return TRUE;
}

BOOL CSecurityDescriptor::AddAce(PACL acl, DWORD index, LPVOID aceList, DWORD length)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::AddAce(PACL pAcl): AceIndex=%u", index);
    if (!::AddAce(acl, ACL_REVISION, index, aceList, length)) {
        InfoFailure("CSecurityDescriptor::AddAce(PACL pAcl)", "AddAce");
        return FALSE;
    }
    TraceLine("CSecurityDescriptor::AddAce(PACL pAcl) ok!!");
    return TRUE;
}

BOOL CSecurityDescriptor::CopyDacl(PACL destination, PACL source)
{
    TraceLine("CSecurityDescriptor::CopyDacl");
    ACL_SIZE_INFORMATION info = {};
    if (!::GetAclInformation(source, &info, sizeof(info), AclSizeInformation)) {
        InfoFailure("CSecurityDescriptor::CopyDacl", "GetAclInformation");
        return FALSE;
    }
    for (DWORD i = 0; i < info.AceCount; ++i) {
        LPVOID ace = nullptr;
        if (!::GetAce(source, i, &ace)) {
            InfoFailure("CSecurityDescriptor::CopyDacl", "GetAce");
            return FALSE;
        }
        if (!::AddAce(destination, ACL_REVISION, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize)) {
            InfoFailure("CSecurityDescriptor::CopyDacl", "AddAce");
            QV_LOG(Log(), LogLevelTrace, "AddAce AceIndex=%u bad!", i);
            return FALSE;
        }
        QV_LOG(Log(), LogLevelTrace, "AddAce AceIndex=%u ok!", i);
    }
    TraceLine("CSecurityDescriptor::CopyDacl ok!!!");
    return TRUE;
}

BOOL CSecurityDescriptor::DeleteAce(DWORD index)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::DeleteAce: AceIndex=%u", index);
    PACL dacl = nullptr;
    if (!DaclOrFail("CSecurityDescriptor::DeleteAce", dacl))
        return FALSE;
    if (!::DeleteAce(dacl, index)) {
        InfoFailure("CSecurityDescriptor::DeleteAce", "DeleteAce");
        return FALSE;
    }
    TraceLine("CSecurityDescriptor::DeleteAce ok!!!!");
    return TRUE;
}

BOOL CSecurityDescriptor::DeleteSidFromDacl(PSID sid)
{
    TraceLine("CSecurityDescriptor::DeleteSidFromDacl");
    DWORD count = 0;
    if (!GetAceCount(count))
        return FALSE;
    for (DWORD i = count; i-- > 0;) {
        PSID aceSid = nullptr;
        if (!GetAceSid(i, aceSid))
            return FALSE;
        if (EqualSid(aceSid, sid) && !DeleteAce(i))
            return FALSE;
    }
    TraceLine("CSecurityDescriptor::DeleteSidFromDacl ok!!!");
    return TRUE;
}

BOOL CSecurityDescriptor::DeleteSidAllowedAces(PSID sid)
{
    TraceLine("CSecurityDescriptor::DeleteSidAllowedAces");
    PACL dacl = nullptr;
    DWORD count = 0;
    if (!GetAceCount(count))
        return FALSE;
    if (count > 0 && !DaclOrFail("CSecurityDescriptor::DeleteSidAllowedAces", dacl))
        return FALSE;
    for (DWORD i = count; i-- > 0;) {
        LPVOID ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            InfoFailure("CSecurityDescriptor::DeleteSidAllowedAces", "GetAce");
            return FALSE;
        }
        if (!AppliesAs(ace, ACCESS_ALLOWED_ACE_TYPE))
            continue;
        PSID aceSid = SidOfAce(ace);
        if (aceSid && EqualSid(aceSid, sid) && !DeleteAce(i))
            return FALSE;
    }
    TraceLine("CSecurityDescriptor::DeleteSidAllowedAces ok!!!");
    return TRUE;
}

BOOL CSecurityDescriptor::DeleteSidFromDacl(LPCTSTR account)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::DeleteSidFromDacl: %s", account ? account : "");
    PSID sid = nullptr;
    if (!GetSidFromAccount(account, sid))
        return FALSE;
    BOOL ok = DeleteSidFromDacl(sid);
    LocalFree(sid);
    return ok;
}

BOOL CSecurityDescriptor::DeleteAllSidsFromDacl()
{
    TraceLine("CSecurityDescriptor::DeleteAllSidsFromDacl");
    DWORD count = 0;
    if (!GetAceCount(count))
        return FALSE;
    for (DWORD i = count; i-- > 0;) {
        PSID sid = nullptr;
        if (!GetAceSid(i, sid) || !DeleteAce(i))
            return FALSE;
    }
    TraceLine("CSecurityDescriptor::DeleteAllSidsFromDacl ok!!!");
    return TRUE;
}

BOOL CSecurityDescriptor::DeleteAllAces()
{
    TraceLine("CSecurityDescriptor::DeleteAllAces");
    DWORD count = 0;
    if (!GetAceCount(count))
        return FALSE;
    for (DWORD i = count; i-- > 0;)
        DeleteAce(i);
    return TRUE;
}

BOOL CSecurityDescriptor::ClearDacl()
{
    TraceLine("CSecurityDescriptor::ClearDacl");
    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(present, dacl, defaulted))
        return FALSE;
    DWORD count = 0;
    if (!present || !dacl || !GetAceCount(count) || count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        InfoFailure("CSecurityDescriptor::ClearDacl", "DeleteAce");
        return FALSE;
    }
    if (!DeleteAce(count - 1) || !SetSecurityDescriptorDacl(present, dacl, defaulted))
        return FALSE;
    TraceLine("CSecurityDescriptor::ClearDacl ok!!");
    return TRUE;
}

BOOL CSecurityDescriptor::GetAclInformation(PACL acl, LPVOID information, DWORD length,
                                            ACL_INFORMATION_CLASS infoClass)
{
    TraceLine("CSecurityDescriptor::GetAclInformation");
    return ::GetAclInformation(acl, information, length, infoClass);
}

BOOL CSecurityDescriptor::GetSecurityDescriptorControl(SECURITY_DESCRIPTOR_CONTROL& control, DWORD& revision)
{
    TraceLine("CSecurityDescriptor::GetSecurityDescriptorControl");
    SECURITY_DESCRIPTOR_CONTROL c = 0;
    DWORD r = 0;
    if (!::GetSecurityDescriptorControl(m_descriptor, &c, &r)) {
        InfoFailure("CSecurityDescriptor::GetSecurityDescriptorControl", "GetSecurityDescriptorControl");
        return FALSE;
    }
    control = c;
    revision = r;
    return TRUE;
}

BOOL CSecurityDescriptor::GetSecurityDescriptorOwner(PSID& owner, BOOL& defaulted)
{
    TraceLine("CSecurityDescriptor::GetSecurityDescriptorOwner");
    PSID sid = nullptr;
    BOOL d = FALSE;
    if (!::GetSecurityDescriptorOwner(m_descriptor, &sid, &d)) {
        InfoFailure("CSecurityDescriptor::GetSecurityDescriptorOwner", "GetSecurityDescriptorOwner");
        return FALSE;
    }
    owner = sid;
    defaulted = d;
    return TRUE;
}

BOOL CSecurityDescriptor::GetSecurityDescriptorGroup(PSID& group, BOOL& defaulted)
{
    TraceLine("CSecurityDescriptor::GetSecurityDescriptorGroup");
    PSID sid = nullptr;
    BOOL d = FALSE;
    if (!::GetSecurityDescriptorGroup(m_descriptor, &sid, &d)) {
        InfoFailure("CSecurityDescriptor::GetSecurityDescriptorGroup", "GetSecurityDescriptorGroup");
        return FALSE;
    }
    group = sid;
    defaulted = d;
    return TRUE;
}

BOOL CSecurityDescriptor::GetAccountOf(BOOL owner, CString& account)
{
    PSID sid = nullptr;
    BOOL defaulted = FALSE;
    if (!(owner ? GetSecurityDescriptorOwner(sid, defaulted) : GetSecurityDescriptorGroup(sid, defaulted)))
        return FALSE;
    if (!sid)
        return TRUE;
    return GetAccountFromSid(sid, account);
}

BOOL CSecurityDescriptor::GetOwner(CString& account)
{
    TraceLine("CSecurityDescriptor::GetOwner");
    return GetAccountOf(TRUE, account);
}

BOOL CSecurityDescriptor::GetGroup(CString& account)
{
    TraceLine("CSecurityDescriptor::GetGroup");
    return GetAccountOf(FALSE, account);
}

BOOL CSecurityDescriptor::GetSecurityDescriptorLength(DWORD& length)
{
    TraceLine("CSecurityDescriptor::GetSecurityDescriptorLength");
    DWORD l = ::GetSecurityDescriptorLength(m_descriptor);
    if (l == 0)
        return FALSE;
    length = l;
    return TRUE;
}

PSECURITY_DESCRIPTOR CSecurityDescriptor::CopySecurityDescriptor(PSECURITY_DESCRIPTOR descriptor)
{
    TraceLine("CSecurityDescriptor::CopySecurityDescriptor");
    if (!IsValidSecurityDescriptor(descriptor)) {
        InfoFailure("CSecurityDescriptor::CopySecurityDescriptor", "IsValidSecurityDescriptor");
        return nullptr;
    }
    DWORD length = ::GetSecurityDescriptorLength(descriptor);
    PSECURITY_DESCRIPTOR copy = LocalBlock(length);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    if (control & SE_SELF_RELATIVE) {
        std::memcpy(copy, descriptor, length);
        return copy;
    }
    // An absolute descriptor points at its parts: only the self-relative form
    // copies them along.
    if (!MakeSelfRelativeSD(descriptor, copy, &length)) {
        InfoFailure("CSecurityDescriptor::CopySecurityDescriptor", "MakeSelfRelativeSD");
        LocalFree(copy);
        return nullptr;
    }
    return copy;
}

BOOL CSecurityDescriptor::DumpDacl(CString& text)
{
    TraceLine("CSecurityDescriptor::DumpDacl");
    DWORD count = 0;
    if (!GetAceCount(count))
        return FALSE;
    CString result;
    result.Format("AceCount:%u\r\n", count);
    for (DWORD i = 0; i < count; ++i) {
        PSID sid = nullptr;
        CString account;
        if (GetAceSid(i, sid))
            GetAccountFromSid(sid, account);
        ACCESS_MASK mask = 0;
        GetAceAccessMask(i, mask);
        result.AppendFormat("ACE %d: %s (%08lX) %s\r\n", (int)i, (LPCTSTR)account, (unsigned long)mask,
                            (LPCTSTR)AccessMaskToString(mask, 4));
    }
    text = result;
    return TRUE;
}

BOOL CSecurityDescriptor::GetSidFromAccount(LPCTSTR account, PSID& sid)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetSidFromAccount: %s", account ? account : "");
    sid = nullptr;
    DWORD sidLength = 0;
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (!LookupAccountName(nullptr, account, nullptr, &sidLength, domain, &domainLength, &use)
        && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        InfoFailure("CSecurityDescriptor::GetSidFromAccount", "LookupAccountName");
        return FALSE;
    }
    PSID result = LocalBlock(sidLength);
    domainLength = sizeof(domain);
    if (!LookupAccountName(nullptr, account, result, &sidLength, domain, &domainLength, &use)) {
        InfoFailure("CSecurityDescriptor::GetSidFromAccount", "LookupAccountName");
        LocalFree(result);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelTrace, "Domaine = %s", domain);
    sid = result;
    return TRUE;
}

BOOL CSecurityDescriptor::GetAccountFromSid(PSID sid, CString& account)
{
    TraceLine("CSecurityDescriptor::GetAccountFromSid");
    char name[256];
    char domain[256];
    DWORD nameLength = sizeof(name);
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (!LookupAccountSid(nullptr, sid, name, &nameLength, domain, &domainLength, &use)) {
        InfoFailure("CSecurityDescriptor::GetAccountFromSid", "LookupAccountSid");
        return FALSE;
    }
    if (domain[0])
        account.Format("%s\\%s", domain, name);
    else
        account = name;
    return TRUE;
}

BOOL CSecurityDescriptor::GetAccountFromTextualSid(LPCTSTR sidText, CString& account)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetAccountFromTextualSid: %s", sidText ? sidText : "");
    PSID sid = nullptr;
    if (!GetSidFromTextualSid(sidText, sid))
        return FALSE;
    BOOL ok = GetAccountFromSid(sid, account);
    LocalFree(sid);
    return ok;
}

BOOL CSecurityDescriptor::GetSidFromTextualSid(LPCTSTR sidText, PSID& sid)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetSidFromTextualSid: %s", sidText ? sidText : "");
    if (!sidText) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    std::string text(sidText, ::strnlen(sidText, 255));
    std::vector<size_t> dashes;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '-')
            dashes.push_back(i);
    if (dashes.size() < 3) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    auto field = [&](size_t n) {
        size_t begin = dashes[n] + 1;
        size_t end = n + 1 < dashes.size() ? dashes[n + 1] : text.size();
        return text.substr(begin, end - begin);
    };
    auto allOf = [](const std::string& s, int (*test)(int)) {
        if (s.empty())
            return false;
        for (char c : s)
            if (!test((unsigned char)c))
                return false;
        return true;
    };
    SID_IDENTIFIER_AUTHORITY authority = {};
    std::string auth = field(1);
    if (auth.size() > 2 && (auth.compare(0, 2, "0x") == 0 || auth.compare(0, 2, "0X") == 0)) {
        std::string digits = auth.substr(2);
        if (digits.size() != 12 || !allOf(digits, ::isxdigit)) {
            SetLastError(ERROR_INVALID_SID);
            return FALSE;
        }
        for (int i = 0; i < 6; ++i)
            authority.Value[i] = (BYTE)std::strtoul(digits.substr(2 * i, 2).c_str(), nullptr, 16);
    } else {
        unsigned long long value = allOf(auth, ::isdigit) ? std::strtoull(auth.c_str(), nullptr, 10) : ~0ull;
        if (value > 0xFFFFFFFFull) {
            SetLastError(ERROR_INVALID_SID);
            return FALSE;
        }
        for (int i = 0; i < 4; ++i)
            authority.Value[2 + i] = (BYTE)(value >> (8 * (3 - i)));
    }
    const size_t subCount = dashes.size() - 2;
    if (subCount > SID_MAX_SUB_AUTHORITIES) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    DWORD subs[SID_MAX_SUB_AUTHORITIES];
    for (size_t n = 0; n < subCount; ++n) {
        std::string digits = field(2 + n);
        unsigned long long value = allOf(digits, ::isdigit) && digits.size() <= 10
            ? std::strtoull(digits.c_str(), nullptr, 10)
            : ~0ull;
        if (value > 0xFFFFFFFFull) {
            SetLastError(ERROR_INVALID_SID);
            return FALSE;
        }
        subs[n] = (DWORD)value;
    }
    PSID result = LocalBlock(GetSidLengthRequired((UCHAR)subCount));
    InitializeSid(result, &authority, (BYTE)subCount);
    for (size_t n = 0; n < subCount; ++n)
        *GetSidSubAuthority(result, (DWORD)n) = subs[n];
    sid = result;
    return TRUE;
}

BOOL CSecurityDescriptor::SidToString(PSID sid, CString& text)
{
    TraceLine("CSecurityDescriptor::SidToString");
    if (!IsValidSid(sid)) {
        SetLastError(ERROR_INVALID_SID);
        InfoFailure("CSecurityDescriptor::SidToString", "IsValidSid");
        return FALSE;
    }
    const BYTE* a = GetSidIdentifierAuthority(sid)->Value;
    CString result("S-1-");
    if (a[0] || a[1]) {
        result.AppendFormat("0x%02hx%02hx%02hx%02hx%02hx%02hx", (unsigned short)a[0], (unsigned short)a[1],
                            (unsigned short)a[2], (unsigned short)a[3], (unsigned short)a[4], (unsigned short)a[5]);
    } else {
        unsigned long value = ((unsigned long)a[2] << 24) | ((unsigned long)a[3] << 16) | ((unsigned long)a[4] << 8)
            | (unsigned long)a[5];
        result.AppendFormat("%lu", value);
    }
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    for (UCHAR i = 0; i < count; ++i)
        result.AppendFormat("-%lu", (unsigned long)*GetSidSubAuthority(sid, i));
    text = result;
    return TRUE;
}

BOOL CSecurityDescriptor::GetTextualSidFromAccount(LPCTSTR account, CString& text)
{
    QV_LOG(Log(), LogLevelTrace, "CSecurityDescriptor::GetTextualSidFromAccount: %s", account ? account : "");
    PSID sid = nullptr;
    if (!GetSidFromAccount(account, sid))
        return FALSE;
    BOOL ok = SidToString(sid, text);
    LocalFree(sid);
    return ok;
}

CString CSecurityDescriptor::AccessMaskToString(ACCESS_MASK mask, int kind)
{
    CString text;
    switch (kind) {
    case 0: AppendNames(text, mask, kFileRows); AppendNames(text, mask, kCommonRows); break;
    case 2: AppendNames(text, mask, kShareRows); AppendNames(text, mask, kCommonRows); break;
    case 3: AppendNames(text, mask, kKeyRows); AppendNames(text, mask, kCommonRows); break;
    case 4: AppendNames(text, mask, kPrinterRows); break;
    default: break;
    }
    return text;
}

CString CSecurityDescriptor::ControlFlagsToString(SECURITY_DESCRIPTOR_CONTROL control)
{
    CString text;
    for (int bit = 0; bit < 16; ++bit) {
        if (control & (1u << bit)) {
            if (!text.IsEmpty())
                text += ' ';
            text += kControlNames[bit];
        }
    }
    return text;
}
