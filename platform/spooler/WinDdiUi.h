#pragma once
// The user-interface entries of a printer driver, as the spooler and GDI call
// them: the module a driver names as its configuration file (pConfigFile of
// DRIVER_INFO_2, by its base name in the driver's version folder of the
// driver directory) is a host shared object exporting any of these by name.
// - DocumentPropertiesW and AdvancedDocumentPropertiesW call
//   DrvDocumentPropertySheets; without prompting with a null sheet record
//   and the DOCUMENTPROPERTYHEADER as lParam, with it through compstui, or
//   DrvDocumentProperties and DrvAdvancedDocumentProperties where the
//   module exports them.
// - PrinterProperties calls the module's PrinterProperties.
// - DeviceCapabilitiesW calls DrvDeviceCapabilities in the caller's process.
// - AddPrinter calls DrvPrinterEvent(name, PRINTER_EVENT_INITIALIZE, 0, 0),
//   AddPrinterDriverEx DrvDriverEvent(DRIVER_EVENT_INITIALIZE, 3, info, 0)
//   and, when it replaces an installed driver, DrvUpgradePrinter(1, ...) for
//   each printer of the driver, and DeletePrinterDriverEx
//   DrvDriverEvent(DRIVER_EVENT_DELETE, 3, info, 0) before the driver's
//   files go, all in the spooler's process; the printer's initialisation
//   impersonates the account that adds the printer. The spooler keeps no printer
//   connections, so it never sends the connection and cache events.
// - A printer DC calls DrvDocumentEvent at the document events below, each
//   only when the module's answer to DOCUMENTEVENT_QUERYFILTER lists it (all
//   of them when the module does not answer the query).
#include "platform/win32/Types.h"

#include <cstddef>

typedef struct _devicemodeW DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
// The property-sheet record belongs to compstui; here it is only passed on.
struct _PROPSHEETUI_INFO;
typedef struct _PROPSHEETUI_INFO PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

// DrvDocumentEvent's events and answers.
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The input of DOCUMENTEVENT_CREATEDCPRE: the driver and device names and
// the caller's DEVMODE (or none), and whether an information context is made.
typedef struct _DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;
    PWSTR pszDevice;
    PDEVMODEW pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32 && offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24);

// The input of DOCUMENTEVENT_ESCAPE: the escape and its counted input.
typedef struct _DOCEVENT_ESCAPE {
    int iEscape;
    int cjInput;
    PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;
static_assert(sizeof(DOCEVENT_ESCAPE) == 16 && offsetof(DOCEVENT_ESCAPE, pvInData) == 8);

// The output of DOCUMENTEVENT_QUERYFILTER: the events the module wants, in
// room for cElementsAllocated; cElementsNeeded when the room is short.
typedef struct _DOCEVENT_FILTER {
    UINT cbSize;
    UINT cElementsAllocated;
    UINT cElementsNeeded;
    UINT cElementsReturned;
    DWORD aDocEventCall[1];
} DOCEVENT_FILTER, *PDOCEVENT_FILTER;
static_assert(sizeof(DOCEVENT_FILTER) == 20 && offsetof(DOCEVENT_FILTER, aDocEventCall) == 16);

// DrvPrinterEvent's events and flag.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DrvDriverEvent's events.
#define DRIVER_EVENT_INITIALIZE 0x00000001
#define DRIVER_EVENT_DELETE 0x00000002

// DocumentPropertiesW's modes, the fMode of DOCUMENTPROPERTYHEADER.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE
// Not a caller's mode: the header's fMode carries it when the caller may not
// change the printer's defaults.
#define DM_NOPERMISSION 0x00000020
// The fMode bit AdvancedDocumentPropertiesW adds: the sheet shows the
// advanced settings only.
#define DM_ADVANCED 0x00000010

// What DrvDocumentPropertySheets gets as lParam (or as the sheet's init
// parameter): the printer, the caller's DEVMODE and the one to fill with
// room for cbOut bytes, and the mode. With neither DEVMODE and no buffer it
// answers the size of its DEVMODE.
typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 && offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40);

// DrvDevicePropertySheets' init parameter.
#define DPS_NOPERMISSION 0x0001
typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);

// The entries by the signatures Windows driver UI modules export.
typedef int (*PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);
typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL (*PFN_DrvDriverEvent)(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam);
// DrvUpgradePrinter's record at level 1: the printer and the folder the
// replaced driver's files were in.
typedef struct _DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16);
typedef BOOL (*PFN_DrvUpgradePrinter)(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);
typedef LONG (*PFN_DrvDocumentPropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
typedef DWORD (*PFN_DrvDeviceCapabilities)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                           PDEVMODEW pDevMode);
typedef LONG (*PFN_DrvDevicePropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// The older entries of a module that shows its sheets through compstui
// itself: the document's (IDOK, IDCANCEL, or the DEVMODE's size without a
// mode or an output), the advanced one's (1 or 0, or the size without an
// output), and the printer's (TRUE when shown).
typedef LONG (*PFN_DrvDocumentProperties)(HWND hWnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                          PDEVMODEW pdmInput, DWORD fMode);
typedef LONG (*PFN_DrvAdvancedDocumentProperties)(HWND hWnd, HANDLE hPrinter, PWSTR pDeviceName,
                                                  PDEVMODEW pdmOutput, PDEVMODEW pdmInput);
typedef BOOL (*PFN_PrinterProperties)(HWND hWnd, HANDLE hPrinter);

// The spooler asks DevQueryPrintEx before it prints a job of a printer that
// holds mismatched documents (PRINTER_ATTRIBUTE_ENABLE_DEVQ), with the job's
// DEVMODE (null when it has none): FALSE holds the job, the text written into
// pszErrorStr, in room for cchErrorStr characters, becoming its status;
// cchNeeded is the room the whole text needs.
typedef struct _DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, hPrinter) == 8 &&
              offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 24 && offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);
typedef BOOL (*PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO pDQPInfo);

// The spooler hands every DEVMODE it keeps as a printer's default (given at
// AddPrinter or SetPrinter level 2) to the module's DrvConvertDevMode with
// CDM_CONVERT, *pcbNeeded the room of pdmOut, pdmOut holding a copy of the
// given DEVMODE to name the version wanted, and keeps what it answers in
// *pcbNeeded bytes: the driver drops there what must not outlive a job. A
// module without the entry has the DEVMODE kept as given.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04
typedef BOOL (*PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                      DWORD fMode);

// A DEVMODEW's sizes, for the layers that pass one without knowing its
// fields: the public part's size and the private bytes after it.
#define QV_DEVMODEW_SIZE_OFFSET 68
#define QV_DEVMODEW_EXTRA_OFFSET 70
