#pragma once
// Stands in for the printer-driver interface of GDI: what a printer-driver
// module exports, the entry table it gives, and the one service GDI offers it.
// A printer whose driver file (pDriverPath, by its base name in the driver's
// version folder of the driver directory) is a host shared object exporting
// DrvEnableDriver has its DCs handled by that module; every other printer's
// pages are rendered by GDI itself (platform/gdi/WinGdi.h).
//
// The calls a module gets, as Windows printer drivers get them:
// - CreateDC: the module is loaded, DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01,
//   sizeof(DRVENABLEDATA), table) fills the table with the module's DRVFN by
//   INDEX_Drv*, then DrvEnablePDEV with the DC's DEVMODEW (its private bytes
//   after dmSize, NULL when the caller gave none), the printer's name, the
//   DC as its HDEV and the printer handle GDI opened for the DC (hDriver, on
//   which the module writes the job with WritePrinter); then DrvCompletePDEV
//   and DrvEnableSurface when the module has them. No GDIINFO or DEVINFO is
//   passed (their sizes are 0): GetDeviceCaps answers from the DEVMODE.
// - StartDoc: StartDocPrinter, then DrvStartDoc(surface, name, job id).
// - StartPage: DrvStartPage; EndPage: DrvSendPage, in which the module takes
//   the page's PostScript with QvGetPagePostScript.
// - EndDoc: DrvEndDoc(surface, 0), then EndDocPrinter; AbortDoc and DeleteDC
//   of an open document: DrvEndDoc(surface, ED_ABORTDOC), then AbortPrinter.
// - ExtEscape and Escape: DrvEscape with the counted bytes.
// - EnumFontFamiliesEx: the device fonts, when the module has DrvQueryFont:
//   DrvQueryFont(pdev, 0, 0, &id) for their number (as a DEVINFO of -1
//   fonts asks), then each by its one-based iFace with iFile 0 (resident
//   fonts); each IFIMETRICS stays the module's, unchanged while the PDEV
//   lives, so GDI frees none.
// - ResetDC: DrvEnablePDEV with the new DEVMODE, DrvResetPDEV(old, new),
//   DrvDisableSurface(old), DrvDisablePDEV(old), DrvEnableSurface(new); in an
//   open document then DrvStartDoc(surface, NULL, 0).
// - DeleteDC: DrvDisableSurface, DrvDisablePDEV, DrvDisableDriver, FreeLibrary.
// An entry answering FALSE fails the GDI call with the module's last error
// (ERROR_GEN_FAILURE when it set none).
//
// The driver's user-interface module (pConfigFile, platform/spooler/WinDdiUi.h)
// gets DrvDocumentEvent on the DC's printer handle, for the events its answer
// to DOCUMENTEVENT_QUERYFILTER (asked once per DC, before the others) lists,
// every event when it does not answer:
// - CreateDC: CREATEDCPRE (no DC yet) before DrvEnablePDEV; a DEVMODEW the
//   module makes for the DC and hands back through pvOut (a PDEVMODEW) is
//   the DC's from then on: the PDEV is enabled with a copy (refused with
//   ERROR_INVALID_PARAMETER when its dmSize falls short of the fields GDI
//   reads, up to dmYResolution, or dmSize and dmDriverExtra pass 64 KB).
//   CREATEDCPOST once the DC exists: pvIn points to the module's own pointer,
//   so that it frees what it made, or to the DC's DEVMODE when it made none.
//   CREATEDCPOST answering FAILURE fails CreateDC (NULL, the module's last
//   error or ERROR_DLL_INIT_FAILED): the DC is taken down as DeleteDC would,
//   without DELETEDC. ResetDC: RESETDCPRE before and RESETDCPOST after;
// - StartDoc: STARTDOCPRE (pvIn points to the DOCINFOW pointer) before
//   StartDocPrinter; a module that points lpszOutput at a name of its own
//   (alive until the job ends) has the spooler write the job to that file.
//   STARTDOCPOST (pvIn points to the job id, a LONG) after DrvStartDoc;
// - StartPage: STARTPAGE once the page has begun (after DrvStartPage, before
//   StartPage returns); EndPage: ENDPAGE before DrvSendPage, so what the
//   module draws there is on the page;
// - EndDoc: ENDDOCPRE while the document is still open, so the module may add
//   pages of its own with StartPage and EndPage, then ENDDOCPOST after
//   EndDocPrinter; AbortDoc: ABORTDOC; DeleteDC: DELETEDC first, before the
//   document is aborted and the PDEV disabled;
// - ExtEscape and Escape: ESCAPE (a DOCEVENT_ESCAPE) before DrvEscape; both
//   reach DrvEscape with the counted input, Escape with no output.
// A FAILURE answer fails CreateDC (at either event), ResetDC and StartDoc;
// the others' answers are the module's own.
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

#include <cstddef>

typedef void* DHSURF;
typedef void* DHPDEV;
typedef void* HSURF;
typedef void* HDEV;
typedef void (*PFN)();

// One entry of a driver's function table: the published function index and
// the function.
typedef struct _DRVFN {
    ULONG iFunc;
    PFN pfn;
} DRVFN, *PDRVFN;
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);

typedef struct tagDRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100

// The published function indexes of the entries GDI calls.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvDisableDriver 8L
#define INDEX_DrvEscape 24L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L

// DrvEndDoc's flag for a document that ends without being printed.
#define ED_ABORTDOC 1

// The surface of a DC that the document entries receive: dhpdev is the
// module's PDEV (DrvEnablePDEV's result), hsurf its surface
// (DrvEnableSurface's, NULL without it), hdev the DC.
typedef struct _SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
} SURFOBJ;

// What GDI would tell a module about the device; never passed here.
struct _GDIINFO;
struct _DEVINFO;
typedef struct _GDIINFO GDIINFO;
typedef struct _DEVINFO DEVINFO;

typedef LONG PTRDIFF;

// A font's description as a driver gives it: the leading fields of the
// Windows record, in its layout, the names following it in the same block
// at their byte offsets from its start (dpwsz*, NUL-ended UTF-16).
typedef struct _IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
} IFIMETRICS, *PIFIMETRICS;
// fsSelection's bit of an italic face.
#define FM_SEL_ITALIC 0x0001
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44 && offsetof(IFIMETRICS, fsType) == 54);

// The module's entries, by the signatures Windows printer drivers export.
typedef BOOL (*PFN_DrvEnableDriver)(ULONG engineVersion, ULONG size, DRVENABLEDATA* enableData);
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* devMode, LPWSTR logAddress, ULONG patterns, HSURF* patternSurfaces,
                                    ULONG capsSize, GDIINFO* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                                    LPWSTR deviceName, HANDLE driver);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV pdev, HDEV hdev);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV pdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV pdev);
typedef void (*PFN_DrvDisableSurface)(DHPDEV pdev);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV oldPdev, DHPDEV newPdev);
typedef void (*PFN_DrvDisableDriver)();
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* surface, LPWSTR docName, DWORD jobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* surface, ULONG flags);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* surface);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* surface);
typedef PIFIMETRICS (*PFN_DrvQueryFont)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

extern "C" {
// The PostScript of the page the surface's DC is sending (inside DrvSendPage):
// the page's drawing, rendered from its display list, as one encapsulated
// PostScript document (EPSF-3.0: its own prolog, one page, a showpage) that
// draws the page in the default user space of a page of the DC's paper size,
// in points from the bottom left corner. The module embeds it as EPS is
// embedded: between save and restore with showpage bound to nothing, inside
// %%BeginDocument and %%EndDocument. Size-query form: with a buffer too
// short (or none) FALSE with ERROR_INSUFFICIENT_BUFFER and *needed the size;
// TRUE with *needed the bytes written. FALSE with ERROR_INVALID_HANDLE for a
// surface of no DC with a page being sent; the page is rendered once.
QVAPI BOOL WINAPI QvGetPagePostScript(SURFOBJ* surface, PVOID buffer, DWORD size, DWORD* needed);
// What was drawn on the page being made since it began or since the last
// take (inside a page, outside DrvSendPage), as QvGetPagePostScript renders
// a page: a module that writes its own PostScript between drawings (a form
// that holds them) takes them here, and they are no longer part of the
// page's PostScript at its sending. The same size-query form; TRUE with
// *needed 0 when nothing was drawn. FALSE with ERROR_INVALID_HANDLE for a
// surface of no DC with a page open.
QVAPI BOOL WINAPI QvTakeDrawnPostScript(SURFOBJ* surface, PVOID buffer, DWORD size, DWORD* needed);
}
