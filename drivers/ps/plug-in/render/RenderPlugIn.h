#pragma once
// The rendering plug-in's COM class and its class factory, as the core driver
// loads them from KQRENDER.so.
#include <atomic>
#include <map>
#include <mutex>

#include "platform/pscore/PrintOem.h"

struct RenderPDev;

// {6D6ABF26-9F38-11D1-882A-00C04FB961EC}, the one class the module serves.
inline constexpr CLSID CLSID_RenderPlugIn = {0x6D6ABF26, 0x9F38, 0x11D1,
                                             {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// TRUE when no object of the module lives and no lock is held.
BOOL RenderModuleCanUnload();

class RenderPlugIn final : public IPrintOemPS2
{
public:
    static RenderPlugIn* Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) override;
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD driverVersion, DWORD size, PDRVENABLEDATA enableData) override;
    HRESULT STDMETHODCALLTYPE DisableDriver() override;
    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR printerName, ULONG patterns, HSURF* patternSurfaces,
                                         ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                                         DRVENABLEDATA* enableData, PDEVOEM* devOem) override;
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override;
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ oldPdevobj, PDEVOBJ newPdevobj) override;
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* driver) override;
    HRESULT STDMETHODCALLTYPE Command(PDEVOBJ pdevobj, DWORD index, PVOID data, DWORD size, DWORD* result) override;
    HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) override;
    HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD adjustType, PVOID buffer, DWORD size,
                                                BOOL* done) override;

private:
    // A file job's output file, open from the first write of a document to
    // the next document's start or the PDEV's end, so every write of one
    // document lands in the file that write created.
    struct TOutputFile {
        HANDLE file;
        DWORD document;
    };

    RenderPlugIn();
    ~RenderPlugIn();
    BOOL WriteFileJob(PDEVOBJ pdevobj, const void* buffer, DWORD size, DWORD* written);
    void CloseOutputFile(const RenderPDev* pdev);

    std::atomic<LONG> m_refs{1};
    IPrintCorePS2* m_core = nullptr;
    DRVFN* m_hooks = nullptr;
    std::mutex m_filesLock;
    std::map<const RenderPDev*, TOutputFile> m_files;
};

class RenderPlugInFactory final : public IClassFactory
{
public:
    static RenderPlugInFactory* Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    RenderPlugInFactory();
    ~RenderPlugInFactory();

    std::atomic<LONG> m_refs{1};
};
