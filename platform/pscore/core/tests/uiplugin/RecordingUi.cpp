// A user-interface plug-in for the core's tests: it logs what the core
// calls it with, one line each, to the host file named by
// QV_TEST_UI_PLUGIN_LOG. Its DEVMODE part is the size of the package's, with
// the package's signature, so the core treats its PIN bytes as the
// package's. Its answer to the query of document events is
// QV_TEST_UI_EVENTS (comma-separated), "6,7,8,11" when unset; with
// QV_TEST_UI_COVER set it prints a page of its own at the end of each
// document, as a fax cover page is added; with QV_TEST_UI_PAGE set its
// document sheet adds a page of its own and is accepted once the core's
// page shows; with QV_TEST_UI_UPDATE set it changes the core's items as a
// loaded profile does and logs the core's answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/compstui/CompStui.h"
#include "platform/gdi/WinGdi.h"
#include "platform/pscore/PrintOemUI.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// DllGetClassObject hands out a class factory, and the factory makes the COM object that the core
// calls. The core must pass its own interface through PublishDriverInterface before CommonUIProp
// gets past its sizing call, because that method queries the core through the stored pointer. The
// methods that record all write through Log, so the lines stand in the order of the calls.
// Environment variables are read at the moment of each call and switch on the behaviour beyond
// logging. Reference counts end the objects' lives, and the number of live plug-in objects decides
// whether the module may unload.
const CLSID kClass = {0x5E1F4C11, 0x2B7A, 0x4C3D, {0x9A, 0x10, 0x6B, 0x2E, 0x44, 0x91, 0x03, 0x7C}};
// DevMode reports this size in bytes, then clears or copies exactly that many, so the core's input
// and output buffers must both hold 7672 bytes.
const DWORD kPartSize = 7672;
// Goes out both from GetInfo and in the DEVMODE part's header, so the two answers agree.
const DWORD kSignature = QV_OEMDM_SECRET_SIGNATURE;
// Raised and lowered by CRecordingUi's constructor and destructor, and read by DllCanUnloadNow.
long g_objects = 0;

// The file is opened for appending and closed again for each line, so a line is on its way to the
// host as soon as it is logged and earlier ones are kept. With the variable unset, or the file not
// opening, the line is dropped and the caller carries on.
void Log(const std::string& line)
{
    const char* path = std::getenv("QV_TEST_UI_PLUGIN_LOG");
    if (FILE* file = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string Text(LPCWSTR text)
{
    return text ? QvUtf8(text) : std::string("NULL");
}

// Each item gives one indented line with its id, keyword, name, selection and option count,
// followed by the option names. An item without UserData shows "-" for its keyword; otherwise
// UserData must point to a NUL-terminated string.
std::string Items(const OEMCUIPPARAM& param)
{
    std::string line;
    for (DWORD i = 0; i < param.cDrvOptItems; ++i) {
        const OPTITEM& item = param.pDrvOptItems[i];
        line += "\n  " + std::to_string(item.DMPubID) + " " +
                (item.UserData ? reinterpret_cast<const char*>(item.UserData) : "-") + " \"" + Text(item.pName) +
                "\" sel=" + std::to_string(item.Sel) + " of " + std::to_string(item.pOptType->Count);
        for (WORD c = 0; c < item.pOptType->Count; ++c) {
            const LPWSTR data = item.pOptType->pOptParam[c].pData;
            // A value below 0x10000 is a resource identifier rather than a pointer and must not be
            // read as text: 100 is logged as "#100".
            line += uintptr_t(data) < 0x10000 ? " #" + std::to_string(uintptr_t(data)) : " " + Text(data);
        }
    }
    return line;
}

// The core's page, once shown, has its sheet accepted.
LONG ItemCallback(PCPSUICBPARAM param, POEMCUIPPARAM)
{
    Log("Callback " + std::to_string(param ? param->Reason : -1));
    // The OK click is posted, not sent, so it is handled from the message queue after this
    // callback has returned and not in the middle of the page's activation.
    if (param && param->Reason == CPSUICB_REASON_SETACTIVE && std::getenv("QV_TEST_UI_PAGE"))
        PostMessageA(GetParent(param->hDlg), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return param && param->Reason == CPSUICB_REASON_APPLYNOW ? CPSUICB_ACTION_ITEMS_APPLIED : CPSUICB_ACTION_NONE;
}

// The core's items by keyword with a new selection, then an item of the
// plug-in's own, whose UserData is no keyword: each report's answer.
void UpdateItems(OEMCUIPPARAM& param, DWORD mode)
{
    const PFN_DrvUpdateUISetting update = param.poemuiobj->pOemUIProcs->DrvUpdateUISetting;
    const struct {
        const char* keyword;
        LONG selection;
    } changes[] = {{"%PagePerSheet", 2}, {"OutputOrder", 1}, {"%PageOrder", 5}};
    // The line gathers one answer per matching item. A keyword that no item carries leaves nothing
    // in it, so its absence from the log shows that the core did not offer it.
    std::string line = "Update";
    for (const auto& change : changes)
        for (DWORD i = 0; i < param.cDrvOptItems; ++i) {
            OPTITEM& item = param.pDrvOptItems[i];
            if (!item.UserData || std::strcmp(reinterpret_cast<const char*>(item.UserData), change.keyword) != 0)
                continue;
            const LONG previous = item.Sel;
            // The new selection goes in before the call and the old one travels as an argument, so
            // the core can compare the two. The selection is not put back here, whatever the
            // answer.
            item.Sel = change.selection;
            const BOOL done = update(param.poemuiobj, &item, DWORD(previous), mode);
            // The flag is read after the call, so "+changed" reflects the item's state once the
            // core has answered.
            line += std::string(" ") + change.keyword + "=" + std::to_string(done) +
                    ((item.Flags & OPTIF_CHANGED) ? "+changed" : "");
        }
    OPTITEM own = {};
    own.UserData = 0x1234;
    line += " own=" + std::to_string(update(param.poemuiobj, &own, 0, mode));
    Log(line);
}

// FALSE leaves each message to the dialog manager's default handling, which is enough for a page
// that only has to be present.
INT_PTR CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

class CRecordingUi final : public IPrintOemUI2
{
public:
    // The object starts with one reference, held by its creator; CreateInstance gives that one up.
    CRecordingUi() { ++g_objects; }
    ~CRecordingUi() { --g_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrintOemUI2)) {
            *object = static_cast<IPrintOemUI2*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone once the object deletes itself.
        // The core's interface is released first, which balances the reference taken in
        // PublishDriverInterface.
        const ULONG left = --m_refs;
        if (left == 0) {
            if (m_core)
                m_core->Release();
            delete this;
        }
        return left;
    }

    // Answers with a single DWORD: the signature when asked for it, and 1 for any other mode. A
    // smaller or missing buffer is refused before anything is written.
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) override
    {
        if (!needed || !buffer || size < sizeof(DWORD))
            return E_FAIL;
        *needed = sizeof(DWORD);
        *static_cast<DWORD*>(buffer) = mode == OEMGI_GETSIGNATURE ? kSignature : 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override
    {
        Log("DevMode " + std::to_string(mode));
        if (!param)
            return E_FAIL;
        // The size query comes before the output pointer is touched, since it only needs cbBufSize
        // filled in.
        if (mode == OEMDM_SIZE) {
            param->cbBufSize = kPartSize;
            return S_OK;
        }
        auto* out = static_cast<BYTE*>(param->pOEMDMOut);
        if (mode == OEMDM_DEFAULT) {
            std::memset(out, 0, kPartSize);
            // The header sits at the start of the zeroed part and carries its size, signature and
            // version, so the rest of the default part stays zero.
            const OEM_DMEXTRAHEADER header = {kPartSize, kSignature, 1};
            std::memcpy(out, &header, sizeof(header));
            return S_OK;
        }
        // Any remaining mode takes the input part over whole, header included, without converting
        // or checking it.
        std::memcpy(out, param->pOEMDMIn, kPartSize);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* driver) override
    {
        // Only the first successful offer is kept. A later one is refused, because overwriting
        // m_core would lose the reference that Release gives back.
        const bool published = driver && !m_core &&
            driver->QueryInterface(IID_IPrintCoreUI2, reinterpret_cast<void**>(&m_core)) == S_OK;
        Log("PublishDriverInterface " + std::to_string(published));
        return published ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) override
    {
        // The core calls without an item array to learn how many items to allow for. The answer is
        // zero, so the later call with an array adds none and serves for logging and for hooking
        // the callback.
        if (!param->pOEMOptItems) {
            Log("CommonUIProp " + std::to_string(mode) + " sizing");
            param->cOEMOptItems = 0;
            return S_OK;
        }
        // What the core's services answer on the sheet's object.
        DWORD needed = 0;
        // Both buffers start zeroed, so an answer that never arrives is logged as empty text.
        char nickName[128] = {};
        m_core->GetGlobalAttribute(param->poemuiobj, 0, "NickName", nullptr, reinterpret_cast<PBYTE>(nickName),
                                   sizeof nickName, &needed);
        char setting[128] = {};
        DWORD options = 0;
        m_core->DrvGetDriverSetting(param->poemuiobj, "OutputOrder", setting, sizeof setting, &needed, &options);
        // The setting comes back as the keyword, a NUL, then the option. "OutputOrder" has 11
        // characters, so the option starts at offset 11 + 1 = 12.
        Log("CommonUIProp " + std::to_string(mode) + " " + nickName + " OutputOrder=" + (setting + 12) +
            " flags=" + std::to_string(param->dwFlags) + Items(*param));
        param->OEMCUIPCallback = &ItemCallback;
        // Runs after Items has been logged, so the log shows the selections as the core supplied
        // them.
        if (std::getenv("QV_TEST_UI_UPDATE"))
            UpdateItems(*param, mode);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM) override
    {
        Log("DocumentPropertySheets " + std::to_string(info ? info->Reason : -1));
        // The page is added only for the init reason; the sheet calls again for other reasons,
        // which are just logged.
        if (info && info->Reason == PROPSHEETUI_REASON_INIT && std::getenv("QV_TEST_UI_PAGE")) {
            PROPSHEETPAGEW page = {};
            page.dwSize = sizeof(page);
            // The dialog template, number 100, is looked up in this module, which therefore has to
            // be loaded under exactly this name.
            page.hInstance = GetModuleHandleA("QVRECUI.dll");
            page.pszTemplate = MAKEINTRESOURCEW(100);
            page.pfnDlgProc = &PageProc;
            info->Result = ULONG_PTR(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                           reinterpret_cast<LPARAM>(&page), 0));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM) override
    {
        Log("DevicePropertySheets " + std::to_string(info ? info->Reason : -1));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, _DEVQUERYPRINT_INFO*, PDEVMODEW, PVOID) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW, PVOID, DWORD,
                                                 DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD, PBYTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printerName, INT event, DWORD flags, LPARAM) override
    {
        Log("PrinterEvent " + Text(printerName) + " " + std::to_string(event) + " " + std::to_string(flags));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM) override
    {
        // The level is logged but does not steer the cast, so a non-null buffer must have its name
        // where DRIVER_INFO_3W has it.
        const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info);
        Log("DriverEvent " + std::to_string(event) + " " + std::to_string(level) + " " +
            (driver ? Text(driver->pName) : "NULL"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*,
                                                ULONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE, HDC dc, INT event, ULONG inSize, PVOID in, ULONG, PVOID out,
                                            INT* result) override
    {
        *result = DOCUMENTEVENT_SUCCESS;
        // The core's question about which events it should send is answered first and returns
        // early, so it gets its own fixed log line.
        if (event == DOCUMENTEVENT_QUERYFILTER) {
            auto* filter = static_cast<DOCEVENT_FILTER*>(out);
            const char* wanted = std::getenv("QV_TEST_UI_EVENTS");
            std::string list = wanted ? wanted : "6,7,8,11";
            UINT count = 0;
            // Splits at the commas. "6,7,8,11" is cut at offsets 1, 3 and 5, and the last item
            // runs to the end, giving four events. An empty list gives none. Each item must start
            // with a number, as std::stoul throws otherwise.
            for (size_t at = 0; at < list.size();) {
                const size_t comma = list.find(',', at);
                const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (count < filter->cElementsAllocated)
                    filter->aDocEventCall[count] = DWORD(std::stoul(item));
                // Counted even when the array had no room, so the returned count can exceed the
                // allocated one and shows how many entries were wanted.
                ++count;
                at = comma == std::string::npos ? list.size() : comma + 1;
            }
            filter->cElementsReturned = count;
            Log("DocumentEvent QUERYFILTER");
            return S_OK;
        }
        std::string line = "DocumentEvent " + std::to_string(event) + (dc ? "" : " nodc");
        // The escape's structure is read only if the input is large enough to hold it, and its own
        // data only if cjInput covers a whole logical page.
        if (event == DOCUMENTEVENT_ESCAPE && in && inSize >= sizeof(DOCEVENT_ESCAPE)) {
            const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
            line += " " + std::to_string(escape->iEscape) + " " + std::to_string(escape->cjInput);
            if (escape->iEscape == QV_ESCAPE_LOGICAL_PAGE && escape->cjInput >= int(sizeof(QVLOGICALPAGE))) {
                const auto* page = static_cast<const QVLOGICALPAGE*>(escape->pvInData);
                char scale[16];
                // Three decimals keep the logged scale short and steady; snprintf cuts anything
                // longer to fit the 16 bytes.
                std::snprintf(scale, sizeof scale, "%.3f", page->scale);
                // Box edges are logged as percentages of the paper's physical height, so the
                // expected lines do not depend on the device's resolution.
                line += " page=" + std::to_string(page->pageNumber) + " box=" +
                        std::to_string(page->box[1] * 100 / GetDeviceCaps(dc, PHYSICALHEIGHT)) + "%-" +
                        std::to_string(page->box[3] * 100 / GetDeviceCaps(dc, PHYSICALHEIGHT)) + "% scale=" + scale +
                        " devmode=" + std::to_string(page->devMode && page->devMode->dmSize == sizeof(DEVMODEW));
            }
        }
        Log(line);
        // The event is logged before the cover is drawn, so anything the extra page causes to be
        // logged follows it. EndPage runs only when StartPage succeeded.
        if (event == DOCUMENTEVENT_ENDDOC && std::getenv("QV_TEST_UI_COVER") && StartPage(dc) > 0) {
            TextOutA(dc, 300, 300, "Cover page", 10);
            EndPage(dc);
        }
        return S_OK;
    }

private:
    ULONG m_refs = 1;
    // Holds one reference from a successful publish until the last Release; null before that.
    IPrintCoreUI2* m_core = nullptr;
};

class CFactory final : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The new object has one reference, QueryInterface makes it two, and Release leaves one
        // for the caller. If the interface is unknown the count goes from one to zero and the
        // object is deleted here.
        auto* made = new CRecordingUi;
        const HRESULT result = made->QueryInterface(iid, object);
        made->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ULONG m_refs = 1;
};

}

extern "C" QVAPI HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (!IsEqualIID(clsid, kClass))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The same reference handling as in CreateInstance: a refused interface frees the factory at
    // once.
    auto* factory = new CFactory;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

extern "C" QVAPI HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
{
    // S_FALSE keeps the module loaded while a plug-in object is alive, since its code and method
    // table live in it.
    return g_objects == 0 ? S_OK : S_FALSE;
}
