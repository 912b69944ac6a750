// Stands in for the spooler's RevertToPrinterSelf and
// ImpersonatePrinterClient over the thread tokens of platform/win32/Token.h.
// They are exports of the built-in "spoolss.dll", which the engine loads
// when this process becomes the spooler, so only code in the spooler's
// process finds them by module name.
#include "platform/spooler/WinSplp.h"

#include "platform/win32/File.h"
#include "platform/win32/Module.h"
#include "platform/win32/Token.h"
#include "platform/win32/WinError.h"

extern "C" HANDLE WINAPI RevertToPrinterSelf(void)
{
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &token))
        return nullptr;
    RevertToSelf();
    return token;
}

extern "C" BOOL WINAPI ImpersonatePrinterClient(HANDLE token)
{
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const BOOL impersonated = ImpersonateLoggedOnUser(token);
    const DWORD error = GetLastError();
    CloseHandle(token);
    SetLastError(impersonated ? ERROR_SUCCESS : error);
    return impersonated;
}

namespace {

struct ExportPrinterSelf {
    ExportPrinterSelf()
    {
        QvAddBuiltinExport("spoolss", "RevertToPrinterSelf", (FARPROC)(void (*)())&RevertToPrinterSelf);
        QvAddBuiltinExport("spoolss", "ImpersonatePrinterClient", (FARPROC)(void (*)())&ImpersonatePrinterClient);
    }
} g_exportPrinterSelf;

} // namespace
