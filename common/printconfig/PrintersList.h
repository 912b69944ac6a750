#pragma once
// One printer of a printers list, and the printers-list text in which lists
// travel from the print service and the workstation: printers joined by "*",
// each printer eleven fields each followed by "!" (name, comment, location,
// driver, direct printing, share, default, status, jobs, port, extra flag).
// The texts are not escaped: a name holding "!" or "*" cannot be carried.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

struct TPrinter {
    CString PrinterName;
    CString Comment;
    CString Location;
    CString DriverName;
    CString PortName;
    CString ShareName;
    // Not carried by the list text: the user agent fills them with the server
    // that listed the printer.
    CString ServerHost;
    CString ServerLabel;
    int DirectPrinting = 0;
    // The producers' eleventh field, carried unchanged.
    int ExtraFlag = 0;
    int IsDefault = 0;
    DWORD Status = 0;
    DWORD Jobs = 0;
};

typedef CArray<TPrinter> TPrinterArray;

// Replaces the array's contents with the printers of the text, in order. A
// piece whose first field is empty adds no printer; missing fields stay empty
// or 0, flags are set only by exactly "1", numbers are their leading digits,
// and further fields are ignored. A piece that names no printer, or whose
// status or job count does not fit 32 bits, is left out with a log line.
void ParsePrintersList(TPrinterArray& printers, LPCTSTR text);

// The printer's eleven fields, each followed by "!". A separator inside the
// comment or the location becomes "_"; one inside the printer, driver, share
// or port name would name another printer, so such a printer gives the empty
// text, with a log line.
CString FormatPrinterEntry(const TPrinter& printer);
// The entries of the printers in order, joined by "*"; printers whose entry
// is empty are left out.
CString FormatPrintersList(const TPrinterArray& printers);
