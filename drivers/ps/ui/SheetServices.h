#pragma once
// The services of the property sheets that the driver's core calls and that
// stand on the core alone: the printer's own answers through the
// bidirectional module and the font memory option.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/win32/Types.h"

struct UIGROUP;

// The printer's answer to a request (NPA_REQUEST_*) of the bidirectional
// module, checked against its form (PrinterChars.h) before TRUE gives it to
// the caller; its first word still says whether the printer answered. With
// TRUE the module stays loaded for the answer, and FreePrinterChars gives
// both back; with FALSE both are null, and FreePrinterChars does nothing.
BOOL GetPrinterChars(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer, HMODULE* module);
void FreePrinterChars(LPVOID answer, HMODULE module);
