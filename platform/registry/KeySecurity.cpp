// Registry keys' descriptors: parsed into their parts, rebuilt self-relative,
// inherited by subkeys as Windows does for container ACEs, and checked with
// the stand-in's effective-rights walk.
#include "platform/registry/internal/KeySecurity.h"

#include <cstring>

#include "platform/registry/WinReg.h"
#include "platform/win32/Account.h"
#include "platform/win32/LastError.h"
#include "platform/win32/SecurityParts.h"

namespace {

// Descriptors are held as byte vectors, and the public functions that work on them parse one into
// owner, group, DACL and control bits, change or examine those parts, and rebuild a self-relative
// result where one is wanted. Parsing copies the bytes, so nothing points back into the caller's
// descriptor. An empty vector stands for something absent, be it a SID, an ACL or a whole
// descriptor. The functions returning LONG give a registry error code, while the two yes-or-no
// checks answer false for a descriptor they cannot parse.
typedef QvSecurityParts SecurityParts;

// A null SID becomes an empty vector, which the rest of the code reads as no owner or no group.
QvKeySecurityBytes SidBytes(PSID sid)
{
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return sid ? QvKeySecurityBytes(bytes, bytes + GetLengthSid(sid)) : QvKeySecurityBytes();
}

// The calls below set the thread's last error; the registry's callers keep theirs.
class KeepLastError
{
public:
    KeepLastError() : m_error(GetLastError()) {}
    // Runs after the return value has been computed, so calls made in a return statement, such as
    // Build, are covered too.
    ~KeepLastError() { SetLastError(m_error); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD m_error;
};

// Takes absolute or self-relative descriptors. The SACL is not read, so it does not survive a
// parse and rebuild.
bool Parse(PSECURITY_DESCRIPTOR sd, SecurityParts* parts)
{
    if (!sd || !IsValidSecurityDescriptor(sd))
        return false;
    DWORD revision = 0;
    PSID owner = nullptr, group = nullptr;
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    if (!GetSecurityDescriptorControl(sd, &parts->control, &revision)
        || !GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !GetSecurityDescriptorGroup(sd, &group, &defaulted)
        || !GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
        return false;
    parts->owner = SidBytes(owner);
    parts->group = SidBytes(group);
    // Three cases must stay apart: no DACL, a present but null DACL, which allows everyone
    // everything, and a DACL with no entries, which allows nothing. The last still has its ACL
    // header in the bytes.
    parts->daclPresent = present != FALSE;
    parts->nullDacl = parts->daclPresent && !dacl;
    if (dacl && parts->daclPresent)
        parts->dacl.assign(reinterpret_cast<BYTE*>(dacl), reinterpret_cast<BYTE*>(dacl) + dacl->AclSize);
    return true;
}

bool Parse(const QvKeySecurityBytes& stored, SecurityParts* parts)
{
    // The security calls take non-const pointers, so they work on a copy; the parts hold their own
    // bytes and may outlive it.
    QvKeySecurityBytes copy = stored;
    return !copy.empty() && Parse(copy.data(), parts);
}

LONG Build(const SecurityParts& parts, QvKeySecurityBytes* out)
{
    *out = QvBuildSelfRelativeSecurity(parts);
    // The builder signals failure with an empty result, which becomes an error code here; by then
    // the output has already been overwritten.
    return out->empty() ? ERROR_INVALID_SECURITY_DESCR : ERROR_SUCCESS;
}

// Calls back each ACE of an ACL in its bytes.
template <class Visit>
void ForEachAce(QvKeySecurityBytes& dacl, Visit&& visit)
{
    if (dacl.empty())
        return;
    // The visitor gets a pointer into the vector itself. Edits made through it change the ACL,
    // which QvKeySecurityGrants relies on, and resizing the vector during the walk would leave the
    // pointer dangling.
    PACL acl = reinterpret_cast<PACL>(dacl.data());
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        LPVOID ace = nullptr;
        if (GetAce(acl, i, &ace))
            visit(static_cast<ACE_HEADER*>(ace));
    }
}

// An ACL of the ACEs given, in order.
QvKeySecurityBytes AclOf(const std::vector<QvKeySecurityBytes>& aces)
{
    // The ACL header takes 8 bytes, so a single allow entry for a SID with one subauthority, 4 + 4
    // + 12 = 20 bytes, makes an ACL of 28.
    DWORD size = sizeof(ACL);
    for (const QvKeySecurityBytes& ace : aces)
        size += (DWORD)ace.size();
    // ACL sizes are DWORD-aligned; every ACE already is.
    size = (size + 3) & ~3u;
    QvKeySecurityBytes acl(size, 0);
    InitializeAcl(reinterpret_cast<PACL>(acl.data()), size, ACL_REVISION);
    // MAXDWORD appends at the end, which keeps the given order; order matters because access
    // checks read entries from first to last.
    for (QvKeySecurityBytes ace : aces)
        AddAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, MAXDWORD, ace.data(), (DWORD)ace.size());
    return acl;
}

} // namespace

// Builds a SID under the NT authority: {32, 544} gives S-1-5-32-544, in 8 + 2 * 4 = 16 bytes. A
// SID holds at most 15 subauthorities.
QvKeySecurityBytes QvKeySecurityNtSid(std::initializer_list<DWORD> rids)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    QvKeySecurityBytes sid(GetSidLengthRequired((UCHAR)rids.size()));
    InitializeSid(sid.data(), &nt, (BYTE)rids.size());
    DWORD index = 0;
    for (DWORD rid : rids)
        *GetSidSubAuthority(sid.data(), index++) = rid;
    return sid;
}

// Replaces generic bits with the key rights they stand for and keeps the specific ones.
// GENERIC_READ with KEY_SET_VALUE, 0x80000002, gains KEY_READ, 0x20019, and comes out as 0x2001B.
ACCESS_MASK QvMapKeyAccess(ACCESS_MASK access)
{
    if (access & GENERIC_ALL)
        access |= KEY_ALL_ACCESS;
    if (access & GENERIC_READ)
        access |= KEY_READ;
    if (access & GENERIC_WRITE)
        access |= KEY_WRITE;
    if (access & GENERIC_EXECUTE)
        access |= KEY_EXECUTE;
    return access & ~(ACCESS_MASK)(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
}

// Checks a caller's descriptor and turns it into the stored self-relative form.
LONG QvKeySecurityCopy(PSECURITY_DESCRIPTOR given, QvKeySecurityBytes* copy)
{
    KeepLastError keep;
    SecurityParts parts;
    if (!Parse(given, &parts))
        return ERROR_INVALID_SECURITY_DESCR;
    return Build(parts, copy);
}

LONG QvKeySecurityMerge(const QvKeySecurityBytes& current, SECURITY_INFORMATION information,
                        const QvKeySecurityBytes& given, QvKeySecurityBytes* merged)
{
    KeepLastError keep;
    SecurityParts now, from;
    if (!Parse(given, &from))
        return ERROR_INVALID_SECURITY_DESCR;
    // An empty current descriptor is allowed and means starting from blank parts; one that is
    // there but does not parse is an error.
    if (!current.empty() && !Parse(current, &now))
        return ERROR_INVALID_SECURITY_DESCR;
    if (information & OWNER_SECURITY_INFORMATION)
        now.owner = from.owner;
    if (information & GROUP_SECURITY_INFORMATION)
        now.group = from.group;
    if (information & DACL_SECURITY_INFORMATION) {
        now.daclPresent = from.daclPresent;
        now.nullDacl = from.nullDacl;
        now.dacl = from.dacl;
        // An explicit request to protect wins. Otherwise the given descriptor's own protected bit
        // counts, unless the caller asks for unprotected. Both request flags matter only when the
        // DACL itself is being set.
        const bool protect = (information & PROTECTED_DACL_SECURITY_INFORMATION)
            || ((from.control & SE_DACL_PROTECTED) && !(information & UNPROTECTED_DACL_SECURITY_INFORMATION));
        // The old bit is cleared first, so earlier protection does not outlast a new, unprotected
        // DACL.
        now.control = (SECURITY_DESCRIPTOR_CONTROL)((now.control & ~SE_DACL_PROTECTED)
                                                    | (protect ? SE_DACL_PROTECTED : 0));
    }
    return Build(now, merged);
}

LONG QvKeySecuritySelect(const QvKeySecurityBytes& stored, SECURITY_INFORMATION information,
                         QvKeySecurityBytes* selected)
{
    KeepLastError keep;
    SecurityParts parts;
    if (!Parse(stored, &parts))
        return ERROR_INVALID_SECURITY_DESCR;
    // Parts that were not asked for are removed before rebuilding, so the caller receives only
    // what the information flags name.
    if (!(information & OWNER_SECURITY_INFORMATION))
        parts.owner.clear();
    if (!(information & GROUP_SECURITY_INFORMATION))
        parts.group.clear();
    if (!(information & DACL_SECURITY_INFORMATION)) {
        parts.daclPresent = false;
        parts.dacl.clear();
        // These bits describe the DACL, so they go when it does.
        parts.control &= (SECURITY_DESCRIPTOR_CONTROL)~(SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED);
    }
    return Build(parts, selected);
}

LONG QvKeySecurityForChild(const QvKeySecurityBytes& parent, const QvKeySecurityBytes& explicitGiven,
                           const QvKeySecurityBytes& creator, QvKeySecurityBytes* child)
{
    KeepLastError keep;
    // Cleared up front: success with an empty child means that the subkey gets no descriptor of
    // its own.
    child->clear();
    SecurityParts mine, above;
    if (!explicitGiven.empty() && !Parse(explicitGiven, &mine))
        return ERROR_INVALID_SECURITY_DESCR;
    std::vector<QvKeySecurityBytes> inherited;
    const bool protectedDacl = mine.daclPresent && (mine.control & SE_DACL_PROTECTED);
    // A parent that is empty or does not parse contributes nothing, and a protected explicit DACL
    // shuts the parent's entries out.
    if (!parent.empty() && !protectedDacl && Parse(parent, &above))
        ForEachAce(above.dacl, [&](ACE_HEADER* header) {
            // Subkeys are containers, so entries meant only for non-container objects are not
            // passed down.
            if (!(header->AceFlags & CONTAINER_INHERIT_ACE))
                return;
            QvKeySecurityBytes ace(reinterpret_cast<BYTE*>(header), reinterpret_cast<BYTE*>(header) + header->AceSize);
            // Inherit-only is dropped because the entry now applies to the subkey itself. Flags
            // 0x0A, container-inherit and inherit-only, become 0x12. With no-propagate, 0x06 first
            // becomes 0x16 and then 0x10, leaving just the inherited mark.
            BYTE flags = (BYTE)((header->AceFlags & ~INHERIT_ONLY_ACE) | INHERITED_ACE);
            // The ACE reaches the children only, not their own subkeys.
            if (flags & NO_PROPAGATE_INHERIT_ACE)
                flags &= (BYTE)~(CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE);
            reinterpret_cast<ACE_HEADER*>(ace.data())->AceFlags = flags;
            inherited.push_back(ace);
        });
    if (!mine.daclPresent && inherited.empty())
        return ERROR_SUCCESS;
    // A null DACL is left alone, since adding entries would turn access for everyone into a
    // restricted list.
    if (!inherited.empty() && !mine.nullDacl) {
        std::vector<QvKeySecurityBytes> aces;
        ForEachAce(mine.dacl, [&](ACE_HEADER* header) {
            // Inherited entries come from the parent as it is now, not from a copy.
            if (!(header->AceFlags & INHERITED_ACE))
                aces.emplace_back(reinterpret_cast<BYTE*>(header), reinterpret_cast<BYTE*>(header) + header->AceSize);
        });
        // Explicit entries go ahead of inherited ones, the usual Windows order, so the subkey's
        // own entries are considered first.
        aces.insert(aces.end(), inherited.begin(), inherited.end());
        mine.daclPresent = true;
        mine.dacl = AclOf(aces);
        mine.control |= SE_DACL_AUTO_INHERITED;
    }
    // The creator becomes owner only if the explicit descriptor names none.
    if (mine.owner.empty())
        mine.owner = creator;
    return Build(mine, child);
}

bool QvKeySecurityGrants(const QvKeySecurityBytes& stored, const QvKeySecurityBytes& account, ACCESS_MASK wanted)
{
    KeepLastError keep;
    SecurityParts parts;
    // An unknown account is refused before the DACL is looked at, so even a descriptor open to
    // everyone grants it nothing.
    if (account.empty() || !Parse(stored, &parts))
        return false;
    if (!parts.daclPresent || parts.nullDacl)
        return true;
    // Entries may carry generic rights; the walk compares key rights.
    ForEachAce(parts.dacl, [](ACE_HEADER* header) {
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        ace->Mask = QvMapKeyAccess(ace->Mask);
    });
    // The trustee keeps a pointer to these bytes, so the copy has to live until the rights have
    // been worked out.
    QvKeySecurityBytes sid = account;
    TRUSTEE_A trustee;
    BuildTrusteeWithSidA(&trustee, sid.data());
    ACCESS_MASK rights = 0;
    if (GetEffectiveRightsFromAclA(reinterpret_cast<PACL>(parts.dacl.data()), &trustee, &rights) != ERROR_SUCCESS)
        return false;
    // Ownership brings the rights to read the descriptor and change its DACL, whatever the entries
    // say, so they are added after the walk.
    if (!parts.owner.empty()
        && (EqualSid(parts.owner.data(), sid.data()) || QvSidIsMember(sid.data(), parts.owner.data())))
        rights |= READ_CONTROL | WRITE_DAC;
    // Every wanted bit must be granted: rights of 0x20019 do not satisfy 0x2001B. Generic bits in
    // wanted are not mapped here, so callers pass key rights.
    return (rights & wanted) == wanted;
}

// True when no entry that applies to the key lets anyone but administrators and the system read
// values or list subkeys. A missing or null DACL is open to everyone and so not private, while a
// DACL without entries is.
bool QvKeySecurityIsPrivate(const QvKeySecurityBytes& stored)
{
    KeepLastError keep;
    SecurityParts parts;
    if (!Parse(stored, &parts) || !parts.daclPresent || parts.nullDacl)
        return false;
    QvKeySecurityBytes administrators = QvKeySecurityNtSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
    QvKeySecurityBytes system = QvKeySecurityNtSid({SECURITY_LOCAL_SYSTEM_RID});
    bool readByOthers = false;
    ForEachAce(parts.dacl, [&](ACE_HEADER* header) {
        // Deny entries only take rights away; an inherit-only one guards the
        // subkeys, which are placed by their own descriptors.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            return;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        // Entries without either read right are passed over: KEY_WRITE, 0x20006, shares no bit
        // with the mask 0x9, so write access for others leaves the answer unchanged.
        if (!(QvMapKeyAccess(ace->Mask) & (KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS)))
            return;
        PSID sid = &ace->SidStart;
        if (!EqualSid(sid, administrators.data()) && !EqualSid(sid, system.data()))
            readByOthers = true;
    });
    return !readByOthers;
}
