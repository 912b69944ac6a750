#pragma once
// The output options page: where a document goes (the printer, the fax
// card or a print-and-hold queue), with the hold user name and PIN, the
// fax's recipient and station, and the cover page's contents in its own
// dialog.
#include "platform/ui/Dialog.h"

INT_PTR CALLBACK OutputOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The cover-page dialog over the context's cover-page scratch; its lParam
// at WM_INITDIALOG is the UiPageContext.
INT_PTR CALLBACK CoverPageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
