#pragma once
// GDI's printer device contexts by printer name and DEVMODE bytes: the DC the
// print dialog hands out, and what a caller reads back of one.
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"

// The printer of a printer device context and the DEVMODE bytes it was made
// with (empty for the printer's defaults); FALSE for any other DC.
struct QvPrinterDC {
    std::string printer;
    std::vector<BYTE> devMode;
};
QVAPI BOOL QvGetPrinterDC(HDC dc, QvPrinterDC* info);

// The printer DC of a printer known to the spooler, with the caller's DEVMODE
// bytes as they are; for the print dialog inside the platform library, as
// CreateDC makes its own.
HDC QvCreatePrinterDC(const std::string& printer, const std::vector<BYTE>& devMode);
