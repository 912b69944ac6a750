#pragma once
// What the driver does at the spooler's moments in a printer's and the
// driver's life: a new printer or connection, a refreshed printer, the
// driver installed, removed or replaced. It brings the printer's stored
// settings up to the current format, runs the package's post-install utility
// once for a printer the installer set up, and registers the common-UI
// component while a driver lists it.
#include <string>

#include "PpdObj.h"
#include "platform/win32/Types.h"

// Bit 0 of the install flags: the installer asked for a silent post-install.
enum : DWORD { INSTALL_FLAG_SILENT = 1 };

// The entries behind the module's exports of the same names less "Ps".
BOOL PsPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam);
BOOL PsDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam);
BOOL PsUpgradePrinter(DWORD level, LPBYTE upgradeInfo);

// Rewrites the printer's stored DEVMODE and printer data in the current
// format; always TRUE.
BOOL UpgradeEnvironment(HANDLE printer, const PPDOBJ* ppd);
// Converts a form-to-tray table of the old form (entries of three texts up
// to an empty text, without a size first); TRUE when there is none, it is
// current or the conversion was stored, FALSE for an old table that does
// not end exactly with its empty text.
BOOL UpgradeFormTrayTable(HANDLE printer);
// Reads and removes the install flags the installer left for the printer;
// FALSE without a name or a flags pointer.
BOOL GetInstallFlags(LPCWSTR printerName, LPDWORD flags);
// Runs the post-install utility from the module's own folder for a printer
// with ports, and waits for its end. A name or port list holding a quotation
// mark or a control character starts nothing: the utility takes them as
// arguments.
void CallPostInstall(LPCWSTR printerName, HANDLE printer, DWORD installFlags);
// Whether a name would not reach a program as one argument: it holds a
// quotation mark or a control character.
bool UnsafeArgument(LPCWSTR text);
// The text in quotation marks that the Windows rules split back unchanged:
// the backslashes before the closing mark are doubled.
std::u16string Quoted(LPCWSTR text);
// A path argument as it stands, in quotation marks only when a blank would
// split it.
std::u16string PathArgument(const std::u16string& path);
// Starts the program (an absolute path) with the command line, as the client
// the calling thread impersonates when it impersonates one; when asked to,
// waits for its end while dispatching the thread's window messages. TRUE
// when it started; FALSE with the error of the failed start kept
// (ERROR_FILE_NOT_FOUND for a program that is not there).
BOOL LaunchProgram(LPCWSTR program, LPCWSTR commandLine, WORD showMode, DWORD creationFlags, BOOL wait);
