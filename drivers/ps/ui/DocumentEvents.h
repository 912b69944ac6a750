#pragma once
// What the driver does at each stage of a print job in the printing
// program: GDI's document events on the DC, talking to the rendering
// module "ZOZADEV.DLL" through its private escapes (DocumentData.h).
//
// What one document needs from one event to the next (its page count, the
// output name the driver gave the application's DOCINFOW, its job file) is
// kept per DC and dropped when the DC is deleted, so several documents
// printing at once on other threads each count their own.
#include "DocumentData.h"
#include "PpdObj.h"
#include "UiData.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

// The rendering module's oldest version that works with this driver, less one.
enum : DWORD { RENDER_VERSION_TOO_OLD = 27 };
// A block the module reports larger than this is not read.
enum : DWORD { RENDER_BLOCK_MAX_BYTES = 1u << 20 };

// DrvDocumentEvent's body: 1 done, 0 not handled, -1 failure.
int PsDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output);

// The output file dialog over the document data's PSDEVMODE: 0 when the
// user cancels, else the dialog's result.
INT_PTR PsPromptOutputFileName(DOCUMENTDATA* documentData);

// The module's document data block and its stored job information block, in
// zeroed blocks of the size it reports (HeapFree of the process heap); null
// when it reports none, less than the block's fixed part or more than
// RENDER_BLOCK_MAX_BYTES. A job information block whose own size, offsets
// or strings leave what was read is refused as well.
DOCUMENTDATA* GetDEVDATA(HDC dc);
JOBINFO* GetJOBINFO(HDC dc);
// Whether the job information block of the size read is whole: its own
// size within what was read and no shorter than its header, each offset
// either 0 or past the header on a character's start, naming a string that
// ends within the block.
BOOL IsJobInfoWhole(const BYTE* block, DWORD size);

// Sends the module a new job information block: job id 0, the application's
// DOCINFOW and its output name, then copies of the document name, the
// output name, the print-to-file name (when the document prints to a file)
// and the job file name, each where present. FALSE when it cannot be made.
BOOL SetJobInfo(const DOCUMENTDATA* documentData, HDC dc, const DOCINFOW* docInfo, LPCWSTR jobFileName);

// Whether the document goes through a job file first: booklet or poster
// layout, last page first, or duplex on a printer whose PPD duplexes by hand.
BOOL IsEDFNeeded(const DOCUMENTDATA* documentData, const PPDOBJ* ppd);

// A new empty file of the user's temporary folder, named with the prefix,
// that only its owner reads; its Windows path into the buffer (size
// characters). FALSE when none could be made or the name does not fit.
BOOL CreateUniqueFileName(LPCWSTR prefix, LPWSTR buffer, DWORD size);

// The message that the printer's rendering module is missing or too old.
void InstallErrorTrap(HANDLE printer);

// Each overlay name of the DEVMODE that the printer does not keep becomes
// the name of no overlay.
void CheckOverlaySetting(UiData* uiData);

// The printer's status window and toner monitor for the job, started from the
// driver's folder with the printer, document, driver and port as arguments:
// for a job sent from this computer, or to a printer of another server.
// Nothing starts for a job a client sent this print server from elsewhere,
// nor when one of those names holds a quotation mark or a control character.
void LaunchStatusWindow(HANDLE printer, DWORD jobId);
void LaunchTonerMonitor(HANDLE printer, DWORD jobId);
