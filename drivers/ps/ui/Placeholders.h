#pragma once
// What the driver's later code brings, in its place until it comes: the
// services of the property sheets and the entries of the spooler and the
// package that the module exports already. Each records its call as a message box
// whose caption is PLACEHOLDER_CAPTION and whose text is the service's name,
// and answers with the box's reply, the one a test scripts
// (QvScriptMessageBox) or the default button's. Dialog and page procedures
// record their WM_INITDIALOG and hand everything else on as an empty page
// would.
#include "PpdObj.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"


#define PLACEHOLDER_CAPTION "KQDRVUI placeholder"

// An entry's answer: the recording box's reply.
int EntryPlaceholder(const char* entry, UINT type);

// The driver's own pages; their parameter is the sheet's UiData.
INT_PTR CALLBACK fnColorDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnSimpleTextDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnDrvProfilesDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnAboutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The modal dialogs; each ends with the reply of its recording box.
INT_PTR CALLBACK fnFileDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnAcctTrackDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnFaxDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnConfigDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fnURLDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The manual-duplex dialog with the printer picture module; the reply.
INT_PTR showManualDuplexDlg(HWND owner, HINSTANCE langResModule, int dialogId, LPCWSTR bitmapDllPath);
