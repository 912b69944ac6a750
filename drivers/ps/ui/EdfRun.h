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
// Behind them the run tells the caller whether the printer got the whole
// job: spoolError is the error of the first write that failed or took
// nothing, 0 when every byte went through; such a job is to be dropped.
enum : DWORD { MANUAL_DUPLEX_NONE = 0, MANUAL_DUPLEX_NOTICE_SENT = 1, MANUAL_DUPLEX_STATE_ASKED = 2 };
struct TManualDuplexRecord
{
    DWORD state;
    LPCSTR clearTrayText;
    LPCSTR noticeText;
    DWORD spoolError;
};

// One run: the utility's module and entries, the printer, the job's file,
// the module whose directory holds the utility, and the caller's record;
// writeError keeps the first failed write, after which nothing more is
// written.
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
    DWORD writeError;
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

// The utility's full path for a run: the directory (ending in a backslash)
// and the printer's "EDF_NAME" when it is a plain file name that fits,
// else the default file name. FALSE when no path fits EDF_PATH_CHARS.
enum : DWORD { EDF_PATH_CHARS = 360 };
BOOL GetEDFPath(LPCWSTR directory, HANDLE printer, LPWSTR path);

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
