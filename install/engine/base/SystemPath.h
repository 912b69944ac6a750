#pragma once
// A well-known folder of the computer named by a small number, the path
// kind, as install scripts and the uninstall log refer to it: the Windows,
// system and temporary directories, the printer-driver directories, the
// fonts folder, the start menu and others. The file name is the caller's.
#include "base/PathObject.h"

class SystemPath : public PathObject
{
public:
    enum
    {
        PROGRAM_PARENT = 0,
        COMMON_FILES = 1,
        CURRENT = 2,
        DESKTOP = 3,
        DRIVER_CACHE = 4,
        FONTS = 5,
        PROGRAM = 6,
        PRINTER_DRIVER = 7,
        PRINTER_DRIVER_VERSION = 8,
        PRINT_PROCESSOR = 9,
        PROGRAM_FILES = 10,
        SEND_TO = 11,
        SPOOL = 12,
        DRIVERS = 13,
        PROGRAMS_MENU = 14,
        SYSTEM = 15,
        INF = 16,
        WINDOWS_DRIVE = 17,
        TEMP = 18,
        WINDOWS = 19,
        WIN40_DRIVER = 20,
        DRIVER_VERSION_3 = 21,
        DRIVER_VERSION_2 = 22,
    };

    SystemPath() = default;
    // allUsers chooses the folder shared by all users for the desktop and
    // the programs menu.
    explicit SystemPath(int kind, bool allUsers = false);

    // The directory of the kind on the running system; empty for an
    // unknown kind (logged) or where the system cannot say, and then only
    // the components the kind appends.
    void Init(int kind, bool allUsers = false);
    // The directory becomes the printer-driver directory of the running system.
    void SetPrinterDriverDirectory();
};

// The engine's working directory, which its SetWorkingDir export sets; empty
// at load. Process-wide.
void SetEngineWorkingDirectory(const CStdStr& directory);
// The working directory when set, else the directory of the running
// program's file; no file name.
PathObject GetProgramDirectory();
