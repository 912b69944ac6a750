#pragma once
// What the driver's later code brings, in its place until it comes: the
// print-time dialogs of the document events. Each records its call as a message box
// whose caption is PLACEHOLDER_CAPTION and whose text is the service's name,
// and answers with the box's reply, the one a test scripts
// (QvScriptMessageBox) or the default button's. Dialog procedures record
// their WM_INITDIALOG and end with the reply.
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

#define PLACEHOLDER_CAPTION "KQDRVUI placeholder"

// The manual-duplex dialog with the printer picture module; the reply.
INT_PTR showManualDuplexDlg(HWND owner, HINSTANCE langResModule, int dialogId, LPCWSTR bitmapDllPath);
