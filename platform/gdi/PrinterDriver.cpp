// Stands in for GDI's side of a printer-driver module (platform/gdi/WinDdi.h):
// the module of a printer's driver loaded by absolute path from the driver
// directory, enabled once while any DC holds it, a PDEV per DC, and the DC's
// documents, pages and escapes handed to its entries. GDI keeps the page's
// display list and renders it to PostScript when the module asks.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/internal/Drawing.h"
#include "platform/gdi/internal/PrinterDriver.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

struct TDriverModule {
    HMODULE module = NULL;
    std::map<ULONG, PFN> entries;
    int holders = 0;

    template <typename Entry>
    Entry Get(ULONG index) const
    {
        auto found = entries.find(index);
        return found == entries.end() ? nullptr : reinterpret_cast<Entry>(found->second);
    }
};

namespace {

// More entries than Windows defines indexes for is no table of a driver.
const ULONG kMostEntries = 256;

// The modules enabled, by handle: a module is enabled once for all the DCs
// that hold it, as Windows enables a driver once per load.
struct TModuleTable {
    std::mutex lock;
    std::map<HMODULE, std::shared_ptr<TDriverModule>> modules;
};

TModuleTable& Modules()
{
    static TModuleTable* table = new TModuleTable;
    return *table;
}

// An entry's FALSE keeps the module's error; one that set none still fails.
void KeepEntryError()
{
    if (GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_GEN_FAILURE);
}

// Another DC of the module shares its enabled table; the first enables it.
// Null with the last error when its DrvEnableDriver refused or its table
// lacks an entry every printer driver has.
std::shared_ptr<TDriverModule> Enable(HMODULE module, PFN_DrvEnableDriver enableDriver)
{
    TModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.modules.find(module);
    if (found != table.modules.end()) {
        ++found->second->holders;
        return found->second;
    }
    DRVENABLEDATA data{};
    SetLastError(ERROR_SUCCESS);
    if (!enableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data)) {
        KeepEntryError();
        return nullptr;
    }
    if (!data.pdrvfn || data.c == 0 || data.c > kMostEntries) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto enabled = std::make_shared<TDriverModule>();
    enabled->module = module;
    for (ULONG i = 0; i < data.c; ++i)
        if (data.pdrvfn[i].pfn)
            enabled->entries[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
    for (ULONG required : {INDEX_DrvEnablePDEV, INDEX_DrvDisablePDEV, INDEX_DrvStartDoc, INDEX_DrvEndDoc,
                           INDEX_DrvStartPage, INDEX_DrvSendPage})
        if (!enabled->entries.count(required)) {
            if (auto disable = enabled->Get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver))
                disable();
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
    enabled->holders = 1;
    table.modules[module] = enabled;
    return enabled;
}

// The DC's hold on its module goes; the last holder disables the driver. The
// module itself is freed by the caller, once per load.
void Release(const std::shared_ptr<TDriverModule>& module)
{
    TModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    if (--module->holders > 0)
        return;
    table.modules.erase(module->module);
    if (auto disable = module->Get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver))
        disable();
}

// The DC's DEVMODE in the wide form the module takes: a wide one as it is, an
// 8-bit one with its names widened and the fields after them moved, its
// private bytes after its public part either way. Empty for none.
std::vector<BYTE> WideDevMode(const std::vector<BYTE>& bytes)
{
    if (QvIsWideDevMode(bytes))
        return bytes;
    if (bytes.size() < offsetof(DEVMODEA, dmFields))
        return {};
    WORD size = 0, extra = 0;
    std::memcpy(&size, bytes.data() + offsetof(DEVMODEA, dmSize), sizeof size);
    std::memcpy(&extra, bytes.data() + offsetof(DEVMODEA, dmDriverExtra), sizeof extra);
    const size_t publicSize = std::min<size_t>({size, sizeof(DEVMODEA), bytes.size()});
    DEVMODEA narrow{};
    std::memcpy(&narrow, bytes.data(), publicSize);
    DEVMODEW wide{};
    const std::u16string device = QvUtf16(reinterpret_cast<const char*>(narrow.dmDeviceName),
                                          int(strnlen(reinterpret_cast<const char*>(narrow.dmDeviceName), CCHDEVICENAME)));
    const std::u16string form = QvUtf16(reinterpret_cast<const char*>(narrow.dmFormName),
                                        int(strnlen(reinterpret_cast<const char*>(narrow.dmFormName), CCHFORMNAME)));
    std::memcpy(wide.dmDeviceName, device.data(), std::min<size_t>(device.size(), CCHDEVICENAME - 1) * sizeof(WCHAR));
    std::memcpy(wide.dmFormName, form.data(), std::min<size_t>(form.size(), CCHFORMNAME - 1) * sizeof(WCHAR));
    const BYTE* from = reinterpret_cast<const BYTE*>(&narrow);
    BYTE* to = reinterpret_cast<BYTE*>(&wide);
    const size_t middle = offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion);
    std::memcpy(to + offsetof(DEVMODEW, dmSpecVersion), from + offsetof(DEVMODEA, dmSpecVersion), middle);
    const size_t tail = sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels);
    std::memcpy(to + offsetof(DEVMODEW, dmLogPixels), from + offsetof(DEVMODEA, dmLogPixels), tail);
    // An older, shorter public part stays as short, by the names' growth.
    const size_t grown = size <= offsetof(DEVMODEA, dmFormName) ? CCHDEVICENAME : CCHDEVICENAME + CCHFORMNAME;
    wide.dmSize = WORD(std::min<size_t>(size + grown, sizeof(DEVMODEW)));
    std::vector<BYTE> result(to, to + wide.dmSize);
    if (size + size_t(extra) <= bytes.size())
        result.insert(result.end(), bytes.begin() + size, bytes.begin() + size + extra);
    else
        reinterpret_cast<DEVMODEW*>(result.data())->dmDriverExtra = 0;
    return result;
}

// A PDEV of the module for the DC with the DEVMODE; null with the last error.
DHPDEV EnablePdev(QvDC& dc, TDriverDC& driver, std::vector<BYTE>& devMode)
{
    auto enablePdev = driver.module->Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    SetLastError(ERROR_SUCCESS);
    DHPDEV pdev = enablePdev(devMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devMode.data()), nullptr, 0,
                             nullptr, 0, nullptr, 0, nullptr, static_cast<HDEV>(&dc),
                             reinterpret_cast<LPWSTR>(driver.printerName.data()), driver.printer);
    if (!pdev) {
        KeepEntryError();
        return nullptr;
    }
    if (auto complete = driver.module->Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV))
        complete(pdev, static_cast<HDEV>(&dc));
    return pdev;
}

void EnableSurface(QvDC& dc, TDriverDC& driver, DHPDEV pdev)
{
    driver.surface = SURFOBJ{};
    driver.surface.dhpdev = pdev;
    driver.surface.hdev = reinterpret_cast<HDEV>(dc.handle);
    if (auto enable = driver.module->Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface))
        driver.surface.hsurf = enable(pdev);
}

void DisablePdev(TDriverDC& driver)
{
    if (driver.surface.hsurf)
        if (auto disable = driver.module->Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
            disable(driver.surface.dhpdev);
    driver.module->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(driver.surface.dhpdev);
    driver.surface = SURFOBJ{};
}

// The files of the printer's driver in the driver's version folder, each by
// its base name only: the module and the user-interface module, empty when
// the printer's driver cannot be read or names none.
struct TDriverFiles {
    std::string module;
    std::string ui;
};

TDriverFiles DriverFiles(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!needed || !GetPrinterDriverA(printer, nullptr, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
    char directory[MAX_PATH] = {};
    if (!GetPrinterDriverDirectoryA(nullptr, info->pEnvironment, 1, reinterpret_cast<LPBYTE>(directory),
                                    sizeof directory, &needed))
        return {};
    const auto inFolder = [&](const char* path) -> std::string {
        const std::string given = path ? path : "";
        const size_t slash = given.find_last_of("\\/");
        const std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            return {};
        return std::string(directory) + "\\" + std::to_string(info->cVersion) + "\\" + name;
    };
    return {inFolder(info->pDriverPath), inFolder(info->pConfigFile)};
}

// The document events the user-interface module asks for; all of them when
// it does not answer, or answers more than any driver needs.
void QueryEvents(TDriverDC& driver)
{
    const UINT kRoom = 32;
    std::vector<BYTE> buffer(offsetof(DOCEVENT_FILTER, aDocEventCall) + kRoom * sizeof(DWORD));
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
    filter->cbSize = UINT(buffer.size());
    filter->cElementsAllocated = kRoom;
    const int answer = driver.documentEvent(driver.printer, NULL, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                            ULONG(buffer.size()), filter);
    if (answer != DOCUMENTEVENT_SUCCESS || filter->cElementsReturned > kRoom || filter->cElementsNeeded > kRoom) {
        driver.allEvents = true;
        return;
    }
    driver.events.assign(filter->aDocEventCall, filter->aDocEventCall + filter->cElementsReturned);
}

// The user-interface module of the DC's driver, when it is a module with
// the document event entry; a DC without one gets no events.
void LoadUi(TDriverDC& driver, const std::string& file)
{
    if (file.empty())
        return;
    driver.ui = LoadLibraryA(file.c_str());
    if (!driver.ui)
        return;
    driver.documentEvent = reinterpret_cast<PFN_DrvDocumentEvent>(
        reinterpret_cast<void*>(GetProcAddress(driver.ui, "DrvDocumentEvent")));
    if (!driver.documentEvent) {
        FreeLibrary(driver.ui);
        driver.ui = NULL;
        return;
    }
    QueryEvents(driver);
}

void FreeUi(TDriverDC& driver)
{
    if (driver.ui)
        FreeLibrary(driver.ui);
    driver.ui = NULL;
    driver.documentEvent = nullptr;
}

// One document event to the user-interface module when it asked for it;
// DOCUMENTEVENT_SUCCESS for one it did not ask for.
int Event(TDriverDC& driver, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize = 0, PVOID out = nullptr)
{
    const bool asked =
        driver.allEvents || std::find(driver.events.begin(), driver.events.end(), DWORD(event)) != driver.events.end();
    if (!driver.documentEvent || !asked)
        return DOCUMENTEVENT_SUCCESS;
    return driver.documentEvent(driver.printer, dc, event, inSize, in, outSize, out);
}

int Event(QvDC& dc, int event, ULONG inSize = 0, PVOID in = nullptr)
{
    return Event(*dc.driver, dc.handle, event, inSize, in);
}

bool WriteToPage(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return true;
}

// A DEVMODE larger than this is no driver's.
const size_t kMostDevMode = 0x10000;
// A name longer than the longest path is no file's.
const size_t kMostPath = 32767;

// A copy of the DEVMODE the user-interface module made for the DC, read no
// further than it says it reaches; empty when that is too short for the
// fields GDI reads or longer than any DEVMODE.
std::vector<BYTE> HandedDevMode(const DEVMODEW& devMode)
{
    const size_t size = devMode.dmSize, total = size + devMode.dmDriverExtra;
    if (size < kWideDevModeRead || total > kMostDevMode)
        return {};
    const BYTE* begin = reinterpret_cast<const BYTE*>(&devMode);
    return std::vector<BYTE>(begin, begin + total);
}

// The user-interface module's answer to DOCUMENTEVENT_CREATEDCPRE: false
// with the last error when it refused the DC or handed back a DEVMODE that
// is none; the DC and its PDEV then take the module's DEVMODE.
bool CreatingDC(QvDC& dc, TDriverDC& driver)
{
    std::u16string driverName = QvUtf16("WINSPOOL");
    PDEVMODEW given = driver.devMode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(driver.devMode.data());
    DOCEVENT_CREATEDCPRE pre{reinterpret_cast<PWSTR>(driverName.data()),
                             reinterpret_cast<PWSTR>(driver.printerName.data()), given, FALSE};
    PDEVMODEW handed = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (Event(driver, NULL, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof handed, &handed) ==
        DOCUMENTEVENT_FAILURE) {
        KeepEntryError();
        return false;
    }
    if (!handed)
        return true;
    std::vector<BYTE> copy = HandedDevMode(*handed);
    if (copy.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    driver.handed = handed;
    driver.devMode = copy;
    dc.devMode = std::move(copy);
    dc.profile = QvPrinterProfile(dc.devMode);
    dc.surfaceOrigin = TDevicePoint{double(dc.profile.offsetX), double(dc.profile.offsetY)};
    return true;
}

// The DC's hold on the module and the user-interface module goes: the
// surface, the PDEV and (with the module's last DC) the driver are disabled.
void DropDriver(QvDC& dc)
{
    TDriverDC* driver = dc.driver;
    DisablePdev(*driver);
    const HMODULE module = driver->module->module;
    Release(driver->module);
    driver->module.reset();
    FreeLibrary(module);
    FreeUi(*driver);
    ClosePrinter(driver->printer);
    dc.driver = nullptr;
    delete driver;
}

// The output file the user-interface module gave the job at
// DOCUMENTEVENT_STARTDOCPRE, read no further than the longest path; false
// for a name without its end.
bool OutputName(LPCWSTR name, std::string& out)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(name);
    size_t length = 0;
    while (length <= kMostPath && units[length])
        ++length;
    if (length > kMostPath)
        return false;
    out = QvUtf8(name, int(length));
    return true;
}

// The job ends: the module's end of document, then the spooler's; whether
// it was printed.
bool EndJob(TDriverDC& driver, bool print)
{
    driver.inDocument = driver.inPage = false;
    SetLastError(ERROR_SUCCESS);
    const bool ended = driver.module->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&driver.surface, print ? 0 : ED_ABORTDOC);
    if (print && ended)
        return EndDocPrinter(driver.printer) != FALSE;
    DWORD error = GetLastError();
    if (print && error == ERROR_SUCCESS)
        error = ERROR_GEN_FAILURE;
    AbortPrinter(driver.printer);
    SetLastError(error);
    return false;
}

} // namespace

bool QvAttachPrinterDriver(QvDC& dc)
{
    auto driver = std::make_unique<TDriverDC>();
    if (!OpenPrinterA(dc.printer.c_str(), &driver->printer, NULL))
        return false;
    const TDriverFiles files = DriverFiles(driver->printer);
    const std::string& file = files.module;
    HMODULE module = file.empty() ? NULL : LoadLibraryA(file.c_str());
    if (!module) {
        const DWORD error = GetLastError();
        ClosePrinter(driver->printer);
        // A driver without a module of its own (a missing file, or one that
        // is no shared object) is printed by GDI itself.
        if (file.empty() || error == ERROR_MOD_NOT_FOUND || error == ERROR_BAD_EXE_FORMAT)
            return true;
        SetLastError(error);
        return false;
    }
    auto enableDriver =
        reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(module, "DrvEnableDriver")));
    if (!enableDriver) {
        FreeLibrary(module);
        ClosePrinter(driver->printer);
        return true;
    }
    driver->module = Enable(module, enableDriver);
    if (driver->module) {
        driver->printerName = QvUtf16(dc.printer);
        driver->devMode = WideDevMode(dc.devMode);
        LoadUi(*driver, files.ui);
        DHPDEV pdev = CreatingDC(dc, *driver) ? EnablePdev(dc, *driver, driver->devMode) : nullptr;
        if (pdev) {
            EnableSurface(dc, *driver, pdev);
            dc.driver = driver.release();
            return true;
        }
    }
    const DWORD error = GetLastError();
    OutputDebugStringA(("GDI: the printer driver " + file + " refused the DC [" + std::to_string(error) + "]\n").c_str());
    FreeUi(*driver);
    if (driver->module)
        Release(driver->module);
    FreeLibrary(module);
    ClosePrinter(driver->printer);
    SetLastError(error);
    return false;
}

bool QvPrinterDriverCreated(QvDC& dc)
{
    if (!dc.driver)
        return true;
    TDriverDC& driver = *dc.driver;
    // What the module made it gets back, so that it frees its own.
    PDEVMODEW devMode = driver.handed ? driver.handed
                        : driver.devMode.empty() ? nullptr
                                                 : reinterpret_cast<PDEVMODEW>(driver.devMode.data());
    driver.handed = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (Event(dc, DOCUMENTEVENT_CREATEDCPOST, sizeof devMode, &devMode) != DOCUMENTEVENT_FAILURE)
        return true;
    if (GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_DLL_INIT_FAILED);
    const DWORD error = GetLastError();
    DropDriver(dc);
    SetLastError(error);
    return false;
}

void QvDriverPageStarted(QvDC& dc)
{
    Event(dc, DOCUMENTEVENT_STARTPAGE);
}

void QvDetachPrinterDriver(QvDC& dc)
{
    TDriverDC* driver = dc.driver;
    if (!driver)
        return;
    Event(dc, DOCUMENTEVENT_DELETEDC);
    if (driver->inDocument)
        EndJob(*driver, false);
    DropDriver(dc);
}

bool QvResetPrinterDriver(QvDC& dc, const std::vector<BYTE>& devMode)
{
    TDriverDC& driver = *dc.driver;
    std::vector<BYTE> wide = WideDevMode(devMode);
    PDEVMODEW given = wide.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(wide.data());
    PDEVMODEW replaced = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (Event(driver, dc.handle, DOCUMENTEVENT_RESETDCPRE, sizeof given, &given, sizeof replaced,
              &replaced) == DOCUMENTEVENT_FAILURE) {
        KeepEntryError();
        return false;
    }
    DHPDEV pdev = EnablePdev(dc, driver, wide);
    if (!pdev)
        return false;
    if (auto reset = driver.module->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)) {
        SetLastError(ERROR_SUCCESS);
        if (!reset(driver.surface.dhpdev, pdev)) {
            KeepEntryError();
            const DWORD error = GetLastError();
            driver.module->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
            SetLastError(error);
            return false;
        }
    }
    DisablePdev(driver);
    driver.devMode = std::move(wide);
    EnableSurface(dc, driver, pdev);
    PDEVMODEW kept = reinterpret_cast<PDEVMODEW>(driver.devMode.data());
    Event(dc, DOCUMENTEVENT_RESETDCPOST, sizeof kept, &kept);
    return true;
}

bool QvDriverResumeDoc(QvDC& dc)
{
    TDriverDC& driver = *dc.driver;
    if (!driver.inDocument)
        return true;
    // The missing name and job id tell the module that the document goes on.
    SetLastError(ERROR_SUCCESS);
    if (driver.module->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&driver.surface, nullptr, 0))
        return true;
    KeepEntryError();
    const DWORD error = GetLastError();
    EndJob(driver, false);
    SetLastError(error);
    return false;
}

int QvDriverStartDoc(QvDC& dc, LPCSTR docName, LPCSTR output)
{
    TDriverDC& driver = *dc.driver;
    if (driver.inDocument) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    std::u16string title = QvUtf16(docName ? docName : ""), file = QvUtf16(output ? output : "");
    DOCINFOW doc{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(title.c_str()),
                 output ? reinterpret_cast<LPCWSTR>(file.c_str()) : nullptr, nullptr, 0};
    DOCINFOW* given = &doc;
    const LPCWSTR asked = doc.lpszOutput;
    SetLastError(ERROR_SUCCESS);
    if (Event(dc, DOCUMENTEVENT_STARTDOCPRE, sizeof given, &given) == DOCUMENTEVENT_FAILURE) {
        KeepEntryError();
        return SP_ERROR;
    }
    DOC_INFO_1A info{};
    info.pDocName = const_cast<LPSTR>(docName ? docName : "");
    info.pOutputFile = const_cast<LPSTR>(output);
    // The module may send the job to a file of its own.
    std::string moved;
    if (given && given->lpszOutput != asked) {
        if (given->lpszOutput && !OutputName(given->lpszOutput, moved)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return SP_ERROR;
        }
        info.pOutputFile = given->lpszOutput ? moved.data() : nullptr;
    }
    info.pDatatype = const_cast<LPSTR>("RAW");
    const DWORD id = StartDocPrinterA(driver.printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (!id)
        return SP_ERROR;
    std::u16string name = QvUtf16(docName ? docName : "");
    SetLastError(ERROR_SUCCESS);
    if (!driver.module->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&driver.surface, reinterpret_cast<LPWSTR>(name.data()),
                                                                id)) {
        KeepEntryError();
        const DWORD error = GetLastError();
        AbortPrinter(driver.printer);
        SetLastError(error);
        return SP_ERROR;
    }
    driver.inDocument = true;
    LONG job = LONG(id);
    Event(dc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
    return int(id);
}

bool QvDriverStartPage(QvDC& dc)
{
    TDriverDC& driver = *dc.driver;
    if (!driver.inDocument || driver.inPage)
        return false;
    SetLastError(ERROR_SUCCESS);
    if (!driver.module->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(&driver.surface)) {
        KeepEntryError();
        const DWORD error = GetLastError();
        EndJob(driver, false);
        SetLastError(error);
        return false;
    }
    driver.inPage = true;
    return true;
}

bool QvDriverSendPage(QvDC& dc)
{
    TDriverDC& driver = *dc.driver;
    // What the user-interface module draws here is still on the page.
    Event(dc, DOCUMENTEVENT_ENDPAGE);
    if (!driver.inPage)
        return false;
    driver.inPage = false;
    driver.pageEnd = dc.records.size();
    driver.pageRendered = false;
    driver.sending = true;
    SetLastError(ERROR_SUCCESS);
    const bool sent = driver.module->Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(&driver.surface);
    driver.sending = false;
    driver.pagePostScript.clear();
    driver.pagePostScript.shrink_to_fit();
    if (sent)
        return true;
    KeepEntryError();
    const DWORD error = GetLastError();
    EndJob(driver, false);
    SetLastError(error);
    return false;
}

bool QvDriverEndDoc(QvDC& dc, bool print)
{
    TDriverDC& driver = *dc.driver;
    if (!driver.inDocument)
        return false;
    if (!print) {
        Event(dc, DOCUMENTEVENT_ABORTDOC);
        return EndJob(driver, false);
    }
    // The user-interface module may still add pages of its own here.
    Event(dc, DOCUMENTEVENT_ENDDOCPRE);
    if (driver.inPage && !QvDriverSendPage(dc))
        return false;
    if (!driver.inDocument)
        return false;
    const bool ended = EndJob(driver, true);
    if (ended)
        Event(dc, DOCUMENTEVENT_ENDDOCPOST);
    return ended;
}

int QvDriverEscape(QvDC& dc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out)
{
    if (inSize < 0 || outSize < 0 || (inSize > 0 && !in)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    TDriverDC& driver = *dc.driver;
    DOCEVENT_ESCAPE event{escape, inSize, const_cast<LPSTR>(in)};
    Event(dc, DOCUMENTEVENT_ESCAPE, sizeof event, &event);
    auto entry = driver.module->Get<PFN_DrvEscape>(INDEX_DrvEscape);
    // A module without the entry implements no escape.
    if (!entry)
        return 0;
    return int(entry(&driver.surface, ULONG(escape), ULONG(inSize), const_cast<LPSTR>(in), out ? ULONG(outSize) : 0,
                     out));
}

namespace {

// More faces than any printer's description lists is no answer of a driver.
const ULONG kMostDeviceFonts = 4096;

// The face name of a driver's record, empty for a record that is none.
std::string FaceName(const IFIMETRICS* metrics)
{
    if (!metrics || metrics->cjThis < sizeof(IFIMETRICS) || metrics->dpwszFaceName < PTRDIFF(sizeof(IFIMETRICS)) ||
        ULONG(metrics->dpwszFaceName) >= metrics->cjThis)
        return {};
    const BYTE* start = reinterpret_cast<const BYTE*>(metrics) + metrics->dpwszFaceName;
    const size_t room = (metrics->cjThis - ULONG(metrics->dpwszFaceName)) / sizeof(WCHAR);
    std::u16string name;
    for (size_t i = 0; i < room; ++i) {
        char16_t unit;
        std::memcpy(&unit, start + i * sizeof unit, sizeof unit);
        if (unit == 0)
            return QvUtf8(reinterpret_cast<LPCWSTR>(name.data()), int(name.size()));
        name.push_back(unit);
    }
    return {};
}

} // namespace

std::vector<TFontFamily> QvDriverDeviceFonts(QvDC& dc)
{
    std::vector<TFontFamily> fonts;
    TDriverDC& driver = *dc.driver;
    auto query = driver.module->Get<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    if (!query)
        return fonts;
    ULONG_PTR id = 0;
    const ULONG count = ULONG(reinterpret_cast<ULONG_PTR>(query(driver.surface.dhpdev, 0, 0, &id)));
    for (ULONG face = 1; face <= std::min(count, kMostDeviceFonts); ++face) {
        const IFIMETRICS* metrics = query(driver.surface.dhpdev, 0, face, &id);
        const std::string name = FaceName(metrics);
        if (name.empty())
            break;
        const bool known = std::any_of(fonts.begin(), fonts.end(), [&](const TFontFamily& font) {
            return ::strcasecmp(font.name.c_str(), name.c_str()) == 0;
        });
        if (known)
            continue;
        TFontFamily font;
        font.name = name;
        font.type = DEVICE_FONTTYPE;
        font.weight = metrics->usWinWeight ? metrics->usWinWeight : FW_NORMAL;
        font.italic = (metrics->fsSelection & FM_SEL_ITALIC) != 0;
        font.fixedPitch = (metrics->jWinPitchAndFamily & 0x03) == FIXED_PITCH;
        font.symbol = metrics->jWinCharSet == SYMBOL_CHARSET;
        fonts.push_back(std::move(font));
    }
    return fonts;
}

namespace {

// Records [begin, end) of the DC as the module's PostScript; false with the
// last error.
bool RenderRecords(const QvDC& dc, size_t begin, size_t end, std::string& out)
{
    IGdiDrawing* drawing = QvGdiDrawing();
    if (!drawing)
        return false;
    const TDeviceProfile& profile = dc.profile;
    std::string rendered;
    if (!drawing->WriteEps(dc.records, begin, end, profile.dpiX, profile.dpiY,
                           profile.physicalWidth * 72.0 / profile.dpiX, profile.physicalHeight * 72.0 / profile.dpiY,
                           WriteToPage, &rendered)) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    out = std::move(rendered);
    return true;
}

// The size-query form of both hand-overs; nothing to hand over needs no
// buffer.
BOOL HandOver(const std::string& bytes, PVOID buffer, DWORD size, DWORD* needed)
{
    *needed = DWORD(bytes.size());
    if (*needed == 0)
        return TRUE;
    if (!buffer || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, bytes.data(), *needed);
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI QvGetPagePostScript(SURFOBJ* surface, PVOID buffer, DWORD size, DWORD* needed)
{
    CDcLock locked(surface ? reinterpret_cast<HDC>(surface->hdev) : NULL);
    if (!locked || !locked->driver || !locked->driver->sending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TDriverDC& driver = *locked->driver;
    if (!driver.pageRendered) {
        if (!RenderRecords(*locked, driver.pageStart, driver.pageEnd, driver.pagePostScript))
            return FALSE;
        driver.pageRendered = true;
    }
    return HandOver(driver.pagePostScript, buffer, size, needed);
}

extern "C" BOOL WINAPI QvTakeDrawnPostScript(SURFOBJ* surface, PVOID buffer, DWORD size, DWORD* needed)
{
    CDcLock locked(surface ? reinterpret_cast<HDC>(surface->hdev) : NULL);
    if (!locked || !locked->driver || !locked->driver->inPage || locked->driver->sending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TDriverDC& driver = *locked->driver;
    if (!driver.taking) {
        driver.takenEnd = locked->records.size();
        driver.takenPostScript.clear();
        if (driver.takenEnd > driver.pageStart
            && !RenderRecords(*locked, driver.pageStart, driver.takenEnd, driver.takenPostScript))
            return FALSE;
        driver.taking = true;
    }
    if (!HandOver(driver.takenPostScript, buffer, size, needed))
        return FALSE;
    driver.pageStart = driver.takenEnd;
    driver.taking = false;
    driver.takenPostScript.clear();
    driver.takenPostScript.shrink_to_fit();
    return TRUE;
}
