#pragma once
// System and printer queries of the product's common class: the default
// printer, printer-name filters, the product's port monitor and the kind of
// system the programs run on.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CLogger;

namespace CQuorvaneCommon {

// The user's default printer (at most 500 characters), "------" when there
// is none; empty on a system older than version 5.
CString QueryDefaultPrinterName();

// "*text*": the name contains text; "*text": ends with it; "text*": begins
// with it; "*": every name; any other filter: the name is the filter.
BOOL MatchPrinterFilter(LPCTSTR filter, LPCTSTR printerName, BOOL ignoreCase);
// TRUE when any of the filters matches.
BOOL MatchPrinterFilters(const CStringArray& filters, LPCTSTR printerName, BOOL ignoreCase);

// The spooler lists a monitor "Quorvane Monitor" (in any letter case).
BOOL IsProductMonitorInstalled();

// TRUE unless the system reports itself a workstation; TRUE also when its
// version cannot be read.
BOOL IsServerSystem();

// The process's use of system objects, for the programs' resource lines.
struct TResourceUsage {
    DWORD HandleCount = 0;
    DWORD GdiObjectCount = 0;
    DWORD GdiObjectPeak = 0;
    DWORD UserObjectCount = 0;
    DWORD UserObjectPeak = 0;
};

// The open handles of the process. The platform's windows and drawing keep
// no per-process object quota as Windows does, so the GDI and USER counts
// and peaks are 0; a count that cannot be read is 0 too.
TResourceUsage GetResourceUsage();

// The programs' one resource line, "Resources usage: ...", at Info on the
// caller's logger, with the seconds since the program or module started.
void LogResourceUsage(CLogger& logger, unsigned upTime);

} // namespace CQuorvaneCommon
