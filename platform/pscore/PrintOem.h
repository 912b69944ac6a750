#pragma once
// The PostScript core driver's plug-in interface: the records and interfaces
// that the core (the pscore module) and a rendering plug-in exchange inside
// the printing process. Their 64-bit forms: the same fields in the published
// order, addresses and handles pointer-sized and 8-aligned, every size field
// the size of this form. IPrintCorePS2 holds only the operations the
// plug-ins call, in an order of our own; both sides are built from this one
// header.
#include "platform/gdi/WinDdi.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Com.h"
#include "platform/win32/Types.h"

#include <cstddef>

// The published private-part header that opens each plug-in's part of the
// DEVMODE's driver-private bytes.
typedef struct _OEM_DMEXTRAHEADER {
    DWORD dwSize;
    DWORD dwSignature;
    DWORD dwVersion;
} OEM_DMEXTRAHEADER, *POEM_DMEXTRAHEADER;
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);

// The part of the user-interface and rendering plug-ins of the package's
// driver (the signature "KWHV") carries a job's PIN, ten bytes at offset
// 2516 of the part: the core zeroes them in every DEVMODE it keeps as a
// printer's default, so the secret lives only in a job's DEVMODE.
#define QV_OEMDM_SECRET_SIGNATURE 0x4B574856
#define QV_OEMDM_SECRET_OFFSET 2516
#define QV_OEMDM_SECRET_SIZE 10

typedef void* PDEVOEM;
// The PDEV object the core hands a plug-in in every call: the plug-in's own
// PDEV, the printer and the job's public DEVMODE with the plug-in's part.
typedef struct _DEVOBJ {
    DWORD dwSize;
    PDEVOEM pdevOEM;
    HANDLE hEngine;
    HANDLE hPrinter;
    HANDLE hOEM;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    PVOID pDrvProcs;
} DEVOBJ, *PDEVOBJ;
static_assert(sizeof(DEVOBJ) == 64 && offsetof(DEVOBJ, pdevOEM) == 8 && offsetof(DEVOBJ, hPrinter) == 24 &&
              offsetof(DEVOBJ, pPublicDM) == 40 && offsetof(DEVOBJ, pOEMDM) == 48);

// The DevMode operation's parameter block: the input and output DEVMODEs
// with the plug-in's parts, and the size of the output part's buffer.
typedef struct _OEMDMPARAM {
    DWORD cbSize;
    PVOID pdriverobj;
    HANDLE hPrinter;
    HANDLE hModule;
    PDEVMODEW pPublicDMIn;
    PDEVMODEW pPublicDMOut;
    PVOID pOEMDMIn;
    PVOID pOEMDMOut;
    DWORD cbBufSize;
} OEMDMPARAM, *POEMDMPARAM;
static_assert(sizeof(OEMDMPARAM) == 72 && offsetof(OEMDMPARAM, pOEMDMIn) == 48 &&
              offsetof(OEMDMPARAM, cbBufSize) == 64);

#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4

// The published injection points, in the order the core offers them.
#define PSINJECT_BEGINSTREAM 1
#define PSINJECT_PSADOBE 2
#define PSINJECT_COMMENTS 11
#define PSINJECT_BEGINPROLOG 14
#define PSINJECT_BEGINSETUP 16
#define PSINJECT_TRAILER 18
#define PSINJECT_EOF 19
#define PSINJECT_PAGENUMBER 100
#define PSINJECT_BEGINPAGESETUP 101
#define PSINJECT_ENDPAGESETUP 102
#define PSINJECT_PAGETRAILER 103
#define PSINJECT_SHOWPAGE 105

// The kinds of data the core's attribute services answer with.
typedef enum {
    kADT_UNKNOWN,
    kADT_BOOL,
    kADT_INT,
    kADT_LONG,
    kADT_DWORD,
    kADT_ASCII,
    kADT_UNICODE,
    kADT_BINARY,
    kADT_SIZE,
    kADT_RECT,
    kADT_CUSTOMSIZEPARAMS,
} EATTRIBUTE_DATATYPE;

// The core driver's services to its plug-ins. A multi-string is a sequence
// of zero-ended texts closed by one more zero.
struct IPrintCorePS2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) = 0;
    // The given features' "feature\0option\0" pairs; E_OUTOFMEMORY with the
    // needed size when the buffer is missing or short.
    virtual HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ pdevobj, DWORD flags, PCSTR features, DWORD featuresSize,
                                                 PSTR options, DWORD size, DWORD* needed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ pdevobj, DWORD flags, PCSTR feature,
                                                          PCSTR attribute, DWORD* dataType, PBYTE data, DWORD size,
                                                          DWORD* needed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ pdevobj, DWORD flags, PCSTR attribute,
                                                         DWORD* dataType, PBYTE data, DWORD size, DWORD* needed) = 0;
    // The options of a feature as a multi-string; E_OUTOFMEMORY with the
    // needed size when the buffer is missing or short, E_INVALIDARG for a
    // feature the printer's description lacks.
    virtual HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ pdevobj, DWORD flags, PCSTR feature, PSTR options,
                                                  DWORD size, DWORD* needed) = 0;

protected:
    ~IPrintCorePS2() = default;
};

// A rendering plug-in, in the published slot order.
struct IPrintOemPS2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD driverVersion, DWORD size, PDRVENABLEDATA enableData) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR printerName, ULONG patterns,
                                                 HSURF* patternSurfaces, ULONG gdiInfoSize, GDIINFO* gdiInfo,
                                                 ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA* enableData,
                                                 PDEVOEM* devOem) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ oldPdevobj, PDEVOBJ newPdevobj) = 0;
    virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* driver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Command(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size,
                                              DWORD* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD adjustType, PVOID buffer, DWORD size,
                                                        BOOL* done) = 0;

protected:
    ~IPrintOemPS2() = default;
};

inline constexpr IID IID_IPrintOemPS2 = {0xBECF7F34, 0x51B3, 0x46C9, {0x8A, 0x1C, 0x18, 0x67, 0x9B, 0xD2, 0x1F, 0x36}};
inline constexpr IID IID_IPrintCorePS2 = {0xCDBB0B0B, 0xA917, 0x40D7, {0x9F, 0xBF, 0x48, 0x3B, 0x3B, 0xE7, 0xEF, 0x22}};
