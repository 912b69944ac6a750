#pragma once
// What the driver does at each stage of a print job in the printing
// program: GDI's document events on the DC, talking to the rendering
// module "ZOZADEV.DLL" through its private escapes (DocumentData.h).
#include "DocumentData.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

// DrvDocumentEvent's body: 1 done, 0 not handled, -1 failure.
int PsDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output);

// The output file dialog over the document data's PSDEVMODE: 0 when the
// user cancels, else the dialog's result.
INT_PTR PsPromptOutputFileName(DOCUMENTDATA* documentData);
