#pragma once
// The PostScript core driver's user-interface plug-in interface: the records
// and interfaces that the core's user-interface side and a user-interface
// plug-in exchange inside the process that shows or uses a printer's
// settings. Their 64-bit forms, as in PrintOem.h. IPrintOemUI2 keeps the
// published slot order; IPrintCoreUI2 holds only the operations the
// plug-ins call, in an order of our own.
//
// The core loads the plug-in the way it loads the rendering one, from the
// INI of the "UI" role among the driver's dependent files, publishes itself
// to it and calls:
// - DevMode whenever it makes (OEMDM_DEFAULT) or merges (OEMDM_MERGE) a
//   DEVMODE, after OEMDM_SIZE;
// - CommonUIProp twice per sheet, first without item room (the plug-in's
//   count), then with the core's items of the standard page; the callback it
//   sets gets CPSUICB_REASON_APPLYNOW and CPSUICB_REASON_SETACTIVE. An item
//   of a feature of the printer's description has the address of the
//   feature's keyword (8-bit, zero-ended) as UserData; the core's own items,
//   pages per sheet (DMPUB_NUP, a TVOT_LISTBOX whose choices are string ids
//   of the core's module, the last one the booklet) and page order
//   (DMPUB_PAGEORDER, 1 for back to front), name "%PagePerSheet" and
//   "%PageOrder" there;
// - DocumentPropertySheets and DevicePropertySheets as compstui's page
//   callbacks, with the OEMUIPSPARAM as lParamInit;
// - PrinterEvent, DriverEvent and DocumentEvent with what the core's own
//   entries got, DocumentEvent only for the events its QUERYFILTER listed
//   (every event when it does not answer).
// The core is the driver's configuration file (pConfigFile) and its driver
// file both; the plug-in's INI names the role "UI".
#include "platform/pscore/PrintOem.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/win32/Com.h"
#include "platform/win32/Types.h"

#include <cstddef>

// The records of compstui that pass through here by address.
struct _OPTITEM;
typedef struct _OPTITEM OPTITEM, *POPTITEM;
struct _CPSUICBPARAM;
typedef struct _CPSUICBPARAM CPSUICBPARAM, *PCPSUICBPARAM;

// The core's two driver services reached through the user-interface object:
// a feature's current option (or the core's own settings by their
// "%"-prefixed names) as "feature\0option\0" pairs, and the report of an
// option item the plug-in changed (dwMode OEMCUIP_DOCPROP or
// OEMCUIP_PRNPROP) so the core applies its constraints.
typedef BOOL (*PFN_DrvGetDriverSetting)(PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                        PDWORD pcbNeeded, PDWORD pdwOptionsReturned);
typedef BOOL (*PFN_DrvUpdateUISetting)(PVOID pdriverobj, PVOID pOptItem, DWORD dwPreviousSelection, DWORD dwMode);

typedef struct _OEMUIPROCS {
    PFN_DrvGetDriverSetting DrvGetDriverSetting;
    PFN_DrvUpdateUISetting DrvUpdateUISetting;
} OEMUIPROCS, *POEMUIPROCS;
static_assert(sizeof(OEMUIPROCS) == 16);

// The core's user-interface object for one printer, passed to every call.
typedef struct _OEMUIOBJ {
    DWORD cbSize;
    POEMUIPROCS pOemUIProcs;
} OEMUIOBJ, *POEMUIOBJ;
static_assert(sizeof(OEMUIOBJ) == 16 && offsetof(OEMUIOBJ, pOemUIProcs) == 8);

// CommonUIProp's modes.
#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

typedef struct _OEMCUIPPARAM OEMCUIPPARAM, *POEMCUIPPARAM;
typedef LONG (*OEMCUIPCALLBACK)(PCPSUICBPARAM pCPSUICBParam, POEMCUIPPARAM pOEMUIParam);

// CommonUIProp's parameter block: the printer, the plug-in's heap, the
// public DEVMODE and the plug-in's part, the sheet's flags (DM_NOPERMISSION
// when the defaults may not change), the core's items, the plug-in's room
// for its own and its user data and callback for the standard page.
struct _OEMCUIPPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    DWORD dwFlags;
    POPTITEM pDrvOptItems;
    DWORD cDrvOptItems;
    POPTITEM pOEMOptItems;
    DWORD cOEMOptItems;
    PVOID pOEMUserData;
    OEMCUIPCALLBACK OEMCUIPCallback;
};
static_assert(sizeof(OEMCUIPPARAM) == 120 && offsetof(OEMCUIPPARAM, dwFlags) == 64 &&
              offsetof(OEMCUIPPARAM, pDrvOptItems) == 72 && offsetof(OEMCUIPPARAM, OEMCUIPCallback) == 112);

// The sheets' parameter block, lParamInit of PROPSHEETUI_REASON_INIT.
typedef struct _OEMUIPSPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    PVOID pOEMUserData;
    DWORD dwFlags;
    PVOID pOemEntry;
} OEMUIPSPARAM, *POEMUIPSPARAM;
static_assert(sizeof(OEMUIPSPARAM) == 88 && offsetof(OEMUIPSPARAM, dwFlags) == 72);

#define OEM_MODE_PUBLISHER 0x00000001

// The core driver's services to its user-interface plug-ins; the multi-string
// and size rules of IPrintCorePS2.
struct IPrintCoreUI2 : public IUnknown {
    // A feature's current option in the sheet's settings, as "feature\0option\0".
    virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR feature, PVOID output, DWORD size,
                                                          PDWORD needed, PDWORD optionsReturned) = 0;
    // E_INVALIDARG for a feature the printer's description lacks.
    virtual HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ poemuiobj, DWORD flags, PCSTR feature, PSTR options,
                                                  DWORD size, PDWORD needed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ poemuiobj, DWORD flags, PCSTR features,
                                                 DWORD featuresSize, PSTR options, DWORD size, PDWORD needed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD flags, PCSTR attribute,
                                                         PDWORD dataType, PBYTE data, DWORD size, PDWORD needed) = 0;

protected:
    ~IPrintCoreUI2() = default;
};

struct _DEVQUERYPRINT_INFO;

// A user-interface plug-in, in the published slot order.
struct IPrintOemUI2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) = 0;
    virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* driver) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, _DEVQUERYPRINT_INFO* info,
                                                      PDEVMODEW publicDM, PVOID oemDM) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE printer, PWSTR deviceName,
                                                         WORD capability, PVOID output, PDEVMODEW publicDM,
                                                         PVOID oemDM, DWORD old, DWORD* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE upgradeInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printerName, INT driverEvent, DWORD flags,
                                                   LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD driverEvent, DWORD level, LPBYTE driverInfo,
                                                  LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE printer, POEMUIOBJ poemuiobj, PDEVMODEW publicDM,
                                                        PVOID oemDM, ULONG queryMode, VOID* profileData,
                                                        ULONG* profileSize, ULONG* profileFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE printer, HANDLE heap, PWSTR cartridges) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE printer, PDEVMODEW devMode, DWORD level,
                                                         LPBYTE attributeInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in,
                                                    ULONG outSize, PVOID out, INT* result) = 0;

protected:
    ~IPrintOemUI2() = default;
};

inline constexpr IID IID_IPrintOemUI2 = {0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
inline constexpr IID IID_IPrintCoreUI2 = {0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};

// The private escape the core sends as a DOCUMENTEVENT_ESCAPE for each
// logical page of a job printed as a booklet or in reverse order, with this
// record as input: the logical page's number, the public DEVMODE to draw it
// with, its box on the sheet in device units and its scale (1.0 full size).
// The other bytes are zero.
#define QV_ESCAPE_LOGICAL_PAGE 65550
typedef struct _QVLOGICALPAGE {
    BYTE reserved0[28];
    LONG pageNumber;
    BYTE reserved32[16];
    PDEVMODEW devMode;
    LONG box[4];
    BYTE reserved72[32];
    FLOAT scale;
    DWORD reserved108;
} QVLOGICALPAGE, *PQVLOGICALPAGE;
static_assert(sizeof(QVLOGICALPAGE) == 112 && offsetof(QVLOGICALPAGE, pageNumber) == 28 &&
              offsetof(QVLOGICALPAGE, devMode) == 48 && offsetof(QVLOGICALPAGE, box) == 56 &&
              offsetof(QVLOGICALPAGE, scale) == 104);
