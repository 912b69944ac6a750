/*
 * Answers the spooler's printer, driver and upgrade events. Printer events open the printer, may
 * bring its stored settings up to date through a loaded PPD, and then start the post-install
 * utility; a cache refresh instead reloads the PPD under the spooler's own identity. The utility's
 * path runs from GetInstallFlags, which consumes a registry note, through CallPostInstall, which
 * builds the command line, to LaunchProgram, which starts it and waits. Driver events register or
 * unregister the component DLL. PsUpgradePrinter holds the PPD cache lock while it converts the
 * settings and the tray table.
 */
#include "PrinterEvents.h"

#include <cstring>
#include <string>

#include "CompanionFiles.h"
#include "DevModeServices.h"
#include "ModuleInit.h"
#include "PpdCache.h"
#include "PrinterPorts.h"
#include "PrinterRecords.h"
#include "SheetStrings.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSplp.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Window.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Time.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"

namespace {

// Ends in a backslash because the printer's name is appended to it directly.
const WCHAR kDriverSetupKey[] = u"SOFTWARE\\Hallvik\\DriverSetup\\";
const DWORD kPostInstallFlags = NORMAL_PRIORITY_CLASS | DETACHED_PROCESS;
const DWORD kExitPollMs = 20;

// Asks for full access first, then for the default access, so that a user who may not administer
// the printer still gets a handle. Such a handle can read the printer, but writes through it may
// be refused. The caller closes it; null means that both attempts failed.
HANDLE OpenFullOrPlain(LPCWSTR printerName)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(printerName, &printer, &defaults))
        return printer;
    return OpenPrinterW(printerName, &printer, nullptr) ? printer : nullptr;
}

// The result of GetInstallFlags is not needed: when it finds nothing, flags keeps its 0 and the
// utility runs without the silent switch.
void RunPostInstall(LPCWSTR printerName, HANDLE printer)
{
    DWORD flags = 0;
    GetInstallFlags(printerName, &flags);
    CallPostInstall(printerName, printer, flags);
}

// The spooler's cache refresh parses the PPD in the spooler's own context,
// so the binary PPD it writes is the spooler's, not the client's.
BOOL RefreshInSpoolerContext(LPCWSTR printerName)
{
    // The spooler's process has its module loaded; anywhere else there is
    // no spooler context to go back to, and no file is searched for one.
    HMODULE spooler = GetModuleHandleW(u"spoolss.dll");
    auto revert = reinterpret_cast<PFN_RevertToPrinterSelf>(
        spooler ? reinterpret_cast<void*>(GetProcAddress(spooler, "RevertToPrinterSelf")) : nullptr);
    auto impersonate = reinterpret_cast<PFN_ImpersonatePrinterClient>(
        spooler ? reinterpret_cast<void*>(GetProcAddress(spooler, "ImpersonatePrinterClient")) : nullptr);
    // Both functions are needed before anything changes: reverting without a way to impersonate
    // again would leave the thread with the spooler's identity.
    if (!revert || !impersonate)
        return FALSE;
    // From here to the impersonate call the thread acts as the spooler itself. Do not add a return
    // in between, or the client's token would never be put back on the thread.
    HANDLE client = revert();
    HANDLE printer = nullptr;
    if (OpenPrinterW(printerName, &printer, nullptr)) {
        UnloadPpdFile(LoadPpdFile(printer, FALSE));
        ClosePrinter(printer);
    }
    if (client)
        impersonate(client);
    return TRUE;
}

} // namespace

// Precondition: text is not null. An empty text passes, so a caller that needs content has to
// check for that itself.
bool UnsafeArgument(LPCWSTR text)
{
    for (LPCWSTR at = text; *at; ++at)
        if (*at == u'"' || *at < 0x20 || *at == 0x7F)
            return true;
    return false;
}

std::u16string Quoted(LPCWSTR text)
{
    std::u16string quoted = text;
    size_t backslashes = 0;
    while (backslashes < quoted.size() && quoted[quoted.size() - 1 - backslashes] == u'\\')
        ++backslashes;
    quoted.append(backslashes, u'\\');
    return u"\"" + quoted + u"\"";
}

std::u16string PathArgument(const std::u16string& path)
{
    return path.find_first_of(u" \t") == std::u16string::npos ? path : Quoted(path.c_str());
}

namespace {

// Level 3 can be read through the level 2 structure because both begin with the same fields, the
// version and then the name. Other levels give null, which SameText matches with nothing, so no
// driver is then skipped as the removed one.
LPCWSTR RemovedDriverName(DWORD level, LPBYTE driverInfo)
{
    if (!driverInfo)
        return nullptr;
    if (level == 1)
        return reinterpret_cast<DRIVER_INFO_1W*>(driverInfo)->pName;
    if (level == 2 || level == 3)
        return reinterpret_cast<DRIVER_INFO_2W*>(driverInfo)->pName;
    return nullptr;
}

// Names and paths of the spooler are found whatever the case of their letters.
bool SameText(LPCWSTR a, LPCWSTR b)
{
    if (!a || !b)
        return false;
    // Folds ASCII letters only; other letters must match exactly.
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    // Stops at the first difference or at the end of a. The comparison after the loop then
    // decides: for "ab" and "abc" it sets the terminator against C and gives false, while two
    // terminators give true.
    for (; *a && fold(*a) == fold(*b); ++a, ++b) {
    }
    return fold(*a) == fold(*b);
}

// Whether a driver other than the removed one lists the file among its
// dependent files.
bool OtherDriverLists(LPCWSTR removedName, LPCWSTR file)
{
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
    if (!needed)
        return false;
    // One buffer holds the array of structures and, behind it, the texts they point to, so it has
    // to live as long as drivers is used. The extra units cover the rounding of the division.
    std::u16string buffer(needed / sizeof(WCHAR) + 8, u'\0');
    auto* bytes = reinterpret_cast<LPBYTE>(buffer.data());
    if (!EnumPrinterDriversW(nullptr, nullptr, 3, bytes, needed, &needed, &count))
        return false;
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_3W*>(bytes);
    for (DWORD i = 0; i < count; ++i) {
        if (SameText(drivers[i].pName, removedName) || !drivers[i].pDependentFiles)
            continue;
        // The list is a run of terminated texts closed by an empty one. For "a.dll", "b.dll" the
        // step is 5 + 1 units, from one text's start to the next.
        for (LPCWSTR at = drivers[i].pDependentFiles; *at; at += std::char_traits<char16_t>::length(at) + 1)
            if (SameText(at, file))
                return true;
    }
    return false;
}

// A component without the export is passed over silently, and the entry's HRESULT is dropped, so
// registration never decides the result of the driver event.
void CallComponentExport(HMODULE component, const char* name)
{
    typedef HRESULT(WINAPI * ServerEntry)(void);
    if (auto entry = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(component, name))))
        entry();
}

} // namespace

// On initialization the settings are upgraded before the utility runs, and a printer whose PPD
// cannot be loaded still gets the utility. Only the cache refresh can return FALSE; an unopened
// printer or an unhandled event counts as success.
BOOL PsPrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM)
{
    if (event == PRINTER_EVENT_ADD_CONNECTION) {
        if (HANDLE printer = OpenFullOrPlain(printerName)) {
            RunPostInstall(printerName, printer);
            ClosePrinter(printer);
        }
    } else if (event == PRINTER_EVENT_INITIALIZE) {
        if (HANDLE printer = OpenFullOrPlain(printerName)) {
            if (PPDOBJ* ppd = LoadPpdFile(printer, FALSE)) {
                UpgradeEnvironment(printer, ppd);
                UnloadPpdFile(ppd);
            }
            RunPostInstall(printerName, printer);
            ClosePrinter(printer);
        }
    } else if (event == PRINTER_EVENT_CACHE_REFRESH) {
        return RefreshInSpoolerContext(printerName);
    }
    return TRUE;
}

// Loads the component for every event but acts on two of them. It returns TRUE throughout, even
// when the component is absent or its export fails.
BOOL PsDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM)
{
    WCHAR path[MAX_PATH];
    HMODULE component = GetCompanionPath(GetFileName_UiDLL(), path, MAX_PATH) ? LoadLibraryW(path) : nullptr;
    if (!component)
        return TRUE;
    if (event == DRIVER_EVENT_INITIALIZE) {
        CallComponentExport(component, "DllRegisterServer");
    } else if (event == DRIVER_EVENT_DELETE) {
        // The drivers list the component by the file the machine has.
        WCHAR file[MAX_PATH];
        const DWORD length = GetModuleFileNameW(component, file, MAX_PATH);
        // GetModuleFileNameW returns the full buffer size for a path it had to cut, so a length of
        // MAX_PATH is refused: a cut path would match no driver's list and the component would be
        // unregistered while still in use.
        if (length && length < MAX_PATH && !OtherDriverLists(RemovedDriverName(level, driverInfo), file))
            CallComponentExport(component, "DllUnregisterServer");
    }
    FreeLibrary(component);
    return TRUE;
}

// Accepts level 1 only. A printer that cannot be opened reports the same error as a wrong level,
// and a PPD that cannot be loaded gives FALSE.
BOOL PsUpgradePrinter(DWORD level, LPBYTE upgradeInfo)
{
    const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(upgradeInfo);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (level != 1 || !info || !OpenPrinterW(info->pPrinterName, &printer, &defaults)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL upgraded = FALSE;
    if (PPDOBJ* ppd = LoadPpdFile(printer, FALSE)) {
        // No other thread of the process may parse or use this module's PPDs
        // while the printer's settings change under them.
        LockPpdCache();
        // UpgradeEnvironment returns TRUE in every case, so the table conversion is always reached
        // and its result decides.
        upgraded = UpgradeEnvironment(printer, ppd) && UpgradeFormTrayTable(printer);
        UnlockPpdCache();
        UnloadPpdFile(ppd);
    }
    ClosePrinter(printer);
    return upgraded;
}

// ExtDeviceModeNT does the conversion. The level 2 record is read only for the printer's name and
// must stay allocated until that call is over. The printer data it hands back is not used, only
// freed.
BOOL UpgradeEnvironment(HANDLE printer, const PPDOBJ* ppd)
{
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(printer, 2));
    if (!info)
        return TRUE;
    PRINTERDATA* printerData = nullptr;
    ExtDeviceModeNT(printer, info->pPrinterName, nullptr, nullptr, &printerData, ppd, DM_UPDATE);
    if (printerData)
        HeapFree(GetProcessHeap(), 0, printerData);
    FreeRecord(info);
    return TRUE;
}

// Reads the whole table, rebuilds it in current with a size in front and a zero value after each
// entry, and stores it in one write. Nothing is written before the old table has been checked to
// its end, so a malformed one stays as it was.
BOOL UpgradeFormTrayTable(HANDLE printer)
{
    DWORD size = 0;
    LPBYTE table = GetPrinterDataFromRegistry(printer, &size, RECORD_TRAY_FORM);
    if (!table)
        return TRUE;
    const DWORD units = size / 2;
    std::u16string old(units, u'\0');
    std::memcpy(old.data(), table, units * 2);
    FreeRecord(table);
    // A current table starts with its own size in bytes, so an equal first unit means there is
    // nothing to convert.
    if (units && old[0] == size)
        return TRUE;
    // Entries of three texts up to the empty text, which must be the last unit.
    size_t at = 0;
    DWORD entries = 0;
    // Reserves the first unit for the size, which is known only once the entries are counted.
    std::u16string current(1, u'\0');
    for (;;) {
        if (at >= units || size % 2)
            return FALSE;
        if (old[at] == 0) {
            if (at + 1 != units)
                return FALSE;
            break;
        }
        for (int text = 0; text < 3; ++text) {
            const size_t end = old.find(u'\0', at);
            if (end == std::u16string::npos)
                return FALSE;
            current.append(old, at, end + 1 - at);
            at = end + 1;
        }
        // The old entries carry no value, so each gets 0 as its 16-bit value.
        current.push_back(u'\0');
        ++entries;
    }
    current.push_back(u'\0');
    // Two bytes for the size itself and two for each entry's value. One entry A, B, C takes 14
    // bytes in the old form (three texts of 2 units and the end unit) and 14 + 2 + 2 = 18 in the
    // new one.
    current[0] = char16_t(size + 2 + 2 * entries);
    return SaveFormTrayTable(printer, reinterpret_cast<const BYTE*>(current.data()), DWORD(current.size() * 2));
}

// The flags are added to what the caller passes, so the caller has to set them to a start value
// first. An unopened printer or an absent key still gives TRUE and leaves them alone.
BOOL GetInstallFlags(LPCWSTR printerName, LPDWORD flags)
{
    if (!printerName || !flags)
        return FALSE;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName, &printer, &defaults))
        return TRUE;
    if (auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(printer, 2))) {
        std::u16string name = info->pPrinterName ? info->pPrinterName : u"";
        // The key is named after the printer alone: \\server\Laser looks under Laser. A name that
        // ends in a backslash is left whole, so that cutting never empties it.
        const size_t slash = name.rfind(u'\\');
        if (slash != std::u16string::npos && slash + 1 < name.size())
            name.erase(0, slash + 1);
        FreeRecord(info);
        const std::u16string subKey = kDriverSetupKey + name;
        HKEY key = nullptr;
        if (!name.empty() && RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD silent = 0, type = 0, bytes = sizeof(silent);
            if (RegQueryValueExW(key, u"SilentInstall", nullptr, &type, reinterpret_cast<LPBYTE>(&silent), &bytes)
                    == ERROR_SUCCESS
                && type == REG_DWORD && silent == 1)
                *flags |= INSTALL_FLAG_SILENT;
            RegCloseKey(key);
            // The note counts once: the key goes whether or not its value was usable, so a later
            // event for the same printer finds no silent request.
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
        }
    }
    ClosePrinter(printer);
    return TRUE;
}

void CallPostInstall(LPCWSTR printerName, HANDLE printer, DWORD installFlags)
{
    // A private heap takes the directory and the port list, so the single HeapDestroy frees both
    // on every path, whichever of them was obtained.
    HANDLE heap = HeapCreate(0, 0, 0);
    if (!heap)
        return;
    LPWSTR directory = GetOurDirectory(printer, heap);
    LPWSTR ports = GetPrinterPort(heap, printer);
    if (directory && ports && *ports && printerName && !UnsafeArgument(ports) && !UnsafeArgument(printerName)) {
        const std::u16string folder = std::u16string(directory) + u"\\";
        const std::u16string program = folder + GetFileName_PostInstallUtil();
        std::u16string line = PathArgument(program);
        if (installFlags == INSTALL_FLAG_SILENT)
            line += u" -s";
        line += u" -i " + PathArgument(folder + GetFileName_DrvPIUCmdFileALL());
        line += u" -d " + std::u16string(GetFileName_DrvDDIRIPHandlerDLL());
        // Ports and name are quoted even without blanks. Both have passed UnsafeArgument above,
        // which Quoted relies on.
        line += u" -p " + Quoted(ports);
        line += u" -n " + Quoted(printerName);
        LaunchProgram(program.c_str(), line.c_str(), SW_HIDE, kPostInstallFlags, TRUE);
    }
    HeapDestroy(heap);
}

// The program's path is passed apart from the command line, so Windows does not have to find the
// program by splitting the line at blanks.
BOOL LaunchProgram(LPCWSTR program, LPCWSTR commandLine, WORD showMode, DWORD creationFlags, BOOL wait)
{
    const std::string path = QvUtf8(program);
    std::string line = QvUtf8(commandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showMode;
    PROCESS_INFORMATION started = {};
    // The utility acts for the client the spooler serves, never with the
    // spooler's own rights.
    HANDLE client = nullptr, primary = nullptr;
    BOOL ok = FALSE;
    // TRUE makes the access check on the token use the process's identity, since the impersonated
    // client may not be allowed to open it.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &client)) {
        // A thread's token is an impersonation token, while CreateProcessAsUser needs a primary
        // one. If the copy fails, ok stays FALSE and nothing is started; there is no fall back to
        // the process's own token.
        if (DuplicateTokenEx(client, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary))
            ok = CreateProcessAsUserA(primary, path.c_str(), line.data(), nullptr, nullptr, FALSE, creationFlags,
                                      nullptr, nullptr, &startup, &started);
    } else {
        ok = CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                            &startup, &started);
    }
    // Taken before the handles are closed, because CloseHandle may replace the thread's last
    // error.
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (primary)
        CloseHandle(primary);
    if (client)
        CloseHandle(client);
    if (!ok) {
        SetLastError(error);
        return FALSE;
    }
    CloseHandle(started.hThread);
    if (wait) {
        DWORD code = STILL_ACTIVE;
        // Polls rather than blocking on the process handle, so that windows owned by this thread
        // keep answering while the utility runs. There is no time limit.
        while (GetExitCodeProcess(started.hProcess, &code) && code == STILL_ACTIVE) {
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessage(&message);
            }
            Sleep(kExitPollMs);
        }
    }
    CloseHandle(started.hProcess);
    return TRUE;
}
