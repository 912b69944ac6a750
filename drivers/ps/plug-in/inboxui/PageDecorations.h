#pragma once
// The page decorations of a printing document: the plug-in object's
// DocumentEvent forwards each document event of the printer DC here, which
// draws the chosen watermarks below or above each page (or for each logical
// page the per-page escape announces) and a fax job's cover page, reading the
// job's settings and state from the rendering plug-in through its private
// escapes.
#include "platform/win32/Types.h"

// What the decorations need of the plug-in: its module, whose string table
// holds the watermark variables and the fax cover page's texts.
struct TDecorationSettings {
    HMODULE module;
};

// `event` is a DOCUMENTEVENT_ code; `in` and `out` are the event's buffers as
// DocumentEvent receives them. E_FAIL for a null `result`; otherwise `result`
// gets DOCUMENTEVENT_SUCCESS or DOCUMENTEVENT_FAILURE and the answer is S_OK.
HRESULT DecorateDocumentEvent(const TDecorationSettings& settings, HANDLE printer, HDC dc, INT event, ULONG inSize,
                              PVOID in, ULONG outSize, PVOID out, INT* result);
