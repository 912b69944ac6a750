#pragma once
// Where the paper page sends a document: the printer, one of four file
// kinds, a fax, or one of the print-and-hold kinds the PPD's "OutputTo"
// options offer, with the file name, or the user a held job waits under
// and, for the kinds that need one, its four-digit PIN. The choice lives in
// the DEVMODE's output word; the PIN is shown only to the user it is held
// for, in a masked edit.
#include "PpdObj.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// The paper page's controls of the destination and those a fax turns off.
enum : int {
    IDC_PAPER_SOURCE = 2353,
    IDC_OUTPUT_TO_LABEL = 2354,
    IDC_OUTPUT_TO = 2355,
    IDC_OUTPUT_FILE_LABEL = 2356,
    IDC_OUTPUT_FILE = 2357,
    IDC_TWO_SIDED_FIRST = 2370,
    IDC_TWO_SIDED_LAST = 2373,
    IDC_COPIES = 2376,
    IDC_PAPER_ADVANCED = 2382,
    IDC_MEDIA_TYPE = 2397,
    IDC_HOLD_USER_LABEL = 2399,
    IDC_HOLD_USER = 2400,
    IDC_HOLD_PIN_LABEL = 2401,
    IDC_HOLD_PIN = 2402,
};

// Bits 0 to 9 of the output word and the destinations the page names.
enum : DWORD {
    OUTPUT_DESTINATION_BITS = 0x3FF,
    OUTPUT_PRINTER = 0,
    OUTPUT_OVERLAY_FILE = 14,
    OUTPUT_FAX = 16,
    OUTPUT_PIN_KINDS = 32 | 512,
};

// The file name the DEVMODE holds, without its terminator.
enum : DWORD { OUTPUT_FILE_CHARS = sizeof(PSDEVMODE::outputTo) / sizeof(WCHAR) - 1 };

// The destination combo: the printer, the four file kinds, then the PPD's
// "OutputTo" options after its first, each item's data its list position.
// Only positions a choice can take are listed, the overlay kind only when
// its file can be named; without "OutputTo" the hold user and PIN controls
// are hidden.
void InitializeOutputTo(HWND page, const PPDOBJ* ppd);
// The list position of a destination: 1 to 4 the file kinds, 4 + n the
// n-th "OutputTo" option whose number the destination is, 0 for any other.
DWORD SwitchOutputToInt(DWORD outputWord, const PPDOBJ* ppd);
// The remembered list position made the DEVMODE's destination: a file kind
// with the file name edit's text (the overlay kind with its own file), an
// "OutputTo" option with its number, else the printer. A destination
// without a PIN keeps none. The destination stays as it was when the
// overlay kind's file cannot be named.
void UpdateOutputTo(HWND page, UiData* uiData);
// The controls of the current destination, its item selected; the first
// fill (afterChange FALSE) leaves out a file name that is the overlay's.
void UpdateFileName(HWND page, BOOL afterChange, UiData* uiData);
// Kind 1 the file name pair, kind 2 the hold user pair; the PIN pair
// enabled only when the kind needs one, else disabled and emptied.
void ShowWindowByHoldJob(HWND page, int kind, BOOL pinNeeded);
// Copies, paper source, the advanced button, two-sided printing (when the
// PPD has it and the layout is no booklet or poster) and the media type
// (when the PPD has one), enabled or disabled together.
void EnableWindowByFax(HWND page, UiData* uiData, BOOL enable);

// The hold user (the logon user when none is kept yet) into its edit, and
// the PIN only when the logon user is the hold user; the DEVMODE only,
// whatever the names say.
void GetHoldPrintJobInfoFromReg(HWND page, UiData* uiData);
// The edits into the DEVMODE: the user without leading spaces, the PIN
// padded with leading zeros to four digits for a kind that needs one, kept
// when its edit is empty, cleared for a kind that needs none.
void SetHoldPrintJobInfoToReg(HWND page, UiData* uiData);
// Four digits in the PIN edit; else error 815 or 817 with the focus on it.
BOOL ValidatePassword(HWND page);

// The paper page leaving with a hold destination: error 813 without a user,
// or a PIN refused, keeps the page (DWLP_MSGRESULT TRUE) with the focus on
// the edit concerned; otherwise the user and PIN are stored. TRUE when the
// page may be left.
BOOL LeaveOutputDestination(HWND page, UiData* uiData);
// The destination combo's choice taken, its conflicts offered to the user
// and the page marked changed. TRUE when the user let the conflicts change
// other selections: the destination is then the printer and the page
// reselects its paper and source.
BOOL ChangeOutputDestination(HWND page, UiData* uiData);
// An edit of the file name, hold user or PIN: the page marked changed when
// the edit is enabled and its text is not the DEVMODE's (case aside; the
// overlay kind's file never). TRUE when marked.
BOOL ChangeOutputEdit(HWND page, UiData* uiData, int control);
