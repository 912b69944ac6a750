#pragma once
// The account id a job of a printer with account tracking is charged to,
// asked before the job's first page. The ids used before are offered newest
// first from a list the current user keeps for all printers of the driver
// under "Software\Hallvik\Printers" ("Account ID1", the oldest, to "Account
// ID<n>", the newest), kept to the maximum the printer's installation gave;
// the printer's own user key remembers the id used last with it.
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_ACCOUNT_TRACKING = 3095,
    IDC_ACCOUNT_PRINT = 3091,
    IDC_ACCOUNT_CANCEL_JOB = 3092,
    IDC_ACCOUNT_LABEL = 3093,
    IDC_ACCOUNT_ID = 3094,
};
enum : UINT {
    IDS_ACCOUNT_CAPTION = 1620,
    IDS_ACCOUNT_NOT_DIGITS = 1621,
    IDS_ACCOUNT_EMPTY = 1622,
    IDS_ACCOUNT_TITLE = 1623,
};
// The digits a user may type; the DEVMODE's field keeps them with a zero.
enum : DWORD { ACCOUNT_ID_DIGITS = 16 };

// The dialog over the job's UiData; it ends with IDC_ACCOUNT_PRINT once the
// id is in the UiData's DEVMODE, or IDC_ACCOUNT_CANCEL_JOB (Cancel, the
// close box, and a dialog without its UiData).
INT_PTR CALLBACK fnAcctTrackDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The list's maximum: without one, the printer's initial maximum (its data
// "Initial Number of Account IDs") becomes it.
void GetMaxNumID(UiData* uiData);
// A list longer than its maximum keeps its newest ids.
void KeepConsistency(UiData* uiData);
// The stored ids into the dialog's id box, the newest first; an id that
// cannot be read is left out.
void GetJobIDFromReg(HWND dialog, UiData* uiData);
// The id as the newest of the list and as the printer's current id; without
// a maximum only the printer's current id is written.
void SaveJobIDToReg(LPCWSTR id, HANDLE printer);
// The first position (1 to n) holding the id exactly; the search ends at the
// first value that cannot be read.
BOOL FindIDInReg(LPCWSTR id, DWORD* position, HANDLE printer);
// The ids after the position move one place down, and the id becomes the newest.
void ReorderIDInReg(DWORD position, LPCWSTR id, HANDLE printer);
// Drops the oldest id, the others one place down; the count stays.
BOOL DeleteJobIDInReg(HANDLE printer);
// The newest maximum of the count ids become values 1 to maximum, the rest
// are deleted; each step ends at its first failure.
void DeleteMulJobIDsInReg(DWORD maximum, DWORD count, UiData* uiData);
// "Current Account ID" in the printer's user key.
BOOL SetCurAccInReg(LPCWSTR id, HANDLE printer);
// Gives the window ES_NUMBER, keeping its other styles; the enumeration goes on.
BOOL CALLBACK EnumWindowsProc(HWND window, LPARAM lParam);
