// SIDs, ACLs and security descriptors in the Windows binary layout; see Security.h.
#include "platform/win32/Security.h"
#include "platform/win32/Account.h"
#include "platform/win32/WinError.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr DWORD kAclHeader = sizeof(ACL);
constexpr DWORD kAceHeader = sizeof(ACE_HEADER);

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

SID* AsSid(PSID sid)
{
    return static_cast<SID*>(sid);
}

DWORD SidLength(BYTE count)
{
    return 8 + 4 * (DWORD)count;
}

WORD ReadWord(const BYTE* p)
{
    return (WORD)(p[0] | (p[1] << 8));
}

// Bytes the ACEs of a valid ACL use after its header; false when an ACE runs
// past the ACL's size or is shorter than a header.
bool AceBytes(const ACL* acl, DWORD& used)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(acl);
    DWORD offset = kAclHeader;
    for (WORD i = 0; i < acl->AceCount; ++i) {
        if (offset + kAceHeader > acl->AclSize)
            return false;
        WORD size = ReadWord(base + offset + 2);
        if (size < kAceHeader || offset + size > acl->AclSize)
            return false;
        offset += size;
    }
    used = offset - kAclHeader;
    return true;
}

BYTE* AceAt(ACL* acl, DWORD index)
{
    BYTE* p = reinterpret_cast<BYTE*>(acl) + kAclHeader;
    for (DWORD i = 0; i < index; ++i)
        p += ReadWord(p + 2);
    return p;
}

bool ValidAcl(const ACL* acl)
{
    DWORD used = 0;
    return acl && (acl->AclRevision == ACL_REVISION || acl->AclRevision == ACL_REVISION_DS)
        && acl->AclSize >= kAclHeader && (acl->AclSize % 4) == 0 && AceBytes(acl, used);
}

BOOL AddSidAce(PACL acl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID sid)
{
    if (!IsValidSid(sid))
        return Fail(ERROR_INVALID_SID);
    if (flags & ~(DWORD)VALID_INHERIT_FLAGS)
        return Fail(ERROR_INVALID_FLAGS);
    DWORD sidLength = GetLengthSid(sid);
    BYTE ace[8 + SECURITY_MAX_SID_SIZE];
    ace[0] = type;
    ace[1] = (BYTE)flags;
    WORD size = (WORD)(8 + sidLength);
    std::memcpy(ace + 2, &size, 2);
    std::memcpy(ace + 4, &mask, 4);
    std::memcpy(ace + 8, sid, sidLength);
    return AddAce(acl, revision, MAXDWORD, ace, size);
}

bool IsSelfRelative(const SECURITY_DESCRIPTOR* sd)
{
    return (sd->Control & SE_SELF_RELATIVE) != 0;
}

// A part of a descriptor of either form, or null.
BYTE* Part(PSECURITY_DESCRIPTOR sd, int which)
{
    auto* absolute = static_cast<SECURITY_DESCRIPTOR*>(sd);
    if (IsSelfRelative(absolute)) {
        auto* relative = static_cast<SECURITY_DESCRIPTOR_RELATIVE*>(sd);
        DWORD offsets[4] = {relative->Owner, relative->Group, relative->Sacl, relative->Dacl};
        return offsets[which] ? static_cast<BYTE*>(sd) + offsets[which] : nullptr;
    }
    void* parts[4] = {absolute->Owner, absolute->Group, absolute->Sacl, absolute->Dacl};
    return static_cast<BYTE*>(parts[which]);
}

enum { PartOwner, PartGroup, PartSacl, PartDacl };

bool ValidDescriptor(PSECURITY_DESCRIPTOR sd)
{
    return sd && static_cast<SECURITY_DESCRIPTOR*>(sd)->Revision == SECURITY_DESCRIPTOR_REVISION;
}

DWORD PartLength(BYTE* part, int which)
{
    if (!part)
        return 0;
    if (which == PartOwner || which == PartGroup)
        return GetLengthSid(part);
    return reinterpret_cast<ACL*>(part)->AclSize;
}

} // namespace

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1,
                                     DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                                     PSID* sid)
{
    if (!authority || !sid || count == 0 || count > 8)
        return Fail(ERROR_INVALID_PARAMETER);
    SID* created = static_cast<SID*>(std::calloc(1, SidLength(count)));
    if (!created)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    InitializeSid(created, authority, count);
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    for (BYTE i = 0; i < count; ++i)
        created->SubAuthority[i] = subs[i];
    *sid = created;
    return TRUE;
}

PVOID WINAPI FreeSid(PSID sid)
{
    std::free(sid);
    return nullptr;
}

BOOL WINAPI InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE count)
{
    if (!sid || !authority || count > SID_MAX_SUB_AUTHORITIES)
        return Fail(ERROR_INVALID_PARAMETER);
    SID* s = AsSid(sid);
    s->Revision = SID_REVISION;
    s->SubAuthorityCount = count;
    s->IdentifierAuthority = *authority;
    return TRUE;
}

DWORD WINAPI GetSidLengthRequired(UCHAR count)
{
    return SidLength(count);
}

DWORD WINAPI GetLengthSid(PSID sid)
{
    return sid ? SidLength(AsSid(sid)->SubAuthorityCount) : 0;
}

BOOL WINAPI IsValidSid(PSID sid)
{
    return sid && AsSid(sid)->Revision == SID_REVISION && AsSid(sid)->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

BOOL WINAPI EqualSid(PSID sid1, PSID sid2)
{
    if (!IsValidSid(sid1) || !IsValidSid(sid2))
        return Fail(ERROR_INVALID_SID);
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetLengthSid(sid1);
    return length == GetLengthSid(sid2) && std::memcmp(sid1, sid2, length) == 0;
}

BOOL WINAPI CopySid(DWORD destinationLength, PSID destination, PSID source)
{
    if (!IsValidSid(source))
        return Fail(ERROR_INVALID_SID);
    DWORD length = GetLengthSid(source);
    if (destinationLength < length)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memmove(destination, source, length);
    return TRUE;
}

PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID sid)
{
    return &AsSid(sid)->IdentifierAuthority;
}

PUCHAR WINAPI GetSidSubAuthorityCount(PSID sid)
{
    return &AsSid(sid)->SubAuthorityCount;
}

PDWORD WINAPI GetSidSubAuthority(PSID sid, DWORD index)
{
    return reinterpret_cast<PDWORD>(static_cast<BYTE*>(sid) + 8 + 4 * index);
}

BOOL WINAPI InitializeAcl(PACL acl, DWORD length, DWORD revision)
{
    if (!acl || length < kAclHeader || length > 0xFFFF || (revision != ACL_REVISION && revision != ACL_REVISION_DS))
        return Fail(ERROR_INVALID_PARAMETER);
    length &= ~3u;
    std::memset(acl, 0, kAclHeader);
    acl->AclRevision = (BYTE)revision;
    acl->AclSize = (WORD)length;
    return TRUE;
}

BOOL WINAPI IsValidAcl(PACL acl)
{
    return ValidAcl(acl);
}

BOOL WINAPI AddAce(PACL acl, DWORD revision, DWORD startIndex, LPVOID aceList, DWORD aceListLength)
{
    if (!ValidAcl(acl))
        return Fail(ERROR_INVALID_ACL);
    if (revision != ACL_REVISION && revision != ACL_REVISION_DS)
        return Fail(ERROR_INVALID_PARAMETER);
    // The list must be whole ACEs, each at least a header.
    const BYTE* list = static_cast<const BYTE*>(aceList);
    DWORD count = 0;
    for (DWORD offset = 0; offset < aceListLength; ++count) {
        if (offset + kAceHeader > aceListLength)
            return Fail(ERROR_INVALID_PARAMETER);
        WORD size = ReadWord(list + offset + 2);
        if (size < kAceHeader || offset + size > aceListLength)
            return Fail(ERROR_INVALID_PARAMETER);
        offset += size;
    }
    DWORD used = 0;
    AceBytes(acl, used);
    if (kAclHeader + used + aceListLength > acl->AclSize || acl->AceCount + count > 0xFFFF)
        return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
    DWORD index = startIndex > acl->AceCount ? acl->AceCount : startIndex;
    BYTE* at = AceAt(acl, index);
    BYTE* end = reinterpret_cast<BYTE*>(acl) + kAclHeader + used;
    std::memmove(at + aceListLength, at, (size_t)(end - at));
    std::memcpy(at, aceList, aceListLength);
    acl->AceCount = (WORD)(acl->AceCount + count);
    if (revision > acl->AclRevision)
        acl->AclRevision = (BYTE)revision;
    return TRUE;
}

BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid)
{
    return AddSidAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, 0, mask, sid);
}

BOOL WINAPI AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid)
{
    return AddSidAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid);
}

BOOL WINAPI AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid)
{
    return AddSidAce(acl, revision, ACCESS_DENIED_ACE_TYPE, 0, mask, sid);
}

BOOL WINAPI AddAccessDeniedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid)
{
    return AddSidAce(acl, revision, ACCESS_DENIED_ACE_TYPE, flags, mask, sid);
}

BOOL WINAPI GetAce(PACL acl, DWORD index, LPVOID* ace)
{
    if (!ValidAcl(acl))
        return Fail(ERROR_INVALID_ACL);
    if (index >= acl->AceCount || !ace)
        return Fail(ERROR_INVALID_PARAMETER);
    *ace = AceAt(acl, index);
    return TRUE;
}

BOOL WINAPI DeleteAce(PACL acl, DWORD index)
{
    if (!ValidAcl(acl))
        return Fail(ERROR_INVALID_ACL);
    if (index >= acl->AceCount)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD used = 0;
    AceBytes(acl, used);
    BYTE* at = AceAt(acl, index);
    WORD size = ReadWord(at + 2);
    BYTE* end = reinterpret_cast<BYTE*>(acl) + kAclHeader + used;
    std::memmove(at, at + size, (size_t)(end - at - size));
    std::memset(end - size, 0, size);
    --acl->AceCount;
    return TRUE;
}

BOOL WINAPI GetAclInformation(PACL acl, LPVOID information, DWORD length, ACL_INFORMATION_CLASS infoClass)
{
    if (!ValidAcl(acl))
        return Fail(ERROR_INVALID_ACL);
    if (infoClass == AclRevisionInformation) {
        if (length < sizeof(ACL_REVISION_INFORMATION))
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        static_cast<ACL_REVISION_INFORMATION*>(information)->AclRevision = acl->AclRevision;
        return TRUE;
    }
    if (infoClass == AclSizeInformation) {
        if (length < sizeof(ACL_SIZE_INFORMATION))
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        DWORD used = 0;
        AceBytes(acl, used);
        auto* info = static_cast<ACL_SIZE_INFORMATION*>(information);
        info->AceCount = acl->AceCount;
        info->AclBytesInUse = kAclHeader + used;
        info->AclBytesFree = acl->AclSize - info->AclBytesInUse;
        return TRUE;
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision)
{
    if (!sd)
        return Fail(ERROR_INVALID_PARAMETER);
    if (revision != SECURITY_DESCRIPTOR_REVISION)
        return Fail(ERROR_UNKNOWN_REVISION);
    std::memset(sd, 0, sizeof(SECURITY_DESCRIPTOR));
    static_cast<SECURITY_DESCRIPTOR*>(sd)->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd)
{
    if (!ValidDescriptor(sd))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    for (int which : {PartOwner, PartGroup})
        if (BYTE* sid = Part(sd, which); sid && !IsValidSid(sid))
            return Fail(ERROR_INVALID_SECURITY_DESCR);
    for (int which : {PartSacl, PartDacl})
        if (BYTE* acl = Part(sd, which); acl && !ValidAcl(reinterpret_cast<ACL*>(acl)))
            return Fail(ERROR_INVALID_SECURITY_DESCR);
    return TRUE;
}

DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR sd)
{
    if (!ValidDescriptor(sd))
        return 0;
    if (!IsSelfRelative(static_cast<SECURITY_DESCRIPTOR*>(sd))) {
        DWORD length = sizeof(SECURITY_DESCRIPTOR);
        for (int which : {PartOwner, PartGroup, PartSacl, PartDacl})
            length += PartLength(Part(sd, which), which);
        return length;
    }
    // The parts may lie in any order after the header: the end of the last one counts.
    DWORD end = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
    for (int which : {PartOwner, PartGroup, PartSacl, PartDacl}) {
        BYTE* part = Part(sd, which);
        if (part) {
            DWORD partEnd = (DWORD)(part - static_cast<BYTE*>(sd)) + PartLength(part, which);
            if (partEnd > end)
                end = partEnd;
        }
    }
    return end;
}

BOOL WINAPI GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, PSECURITY_DESCRIPTOR_CONTROL control,
                                         LPDWORD revision)
{
    if (!ValidDescriptor(sd))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (!control || !revision)
        return Fail(ERROR_INVALID_PARAMETER);
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    *control = d->Control;
    *revision = d->Revision;
    return TRUE;
}

BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL present, PACL* dacl, LPBOOL defaulted)
{
    if (!ValidDescriptor(sd))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (!present || !dacl || !defaulted)
        return Fail(ERROR_INVALID_PARAMETER);
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    *present = (d->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
    if (*present) {
        *dacl = reinterpret_cast<PACL>(Part(sd, PartDacl));
        *defaulted = (d->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
    }
    return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted)
{
    if (!ValidDescriptor(sd))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    if (IsSelfRelative(d))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    d->Control &= (WORD)~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
    if (present) {
        d->Control |= SE_DACL_PRESENT;
        if (defaulted)
            d->Control |= SE_DACL_DEFAULTED;
        d->Dacl = dacl;
    } else {
        d->Dacl = nullptr;
    }
    return TRUE;
}

static BOOL GetSidPart(PSECURITY_DESCRIPTOR sd, int which, WORD defaultedFlag, PSID* sid, LPBOOL defaulted)
{
    if (!ValidDescriptor(sd))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (!sid || !defaulted)
        return Fail(ERROR_INVALID_PARAMETER);
    *sid = Part(sd, which);
    *defaulted = (static_cast<SECURITY_DESCRIPTOR*>(sd)->Control & defaultedFlag) ? TRUE : FALSE;
    return TRUE;
}

static BOOL SetSidPart(PSECURITY_DESCRIPTOR sd, PSID* field, WORD defaultedFlag, PSID sid, BOOL defaulted)
{
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    if (sid && !IsValidSid(sid))
        return Fail(ERROR_INVALID_SID);
    *field = sid;
    d->Control &= (WORD)~defaultedFlag;
    if (defaulted)
        d->Control |= defaultedFlag;
    return TRUE;
}

BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner, LPBOOL defaulted)
{
    return GetSidPart(sd, PartOwner, SE_OWNER_DEFAULTED, owner, defaulted);
}

BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID* group, LPBOOL defaulted)
{
    return GetSidPart(sd, PartGroup, SE_GROUP_DEFAULTED, group, defaulted);
}

BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted)
{
    if (!ValidDescriptor(sd) || IsSelfRelative(static_cast<SECURITY_DESCRIPTOR*>(sd)))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    return SetSidPart(sd, &static_cast<SECURITY_DESCRIPTOR*>(sd)->Owner, SE_OWNER_DEFAULTED, owner, defaulted);
}

BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted)
{
    if (!ValidDescriptor(sd) || IsSelfRelative(static_cast<SECURITY_DESCRIPTOR*>(sd)))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    return SetSidPart(sd, &static_cast<SECURITY_DESCRIPTOR*>(sd)->Group, SE_GROUP_DEFAULTED, group, defaulted);
}

BOOL WINAPI MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute, PSECURITY_DESCRIPTOR selfRelative,
                               LPDWORD bufferLength)
{
    if (!ValidDescriptor(absolute) || IsSelfRelative(static_cast<SECURITY_DESCRIPTOR*>(absolute)))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (!bufferLength)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD needed = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
    for (int which : {PartOwner, PartGroup, PartSacl, PartDacl})
        needed += PartLength(Part(absolute, which), which);
    if (!selfRelative || *bufferLength < needed) {
        *bufferLength = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    auto* from = static_cast<SECURITY_DESCRIPTOR*>(absolute);
    SECURITY_DESCRIPTOR_RELATIVE header = {};
    header.Revision = from->Revision;
    header.Sbz1 = from->Sbz1;
    header.Control = (WORD)(from->Control | SE_SELF_RELATIVE);
    BYTE* out = static_cast<BYTE*>(selfRelative);
    DWORD offset = sizeof(header);
    DWORD* offsets[4] = {&header.Owner, &header.Group, &header.Sacl, &header.Dacl};
    for (int which : {PartOwner, PartGroup, PartSacl, PartDacl}) {
        BYTE* part = Part(absolute, which);
        DWORD length = PartLength(part, which);
        if (part) {
            std::memcpy(out + offset, part, length);
            *offsets[which] = offset;
            offset += length;
        }
    }
    std::memcpy(out, &header, sizeof(header));
    *bufferLength = needed;
    return TRUE;
}

BOOL WINAPI MakeAbsoluteSD(PSECURITY_DESCRIPTOR selfRelative, PSECURITY_DESCRIPTOR absolute,
                           LPDWORD absoluteLength, PACL dacl, LPDWORD daclLength, PACL sacl, LPDWORD saclLength,
                           PSID owner, LPDWORD ownerLength, PSID group, LPDWORD groupLength)
{
    if (!ValidDescriptor(selfRelative) || !IsSelfRelative(static_cast<SECURITY_DESCRIPTOR*>(selfRelative)))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (!absoluteLength || !daclLength || !saclLength || !ownerLength || !groupLength)
        return Fail(ERROR_INVALID_PARAMETER);
    BYTE* parts[4] = {Part(selfRelative, PartOwner), Part(selfRelative, PartGroup), Part(selfRelative, PartSacl),
                      Part(selfRelative, PartDacl)};
    LPDWORD lengths[4] = {ownerLength, groupLength, saclLength, daclLength};
    void* buffers[4] = {owner, group, sacl, dacl};
    bool enough = *absoluteLength >= sizeof(SECURITY_DESCRIPTOR) && absolute;
    DWORD needed[4];
    for (int which : {PartOwner, PartGroup, PartSacl, PartDacl}) {
        needed[which] = PartLength(parts[which], which);
        if (*lengths[which] < needed[which] || (needed[which] && !buffers[which]))
            enough = false;
    }
    if (!enough) {
        *absoluteLength = sizeof(SECURITY_DESCRIPTOR);
        for (int which : {PartOwner, PartGroup, PartSacl, PartDacl})
            *lengths[which] = needed[which];
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    auto* from = static_cast<SECURITY_DESCRIPTOR*>(selfRelative);
    SECURITY_DESCRIPTOR result = {};
    result.Revision = from->Revision;
    result.Sbz1 = from->Sbz1;
    result.Control = (WORD)(from->Control & ~SE_SELF_RELATIVE);
    void** fields[4] = {&result.Owner, &result.Group, reinterpret_cast<void**>(&result.Sacl),
                        reinterpret_cast<void**>(&result.Dacl)};
    for (int which : {PartOwner, PartGroup, PartSacl, PartDacl}) {
        *lengths[which] = needed[which];
        if (parts[which]) {
            std::memcpy(buffers[which], parts[which], needed[which]);
            *fields[which] = buffers[which];
        }
    }
    std::memcpy(absolute, &result, sizeof(result));
    *absoluteLength = sizeof(SECURITY_DESCRIPTOR);
    return TRUE;
}

VOID WINAPI BuildTrusteeWithSidA(PTRUSTEE_A trustee, PSID sid)
{
    if (!trustee)
        return;
    trustee->pMultipleTrustee = nullptr;
    trustee->MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    trustee->TrusteeForm = TRUSTEE_IS_SID;
    trustee->TrusteeType = TRUSTEE_IS_UNKNOWN;
    trustee->ptstrName = static_cast<LPSTR>(sid);
}

DWORD WINAPI GetEffectiveRightsFromAclA(PACL acl, PTRUSTEE_A trustee, PACCESS_MASK rights)
{
    if (!trustee || !rights || trustee->TrusteeForm != TRUSTEE_IS_SID)
        return ERROR_INVALID_PARAMETER;
    PSID sid = trustee->ptstrName;
    if (!IsValidSid(sid))
        return ERROR_INVALID_SID;
    if (!acl) {
        // A null DACL denies nothing.
        *rights = 0xFFFFFFFFu;
        return ERROR_SUCCESS;
    }
    if (!ValidAcl(acl))
        return ERROR_INVALID_ACL;
    ACCESS_MASK granted = 0;
    ACCESS_MASK denied = 0;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(AceAt(acl, i));
        BYTE type = ace->Header.AceType;
        if ((type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_DENIED_ACE_TYPE)
            || (ace->Header.AceFlags & INHERIT_ONLY_ACE) || ace->Header.AceSize < 8 + 8)
            continue;
        PSID aceSid = &ace->SidStart;
        if (!IsValidSid(aceSid) || 8 + GetLengthSid(aceSid) > ace->Header.AceSize)
            continue;
        if (!EqualSid(aceSid, sid) && !QvSidIsMember(sid, aceSid))
            continue;
        if (type == ACCESS_ALLOWED_ACE_TYPE)
            granted |= ace->Mask & ~denied;
        else
            denied |= ace->Mask & ~granted;
    }
    *rights = granted;
    return ERROR_SUCCESS;
}
