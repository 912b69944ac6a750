#pragma once
// The print server's configuration carried from one machine to another in a
// JSON file: exported from the print service of a host with its ports and
// printers, imported into the print service of another, where a new port is
// made for each exported printer, and the restart of that machine's print
// service that follows an import.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The reply time-out of the configuration requests, in seconds.
const DWORD kConfigReplyTimeout = 200;
// The printers count of an export when none is given: every printer.
const int kAllPrinters = -1;
// The longest wait for the print service to stop before it is started again.
const DWORD kServiceStopWaitSeconds = 30;

// host is "name[:port]" (port 4558 by default); printersCount the most
// printers to export, kAllPrinters for all. The message is the outcome's
// text, success or failure. Nothing is written unless the whole
// configuration was read, and the file is readable by its owner alone.
BOOL ExportServerConfig(LPCTSTR host, LPCTSTR exportFile, BOOL noPrinters, int printersCount, CString& message);
// Refuses a file without its header before any connection. Ports and
// printers made before a failure stay; a port whose configuration or
// printer was refused is deleted.
BOOL ImportServerConfig(LPCTSTR host, LPCTSTR importFile, BOOL noPrinters, CString& message);
// Whether the service control manager of the machine (this computer for an
// empty name) lists the Win32 service "QuorvaneSvc"; FALSE when it cannot
// be asked.
BOOL IsPrintServiceInstalled(LPCTSTR machine);
// Stops "QuorvaneSvc" on the machine of the host (this computer for
// "localhost"), waits for it to have stopped, and starts it; every outcome
// is logged.
void RestartPrintService(LPCTSTR host);
// The option PrintersCount: a decimal count, 0 for a text that is no
// number, kAllPrinters for -1. FALSE, with the reason, for other negative
// counts.
BOOL ParsePrintersCount(LPCTSTR text, int& count, CString& errorText);
