// A process for the identity tests to start as one host account or another:
// it says who it is in its own eyes (its account and its token's user and
// session), then stays until its input ends, for the test to look at it.
#include <cstdio>

#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"

int main()
{
    HANDLE token = nullptr;
    BYTE user[256];
    DWORD session = 0, size = 0;
    char name[256] = "", domain[256] = "";
    DWORD nameLength = sizeof(name), domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)
        || !GetTokenInformation(token, TokenSessionId, &session, sizeof(session), &size)
        || !GetTokenInformation(token, TokenUser, user, sizeof(user), &size)
        || !LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(user)->User.Sid, name, &nameLength, domain,
                              &domainLength, &use)) {
        std::printf("failed %u\n", (unsigned)GetLastError());
        return 1;
    }
    CloseHandle(token);
    std::printf("ready account=%s token=%s session=%u\n", QvAccountName().c_str(), name, (unsigned)session);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
