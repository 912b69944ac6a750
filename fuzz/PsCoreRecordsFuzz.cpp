// What any program hands the PostScript core on a printer DC: a DEVMODE of
// its own making for CreateDC and ResetDC, and the counted bytes and
// injection records of the PostScript escapes. What the callers rely on:
// the core reads inside the sizes given, believes a part's header only as
// far as the DEVMODE holds it, and writes only what a count inside the
// input covers.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/pscore/core/CoreDevMode.h"
#include "platform/pscore/core/PsPdev.h"
#include "render/PlugInDevMode.h"

namespace {

// A plug-in of which the core uses only the DevMode operation here.
class FuzzPlugIn : public IPrintOemPS2
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override
    {
        return PlugInDevModeOperation(mode, param);
    }
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD, DWORD, PDRVENABLEDATA) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DisableDriver() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*,
                                         DRVENABLEDATA*, PDEVOEM*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ, PDEVOBJ) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Command(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ, DWORD, PVOID, DWORD, BOOL*) override { return E_NOTIMPL; }
};

FuzzPlugIn g_plugIn;

const ULONG kEscapes[] = {QUERYESCSUPPORT, PASSTHROUGH, POSTSCRIPT_DATA, POSTSCRIPT_PASSTHROUGH,
                          POSTSCRIPT_IDENTIFY, POSTSCRIPT_INJECTION};

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Exactly the input's bytes, so a read past them is seen.
    std::vector<BYTE> in(data + 2, data + size);
    if (data[0] & 1) {
        CCoreDevMode devMode;
        if (!devMode.MakeDefaults("Fuzz", &g_plugIn, nullptr))
            return 0;
        if (devMode.Merge(reinterpret_cast<const DEVMODEW*>(in.data()), in.size(), &g_plugIn, nullptr)) {
            const auto* part = static_cast<const OEM_DMEXTRAHEADER*>(devMode.PlugInPart());
            QvFuzzExpect(part->dwSize == sizeof(PlugInDevMode), "the plug-in's part keeps its own size");
            const DWORD pages = devMode.Core().pagesPerSheet;
            QvFuzzExpect(pages == 1 || pages == 2 || pages == 4 || pages == 6 || pages == 9 || pages == 16,
                         "the pages per sheet are one of the layouts");
        }
        return 0;
    }
    CPsPdev pdev;
    SURFOBJ surface = {};
    surface.dhpdev = pdev.DevObj();
    if (data[1] & 1) {
        pdev.DevMode().MakeDefaults("Fuzz", static_cast<FuzzPlugIn*>(nullptr), nullptr);
        pdev.CoreStartDoc(&surface, nullptr, 1);
    }
    const ULONG escape = kEscapes[(data[1] >> 1) % (sizeof(kEscapes) / sizeof(kEscapes[0]))];
    const ULONG result = pdev.CoreEscape(&surface, escape, ULONG(in.size()), in.empty() ? nullptr : in.data(), 0,
                                         nullptr);
    if (escape == PASSTHROUGH || escape == POSTSCRIPT_DATA || escape == POSTSCRIPT_PASSTHROUGH)
        QvFuzzExpect(result + 2 <= in.size() || result == 0, "no more is written than the input holds");
    return 0;
}
