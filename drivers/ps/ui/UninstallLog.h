#pragma once
// What the driver creates is recorded in the package's uninstall log through
// the install log library "HLVLOG.DLL" of the system folder, loaded by its
// full path for each record and released after it. Items belong to the
// component "Drivers" or "Printer <name>", in the edition "Hallvik" for the
// maker's own drivers and "Generic" for the others. A registry item is
// "<root>, \"<key path>\"" with ", <value name>" when a value is named; one
// that does not fit the log's 260 bytes is not recorded (never cut).
#include "platform/win32/Types.h"

enum : DWORD { UNINSTALL_DRIVER_ITEM = 1, UNINSTALL_PRINTER_ITEM = 2 };
enum : DWORD { UNINSTALL_REGISTRY_ITEM_SIZE = 260 };

// Whether the text begins with "Hallvik" in any case; a longer text is cut
// after its seventh character.
BOOL isHallvikLogo(DWORD ignored, LPSTR text);

// The module's path (none: the program's), or only its file name without
// fullPath; none when it is empty, longer than 259 units or ends in a
// backslash. From the process heap (HeapFree).
LPWSTR HlvGetModuleFileName(HMODULE module, BOOL fullPath);
// Whether the module (none: the program) is the shell's or the printers
// folder's: "explorer.exe" or "vovazi.exe" in any case.
BOOL IsProcPrtFolderLike(HMODULE module);

// Records one file item and one registry item, each when given (the wide
// form first); kind 1 under "Drivers", kind 2 under the printer's component,
// any other kind nothing.
void LogDataForUninstall(LPCWSTR printerNameW, LPCSTR printerNameA, HANDLE printer, LPCWSTR filePathW,
                         LPCSTR filePathA, LPCSTR rootName, LPCWSTR keyPathW, LPCSTR keyPathA, LPCWSTR valueNameW,
                         LPCSTR valueNameA, DWORD kind);
