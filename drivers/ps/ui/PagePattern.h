#pragma once
// What every page of the driver's sheets does the same way: its UiData kept
// in the dialog's user long and counted at creation, the apply step shared
// by all pages, the help calls with a page's table of control and context
// pairs, the refresh of the pictures when a page becomes active, the
// disabling of a page the user may not change, and the change of a PPD
// option checked against the PPD's constraints.
#include "PpdObj.h"
#include "UiData.h"
#include "platform/ui/Help.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// A page's help table: control and help context pairs ended by a zero
// pair, as WinHelp's HELP_WM_HELP and HELP_CONTEXTMENU read it.
typedef const DWORD* THelpPairs;

// WM_INITDIALOG: the PROPSHEETPAGE's UiData (lParam points at the page)
// stored in DWLP_USER and the sheet's page count raised; the record, or
// null when the page has none.
UiData* AttachPageUiData(HWND page, LPARAM lParam);
// The UiData of any later message; null before WM_INITDIALOG.
UiData* PageUiData(HWND page);

// PSN_APPLY's shared step: when the sheet is saved already nothing but
// PSNRET_NOERROR in DWLP_MSGRESULT; otherwise the OK flag from the notification, SaveDialogInfo, and the
// page's answer in DWLP_MSGRESULT (PSNRET_INVALID_NOCHANGEPAGE when the
// apply was refused, else PSM_UNCHANGED to the sheet and PSNRET_NOERROR).
// TRUE when the page's own saving follows.
BOOL ApplyPage(HWND page, UiData* uiData, const PSHNOTIFY* notify);

// WinHelp on the sheet's help file (GetHelpFileName on the record's heap,
// freed after the call); nothing without a help file.
void ShowSheetHelp(HWND window, const UiData* uiData, UINT command, ULONG_PTR data);
// WM_HELP (HELP_WM_HELP on the item's window) and WM_CONTEXTMENU
// (HELP_CONTEXTMENU on wParam's window) with the table; TRUE when the
// message was one of them.
BOOL AnswerHelpMessage(const UiData* uiData, UINT message, WPARAM wParam, LPARAM lParam, THelpPairs pairs);

// PSN_SETACTIVE's refresh of the pictures: the page preview 2393 when the
// page has one, then WM_USER (sheet kind, UiData) to the printer picture
// 3002; kind 0 for a document's sheet, 1 for the printer's.
void RefreshPagePictures(HWND page, UiData* uiData, WPARAM sheetKind);
// The controls first to last (by id) disabled, for a user who may not
// change the settings.
void DisablePageControls(HWND page, int first, int last);

// A PPD option chosen on a page: the selection set, the conflicts it makes
// offered to the user; TRUE when the user let other selections change, so
// the page reads all selections back into its controls. The page then
// refreshes its constraint marks and calls HlvPropSheet_Changed.
BOOL ChangePageOption(HWND page, UiData* uiData, const UIGROUP* feature, int option);
