#pragma once
// The rendering plug-in's per-PDEV record, as the private escapes hand it
// over byte for byte; its addresses mean something only inside the printing
// process.
#include "platform/pscore/PrintOem.h"
#include "platform/win32/Time.h"

#include <cstddef>

// Pending manual-duplex commands.
constexpr WORD kDuplexMode1 = 1;
constexpr WORD kDuplexMode2 = 2;

struct RenderPDev {
    DWORD size;
    // Documents started on this PDEV (the record's reserved field), so a file
    // job knows where a new document begins.
    DWORD documents;
    DRVENABLEDATA driver;
    IPrintCorePS2* core;
    DWORD faxCover;
    DWORD pageCounter;
    DWORD jobId;
    SYSTEMTIME startTime;
    WCHAR docName[256];
    WCHAR userName[1024];
    WORD pendingDuplex;
    BYTE padding[2];
    DWORD eraseMode;
    DWORD escapeValue;
    DWORD logicalPage;
    DWORD erasePending;
    DWORD eraseAtTrailer;
    DWORD reserved2;
};
static_assert(sizeof(RenderPDev) == 2648);
static_assert(offsetof(RenderPDev, driver) == 8 && offsetof(RenderPDev, core) == 24 &&
              offsetof(RenderPDev, faxCover) == 32 && offsetof(RenderPDev, pageCounter) == 36 &&
              offsetof(RenderPDev, jobId) == 40 && offsetof(RenderPDev, startTime) == 44 &&
              offsetof(RenderPDev, docName) == 60 && offsetof(RenderPDev, userName) == 572 &&
              offsetof(RenderPDev, pendingDuplex) == 2620 && offsetof(RenderPDev, eraseMode) == 2624 &&
              offsetof(RenderPDev, escapeValue) == 2628 && offsetof(RenderPDev, logicalPage) == 2632 &&
              offsetof(RenderPDev, erasePending) == 2636 && offsetof(RenderPDev, eraseAtTrailer) == 2640);

inline RenderPDev* PDevOf(PDEVOBJ pdevobj)
{
    return pdevobj ? static_cast<RenderPDev*>(pdevobj->pdevOEM) : nullptr;
}
