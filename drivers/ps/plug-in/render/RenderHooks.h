#pragma once
// What the plug-in puts into the core driver's job: its two hooked entry
// points and the text it writes at the injection points.
#include "platform/pscore/PrintOem.h"

// Pages per sheet as the core's "%PagePerSheet" option gives it: 1 with no
// answer or for "Booklet" (its case ignored when asked), else the option
// read as a decimal number (0 when it is none).
LONG QueryPagesPerSheet(PDEVOBJ pdevobj, IPrintCorePS2* core, bool bookletAnyCase);

// The document-start hook: keeps the first document's job id and start time
// on the PDEV, takes each document's name, refuses a confidential job
// without a usable PIN, and calls the core's own document start.
BOOL RenderStartDocHook(SURFOBJ* surface, LPWSTR docName, DWORD jobId);
// The escape hook: the private escapes, the refusal of application
// PostScript and the wrapping of image-mask PASSTHROUGH blocks.
ULONG RenderEscapeHook(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

// The text of one injection point: S_OK when written, E_NOTIMPL for a point
// the plug-in leaves to the core, E_FAIL without the PDEV's data.
HRESULT RenderPlugInInject(PDEVOBJ pdevobj, DWORD index, IPrintCorePS2* core);

// A confidential job's PIN: exactly four ASCII digits.
bool IsUsablePin(const WCHAR* pin);
