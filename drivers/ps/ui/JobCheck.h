#pragma once
// The check the spooler makes before it prints a held or queued job: whether
// the job's DEVMODE can print on the printer as it is configured now (its
// form and tray, its options against the PPD's constraints, its resolution),
// with the reason, a string of the language resource module, when it cannot.
#include "PpdObj.h"
#include "PsDevMode.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/win32/Types.h"

// The reasons' string ids in the language resource module.
enum : UINT {
    IDS_DQP_RESOLUTION = 213,
    IDS_DQP_DEVMODE = 217,
    IDS_DQP_MANUAL_FEED_FORM = 218,
    IDS_DQP_INVALID_FORM = 219,
    IDS_DQP_CONSTRAINED = 223,
    IDS_DQP_NO_PPD = 224,
    IDS_DQP_NO_MEMORY = 225,
    IDS_DQP_FORM_NOT_ON_TRAY = 226,
    IDS_DQP_FORM_NOT_SUPPORTED = 227,
};

// DevQueryPrintEx: TRUE when the job can print; FALSE with the reason in the
// error buffer.
// A query without a DEVMODE can print and touches nothing.
BOOL PsDevQueryPrintEx(PDEVQUERYPRINT_INFO info);
// The form and tray check; FALSE after writing its own reason.
BOOL QueryPrintForm(PDEVQUERYPRINT_INFO info, const PPDOBJ* ppd, PSDEVMODE* devMode);
// FALSE when an option of the DEVMODE is constrained by the others or by
// the printer's installed options.
BOOL QueryPrinterFeatures(const PRINTERDATA* printerData, const PPDOBJ* ppd, PSDEVMODE* devMode);

// The formatter of the reasons: "%!" a string of the module by its 32-bit
// id, "%s" a wide string (null: one blank), "%c" the low 16 bits of a
// 32-bit value, "%d" "%u" "%x" "%X" a 32-bit number, "%" and any other
// character that character. The text is cut to size - 1 characters and
// always terminated when size is not 0; *needed (when given) is the room the
// whole text needs, its terminator counted. The number of characters written.
int DQPsprintf(HMODULE module, LPWSTR buffer, DWORD size, LPDWORD needed, LPCWSTR format, ...);

// One argument of a format that is not the caller's own (a resource's): each
// directive takes the next argument only when its kind fits, so a format
// asking for other directives than its caller gives reads no argument wrong.
struct TDqArgument {
    enum Kind { NUMBER, TEXT } kind;
    DWORD number;
    LPCWSTR text;
};
int DQPsprintfArguments(HMODULE module, LPWSTR buffer, DWORD size, LPDWORD needed, LPCWSTR format,
                        const TDqArgument* arguments, DWORD count);
