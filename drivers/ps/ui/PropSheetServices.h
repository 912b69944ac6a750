#pragma once
// The routines the property pages and the sheet entries share: the lists
// the pages show, the apply
// sequence of the pages with its conflicts check and directory publishing,
// the change notice of a page, the migration and the access list of the
// user's printers key, the call into compstui and the caller's groups.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/compstui/CompStui.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

// The sheet's paper, bin and resolution lists from its heap, then the
// user's printers key brought up to date (the machine's old values, the
// default user's settings of the printer) and restricted to its owners;
// the record keeps the key. Without forms nothing is done. Always 0.
int PrepareDataForCommonUi(UiData* uiData);

// Called by each page when it applies: 1 when the apply is refused (the
// first page's conflicts dialog was cancelled), else 0. The last page of
// the apply sets the sheet's result and the saved flag and, on a printer's
// sheets, publishes the printer again.
int SaveDialogInfo(HWND page, UiData* uiData);

// The printer's capabilities in its "DsDriver" key, then a new publish; the
// result of the last printer data write.
DWORD SaveDirectoryServices(UiData* uiData);

// A page changed: the sheet is told, the saved flag cleared and, but for
// the second form, the DEVMODE's personal profile (its kind and identifier) forgotten.
void HlvPropSheet_Changed(HWND page, UiData* uiData);
void HlvPropSheet_Changed_No_RstPrPf(HWND page, UiData* uiData);

// The current user's "Software\Hallvik\Printers", opened or created with full
// access and kept in the DEVMODE's run-time key field; the caller closes it.
// A user who has no watermarks there and has not had them yet gets a copy
// of every value of the machine's key of the same name, which stays for the
// users to come. Null when the user's key cannot be had.
HKEY RegCompatibility(PSDEVMODE* devMode, HANDLE printer);

// Makes the key's access list full access for the local system, the
// Administrators and the current user, and nothing for anyone else.
BOOL ResetKeySecurity(HKEY key);

// CommonPropertySheetUIW of the system's compstui, loaded for the call
// from the system folder only; -1 without the module or its function.
LONG CallCompstui(HWND parent, PFNPROPSHEETUI callback, LPARAM parameter, LPDWORD result);

// Whether the caller's token (the thread's impersonation token, else the
// process's) holds the group enabled; deny-only does not count.
BOOL Is_Administrator();
BOOL Is_Power_User();
