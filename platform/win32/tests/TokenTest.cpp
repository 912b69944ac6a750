// Tokens as the spooler and a port monitor use them: a thread that
// impersonates a token acts as its account, its token answers with the
// account and session, and reverting gives the process's own back.
#include <gmock/gmock.h>

#include <cstdlib>
#include <thread>

#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"

namespace {

std::string TokenAccount(HANDLE token)
{
    BYTE buffer[256];
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size))
        return "error " + std::to_string(GetLastError());
    char name[256], domain[256];
    DWORD nameLength = sizeof(name), domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (!LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, name, &nameLength, domain,
                           &domainLength, &use))
        return "unknown";
    return name;
}

DWORD TokenSession(HANDLE token)
{
    DWORD session = 0xFFFF, size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenSessionId, &session, sizeof(session), &size));
    EXPECT_EQ(sizeof(DWORD), size);
    return session;
}

TEST(Token, AThreadActsAsTheAccountItImpersonates)
{
    ::setenv("QUORVANE_SESSION", "3", 1);
    const std::string self = QvAccountName();
    HANDLE process = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process));
    EXPECT_EQ(self, TokenAccount(process));
    EXPECT_EQ(3u, TokenSession(process));

    HANDLE thread = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &thread));
    EXPECT_EQ((DWORD)ERROR_NO_TOKEN, GetLastError());

    // A primary token of another account, made as the spooler makes one.
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE alice = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &alice));
    ::unsetenv("QUORVANE_USER");
    ASSERT_TRUE(ImpersonateLoggedOnUser(alice));
    EXPECT_EQ("alice", QvAccountName());
    std::string other;
    std::thread([&] { other = QvAccountName(); }).join();
    EXPECT_EQ(self, other);  // impersonation belongs to the thread
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &thread));
    HANDLE primary = nullptr;
    ASSERT_TRUE(DuplicateTokenEx(thread, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary));
    EXPECT_EQ("alice", TokenAccount(primary));
    EXPECT_EQ(3u, TokenSession(primary));

    // A short buffer gets the size the record needs.
    DWORD size = 0;
    BYTE small[4];
    EXPECT_FALSE(GetTokenInformation(primary, TokenUser, small, sizeof(small), &size));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_GT(size, (DWORD)sizeof(TOKEN_USER));

    ASSERT_TRUE(RevertToSelf());
    EXPECT_EQ(self, QvAccountName());
    for (HANDLE h : {process, alice, thread, primary})
        EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &thread));
    EXPECT_FALSE(ImpersonateLoggedOnUser(process));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    ::unsetenv("QUORVANE_SESSION");
}

} // namespace
