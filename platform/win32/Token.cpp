// Tokens over plain records of account and session; the impersonation of a
// thread is a thread-local reference to such a record.
#include "platform/win32/Token.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/Process.h"
#include "platform/win32/ProcessEnvironment.h"
#include "platform/win32/TokenIdentity.h"

namespace {

class Token : public QvHandleObject
{
public:
    Token(std::string account, DWORD session, TOKEN_TYPE type) : m_account(std::move(account)), m_session(session), m_type(type)
    {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidLength = sizeof(sid);
        char domain[256];
        DWORD domainLength = sizeof(domain);
        SID_NAME_USE use;
        if (LookupAccountNameA(nullptr, m_account.c_str(), sid, &sidLength, domain, &domainLength, &use))
            m_sid.assign(sid, sid + GetLengthSid(sid));
    }

    std::string m_account;
    DWORD m_session;
    TOKEN_TYPE m_type;
    std::vector<BYTE> m_sid;
};

thread_local std::shared_ptr<Token> t_impersonated;

// The groups a token lists, in this order, when its account is a member.
const char* const kTokenGroups[] = {"Everyone", "BUILTIN\\Administrators", "BUILTIN\\Users", "BUILTIN\\Power Users",
                                    "NT AUTHORITY\\Authenticated Users"};

std::string DenyOnlyFile()
{
    return QvMachineDir() + "/deny-only-groups";
}

std::vector<std::string> DenyOnlyGroups()
{
    std::vector<std::string> groups;
    std::ifstream in(DenyOnlyFile());
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            groups.push_back(line);
    return groups;
}

// The SID of a group's name and its text for the setting, empty for a name
// that is no group.
std::vector<BYTE> GroupSid(const char* name)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (!name || !LookupAccountNameA(nullptr, name, sid, &sidLength, domain, &domainLength, &use) ||
        (use != SidTypeAlias && use != SidTypeWellKnownGroup && use != SidTypeGroup))
        return {};
    return std::vector<BYTE>(sid, sid + sidLength);
}

std::string HexOf(const std::vector<BYTE>& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// TOKEN_GROUPS with its SIDs behind the array; the SID pointers hold each
// SID's offset until PointGroupsAtSids makes them addresses in the caller's
// buffer.
std::vector<BYTE> GroupsRecord(std::vector<BYTE> account)
{
    const std::vector<std::string> denyOnly = DenyOnlyGroups();
    std::vector<std::vector<BYTE>> sids;
    std::vector<DWORD> attributes;
    for (const char* name : kTokenGroups) {
        std::vector<BYTE> group = GroupSid(name);
        if (group.empty() || !QvSidIsMember(account.data(), group.data()))
            continue;
        const bool deny = std::find(denyOnly.begin(), denyOnly.end(), HexOf(group)) != denyOnly.end();
        attributes.push_back(deny ? SE_GROUP_USE_FOR_DENY_ONLY
                                  : SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED);
        sids.push_back(std::move(group));
    }
    const size_t header = offsetof(TOKEN_GROUPS, Groups) + sids.size() * sizeof(SID_AND_ATTRIBUTES);
    std::vector<BYTE> out(std::max(header, sizeof(TOKEN_GROUPS)));
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(out.data());
    groups->GroupCount = (DWORD)sids.size();
    for (size_t i = 0; i < sids.size(); ++i) {
        groups = reinterpret_cast<TOKEN_GROUPS*>(out.data());
        groups->Groups[i].Sid = reinterpret_cast<PSID>(out.size());
        groups->Groups[i].Attributes = attributes[i];
        out.insert(out.end(), sids[i].begin(), sids[i].end());
    }
    return out;
}

void PointGroupsAtSids(TOKEN_GROUPS* groups)
{
    for (DWORD i = 0; i < groups->GroupCount; ++i)
        groups->Groups[i].Sid = reinterpret_cast<BYTE*>(groups) + reinterpret_cast<uintptr_t>(groups->Groups[i].Sid);
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

DWORD QvProcessSessionId()
{
    TQvProcessIdentity identity;
    QvProcessIdentity(GetCurrentProcessId(), &identity);
    return identity.sessionId;
}

bool QvSetDenyOnlyGroup(const char* group, bool denyOnly)
{
    const std::vector<BYTE> sid = GroupSid(group);
    if (sid.empty())
        return false;
    const std::string sidText = HexOf(sid);
    std::vector<std::string> groups;
    for (const std::string& known : DenyOnlyGroups())
        if (known != sidText)
            groups.push_back(known);
    if (denyOnly)
        groups.push_back(sidText);
    std::string text;
    for (const std::string& known : groups)
        text += known + '\n';
    return QvWritePrivateFile(DenyOnlyFile(), text, false);
}

HANDLE QvCreateToken(const std::string& account, DWORD sessionId)
{
    return QvNewHandle(std::make_shared<Token>(account, sessionId, TokenPrimary));
}

bool QvTokenIdentity(HANDLE handle, std::string* account, DWORD* sessionId)
{
    std::shared_ptr<Token> token = QvHandleAs<Token>(handle);
    if (!token)
        return false;
    *account = token->m_account;
    *sessionId = token->m_session;
    return true;
}

bool QvImpersonatedAccount(std::string* account)
{
    if (!t_impersonated)
        return false;
    *account = t_impersonated->m_account;
    return true;
}

extern "C" HANDLE WINAPI GetCurrentThread(void)
{
    return (HANDLE)(LONG_PTR)-2;
}

extern "C" BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token)
{
    if (!token)
        return Fail(ERROR_INVALID_PARAMETER);
    if (process != (HANDLE)(LONG_PTR)-1)
        return Fail(ERROR_INVALID_HANDLE);
    // The process's own account, not the one a thread of it impersonates.
    std::shared_ptr<Token> saved = std::move(t_impersonated);
    std::string account = QvAccountName();
    t_impersonated = std::move(saved);
    *token = QvNewHandle(std::make_shared<Token>(account, QvProcessSessionId(), TokenPrimary));
    return TRUE;
}

extern "C" BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD desiredAccess, BOOL openAsSelf, PHANDLE token)
{
    if (!token)
        return Fail(ERROR_INVALID_PARAMETER);
    *token = nullptr;
    if (thread != (HANDLE)(LONG_PTR)-2)
        return Fail(ERROR_INVALID_HANDLE);
    if (!t_impersonated)
        return Fail(ERROR_NO_TOKEN);
    *token = QvNewHandle(std::make_shared<Token>(t_impersonated->m_account, t_impersonated->m_session,
                                                 TokenImpersonation));
    return TRUE;
}

extern "C" BOOL WINAPI DuplicateTokenEx(HANDLE existingToken, DWORD desiredAccess, LPSECURITY_ATTRIBUTES attributes,
                                        SECURITY_IMPERSONATION_LEVEL impersonationLevel, TOKEN_TYPE tokenType,
                                        PHANDLE newToken)
{
    if (!newToken)
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<Token> token = QvHandleAs<Token>(existingToken);
    if (!token)
        return FALSE;
    *newToken = QvNewHandle(std::make_shared<Token>(token->m_account, token->m_session, tokenType));
    return TRUE;
}

extern "C" BOOL WINAPI GetTokenInformation(HANDLE handle, TOKEN_INFORMATION_CLASS informationClass,
                                           LPVOID information, DWORD informationLength, PDWORD returnLength)
{
    if (!returnLength)
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<Token> token = QvHandleAs<Token>(handle);
    if (!token)
        return FALSE;
    std::vector<BYTE> out;
    switch (informationClass) {
    case TokenUser: {
        if (token->m_sid.empty())
            return Fail(ERROR_NONE_MAPPED);
        out.resize(sizeof(TOKEN_USER) + token->m_sid.size());
        std::memcpy(out.data() + sizeof(TOKEN_USER), token->m_sid.data(), token->m_sid.size());
        break;
    }
    case TokenGroups:
        if (token->m_sid.empty())
            return Fail(ERROR_NONE_MAPPED);
        out = GroupsRecord(token->m_sid);
        break;
    case TokenSessionId:
        out.resize(sizeof(DWORD));
        std::memcpy(out.data(), &token->m_session, sizeof(DWORD));
        break;
    case TokenType:
        out.resize(sizeof(TOKEN_TYPE));
        std::memcpy(out.data(), &token->m_type, sizeof(TOKEN_TYPE));
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *returnLength = (DWORD)out.size();
    if (!information || informationLength < out.size())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(information, out.data(), out.size());
    if (informationClass == TokenUser) {
        // The SID lies behind the record, which points at it.
        auto* user = static_cast<TOKEN_USER*>(information);
        user->User.Sid = static_cast<BYTE*>(information) + sizeof(TOKEN_USER);
        user->User.Attributes = 0;
    }
    if (informationClass == TokenGroups)
        PointGroupsAtSids(static_cast<TOKEN_GROUPS*>(information));
    return TRUE;
}

extern "C" BOOL WINAPI ImpersonateLoggedOnUser(HANDLE handle)
{
    std::shared_ptr<Token> token = QvHandleAs<Token>(handle);
    if (!token)
        return FALSE;
    t_impersonated = token;
    return TRUE;
}

extern "C" BOOL WINAPI RevertToSelf(void)
{
    t_impersonated.reset();
    return TRUE;
}
