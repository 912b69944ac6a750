/*
 * Turns a path kind into a directory by asking Windows, the spooler or the registry, then adding
 * or removing components to suit the kind and the Windows version. Init is the centre: it empties
 * the directory first, so a query that fails leaves no earlier value behind. Kinds relative to the
 * program go through GetProgramDirectory, which prefers the process-wide working directory over
 * the location of the executable.
 */
#include "base/SystemPath.h"

#include "base/DebugLog.h"
#include "base/OSInfo.h"
#include "base/Registry.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"

namespace {

// Every system query of the installer asks into this many characters.
constexpr DWORD kQuerySize = 260;

const char kMachineRoot[] = "HKLM";
const char kUserRoot[] = "HKCU";
const char kUsersRoot[] = "HKU";
const char kVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kDefaultUserShellFolders[] =
    ".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kMachineShellFolders[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Read afresh on each GetProgramDirectory call. Setting it changes what PROGRAM and PROGRAM_PARENT
// give from then on, while SystemPath objects already initialised keep their directory.
CStdStr g_workingDirectory;

// The shape shared by GetWindowsDirectoryA and GetSystemDirectoryA, so that one helper can check
// the result of both.
typedef UINT(WINAPI* FolderQuery)(LPSTR buffer, UINT size);
typedef BOOL(WINAPI* SpoolerQuery)(LPCSTR name, LPCSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                   LPDWORD needed);

CStdStr AskFolder(FolderQuery query)
{
    char buffer[kQuerySize] = {};
    const UINT length = query(buffer, kQuerySize);
    // Zero means failure. When the buffer is too small these calls return the size needed, so a
    // length of 260 or more means the buffer holds no usable path.
    return length > 0 && length < kQuerySize ? CStdStr(buffer) : CStdStr();
}

CStdStr AskSpooler(SpoolerQuery query)
{
    char buffer[kQuerySize] = {};
    DWORD needed = 0;
    // Level 1 asks for the directory as plain text in the buffer, and the null name and
    // environment mean the local machine and its own environment. A path that does not fit makes
    // the call fail, which gives an empty text.
    return query(nullptr, nullptr, 1, (LPBYTE)buffer, sizeof buffer, &needed) ? CStdStr(buffer) : CStdStr();
}

CStdStr DriverDirectory()
{
    return AskSpooler(GetPrinterDriverDirectoryA);
}

// The current user's folder, or the one shared by all: the default user's
// on Windows 9x, the machine's on NT.
CStdStr ShellFolder(Registry& registry, const OSInfo& os, bool allUsers, const char* userValue,
                    const char* commonValue)
{
    // For a single user the value name is the same on every Windows version. For all users,
    // Windows 9x reads that same name under the default user, while NT reads the separate "Common"
    // name under the machine root.
    if (!allUsers)
        return registry.ReadStringValue(kUserRoot, kUserShellFolders, userValue);
    if (os.IsWin9x())
        return registry.ReadStringValue(kUsersRoot, kDefaultUserShellFolders, userValue);
    if (os.IsNT())
        return registry.ReadStringValue(kMachineRoot, kMachineShellFolders, commonValue);
    return CStdStr();
}

} // namespace

SystemPath::SystemPath(int kind, bool allUsers)
{
    Init(kind, allUsers);
}

void SystemPath::SetPrinterDriverDirectory()
{
    SetDirectory(DriverDirectory());
}

void SystemPath::Init(int kind, bool allUsers)
{
    const OSInfo os;
    Registry registry;
    // Several cases below set the directory only on success, so this line is what makes a failed
    // query come out empty when Init is called again on a used object.
    SetDirectory(CStdStr());
    switch (kind) {
    case PROGRAM_PARENT: SetDirectory(GetProgramDirectory().GetParent().GetDirectory()); break;
    case COMMON_FILES: SetDirectory(registry.ReadStringValue(kMachineRoot, kVersionKey, "CommonFilesDir")); break;
    case CURRENT: {
        char buffer[kQuerySize] = {};
        const DWORD length = GetCurrentDirectoryA(kQuerySize, buffer);
        if (length > 0 && length < kQuerySize)
            SetDirectory(buffer);
        break;
    }
    case DESKTOP: SetDirectory(ShellFolder(registry, os, allUsers, "Desktop", "Common Desktop")); break;
    case DRIVER_CACHE:
        SetDirectory(AskFolder(GetWindowsDirectoryA));
        AppendDirectory("Driver Cache\\i386");
        break;
    case FONTS:
        SetDirectory(AskFolder(GetWindowsDirectoryA));
        AppendDirectory("Fonts");
        break;
    case PROGRAM: SetDirectory(GetProgramDirectory().GetDirectory()); break;
    case PRINTER_DRIVER: SetPrinterDriverDirectory(); break;
    case PRINTER_DRIVER_VERSION:
        SetPrinterDriverDirectory();
        // NT 4 keeps its drivers in subdirectory 2, Windows 2000 and XP in 3. On other systems the
        // plain driver directory stays.
        if (os.GetPlatform() == OSInfo::WINNT4)
            AppendDirectory("2");
        else if (os.IsWin2000OrXP())
            AppendDirectory("3");
        break;
    case PRINT_PROCESSOR: SetDirectory(AskSpooler(GetPrintProcessorDirectoryA)); break;
    case PROGRAM_FILES: SetDirectory(registry.ReadStringValue(kMachineRoot, kVersionKey, "ProgramFilesDir")); break;
    case SEND_TO: SetDirectory(registry.ReadStringValue(kUserRoot, kUserShellFolders, "SendTo")); break;
    case SPOOL:
        SetPrinterDriverDirectory();
        if (os.IsNT())
            SetDirectory(GetParent().GetParent().GetDirectory());
        break;
    case DRIVERS:
        SetPrinterDriverDirectory();
        if (os.IsNT())
            SetDirectory(GetParent().GetDirectory());
        break;
    case PROGRAMS_MENU: SetDirectory(ShellFolder(registry, os, allUsers, "Programs", "Common Programs")); break;
    case SYSTEM: SetDirectory(AskFolder(GetSystemDirectoryA)); break;
    case INF:
        SetDirectory(AskFolder(GetWindowsDirectoryA));
        AppendDirectory("Inf");
        break;
    case WINDOWS_DRIVE: {
        const CStdStr windows = AskFolder(GetWindowsDirectoryA);
        // C:\WINDOWS gives "C:" with no backslash. A Windows directory without a drive letter
        // leaves the result empty.
        if (windows.Length() >= 2 && windows[1] == ':')
            SetDirectory(windows.Left(2));
        break;
    }
    case TEMP: {
        char buffer[kQuerySize] = {};
        const DWORD length = GetTempPathA(kQuerySize, buffer);
        if (length > 0 && length < kQuerySize)
            SetDirectory(buffer);
        break;
    }
    case WINDOWS: SetDirectory(AskFolder(GetWindowsDirectoryA)); break;
    case WIN40_DRIVER:
        SetPrinterDriverDirectory();
        // Leaves the directory of the running environment for its sibling: from drivers\w32x86 the
        // path becomes drivers\Win40\0. Unlike SPOOL and DRIVERS, the step up is taken on every
        // system.
        SetDirectory(GetParent().GetDirectory());
        AppendDirectory("Win40");
        AppendDirectory("0");
        break;
    // This kind and the next name a fixed driver version, so they append it whatever system is
    // running; PRINTER_DRIVER_VERSION is the one that chooses by system.
    case DRIVER_VERSION_3:
        SetPrinterDriverDirectory();
        AppendDirectory("3");
        break;
    case DRIVER_VERSION_2:
        SetPrinterDriverDirectory();
        AppendDirectory("2");
        break;
    default: GetDebugLog() << "SystemPath::ctor: invalid path code " << kind << std::endl; break;
    }
}

void SetEngineWorkingDirectory(const CStdStr& directory)
{
    g_workingDirectory = directory;
}

PathObject GetProgramDirectory()
{
    PathObject directory;
    if (!g_workingDirectory.empty()) {
        directory.SetDirectory(g_workingDirectory);
        return directory;
    }
    char buffer[kQuerySize] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, kQuerySize);
    // A path that is too long is cut and the returned length equals the buffer size, so 260 counts
    // as failure here and the directory stays empty.
    if (length > 0 && length < kQuerySize) {
        directory.SetFullPath(buffer);
        // SetFullPath takes in the program's file name as well; clearing it leaves the directory
        // alone.
        directory.SetFileName(CStdStr());
    }
    return directory;
}
