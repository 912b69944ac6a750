#pragma once
// Account lookups of the Windows API over the stand-in machine. The well-known
// SIDs carry their English names. The local accounts are the host's users, the
// current account (platform/win32/Machine.h), "Administrator" and "Guest", in
// the computer's domain with the SIDs of QvAccountSid. Membership: every
// account is in Everyone and Authenticated Users and every local account in
// Users; Administrators holds SYSTEM, "Administrator", root and the host user
// that runs the process (not another account that QUORVANE_USER names);
// Power Users holds the accounts a machine setting adds (QvSetPowerUser).
#include "platform/win32/LastError.h"
#include "platform/win32/Security.h"
#include "platform/win32/Types.h"

typedef enum _SID_NAME_USE {
    SidTypeUser = 1,
    SidTypeGroup,
    SidTypeDomain,
    SidTypeAlias,
    SidTypeWellKnownGroup,
    SidTypeDeletedAccount,
    SidTypeInvalid,
    SidTypeUnknown,
    SidTypeComputer,
    SidTypeLabel
} SID_NAME_USE, *PSID_NAME_USE;

extern "C" {
// The system name must be null or this computer's. The name may be given as
// "DOMAIN\name". Short buffers fail with ERROR_INSUFFICIENT_BUFFER and the sizes
// needed (the domain's with its terminating zero); unknown names with
// ERROR_NONE_MAPPED.
QVAPI BOOL WINAPI LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidLength,
                                     LPSTR domainName, LPDWORD domainLength, PSID_NAME_USE use);
QVAPI BOOL WINAPI LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameLength, LPSTR domainName,
                                    LPDWORD domainLength, PSID_NAME_USE use);
}

inline BOOL LookupAccountName(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidLength, LPSTR domainName,
    LPDWORD domainLength, PSID_NAME_USE use)
{
    return LookupAccountNameA(systemName, accountName, sid, sidLength, domainName, domainLength, use);
}
inline BOOL LookupAccountSid(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameLength, LPSTR domainName,
    LPDWORD domainLength, PSID_NAME_USE use)
{
    return LookupAccountSidA(systemName, sid, name, nameLength, domainName, domainLength, use);
}

// Whether the account or group of the first SID is a member of the group of
// the second, by the rules above.
QVAPI bool QvSidIsMember(PSID member, PSID group);
// Whether the SID's account is a member of BUILTIN\Administrators.
QVAPI bool QvSidIsAdministrator(PSID member);

// Adds the account to BUILTIN\Power Users or takes it out again; kept in
// the machine folder, so the programs a test starts see it too.
QVAPI bool QvSetPowerUser(const char* account, bool member);
