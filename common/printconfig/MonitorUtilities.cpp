/*
 * Opens printers and Xcv channels through the spooler's extended call when the process has
 * prepared it, and through the plain call otherwise. LoadNewSystemCallsW looks the call up and
 * publishes it in an atomic pointer, which OpenPrinterEx reads on each open. FreeNewSystemCalls
 * withdraws the pointer and then unloads the library, so it must run when no open is still inside
 * that library.
 */
#include "MonitorUtilities.h"

#include <atomic>
#include <vector>

#include "WideText.h"
#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"

namespace {

const char kLibraryName[] = "WINSPOOL.DRV";
const char kOpenPrinter2[] = "OpenPrinter2W";

typedef BOOL(WINAPI* TOpenPrinter2)(LPCWSTR, LPHANDLE, LPPRINTER_DEFAULTSW, PPRINTER_OPTIONSW);

// Bound by the first preparation and kept for the process; the monitor's
// entry points open printers from spooler threads.
std::atomic<CLogger*> g_log{nullptr};
// Written only while a program starts and ends, read by every open.
HMODULE g_library = nullptr;
// Null selects the plain open: before the wide preparation, after the release, or on a system
// without the call.
std::atomic<TOpenPrinter2> g_openPrinter2{nullptr};

CLogger& BindLogger()
{
    if (!g_log)
        g_log = &CLogFactory::Get().GetLogger("qorlog.Quorvane.Common.MonitorUtilities");
    CLogger& log = *g_log;
    QV_LOG(log, LogLevelDebug, "Loading new system calls...");
    return log;
}

// The extended open with the wide forms of the name and of the defaults.
BOOL OpenPrinter2(TOpenPrinter2 open, LPCTSTR name, LPHANDLE printer, LPPRINTER_DEFAULTS defaults)
{
    const std::u16string wideName = ToWideText(name);
    // These two own what wideDefaults points to. They are declared outside the blocks that fill
    // them because they must live until the open returns.
    std::u16string datatype;
    std::vector<BYTE> devMode;
    PRINTER_DEFAULTSW wideDefaults = {};
    if (defaults) {
        if (defaults->pDatatype) {
            datatype = ToWideText(defaults->pDatatype);
            wideDefaults.pDatatype = datatype.data();
        }
        if (defaults->pDevMode) {
            devMode = ToWideDevMode(*defaults->pDevMode);
            wideDefaults.pDevMode = reinterpret_cast<LPDEVMODEW>(devMode.data());
        }
        wideDefaults.DesiredAccess = defaults->DesiredAccess;
    }
    PRINTER_OPTIONSW options = {sizeof(options), PRINTER_OPTION_NO_CACHE};
    // A null name stays null instead of becoming an empty text, since null stands for the local
    // print server; missing defaults are passed on as missing too.
    return open(name ? wideName.c_str() : nullptr, printer, defaults ? &wideDefaults : nullptr, &options);
}

} // namespace

BOOL LoadNewSystemCallsA()
{
    CLogger& log = BindLogger();
    QV_LOG(log, LogLevelInfo, "Not a unicode module. OpenPrinter2 won't be used");
    return TRUE;
}

BOOL LoadNewSystemCallsW()
{
    CLogger& log = BindLogger();
    if (g_openPrinter2)
        return TRUE;
    // Loaded at most once, however often the preparation runs, so the one FreeLibrary balances it.
    if (!g_library)
        g_library = LoadLibraryA(kLibraryName);
    if (!g_library) {
        QV_LOG(log, LogLevelError, "Library '%s' could not be loaded (%s)", kLibraryName, GetLastErrorText());
        return FALSE;
    }
    QV_LOG(log, LogLevelDebug, "'%s' library loaded.", kLibraryName);
    QV_LOG(log, LogLevelDebug, "Trying to get proc address for '%s'...", kOpenPrinter2);
    // A missing export gives null, which leaves OpenPrinterEx on the plain call.
    g_openPrinter2 = (TOpenPrinter2)(void (*)())GetProcAddress(g_library, kOpenPrinter2);
    if (g_openPrinter2)
        QV_LOG(log, LogLevelDebug, "'%s' function supported on this OS.", kOpenPrinter2);
    else
        QV_LOG(log, LogLevelDebug, "'%s' function not supported on this OS.", kOpenPrinter2);
    return TRUE;
}

BOOL FreeNewSystemCalls()
{
    // Withdrawn before the library goes, so that an open starting now takes the plain call.
    g_openPrinter2 = nullptr;
    if (g_library) {
        FreeLibrary(g_library);
        g_library = nullptr;
    }
    return TRUE;
}

BOOL OpenPrinterEx(LPCTSTR name, LPHANDLE printer, LPPRINTER_DEFAULTS defaults)
{
    CLogger* log = g_log;
    // Read once, so that the log lines and the call made agree even if the pointer changes
    // meanwhile.
    const TOpenPrinter2 open = g_openPrinter2;
    LPCTSTR shown = name ? name : "";
    if (open) {
        QV_LOG(log, LogLevelDebug, "Invoking OpenPrinter2 instead of OpenPrinter for '%s'...", shown);
        QV_LOG(log, LogLevelInfo, "Opening printer[2] '%s'...", shown);
    } else {
        QV_LOG(log, LogLevelInfo, "Opening printer '%s'...", shown);
    }
    const BOOL opened = open ? OpenPrinter2(open, name, printer, defaults) : OpenPrinterA(name, printer, defaults);
    // Taken before the log line, which may change the last error, and put back after it.
    const DWORD error = GetLastError();
    QV_LOG(log, LogLevelDebug, open ? "  OpenPrinter2 returns handle:%08lX" : "  OpenPrinter returns handle:%08lX",
           (unsigned long)(uintptr_t)(printer ? *printer : nullptr));
    SetLastError(error);
    return opened;
}
