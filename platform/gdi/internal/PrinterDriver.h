#pragma once
// A printer DC whose printer's driver is a printer-driver module
// (platform/gdi/WinDdi.h), inside the platform library only: the module's
// PDEV and surface for the DC, and the DC's document in the module's hands.
// Every function runs with the DCs' lock held, as the module's entries do.
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/WinDdi.h"
#include "platform/gdi/internal/DeviceContext.h"
#include "platform/gdi/internal/Drawing.h"
#include "platform/spooler/WinDdiUi.h"

struct TDriverModule;

struct TDriverDC {
    std::shared_ptr<TDriverModule> module;
    // The printer handle the module writes the DC's jobs on (hDriver).
    HANDLE printer = NULL;
    std::u16string printerName;
    // The DEVMODEW the PDEV was made with, alive as long as the PDEV.
    std::vector<BYTE> devMode;
    // The DEVMODE the user-interface module made for the DC at
    // DOCUMENTEVENT_CREATEDCPRE: the module's until CREATEDCPOST gives it
    // back to be freed; the PDEV has a copy.
    PDEVMODEW handed = nullptr;
    SURFOBJ surface{};
    bool inDocument = false;
    bool inPage = false;
    // Inside DrvSendPage: the page whose PostScript the module may take.
    bool sending = false;
    size_t pageStart = 0;
    size_t pageEnd = 0;
    bool pageRendered = false;
    std::string pagePostScript;
    // What QvTakeDrawnPostScript rendered of records [pageStart, takenEnd)
    // and the caller has not had yet.
    bool taking = false;
    size_t takenEnd = 0;
    std::string takenPostScript;
    // The driver's user-interface module and the document events it asked
    // for; every event when it did not answer the query.
    HMODULE ui = NULL;
    PFN_DrvDocumentEvent documentEvent = nullptr;
    std::vector<DWORD> events;
    bool allEvents = false;
};

// Gives the DC to the module of its printer's driver, when that is a
// printer-driver module: true with dc.driver set, true with none for any
// other driver, false with the last error when the module or its PDEV could
// not be had.
bool QvAttachPrinterDriver(QvDC& dc);
// The DC of the module is made: DOCUMENTEVENT_CREATEDCPOST to the driver's
// user-interface module. False with the last error when the module refused
// the DC, which then has no driver any more (and got no DELETEDC).
bool QvPrinterDriverCreated(QvDC& dc);
// StartPage, once the page has begun so that what the user-interface module
// draws is on it: DOCUMENTEVENT_STARTPAGE.
void QvDriverPageStarted(QvDC& dc);
// DeleteDC: DOCUMENTEVENT_DELETEDC, then an open document is aborted, then the surface, the PDEV and (with
// the module's last DC) the driver are disabled and the module freed.
void QvDetachPrinterDriver(QvDC& dc);
// ResetDC: a new PDEV for the DEVMODE bytes; false with the last error, the
// old PDEV kept, when the module refused it.
bool QvResetPrinterDriver(QvDC& dc, const std::vector<BYTE>& devMode);
// After a reset inside a document, the module's document goes on on the new
// PDEV; false with the last error, the job aborted, when it refused.
bool QvDriverResumeDoc(QvDC& dc);

// The document entries; the job's id or SP_ERROR for the first, true or
// false (with the last error) for the others. A failed page or end aborts
// the job.
int QvDriverStartDoc(QvDC& dc, LPCSTR docName, LPCSTR output);
bool QvDriverStartPage(QvDC& dc);
bool QvDriverSendPage(QvDC& dc);
bool QvDriverEndDoc(QvDC& dc, bool print);
int QvDriverEscape(QvDC& dc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out);
// The module's resident fonts by their IFIMETRICS, each face once, as
// DEVICE_FONTTYPE; none from a module without DrvQueryFont, and none past a
// record that is no IFIMETRICS with its face name inside it.
std::vector<TFontFamily> QvDriverDeviceFonts(QvDC& dc);
