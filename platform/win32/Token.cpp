// Tokens over plain records of account and session; the impersonation of a
// thread is a thread-local reference to such a record.
#include "platform/win32/Token.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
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
