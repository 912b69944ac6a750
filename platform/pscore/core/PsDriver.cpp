// The PostScript core as a printer-driver module: the entries GDI takes from
// DrvEnableDriver's table, each on the PDEV of one DC. The PDEV handle GDI
// keeps is the DC's DEVOBJ, so the surface GDI passes is the one the
// plug-in's hooks expect.
#include <memory>

#include "PsPdev.h"
#include "platform/gdi/WinDdi.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

DHPDEV EnablePDEV(DEVMODEW* devMode, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HDEV,
                  LPWSTR deviceName, HANDLE printer)
{
    // Held by the unique_ptr until Enable succeeds, so a failed start destroys the half-made PDEV
    // on return.
    auto pdev = std::make_unique<CPsPdev>();
    if (!pdev->Enable(devMode, deviceName, printer))
        return nullptr;
    // Ownership passes to GDI with the handle; DisablePDEV is where the object is deleted.
    return pdev.release()->DevObj();
}

CPsPdev* PdevOf(DHPDEV handle)
{
    return CPsPdev::FromDevObj(static_cast<PDEVOBJ>(handle));
}

void DisablePDEV(DHPDEV handle)
{
    // An invalid handle gives a null pointer here, which delete ignores.
    delete PdevOf(handle);
}

BOOL ResetPDEV(DHPDEV oldHandle, DHPDEV newHandle)
{
    CPsPdev* oldPdev = PdevOf(oldHandle);
    CPsPdev* newPdev = PdevOf(newHandle);
    if (!oldPdev || !newPdev) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The new PDEV takes over the document from the old one. Neither is freed here, as each has
    // its own DisablePDEV.
    return newPdev->Reset(*oldPdev);
}

void DisableDriver() {}

// Finds the PDEV behind a surface and runs one of its methods. Callers spell out the argument
// types, so the method pointer and the values passed must agree with that list.
template <typename... Args>
BOOL OnSurface(BOOL (CPsPdev::*entry)(SURFOBJ*, Args...), SURFOBJ* surface, Args... args)
{
    CPsPdev* pdev = CPsPdev::FromSurface(surface);
    if (!pdev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return (pdev->*entry)(surface, args...);
}

BOOL StartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId)
{
    return OnSurface<LPWSTR, DWORD>(&CPsPdev::StartDoc, surface, docName, jobId);
}

BOOL StartPage(SURFOBJ* surface)
{
    return OnSurface<>(&CPsPdev::StartPage, surface);
}

BOOL SendPage(SURFOBJ* surface)
{
    return OnSurface<>(&CPsPdev::SendPage, surface);
}

BOOL EndDoc(SURFOBJ* surface, ULONG flags)
{
    return OnSurface<ULONG>(&CPsPdev::EndDoc, surface, flags);
}

ULONG Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    // Kept apart from OnSurface because an escape returns a number: 0 says not supported, and no
    // last error is set.
    CPsPdev* pdev = CPsPdev::FromSurface(surface);
    return pdev ? pdev->Escape(surface, escape, inSize, in, outSize, out) : 0;
}

PIFIMETRICS QueryFont(DHPDEV handle, ULONG_PTR file, ULONG face, ULONG_PTR* id)
{
    CPsPdev* pdev = PdevOf(handle);
    if (!pdev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return pdev->QueryFont(file, face, id);
}

// The cast drops the signature, so the compiler cannot check an entry against its index. Each
// function in the table must match the DDI prototype of the index beside it.
template <typename F>
PFN Entry(F function)
{
    return reinterpret_cast<PFN>(function);
}

DRVFN g_entries[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)}, {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&ResetPDEV)},   {INDEX_DrvDisableDriver, Entry(&DisableDriver)},
    {INDEX_DrvEscape, Entry(&Escape)},         {INDEX_DrvSendPage, Entry(&SendPage)},
    {INDEX_DrvStartPage, Entry(&StartPage)},   {INDEX_DrvEndDoc, Entry(&EndDoc)},
    {INDEX_DrvStartDoc, Entry(&StartDoc)},     {INDEX_DrvQueryFont, Entry(&QueryFont)},
};

}

extern "C" QVAPI BOOL DrvEnableDriver(ULONG, ULONG size, DRVENABLEDATA* enableData)
{
    // The size is tested before anything is written, as a shorter structure would be overrun.
    if (!enableData || size < sizeof(DRVENABLEDATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    enableData->iDriverVersion = DDI_DRIVER_VERSION_NT5_01;
    enableData->c = sizeof(g_entries) / sizeof(g_entries[0]);
    // GDI gets a pointer to the table, not a copy, so the table has to be static.
    enableData->pdrvfn = g_entries;
    return TRUE;
}
