/*
 * Turns security descriptors and SIDs into byte vectors and works out which access rights an
 * account holds on a printer, print server or document. Every descriptor that arrives as bytes
 * goes through ParseSecurity, which splits it into owner, group and DACL after bounds checks, and
 * the access walk, the validity test and the merge all work on those parts. New descriptors take
 * the opposite path, from parts to one self-relative block. Failures show as an empty vector,
 * false or zero rights, so callers must test for these. There is no shared mutable state.
 */
#include "platform/spooler/internal/PrinterAccess.h"

#include <cstdlib>
#include <cstring>

#include "platform/spooler/WinSpool.h"
#include "platform/win32/Account.h"
#include "platform/win32/SecurityParts.h"

namespace {

const char kAdministrators[] = "S-1-5-32-544";
const char kSystem[] = "S-1-5-18";
const char kCreatorOwner[] = "S-1-3-0";
const char kEveryone[] = "S-1-1-0";

// The parts of a self-relative descriptor, each checked to lie inside it.
typedef QvSecurityParts SecurityParts;

// An offset of zero means the descriptor has no such SID: the call succeeds and leaves sid
// untouched, so an empty vector later stands for an absent owner or group.
bool SidAt(const QvBytes& sd, DWORD offset, QvBytes* sid)
{
    if (offset == 0)
        return true;
    // Comparing offset with the size first keeps the unsigned subtraction from wrapping. Eight
    // bytes are the fixed head of a SID, which must be there before the sub-authority count at
    // offset + 1 is read.
    if (offset > sd.size() || sd.size() - offset < 8)
        return false;
    DWORD length = 8 + 4u * sd[offset + 1];
    if (sd[offset] != SID_REVISION || sd[offset + 1] > SID_MAX_SUB_AUTHORITIES || sd.size() - offset < length)
        return false;
    sid->assign(sd.begin() + offset, sd.begin() + offset + length);
    return true;
}

// Expects freshly constructed parts, since nullDacl is only ever set to true and absent SIDs are
// not cleared. On failure some fields may already be filled. The SACL offset is not read, so parts
// carry no SACL.
bool ParseSecurity(const QvBytes& sd, SecurityParts* parts)
{
    SECURITY_DESCRIPTOR_RELATIVE header;
    if (sd.size() < sizeof(header))
        return false;
    std::memcpy(&header, sd.data(), sizeof(header));
    if (header.Revision != SECURITY_DESCRIPTOR_REVISION || !(header.Control & SE_SELF_RELATIVE))
        return false;
    parts->control = header.Control;
    if (!SidAt(sd, header.Owner, &parts->owner) || !SidAt(sd, header.Group, &parts->group))
        return false;
    parts->daclPresent = (header.Control & SE_DACL_PRESENT) != 0;
    if (!parts->daclPresent)
        return true;
    // A DACL flagged present but with offset zero is a null DACL, which grants everything. It
    // differs from a DACL with no entries, which grants nothing by itself.
    if (header.Dacl == 0) {
        parts->nullDacl = true;
        return true;
    }
    if (header.Dacl > sd.size() || sd.size() - header.Dacl < sizeof(ACL))
        return false;
    ACL acl;
    // Copied out because the offset comes from the descriptor and need not be aligned for an ACL.
    std::memcpy(&acl, sd.data() + header.Dacl, sizeof(acl));
    if (acl.AclSize < sizeof(ACL) || sd.size() - header.Dacl < acl.AclSize)
        return false;
    parts->dacl.assign(sd.begin() + header.Dacl, sd.begin() + header.Dacl + acl.AclSize);
    return IsValidAcl(reinterpret_cast<PACL>(parts->dacl.data())) != FALSE;
}

QvBytes BuildSecurity(const SecurityParts& parts)
{
    return QvBuildSelfRelativeSecurity(parts);
}

struct AceSpec {
    const char* sid;
    BYTE flags;
    ACCESS_MASK mask;
};

QvBytes SecurityOf(const QvBytes& owner, const QvBytes& group, std::initializer_list<AceSpec> aces)
{
    BYTE buffer[512];
    PACL acl = reinterpret_cast<PACL>(buffer);
    InitializeAcl(acl, sizeof(buffer), ACL_REVISION);
    for (const AceSpec& ace : aces) {
        QvBytes sid = QvSidFromText(ace.sid);
        AddAccessAllowedAceEx(acl, ACL_REVISION, ace.flags, ace.mask, sid.data());
    }
    SecurityParts parts;
    parts.owner = owner;
    parts.group = group;
    parts.daclPresent = true;
    parts.dacl.assign(buffer, buffer + acl->AclSize);
    return BuildSecurity(parts);
}

bool SameSid(const QvBytes& a, const BYTE* b, DWORD bLength)
{
    return a.size() == bLength && std::memcmp(a.data(), b, bLength) == 0;
}

} // namespace

QvBytes QvSidFromText(const std::string& text)
{
    if (text.compare(0, 2, "S-") != 0 && text.compare(0, 2, "s-") != 0)
        return {};
    std::vector<unsigned long long> numbers;
    size_t pos = 2;
    // The bound includes text.size() so that a trailing "-" yields one more, empty component and
    // is rejected below instead of being ignored.
    while (pos <= text.size()) {
        size_t end = text.find('-', pos);
        if (end == std::string::npos)
            end = text.size();
        // Fifteen digits are enough for any 48-bit authority and can't overflow strtoull, so the
        // range checks further down see the true value.
        if (end == pos || end - pos > 15)
            return {};
        for (size_t i = pos; i < end; ++i)
            if (text[i] < '0' || text[i] > '9')
                return {};
        numbers.push_back(std::strtoull(text.substr(pos, end - pos).c_str(), nullptr, 10));
        pos = end + 1;
    }
    // Revision, authority and at least one sub-authority.
    if (numbers.size() < 3 || numbers.size() - 2 > SID_MAX_SUB_AUTHORITIES || numbers[0] != SID_REVISION
        || numbers[1] >= (1ull << 48))
        return {};
    // "S-1-5-32-544" gives the numbers 1, 5, 32 and 544, so two sub-authorities and 8 + 4 * 2 = 16
    // bytes.
    QvBytes sid(8 + 4 * (numbers.size() - 2));
    sid[0] = SID_REVISION;
    sid[1] = (BYTE)(numbers.size() - 2);
    // The authority is stored with its high byte first, so 5 becomes 0 0 0 0 0 5, while the
    // sub-authorities below keep the machine's own byte order.
    for (int i = 0; i < 6; ++i)
        sid[2 + i] = (BYTE)(numbers[1] >> (8 * (5 - i)));
    for (size_t i = 2; i < numbers.size(); ++i) {
        if (numbers[i] > 0xFFFFFFFFull)
            return {};
        DWORD sub = (DWORD)numbers[i];
        std::memcpy(&sid[8 + 4 * (i - 2)], &sub, 4);
    }
    return sid;
}

QvBytes QvDefaultPrinterSecurity(const QvBytes& ownerSid)
{
    // With these flags an entry is skipped when the printer itself is checked and counts only for
    // its documents. Everyone's entry lacks them, so it lets an account use the printer without
    // giving it rights over other people's documents.
    const BYTE jobs = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;
    return SecurityOf(ownerSid, QvSidFromText(kSystem),
                      {{kAdministrators, 0, PRINTER_ALL_ACCESS},
                       {kAdministrators, jobs, JOB_ALL_ACCESS},
                       {kCreatorOwner, jobs, JOB_ALL_ACCESS},
                       {kEveryone, 0, PRINTER_EXECUTE}});
}

QvBytes QvDefaultServerSecurity()
{
    return SecurityOf(QvSidFromText(kSystem), QvSidFromText(kSystem),
                      {{kAdministrators, 0, SERVER_ALL_ACCESS},
                       {kSystem, 0, SERVER_ALL_ACCESS},
                       {kEveryone, 0, SERVER_EXECUTE}});
}

ACCESS_MASK QvMapSpoolerRights(ACCESS_MASK rights, bool server)
{
    // Specific and standard rights pass through unchanged; the generic bits are removed and
    // replaced by what they mean for a server or a printer.
    ACCESS_MASK mapped = rights & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (rights & GENERIC_READ)
        mapped |= server ? SERVER_READ : PRINTER_READ;
    if (rights & GENERIC_WRITE)
        mapped |= server ? SERVER_WRITE : PRINTER_WRITE;
    if (rights & GENERIC_EXECUTE)
        mapped |= server ? SERVER_EXECUTE : PRINTER_EXECUTE;
    if (rights & GENERIC_ALL)
        mapped |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    return mapped;
}

namespace {

// The walk of the DACL for the object itself, or (with a job owner) for a
// document: then only the ACEs that documents inherit count, CREATOR OWNER
// standing for the document's owner.
ACCESS_MASK Granted(const QvBytes& security, const QvBytes& accountSid, bool server, const QvBytes* jobOwner)
{
    SecurityParts parts;
    // An unknown account or an unreadable descriptor gets no rights. This has to come before the
    // next test, as a failed parse can leave daclPresent false, which would otherwise grant
    // everything.
    if (accountSid.empty() || !ParseSecurity(security, &parts))
        return 0;
    if (!parts.daclPresent || parts.nullDacl)
        return QvMapSpoolerRights(GENERIC_ALL, server) | STANDARD_RIGHTS_ALL;
    QvBytes account = accountSid;
    ACCESS_MASK granted = 0;
    // The owner may always read and change the DACL, whatever it says.
    if (!jobOwner
        && (parts.owner == accountSid || (!parts.owner.empty() && QvSidIsMember(account.data(), parts.owner.data()))))
        granted = READ_CONTROL | WRITE_DAC;
    ACCESS_MASK denied = 0;
    const ACL* acl = reinterpret_cast<const ACL*>(parts.dacl.data());
    size_t offset = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount && offset + 8 <= parts.dacl.size(); ++i) {
        const BYTE* ace = parts.dacl.data() + offset;
        WORD aceSize;
        std::memcpy(&aceSize, ace + 2, 2);
        // Without a believable size the next entry can't be found, so the walk ends and keeps what
        // was granted so far. A size of zero would otherwise never advance the offset.
        if (aceSize < 8 || offset + aceSize > parts.dacl.size())
            break;
        offset += aceSize;
        BYTE type = ace[0];
        // Sixteen bytes are the 4-byte header, the 4-byte mask and the smallest SID head of 8.
        if ((type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_DENIED_ACE_TYPE) || aceSize < 16)
            continue;
        if (jobOwner ? !(ace[1] & OBJECT_INHERIT_ACE) : (ace[1] & INHERIT_ONLY_ACE) != 0)
            continue;
        QvBytes aceSid(ace + 8, ace + aceSize);
        if (aceSid.size() < 8 || aceSid.size() < 8u + 4u * aceSid[1])
            continue;
        // Bytes after the SID are cut off because the comparisons below also compare lengths.
        aceSid.resize(8 + 4 * aceSid[1]);
        if (jobOwner && aceSid == QvSidFromText(kCreatorOwner))
            aceSid = *jobOwner;
        if (!SameSid(accountSid, aceSid.data(), (DWORD)aceSid.size()) && !QvSidIsMember(account.data(), aceSid.data()))
            continue;
        ACCESS_MASK mask;
        std::memcpy(&mask, ace + 4, 4);
        mask = QvMapSpoolerRights(mask, server);
        // The first entry to mention a right decides it. Denying 0x8 and then allowing 0xC grants
        // 0x4, while the reverse order grants 0xC. The rights given to the owner before the loop
        // withstand a later deny for the same reason.
        if (type == ACCESS_ALLOWED_ACE_TYPE)
            granted |= mask & ~denied;
        else
            denied |= mask & ~granted;
    }
    return granted;
}

} // namespace

ACCESS_MASK QvGrantedRights(const QvBytes& security, const QvBytes& accountSid, bool server)
{
    return Granted(security, accountSid, server, nullptr);
}

// Passing a job owner also switches off the printer owner's automatic READ_CONTROL and WRITE_DAC,
// so owning the printer gives no rights over a document by itself.
ACCESS_MASK QvJobRights(const QvBytes& printerSecurity, const QvBytes& ownerSid, const QvBytes& accountSid)
{
    return Granted(printerSecurity, accountSid, false, &ownerSid);
}

bool QvIsValidSecurity(const QvBytes& security)
{
    SecurityParts parts;
    return ParseSecurity(security, &parts);
}

QvBytes QvSelfRelativeSecurity(PSECURITY_DESCRIPTOR security)
{
    if (!security || !IsValidSecurityDescriptor(security))
        return {};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(security, &control, &revision);
    QvBytes bytes;
    if (control & SE_SELF_RELATIVE) {
        DWORD length = GetSecurityDescriptorLength(security);
        bytes.assign(static_cast<BYTE*>(security), static_cast<BYTE*>(security) + length);
    } else {
        DWORD length = 0;
        // The first call has no buffer and only asks for the length; the second one fills the
        // bytes.
        MakeSelfRelativeSD(security, nullptr, &length);
        bytes.resize(length);
        if (length == 0 || !MakeSelfRelativeSD(security, bytes.data(), &length))
            return {};
    }
    return QvIsValidSecurity(bytes) ? bytes : QvBytes{};
}

// Parts missing from change keep their current value. If change can't be parsed, the result is
// empty and ownerChanged is not written.
QvBytes QvMergeSecurity(const QvBytes& current, const QvBytes& change, bool* ownerChanged)
{
    SecurityParts now, given;
    if (!ParseSecurity(change, &given))
        return {};
    // Reset because a failed parse may have filled some fields. Any owner in change then counts as
    // a new one.
    if (!ParseSecurity(current, &now))
        now = SecurityParts{};
    *ownerChanged = !given.owner.empty() && given.owner != now.owner;
    if (!given.owner.empty())
        now.owner = given.owner;
    if (!given.group.empty())
        now.group = given.group;
    // Control travels with the DACL because its flags describe that DACL. A null DACL in change
    // replaces the current entries too, which opens the object to every account.
    if (given.daclPresent) {
        now.daclPresent = true;
        now.nullDacl = given.nullDacl;
        now.dacl = given.dacl;
        now.control = given.control;
    }
    return BuildSecurity(now);
}
