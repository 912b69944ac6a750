#pragma once
// The listing of one printer of a printers list, as every command that lists
// printers shows it on the utility logger.
#include "platform/win32/Types.h"
#include "printconfig/PrintersList.h"

// " Printer name[NN] : <name>", " (*)" behind the default printer; with
// details its location, comment, port, driver, share, default flag, jobs and
// status on lines of their own. The index is the number shown, counted from 1
// by the callers. Nothing is built when the logger does not pass Info.
void DisplayPrinterInfos(DWORD index, const TPrinter& printer, BOOL details);
