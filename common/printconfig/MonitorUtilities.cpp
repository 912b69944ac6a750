#include "MonitorUtilities.h"

#include <atomic>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"

namespace {
// Bound by the first LoadNewSystemCalls and kept for the process; the
// monitor's entry points open printers from spooler threads.
std::atomic<CLogger*> g_log{nullptr};
} // namespace

BOOL LoadNewSystemCalls()
{
    if (!g_log)
        g_log = &CLogFactory::Get().GetLogger("qorlog.Quorvane.Common.MonitorUtilities");
    CLogger& log = *g_log;
    QV_LOG(log, LogLevelDebug, "Loading new system calls...");
    QV_LOG(log, LogLevelInfo, "Not a unicode module. OpenPrinter2 won't be used");
    return TRUE;
}

BOOL FreeNewSystemCalls()
{
    return TRUE;
}

BOOL OpenPrinterEx(LPCTSTR name, LPHANDLE printer, LPPRINTER_DEFAULTS defaults)
{
    CLogger* log = g_log;
    QV_LOG(log, LogLevelInfo, "Opening printer '%s'...", name ? name : "");
    const BOOL opened = OpenPrinterA(name, printer, defaults);
    const DWORD error = GetLastError();
    QV_LOG(log, LogLevelDebug, "  OpenPrinter returns handle:%08lX",
           (unsigned long)(uintptr_t)(printer ? *printer : nullptr));
    SetLastError(error);
    return opened;
}
