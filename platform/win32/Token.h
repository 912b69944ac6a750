#pragma once
// Access tokens of the Windows API as the spooler and its port monitors use
// them: a token names an account and a terminal-server session; a thread may
// impersonate one, and while it does, the current account of the platform
// (QvAccountName) is the token's. Where it differs from Windows: a token's
// groups are those its account belongs to when they are asked for (Everyone,
// Administrators, Users, Power Users and Authenticated Users, by the
// membership platform/win32/Account.h gives), all enabled and mandatory but
// those a machine setting marks deny-only (QvSetDenyOnlyGroup); tokens carry
// no privileges, access masks and impersonation levels are taken as given,
// and the process's session is QUORVANE_SESSION (default 1) for the
// machine's owner and root, the services' session 0 for any other host user
// (platform/win32/ProcessEnvironment.h).
#include "platform/win32/Handle.h"
#include "platform/win32/Security.h"
#include "platform/win32/Types.h"

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ADJUST_SESSIONID 0x0100
#define TOKEN_ALL_ACCESS 0x000F01FF
#define TOKEN_READ 0x00020008

typedef enum _SECURITY_IMPERSONATION_LEVEL {
    SecurityAnonymous,
    SecurityIdentification,
    SecurityImpersonation,
    SecurityDelegation
} SECURITY_IMPERSONATION_LEVEL, *PSECURITY_IMPERSONATION_LEVEL;

typedef enum _TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation } TOKEN_TYPE, *PTOKEN_TYPE;

typedef enum _TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenGroups,
    TokenPrivileges,
    TokenOwner,
    TokenPrimaryGroup,
    TokenDefaultDacl,
    TokenSource,
    TokenType,
    TokenImpersonationLevel,
    TokenStatistics,
    TokenRestrictedSids,
    TokenSessionId
} TOKEN_INFORMATION_CLASS, *PTOKEN_INFORMATION_CLASS;

typedef struct _SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
} SID_AND_ATTRIBUTES, *PSID_AND_ATTRIBUTES;

typedef struct _TOKEN_USER {
    SID_AND_ATTRIBUTES User;
} TOKEN_USER, *PTOKEN_USER;

#define SE_GROUP_MANDATORY 0x00000001
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002
#define SE_GROUP_ENABLED 0x00000004
#define SE_GROUP_OWNER 0x00000008
#define SE_GROUP_USE_FOR_DENY_ONLY 0x00000010

#ifndef ANYSIZE_ARRAY
#define ANYSIZE_ARRAY 1
#endif

typedef struct _TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[ANYSIZE_ARRAY];
} TOKEN_GROUPS, *PTOKEN_GROUPS;

extern "C" {
QVAPI BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// ERROR_NO_TOKEN when the thread impersonates nobody. Only the current
// thread's pseudo handle (GetCurrentThread) is taken.
QVAPI BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD desiredAccess, BOOL openAsSelf, PHANDLE token);
QVAPI BOOL WINAPI DuplicateTokenEx(HANDLE existingToken, DWORD desiredAccess, LPSECURITY_ATTRIBUTES attributes,
                                   SECURITY_IMPERSONATION_LEVEL impersonationLevel, TOKEN_TYPE tokenType,
                                   PHANDLE newToken);
// TokenUser, TokenGroups, TokenSessionId and TokenType; other classes fail with
// ERROR_INVALID_PARAMETER. A short buffer fails with ERROR_INSUFFICIENT_BUFFER
// and the size in *returnLength.
QVAPI BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                                      DWORD informationLength, PDWORD returnLength);
QVAPI BOOL WINAPI ImpersonateLoggedOnUser(HANDLE token);
QVAPI BOOL WINAPI RevertToSelf(void);
// The pseudo handle of the calling thread, (HANDLE)-2; it is not in the handle table.
QVAPI HANDLE WINAPI GetCurrentThread(void);
}

// The session of this process.
QVAPI DWORD QvProcessSessionId();
// Marks the group (a name LookupAccountName knows) deny-only in every token,
// or enabled again; kept in the machine folder, so the programs a test
// starts see it too. False for a name that is no group.
QVAPI bool QvSetDenyOnlyGroup(const char* group, bool denyOnly);
