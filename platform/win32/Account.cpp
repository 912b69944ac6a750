// Account lookups over the stand-in machine; see Account.h for the accounts
// and the group membership it knows.
#include "platform/win32/Account.h"
#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/WinError.h"
#include "platform/win32/internal/AccountSid.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A fixed account or group. The SID is kept as text and turned into bytes by SidBytes when
// compared; an empty domain means the name belongs to none.
struct WellKnown {
    const char* sid;
    const char* name;
    const char* domain;
    SID_NAME_USE use;
};

// Both look-ups take the first matching row and try this table before local accounts, so a name
// here hides a local account of the same name. A row needs a non-empty name, since
// LookupAccountSidA takes an empty one to mean not found.
const WellKnown kWellKnown[] = {
    {"S-1-0-0", "NULL SID", "", SidTypeWellKnownGroup},
    {"S-1-1-0", "Everyone", "", SidTypeWellKnownGroup},
    {"S-1-2-0", "LOCAL", "", SidTypeWellKnownGroup},
    {"S-1-3-0", "CREATOR OWNER", "", SidTypeWellKnownGroup},
    {"S-1-3-1", "CREATOR GROUP", "", SidTypeWellKnownGroup},
    {"S-1-5-2", "NETWORK", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-4", "INTERACTIVE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-6", "SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-7", "ANONYMOUS LOGON", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-11", "Authenticated Users", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-18", "SYSTEM", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-19", "LOCAL SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-20", "NETWORK SERVICE", "NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-32", "BUILTIN", "BUILTIN", SidTypeDomain},
    {"S-1-5-32-544", "Administrators", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-545", "Users", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-546", "Guests", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-547", "Power Users", "BUILTIN", SidTypeAlias},
    {"S-1-5-32-550", "Print Operators", "BUILTIN", SidTypeAlias},
};

// Lets a caller set the error and return FALSE in a single statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Binary SID of a text of the form S-1-<authority>-<sub>...; the texts here are
// our own, so the decimal authority form is all it needs.
std::vector<BYTE> SidBytes(const std::string& text)
{
    // Header of 8 bytes: revision, number of sub-authorities, then six bytes of authority.
    // Sub-authorities are appended after it, four bytes apiece.
    std::vector<BYTE> sid(8, 0);
    sid[0] = SID_REVISION;
    // Skips "S-1-", so the text must have at least those four characters.
    const char* p = text.c_str() + 4;
    char* end = nullptr;
    unsigned long long authority = std::strtoull(p, &end, 10);
    // The authority is stored high byte first, the sub-authorities low byte first. "S-1-5-32-544"
    // puts 5 in byte 7, then appends 20 00 00 00 and 20 02 00 00 in hex, giving a count of 2 and
    // 16 bytes in all.
    for (int i = 0; i < 6; ++i)
        sid[2 + i] = (BYTE)(authority >> (8 * (5 - i)));
    while (*end == '-') {
        DWORD sub = (DWORD)std::strtoul(end + 1, &end, 10);
        for (int i = 0; i < 4; ++i)
            sid.push_back((BYTE)(sub >> (8 * i)));
        ++sid[1];
    }
    return sid;
}

// The lengths are compared first, so memcmp stays inside both SIDs. The SID must already be valid,
// because its length is worked out from its own count byte.
bool SameSid(PSID sid, const std::vector<BYTE>& bytes)
{
    return GetLengthSid(sid) == bytes.size() && std::memcmp(sid, bytes.data(), bytes.size()) == 0;
}

// Name of the effective user of the process, or an empty string if the password database has no
// entry for it; callers have to check for that.
std::string HostUser()
{
    if (passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name;
    return std::string();
}

bool IsHostUser(const std::string& name)
{
    passwd entry;
    passwd* result = nullptr;
    char buffer[4096];
    // getpwnam_r also returns 0 when there is no such user and then leaves result null, so both
    // are tested.
    return ::getpwnam_r(name.c_str(), &entry, buffer, sizeof(buffer), &result) == 0 && result;
}

// The local account whose name matches without regard to case, as given by its owner.
bool FindLocalAccount(const std::string& name, std::string& found)
{
    // These three match in any letter case and come back in the spelling listed here. Host users
    // are tried afterwards through the password database, and their name comes back as the caller
    // wrote it.
    for (std::string candidate : {QvAccountName(), std::string("Administrator"), std::string("Guest")}) {
        if (::strcasecmp(candidate.c_str(), name.c_str()) == 0) {
            found = candidate;
            return true;
        }
    }
    if (IsHostUser(name)) {
        found = name;
        return true;
    }
    return false;
}

// The local account of a SID, by comparing it with the SID of every account.
bool FindLocalAccountOfSid(PSID sid, std::string& found)
{
    // A SID is not converted back to a name; the SID of each candidate is built and compared
    // instead, with the password database walked last.
    for (std::string candidate : {QvAccountName(), std::string("Administrator"), std::string("Guest")}) {
        if (SameSid(sid, SidBytes(QvAccountSid(candidate)))) {
            found = candidate;
            return true;
        }
    }
    // getpwent steps through one position shared by the whole process, so two walks at once would
    // skip each other's entries.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    ::setpwent();
    bool match = false;
    while (passwd* pw = ::getpwent()) {
        if (SameSid(sid, SidBytes(QvAccountSid(pw->pw_name)))) {
            found = pw->pw_name;
            match = true;
            // Leaves the loop rather than the function so that the database is closed on this path
            // too; the name has been copied out by then.
            break;
        }
    }
    ::endpwent();
    return match;
}

// Whether the SID lies in this computer's account domain.
bool IsLocalAccountSid(PSID sid)
{
    // Built just for its domain part: the last four bytes, the RID, are left out of the comparison
    // below.
    std::vector<BYTE> any = SidBytes(QvAccountSid(""));
    // With equal counts both SIDs have the same length, which keeps the memcmp within the caller's
    // SID.
    BYTE count = *GetSidSubAuthorityCount(sid);
    // Same authority and the same domain sub-authorities, then one RID.
    return count == any[1] && std::memcmp(sid, any.data(), any.size() - 4) == 0;
}

// Tests for the SYSTEM account's SID, unlike IsLocalSystem below, which tests a computer name.
bool LocalSystem(PSID sid)
{
    return SameSid(sid, SidBytes("S-1-5-18"));
}

// A null or empty name means this computer. Leading backslashes are skipped, so the name matches
// with or without them, in any letter case.
bool IsLocalSystem(LPCSTR systemName)
{
    if (!systemName || !*systemName)
        return true;
    while (*systemName == '\\')
        ++systemName;
    return ::strcasecmp(systemName, QvComputerName().c_str()) == 0;
}

// Does no size check: the caller must have made sure of room for the text and its terminator. The
// length reported leaves the terminator out, so "BUILTIN" takes 8 bytes and reports 7.
BOOL CopyOut(const std::string& text, LPSTR buffer, LPDWORD length)
{
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = (DWORD)text.size();
    return TRUE;
}

std::string PowerUsersFile()
{
    return QvMachineDir() + "/power-users";
}

// Reads the file anew on every call, so a change takes effect at once. One account per line, blank
// lines skipped; a file that cannot be opened gives an empty list.
std::vector<std::string> PowerUsers()
{
    std::vector<std::string> accounts;
    std::ifstream in(PowerUsersFile());
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            accounts.push_back(line);
    return accounts;
}

bool IsPowerUser(PSID member)
{
    for (const std::string& account : PowerUsers())
        if (SameSid(member, SidBytes(QvAccountSid(account))))
            return true;
    return false;
}

} // namespace

bool QvSetPowerUser(const char* account, bool member)
{
    std::vector<std::string> accounts;
    // Drops the account in any spelling before it is added back, so setting a member twice leaves
    // one entry, and clearing one that is not listed keeps the others.
    for (const std::string& known : PowerUsers())
        if (::strcasecmp(known.c_str(), account) != 0)
            accounts.push_back(known);
    if (member)
        accounts.push_back(account);
    std::string text;
    for (const std::string& known : accounts)
        text += known + '\n';
    return QvWritePrivateFile(PowerUsersFile(), text, false);
}

BOOL WINAPI LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidLength, LPSTR domainName,
                               LPDWORD domainLength, PSID_NAME_USE use)
{
    // The SID and domain buffers may be null; that is how a caller asks for the sizes, answered
    // further down.
    if (!accountName || !sidLength || !domainLength || !use)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsLocalSystem(systemName))
        return Fail(ERROR_NONE_MAPPED);
    std::string name = accountName;
    std::string domain;
    bool domainGiven = false;
    // Splits at the first backslash: "BUILTIN\Users" gives domain "BUILTIN" and name "Users". A
    // leading backslash gives an empty but stated domain, which matches only table rows that have
    // none.
    if (size_t slash = name.find('\\'); slash != std::string::npos) {
        domain = name.substr(0, slash);
        name = name.substr(slash + 1);
        domainGiven = true;
    }
    std::vector<BYTE> bytes;
    std::string foundDomain;
    SID_NAME_USE foundUse = SidTypeUnknown;
    for (const WellKnown& w : kWellKnown) {
        if (::strcasecmp(w.name, name.c_str()) == 0 && (!domainGiven || ::strcasecmp(w.domain, domain.c_str()) == 0)) {
            bytes = SidBytes(w.sid);
            foundDomain = w.domain;
            foundUse = w.use;
            break;
        }
    }
    std::string local;
    // Reached with no bytes only when the table had no match. A stated domain must then be this
    // computer's name.
    if (bytes.empty() && (!domainGiven || ::strcasecmp(domain.c_str(), QvComputerName().c_str()) == 0)
        && !name.empty() && FindLocalAccount(name, local)) {
        bytes = SidBytes(QvAccountSid(local));
        foundDomain = QvComputerName();
        foundUse = SidTypeUser;
    }
    if (bytes.empty())
        return Fail(ERROR_NONE_MAPPED);
    // The domain length is compared with <= because the terminator needs a place as well. If any
    // buffer is missing or short, both required sizes are reported and no buffer is written.
    if (!sid || *sidLength < bytes.size() || !domainName || *domainLength <= foundDomain.size()) {
        *sidLength = (DWORD)bytes.size();
        *domainLength = (DWORD)foundDomain.size() + 1;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(sid, bytes.data(), bytes.size());
    *sidLength = (DWORD)bytes.size();
    *use = foundUse;
    return CopyOut(foundDomain, domainName, domainLength);
}

BOOL WINAPI LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameLength, LPSTR domainName,
                              LPDWORD domainLength, PSID_NAME_USE use)
{
    // Checked before everything else because the comparisons below read the SID's length from the
    // SID itself.
    if (!IsValidSid(sid))
        return Fail(ERROR_INVALID_SID);
    if (!nameLength || !domainLength || !use)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsLocalSystem(systemName))
        return Fail(ERROR_NONE_MAPPED);
    std::string foundName;
    std::string foundDomain;
    SID_NAME_USE foundUse = SidTypeUnknown;
    for (const WellKnown& w : kWellKnown) {
        if (SameSid(sid, SidBytes(w.sid))) {
            foundName = w.name;
            foundDomain = w.domain;
            foundUse = w.use;
            break;
        }
    }
    // The domain check comes first and spares a walk through the password database for SIDs that
    // cannot be local accounts.
    if (foundName.empty() && IsLocalAccountSid(sid) && FindLocalAccountOfSid(sid, foundName)) {
        foundDomain = QvComputerName();
        foundUse = SidTypeUser;
    }
    if (foundName.empty())
        return Fail(ERROR_NONE_MAPPED);
    // Both buffers are checked before either is filled, so a failed call leaves no half answer;
    // the sizes reported include the terminators.
    if (!name || *nameLength <= foundName.size() || !domainName || *domainLength <= foundDomain.size()) {
        *nameLength = (DWORD)foundName.size() + 1;
        *domainLength = (DWORD)foundDomain.size() + 1;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *use = foundUse;
    CopyOut(foundName, name, nameLength);
    return CopyOut(foundDomain, domainName, domainLength);
}

std::vector<BYTE> QvAccountSidBytes(const std::string& accountName)
{
    return SidBytes(QvAccountSid(accountName));
}

bool QvSidIsAdministrator(PSID member)
{
    // Held in a variable because QvSidIsMember receives a bare pointer to these bytes and they
    // must outlive the call.
    std::vector<BYTE> administrators = SidBytes("S-1-5-32-544");
    return QvSidIsMember(member, administrators.data());
}

// Membership follows fixed rules for a few groups, plus the stored list for power users. A group
// not named here has no members, and a SID is not a member of itself merely by being equal.
bool QvSidIsMember(PSID member, PSID group)
{
    if (!IsValidSid(member) || !IsValidSid(group))
        return false;
    // Counts SIDs in this computer's domain and SYSTEM; this decides Authenticated Users. Users,
    // by contrast, leaves SYSTEM out.
    const bool account = IsLocalAccountSid(member) || LocalSystem(member);
    if (SameSid(group, SidBytes("S-1-1-0")))
        return true;
    if (SameSid(group, SidBytes("S-1-5-11")))
        return account;
    if (SameSid(group, SidBytes("S-1-5-32-545")))
        return IsLocalAccountSid(member);
    if (SameSid(group, SidBytes("S-1-5-32-547")))
        return IsPowerUser(member);
    if (SameSid(group, SidBytes("S-1-5-32-544"))) {
        if (LocalSystem(member))
            return true;
        // The user running the process counts as an administrator along with the two fixed names.
        // HostUser may return an empty string, which is skipped so that no SID is built from it.
        for (const std::string& admin : {std::string("Administrator"), std::string("root"), HostUser()})
            if (!admin.empty() && SameSid(member, SidBytes(QvAccountSid(admin))))
                return true;
    }
    return false;
}
