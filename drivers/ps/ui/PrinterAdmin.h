#pragma once
// Whether the current user administers a printer: the printer opens with
// administer access.
#include "platform/win32/Types.h"

BOOL IsUserAdminOnPrinter(LPCWSTR printerName);
// Reads the printer's name (level 4, through the serialised spooler call);
// FALSE for an invalid handle or a name that cannot be read.
BOOL IsUserAdminOnPrinterWithHandle(HANDLE printer);
