#pragma once
// A finished job handed to the EDF utility, the package's post-processing
// module, which writes it to the printer through the driver's callbacks
// (reordered, as a booklet, a poster or for manual two-sided printing); a
// job it does not take reaches the printer unchanged behind a PostScript
// header. The utility is loaded for one run by absolute path from the
// driver's directory.
#include "PsDevMode.h"
#include "platform/win32/Types.h"

// The caller's manual two-sided record, in its LP64 form: what the run did
// for manual two-sided printing, and the PPD's two texts for it or null.
enum : DWORD { MANUAL_DUPLEX_NONE = 0, MANUAL_DUPLEX_NOTICE_SENT = 1, MANUAL_DUPLEX_STATE_ASKED = 2 };
struct TManualDuplexRecord
{
    DWORD state;
    LPCSTR clearTrayText;
    LPCSTR noticeText;
};

// One run: the utility's module and entries, the printer, the job's file,
// the module whose directory holds the utility, and the caller's record.
struct TEdfContext;
typedef DWORD (*PFN_edf_add_document_file_w)(DWORD one, TEdfContext* context, const struct TEdfCallback* callbacks,
                                            LPCWSTR fileName);
typedef DWORD (*PFN_edf_start_printing)(TEdfContext* context, DWORD one);
struct TEdfContext
{
    HMODULE module;
    HANDLE printer;
    LPCWSTR fileName;
    PFN_edf_start_printing startPrinting;
    PFN_edf_add_document_file_w addDocumentFile;
    HMODULE driverModule;
    TManualDuplexRecord* record;
};

// The callbacks the utility is handed, a chain of entries by identifier,
// the last without a next. Each takes the run's context first; 0 is success.
enum : DWORD {
    EDF_CALLBACK_MANUAL_DUPLEX_NOTICE = 2,
    EDF_CALLBACK_SPOOL_RAW_DATA = 3,
    EDF_CALLBACK_CLEAR_OUTPUT_TRAY = 4,
    EDF_CALLBACK_DUPLEX_MONITOR = 18,
};
struct TEdfCallback
{
    DWORD id;
    FARPROC function;
    const TEdfCallback* next;
};
typedef DWORD (*PFN_SpoolRawData)(TEdfContext* context, LPCVOID bytes, DWORD count);
typedef DWORD (*PFN_EdfNotice)(TEdfContext* context);
typedef DWORD (*PFN_DuplexMonitor)(TEdfContext* context, DWORD query, LPDWORD answer);

// What "edf_add_document_file_w" answers when the job must be started by
// "edf_start_printing".
enum : DWORD { EDF_START_EXPLICITLY = 0x20000000 };

// 1 when the EDF utility module is in the driver's directory, else 0.
int IsEDFInstalled(const PSDEVMODE* devMode, HANDLE printer);

// The job's file through the utility, or unchanged when it does not take
// it; always 0.
int RunLocalEDF(HANDLE printer, HMODULE module, LPCWSTR spoolFile, TManualDuplexRecord* record);

BOOL LoadEDF(TEdfContext* context, HMODULE module, HANDLE printer);
BOOL RunEDF(TEdfContext* context);
void UnloadEDF(TEdfContext* context);

DWORD SpoolRawData(TEdfContext* context, LPCVOID bytes, DWORD count);
DWORD ClearOutputTray(TEdfContext* context);
DWORD ManualDuplexNotice(TEdfContext* context);
DWORD DuplexMonitor(TEdfContext* context, DWORD query, LPDWORD answer);
