// The shell's administrator test. Windows asks the token for its groups;
// tokens here carry none, so the test asks the account's membership instead.
#include "platform/shell/Shell.h"
#include "platform/win32/Account.h"
#include "platform/win32/File.h"
#include "platform/win32/Process.h"
#include "platform/win32/Token.h"

extern "C" BOOL WINAPI IsUserAnAdmin(void)
{
    HANDLE token = NULL;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)
        && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return FALSE;
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const BOOL known = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size);
    CloseHandle(token);
    if (!known)
        return FALSE;
    return QvSidIsAdministrator(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) ? TRUE : FALSE;
}
