// The escapes any holder of a printer DC sends through the rendering
// plug-in's hook: code, counts and bytes as an application chooses them,
// and the pages-per-sheet option the printer's description gives. What the
// callers rely on: the hook reads and writes inside the counts given, hands
// the core only blocks whose own count lies inside them, and keeps the
// PDEV's driver table and interface.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "render/PlugInDevMode.h"
#include "render/RenderHooks.h"
#include "render/RenderPDev.h"
#include "render/RenderPlugIn.h"

namespace {

// A core whose pages-per-sheet answer is the input's.
class FuzzCore : public IPrintCorePS2
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = IsEqualIID(iid, IID_IPrintCorePS2) ? static_cast<IPrintCorePS2*>(this) : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD size, DWORD* written) override
    {
        *written = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ, DWORD, PCSTR, DWORD, PSTR options, DWORD size,
                                         DWORD* needed) override
    {
        *needed = DWORD(answer.size());
        if (!options || size < answer.size())
            return E_OUTOFMEMORY;
        std::memcpy(options, answer.data(), answer.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ, DWORD, PCSTR, PCSTR, DWORD*, PBYTE, DWORD,
                                                  DWORD* needed) override
    {
        *needed = 0;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ, DWORD, PCSTR, DWORD*, PBYTE, DWORD, DWORD* needed) override
    {
        *needed = 0;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ, DWORD, PCSTR, PSTR, DWORD, DWORD* needed) override
    {
        *needed = 8;
        return E_OUTOFMEMORY;
    }

    std::string answer;
};

FuzzCore g_core;

const void* g_block = nullptr;

// The core's own escape: a PASSTHROUGH block is read to its own count, as
// the core copies it into the job; the application's own block only as far
// as its bytes go, as the core bounds it.
ULONG CoreEscape(SURFOBJ*, ULONG escape, ULONG inSize, PVOID in, ULONG, PVOID)
{
    if (escape != PASSTHROUGH || !in || inSize < 2)
        return 1;
    const BYTE* bytes = static_cast<const BYTE*>(in);
    size_t count = size_t(bytes[0] | (bytes[1] << 8));
    if (in != g_block)
        QvFuzzExpect(count <= inSize - 2, "a wrapper's count lies inside the wrapper");
    else if (count > inSize - 2)
        count = inSize - 2;
    ULONG sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[2 + i];
    return sum & 1;
}

const ULONG kEscapes[] = {0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10006, 0x10008, 0x10009, 0x1000A,
                          0x1000B, 0x1000C, 0x1000D, 0x10010, 0x10017, 0x10018, 0x10019, 0x10020, 0x10021,
                          0x10022, 0x10023, 0x10024, QUERYESCSUPPORT, PASSTHROUGH, POSTSCRIPT_PASSTHROUGH,
                          POSTSCRIPT_DATA, POSTSCRIPT_IDENTIFY, POSTSCRIPT_INJECTION};

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const ULONG escape = kEscapes[data[0] % (sizeof(kEscapes) / sizeof(kEscapes[0]))];
    const ULONG outSize = ULONG(data[1]) * 64;
    const size_t optionLength = data[2] % 8;
    if (size < 3 + optionLength)
        return 0;
    g_core.answer = std::string("%PagePerSheet") + '\0' +
                    std::string(reinterpret_cast<const char*>(data + 3), optionLength) + '\0' + '\0';
    // Exactly the input's bytes, so a read past the count is seen.
    std::vector<BYTE> in(data + 3 + optionLength, data + size);
    std::vector<BYTE> out(outSize);
    g_block = in.empty() ? nullptr : in.data();

    RenderPlugIn* plugIn = RenderPlugIn::Create();
    plugIn->PublishDriverInterface(&g_core);
    DEVMODEW dm = {};
    dm.dmSize = sizeof(dm);
    dm.dmDriverExtra = sizeof(PlugInDevMode);
    PlugInDevMode part;
    OEMDMPARAM param = {};
    param.pOEMDMOut = &part;
    param.cbBufSize = sizeof(part);
    plugIn->DevMode(OEMDM_DEFAULT, &param);
    DRVFN table[] = {{INDEX_DrvEscape, reinterpret_cast<PFN>(&CoreEscape)}};
    DRVENABLEDATA enable{0x00030100, 1, table};
    DEVOBJ devobj = {};
    devobj.dwSize = sizeof(devobj);
    devobj.pPublicDM = &dm;
    devobj.pOEMDM = &part;
    PDEVOEM record = nullptr;
    plugIn->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &enable, &record);
    devobj.pdevOEM = record;
    SURFOBJ surface = {};
    surface.dhpdev = &devobj;

    RenderEscapeHook(&surface, escape, ULONG(in.size()), in.empty() ? nullptr : in.data(), outSize,
                     out.empty() ? nullptr : out.data());

    const RenderPDev* pdev = static_cast<const RenderPDev*>(devobj.pdevOEM);
    QvFuzzExpect(pdev->driver.pdrvfn == table && pdev->driver.c == 1 && pdev->core == &g_core,
                 "the PDEV keeps its driver table and interface");
    QvFuzzExpect(part.header.dwSize == sizeof(PlugInDevMode) && part.jobType <= 7,
                 "the job's part stays whole and valid");
    QvFuzzExpect(dm.dmSize == sizeof(dm) && dm.dmDriverExtra == sizeof(PlugInDevMode),
                 "the public DEVMODE keeps its sizes");
    plugIn->DisablePDEV(&devobj);
    plugIn->Release();
    return 0;
}
