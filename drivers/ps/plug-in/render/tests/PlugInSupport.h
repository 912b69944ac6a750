/*
 * Loads the rendering plug-in from its module, plays the core driver on the other side of the
 * interface, and builds a device record through the plug-in's own entry points. A case makes a
 * LoadedPlugIn, passes its object to a PlugInPdev with or without a RecordingCore, and then calls
 * the hooks that the plug-in handed out. Calls that reach the core's table entries are recorded in
 * globals, which every new PlugInPdev clears. The loaded plug-in must outlive the PlugInPdev,
 * whose destructor still calls it.
 */
#pragma once
// The rendering plug-in loaded as the core driver loads it, a core that
// records what the plug-in writes and asks, and a PDEV built the way the
// core builds one.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pscore/PrintOem.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "render/PlugInDevMode.h"
#include "render/RenderPDev.h"

namespace {

inline constexpr CLSID kRenderClass = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// One load of the module and one object of its class; the end of the case
// releases the object, asks the module whether it may go and unloads it.
class LoadedPlugIn
{
public:
    // A failure at any step leaves plugIn null, so a case must check Ready() before using it.
    explicit LoadedPlugIn(const char* path = QV_KQRENDER_PATH)
    {
        m_module = LoadLibraryA(path);
        if (!m_module)
            return;
        getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
        canUnloadNow =
            reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
        IClassFactory* factory = nullptr;
        if (!getClassObject || getClassObject(kRenderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)))
            return;
        factory->CreateInstance(nullptr, IID_IPrintOemPS2, reinterpret_cast<void**>(&plugIn));
        factory->Release();
    }

    // The object goes first and the module last, since the code behind both calls is in the
    // module.
    ~LoadedPlugIn()
    {
        if (plugIn) {
            EXPECT_EQ(0u, plugIn->Release());
        }
        if (canUnloadNow) {
            EXPECT_EQ(S_OK, canUnloadNow());
        }
        if (m_module)
            FreeLibrary(m_module);
    }

    bool Ready() const { return plugIn != nullptr; }

    // One more object of the class, for a case that needs two.
    IPrintOemPS2* NewObject()
    {
        IClassFactory* factory = nullptr;
        IPrintOemPS2* object = nullptr;
        if (getClassObject(kRenderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK)
            return nullptr;
        factory->CreateInstance(nullptr, IID_IPrintOemPS2, reinterpret_cast<void**>(&object));
        factory->Release();
        // The caller owns this reference and must release it before the LoadedPlugIn goes, because
        // the object's code is unloaded with the module.
        return object;
    }

    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    IPrintOemPS2* plugIn = nullptr;

private:
    HMODULE m_module = nullptr;
};

// A core driver that answers its options from a table and keeps each piece
// the plug-in writes.
class RecordingCore : public IPrintCorePS2
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrintCorePS2)) {
            *object = static_cast<IPrintCorePS2*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Only counts and never deletes: the case owns the object, often as a local. The count starts
    // at 1 for that owner, so a return to 1 shows that the plug-in gave back what it took.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID buffer, DWORD size, DWORD* written) override
    {
        // Copies the bytes and keeps each call apart, so a case can look at how the output was
        // split as well as at its text.
        pieces.emplace_back(static_cast<const char*>(buffer), size);
        *written = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ, DWORD, PCSTR features, DWORD, PSTR options, DWORD size,
                                         DWORD* needed) override
    {
        // The comparison reads up to the first null, so the first keyword in the list decides
        // alone.
        if (std::string(features) != "%PagePerSheet" || pagesPerSheet.empty()) {
            *needed = 0;
            return E_INVALIDARG;
        }
        // Keyword and option each end in a null, and one more null closes the list. With
        // pagesPerSheet "2" that is 13 + 1 + 1 + 1 + 1 = 17 bytes.
        const std::string answer = std::string("%PagePerSheet") + '\0' + pagesPerSheet + '\0' + '\0';
        *needed = DWORD(answer.size());
        // The size is already stored in needed, so a caller may ask with no buffer first and come
        // back with one large enough.
        if (!options || size < answer.size())
            return E_OUTOFMEMORY;
        std::memcpy(options, answer.data(), answer.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ, DWORD, PCSTR feature, PCSTR, DWORD*, PBYTE, DWORD,
                                                  DWORD* needed) override
    {
        *needed = 0;
        // Answers only whether the feature exists: a known one reports that the buffer is too
        // small, an unknown one that the argument is invalid. No value is delivered in either
        // case.
        return features.count(feature) ? E_OUTOFMEMORY : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ, DWORD, PCSTR, DWORD*, PBYTE, DWORD, DWORD* needed) override
    {
        *needed = 0;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ, DWORD, PCSTR feature, PSTR, DWORD, DWORD* needed) override
    {
        *needed = features.count(feature) ? 8 : 0;
        return features.count(feature) ? E_OUTOFMEMORY : E_INVALIDARG;
    }

    std::string Written() const
    {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }

    ULONG refs = 1;
    // While empty, GetOptions refuses the query as if the option did not exist.
    std::string pagesPerSheet;
    // Only the presence of a key counts; the core does not read the mapped number.
    std::map<std::string, int> features;
    std::vector<std::string> pieces;
};

// What the core's own escape and document-start entries received.
struct TDriverCall {
    ULONG escape;
    std::vector<BYTE> input;
};
// Global because the core's entries are plain functions with no object to record into.
inline std::vector<TDriverCall> g_driverCalls;
// Set it after building the PlugInPdev, whose constructor resets it to zero.
inline ULONG g_driverResult = 0;
inline std::vector<DWORD> g_driverStarts;

inline ULONG DriverEscape(SURFOBJ*, ULONG escape, ULONG inSize, PVOID in, ULONG, PVOID)
{
    const BYTE* bytes = static_cast<const BYTE*>(in);
    // Copies the input, so the record stays valid after the caller's buffer is gone; a null input
    // is kept as an empty vector.
    g_driverCalls.push_back({escape, bytes ? std::vector<BYTE>(bytes, bytes + inSize) : std::vector<BYTE>()});
    return g_driverResult;
}

inline BOOL DriverStartDoc(SURFOBJ*, LPWSTR, DWORD jobId)
{
    g_driverStarts.push_back(jobId);
    return TRUE;
}

// A PDEV of the plug-in as the core makes one: the core's table with its own
// escape and document start, the job's DEVMODE with the plug-in's part.
class PlugInPdev
{
public:
    // Follows a fixed order: the part gets its defaults and the core is published before
    // EnablePDEV runs, so both are in place when the plug-in builds its record. The hooks are
    // collected last.
    explicit PlugInPdev(IPrintOemPS2* plugIn, RecordingCore* core = nullptr) : m_plugIn(plugIn)
    {
        g_driverCalls.clear();
        g_driverStarts.clear();
        g_driverResult = 0;
        std::memset(&dm, 0, sizeof(dm));
        dm.dmSize = sizeof(DEVMODEW);
        dm.dmDriverExtra = sizeof(PlugInDevMode);
        dm.dmCopies = 1;
        dm.dmColor = 2;
        dm.dmDuplex = 1;
        OEMDMPARAM param = {};
        param.cbSize = sizeof(param);
        param.pOEMDMOut = &part;
        param.cbBufSize = sizeof(part);
        plugIn->DevMode(OEMDM_DEFAULT, &param);
        if (core)
            plugIn->PublishDriverInterface(core);
        devobj.dwSize = sizeof(devobj);
        devobj.hPrinter = reinterpret_cast<HANDLE>(0x1234);
        devobj.pPublicDM = &dm;
        devobj.pOEMDM = &part;
        DRVENABLEDATA enable{0x00030100, 2, m_coreTable};
        PDEVOEM created = nullptr;
        // On failure pdevOEM stays null, and the destructor then skips DisablePDEV.
        if (plugIn->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &enable, &created) == S_OK)
            devobj.pdevOEM = created;
        // The hooks receive only a surface, and this is their way back to the device object.
        surface.dhpdev = &devobj;
        DRVENABLEDATA hooks{};
        plugIn->EnableDriver(0x00030100, sizeof(hooks), &hooks);
        // A hook the plug-in does not offer leaves its pointer null.
        for (ULONG i = 0; i < hooks.c; ++i) {
            if (hooks.pdrvfn[i].iFunc == INDEX_DrvEscape)
                escapeHook = reinterpret_cast<PFN_DrvEscape>(hooks.pdrvfn[i].pfn);
            if (hooks.pdrvfn[i].iFunc == INDEX_DrvStartDoc)
                startDocHook = reinterpret_cast<PFN_DrvStartDoc>(hooks.pdrvfn[i].pfn);
        }
    }

    ~PlugInPdev()
    {
        if (devobj.pdevOEM)
            m_plugIn->DisablePDEV(&devobj);
    }

    // Valid only after EnablePDEV has succeeded, as the pointer is not checked.
    RenderPDev& Record() { return *static_cast<RenderPDev*>(devobj.pdevOEM); }

    // Needs escapeHook to have been found. An empty input is passed as a null pointer with size
    // zero.
    ULONG Escape(ULONG escape, std::vector<BYTE> in = {}, ULONG outSize = 0, void* out = nullptr)
    {
        return escapeHook(&surface, escape, ULONG(in.size()), in.empty() ? nullptr : in.data(), outSize, out);
    }

    DEVMODEW dm;
    PlugInDevMode part;
    // Holds the addresses of dm and part, so a copy of this object would still point into the
    // original.
    DEVOBJ devobj = {};
    SURFOBJ surface = {};
    PFN_DrvEscape escapeHook = nullptr;
    PFN_DrvStartDoc startDocHook = nullptr;

private:
    IPrintOemPS2* m_plugIn;
    // A member rather than a local, so the table handed to EnablePDEV stays valid as long as the
    // device does.
    DRVFN m_coreTable[2] = {{INDEX_DrvEscape, reinterpret_cast<PFN>(&DriverEscape)},
                            {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&DriverStartDoc)}};
};

// Gives the bytes in memory order: on a little-endian machine 0x1234 becomes 34 12 00 00.
inline std::vector<BYTE> Dword(DWORD value)
{
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

}
