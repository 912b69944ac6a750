#pragma once
// The user-interface plug-in's COM class and its class factory, as the core
// driver loads them from KQUIPLUG.so: the private DEVMODE part, the
// package's pages of the document and device sheets, the printer and driver
// events, and the page decorations while a document prints.
#include <atomic>

#include "platform/pscore/PrintOemUI.h"

struct UiPageContext;

// {ABCE80D7-9F46-11D1-882A-00C04FB961EC}, the one class the module serves.
inline constexpr CLSID CLSID_UiPlugIn = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// TRUE when no object of the module lives and no lock is held.
BOOL UiModuleCanUnload();
// The module the plug-in's strings and dialogs come from, stored when the
// module attaches.
HMODULE UiModuleHandle();
void UiModuleAttached(HMODULE module);
// Releases what the module made for the process (its activation context).
void UiModuleDetached();
// The activation context of the module's own manifest, made on first use;
// null when none can be made.
HANDLE UiModuleActivationContext();

class UiPlugIn final : public IPrintOemUI2
{
public:
    static UiPlugIn* Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) override;
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* driver) override;
    HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) override;
    HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, _DEVQUERYPRINT_INFO* info, PDEVMODEW publicDM,
                                              PVOID oemDM) override;
    HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE printer, PWSTR deviceName,
                                                 WORD capability, PVOID output, PDEVMODEW publicDM, PVOID oemDM,
                                                 DWORD old, DWORD* result) override;
    HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE upgradeInfo) override;
    HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printerName, INT driverEvent, DWORD flags, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DriverEvent(DWORD driverEvent, DWORD level, LPBYTE driverInfo, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE printer, POEMUIOBJ poemuiobj, PDEVMODEW publicDM, PVOID oemDM,
                                                ULONG queryMode, VOID* profileData, ULONG* profileSize,
                                                ULONG* profileFlags) override;
    HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE printer, HANDLE heap, PWSTR cartridges) override;
    HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE printer, PDEVMODEW devMode, DWORD level,
                                                 LPBYTE attributeInfo) override;
    HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) override;
    // Hands the document's events to the page decorations.
    HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG inSize, PVOID in,
                                            ULONG outSize, PVOID out, INT* result) override;

    // What the sheets' callback reads of its owner.
    IPrintCoreUI2* Core() const { return m_core; }
    POPTITEM PageOrderItem() const { return m_pageOrderItem; }
    POPTITEM PagesPerSheetItem() const { return m_pagesPerSheetItem; }
    UiPageContext* PageContext() const { return m_pageContext; }
    void SetPageContext(UiPageContext* context) { m_pageContext = context; }

private:
    UiPlugIn();
    ~UiPlugIn();

    POPTITEM m_pageOrderItem = nullptr;
    POPTITEM m_pagesPerSheetItem = nullptr;
    std::atomic<LONG> m_refs{1};
    IPrintCoreUI2* m_core = nullptr;
    UiPageContext* m_pageContext = nullptr;
};

class UiPlugInFactory final : public IClassFactory
{
public:
    static UiPlugInFactory* Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    UiPlugInFactory();
    ~UiPlugInFactory();

    std::atomic<LONG> m_refs{1};
};
