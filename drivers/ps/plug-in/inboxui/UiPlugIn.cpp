/*
 * Serves the core driver's calls on the plug-in object and keeps the state the module needs to
 * stay loaded or go: a count of living objects, a count of locks, the module handle and an
 * activation context made on demand. The factory makes an object holding one reference, queries it
 * for the wanted interface and drops its own reference, which leaves the caller as owner.
 * PublishDriverInterface takes a reference on the core's interface, and the last Release gives it
 * back. DEVMODE work and the printer, driver and document events are handed on to functions
 * elsewhere.
 */
#include "UiPlugIn.h"

#include <cstring>
#include <new>

#include "PageDecorations.h"
#include "PlugInSettings.h"
#include "PrinterEvents.h"
#include "platform/ui/ActivationContext.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"
#include "render/PlugInDevMode.h"

namespace {

// Counts UiPlugIn objects alone, up in the constructor and down in the destructor. A factory is
// not counted, so a client that keeps one relies on LockServer to hold the module.
std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_locks{0};
HMODULE g_module = nullptr;
// INVALID_HANDLE_VALUE until the first page asks for it.
HANDLE g_activationContext = INVALID_HANDLE_VALUE;

}

BOOL UiModuleCanUnload()
{
    return g_liveObjects.load() == 0 && g_locks.load() == 0;
}

HMODULE UiModuleHandle()
{
    return g_module;
}

void UiModuleAttached(HMODULE module)
{
    g_module = module;
}

void UiModuleDetached()
{
    if (g_activationContext != INVALID_HANDLE_VALUE)
        ReleaseActCtx(g_activationContext);
    g_activationContext = INVALID_HANDLE_VALUE;
    g_module = nullptr;
}

// The pages' common controls are those the module's own manifest (its
// resource 2) asks for.
HANDLE UiModuleActivationContext()
{
    if (g_activationContext == INVALID_HANDLE_VALUE && g_module) {
        WCHAR path[MAX_PATH] = {};
        // A failure here leaves the stored handle at INVALID_HANDLE_VALUE, so the next call tries
        // again.
        if (GetModuleFileNameW(g_module, path, MAX_PATH) == 0)
            return nullptr;
        ACTCTXW request = {};
        request.cbSize = sizeof(request);
        // With this flag the source is read as an image file and the manifest is taken from its
        // named resource; without it lpResourceName would be ignored.
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = path;
        request.lpResourceName = MAKEINTRESOURCEW(2);
        // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, the same value that means "not
        // made yet". A failed attempt is therefore repeated on the next call, and UiModuleDetached
        // has nothing to release.
        g_activationContext = CreateActCtxW(&request);
    }
    return g_activationContext == INVALID_HANDLE_VALUE ? nullptr : g_activationContext;
}

// ---- the plug-in object ----

UiPlugIn::UiPlugIn()
{
    ++g_liveObjects;
}

UiPlugIn::~UiPlugIn()
{
    --g_liveObjects;
}

UiPlugIn* UiPlugIn::Create()
{
    return new (std::nothrow) UiPlugIn();
}

HRESULT UiPlugIn::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrintOemUI2)) {
        *object = static_cast<IPrintOemUI2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG UiPlugIn::AddRef()
{
    return ULONG(++m_refs);
}

// The page context belongs to the sheet that made it: its destroy frees it,
// not the object's end.
ULONG UiPlugIn::Release()
{
    // The decrement's own result is kept in a local: a second read of m_refs could see another
    // thread's change, and no member may be read after the delete.
    const LONG count = --m_refs;
    if (count != 0)
        return ULONG(count);
    if (m_core)
        m_core->Release();
    delete this;
    return 0;
}

// The needed size is written before the buffer is checked, so a caller can pass a null buffer, get
// E_FAIL with ERROR_INSUFFICIENT_BUFFER and learn that 4 bytes are wanted. Publisher information
// is refused with a needed size of 0.
HRESULT UiPlugIn::GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed)
{
    if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *needed = sizeof(DWORD);
    if (mode == OEMGI_GETPUBLISHERINFO) {
        *needed = 0;
        SetLastError(ERROR_NOT_SUPPORTED);
        return E_FAIL;
    }
    if (!buffer || size < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    const DWORD value = mode == OEMGI_GETSIGNATURE ? kPlugInSignature : kPlugInVersion;
    std::memcpy(buffer, &value, sizeof(value));
    return S_OK;
}

// Every DEVMODE the core makes or merges passes here first, so a user's
// settings key exists, seeded from the default user's, before any page
// reads it.
HRESULT UiPlugIn::DevMode(DWORD mode, POEMDMPARAM param)
{
    // A null param skips the seeding alone; the operation still runs and decides the result.
    if (param)
        PlugInSettings(param->hPrinter).SeedFromDefaultUser();
    return PlugInDevModeOperation(mode, param);
}

HRESULT UiPlugIn::PublishDriverInterface(IUnknown* driver)
{
    // A repeated publish keeps the first interface and takes no further reference, which matches
    // the single Release at the object's end.
    if (m_core)
        return S_OK;
    if (!driver)
        return E_FAIL;
    void* core = nullptr;
    if (driver->QueryInterface(IID_IPrintCoreUI2, &core) != S_OK || !core) {
        m_core = nullptr;
        return E_FAIL;
    }
    m_core = static_cast<IPrintCoreUI2*>(core);
    return S_OK;
}

HRESULT UiPlugIn::DevQueryPrintEx(POEMUIOBJ, _DEVQUERYPRINT_INFO*, PDEVMODEW, PVOID)
{
    return E_NOTIMPL;
}

HRESULT UiPlugIn::DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW, PVOID, DWORD, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT UiPlugIn::UpgradePrinter(DWORD, PBYTE)
{
    return E_NOTIMPL;
}

HRESULT UiPlugIn::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT UiPlugIn::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return E_NOTIMPL;
}

HRESULT UiPlugIn::UpdateExternalFonts(HANDLE, HANDLE, PWSTR)
{
    return E_NOTIMPL;
}

HRESULT UiPlugIn::QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE)
{
    return E_NOTIMPL;
}

// The core's standard pages stay.
HRESULT UiPlugIn::HideStandardUI(DWORD)
{
    return E_NOTIMPL;
}

// ---- the class factory ----

UiPlugInFactory::UiPlugInFactory() = default;
UiPlugInFactory::~UiPlugInFactory() = default;

UiPlugInFactory* UiPlugInFactory::Create()
{
    // The nothrow form turns a lack of memory into a null the caller tests, so no exception
    // crosses the COM boundary.
    return new (std::nothrow) UiPlugInFactory();
}

HRESULT UiPlugInFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG UiPlugInFactory::AddRef()
{
    return ULONG(++m_refs);
}

ULONG UiPlugInFactory::Release()
{
    const LONG count = --m_refs;
    if (count == 0)
        delete this;
    return ULONG(count);
}

HRESULT UiPlugInFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (object)
        *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    UiPlugIn* plugIn = UiPlugIn::Create();
    if (!plugIn)
        return E_OUTOFMEMORY;
    const HRESULT result = plugIn->QueryInterface(iid, object);
    // Drops the creation reference. After a successful query the count goes from 2 to 1 and the
    // caller owns the object; after a failed one it goes from 1 to 0 and the object is destroyed
    // here.
    plugIn->Release();
    return result;
}

HRESULT UiPlugInFactory::LockServer(BOOL lock)
{
    if (lock)
        ++g_locks;
    else
        --g_locks;
    return S_OK;
}

// ---- printer and driver events ----

HRESULT UiPlugIn::PrinterEvent(PWSTR printerName, INT driverEvent, DWORD, LPARAM)
{
    if (driverEvent != PRINTER_EVENT_INITIALIZE)
        return S_OK;
    return InitializePrinter(printerName);
}

HRESULT UiPlugIn::DriverEvent(DWORD driverEvent, DWORD level, LPBYTE driverInfo, LPARAM)
{
    // Other driver events need no work, and the answer is S_OK for them too.
    if (driverEvent == DRIVER_EVENT_INITIALIZE)
        InitializeDriver(level, driverInfo);
    return S_OK;
}

// ---- document events ----

HRESULT UiPlugIn::DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in, ULONG outSize,
                                PVOID out, INT* result)
{
    const TDecorationSettings settings = {UiModuleHandle()};
    return DecorateDocumentEvent(settings, printer, hdc, escape, inSize, in, outSize, out, result);
}
