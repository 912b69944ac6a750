/*
 * Holds the user-interface state of one printer: it reads the driver's file names, loads the
 * plug-in from them and keeps the DEVMODE being worked on. Open has to come first, because Settle
 * builds the DEVMODE with the plug-in and the printer handle that Open set; StoreAsDefault then
 * writes the result back to the printer. The plug-in is given an object from which FromUiObj finds
 * the same CPsUi again. Failures pass through Fail, which sets both the object's own error and the
 * thread's last error.
 */
#include "PsUi.h"

#include <cstring>

#include "PrintCoreUI.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

CPsUi::CPsUi()
{
    m_procs.DrvGetDriverSetting = &CPrintCoreUI::GetDriverSetting;
    m_procs.DrvUpdateUISetting = &CPrintCoreUI::UpdateUISetting;
    // The object points at m_procs and back at this CPsUi, so both must stay at one address for as
    // long as the plug-in holds it.
    m_uiObj.obj.cbSize = sizeof(OEMUIOBJ);
    m_uiObj.obj.pOemUIProcs = &m_procs;
    m_uiObj.owner = this;
}

CPsUi::~CPsUi()
{
    // The plug-in lets go of the core's interface before the core goes.
    m_plugIn.Unload();
    // The heap was offered to the plug-in, so it goes only after the plug-in is unloaded.
    if (m_heap)
        HeapDestroy(m_heap);
}

void CPsUi::RecordItems(POPTITEM items, DWORD count)
{
    m_items = items;
    m_itemCount = items ? count : 0;
}

POPTITEM CPsUi::RecordedItem(PVOID item) const
{
    // The plug-in's pointer is only compared, not read through, so a stale address or one inside
    // an item simply finds nothing.
    for (DWORD i = 0; i < m_itemCount; ++i)
        if (item == &m_items[i])
            return &m_items[i];
    return nullptr;
}

bool CPsUi::TakeItemsChanged()
{
    const bool changed = m_itemsChanged;
    m_itemsChanged = false;
    return changed;
}

CPsUi* CPsUi::FromUiObj(PVOID uiObj)
{
    // The cast works because obj is the first member of TUiObj, so both share one address. The
    // size is checked before owner, which lies behind obj, is read.
    auto* object = static_cast<TUiObj*>(uiObj);
    return object && object->obj.cbSize == sizeof(OEMUIOBJ) ? object->owner : nullptr;
}

std::u16string CPsUi::NameOf(HANDLE printer)
{
    DWORD needed = 0;
    // The first call has no buffer and only yields the size needed; the second fills the buffer.
    // The name points into that buffer and is copied out before it goes.
    GetPrinterW(printer, 4, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!needed || !GetPrinterW(printer, 4, buffer.data(), needed, &needed))
        return {};
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->pPrinterName);
}

BOOL CPsUi::Fail(DWORD error)
{
    m_lastError = error;
    SetLastError(error);
    return FALSE;
}

BOOL CPsUi::Open(HANDLE printer, const std::u16string& printerName)
{
    m_printer = printer;
    m_printerName = printerName;
    DWORD needed = 0;
    GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterDriverA(printer, nullptr, 3, info.data(), needed, &needed))
        return Fail(::GetLastError() ? ::GetLastError() : ERROR_UNKNOWN_PRINTER_DRIVER);
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3A*>(info.data());
    std::vector<std::string> dependents;
    // The dependent files are a run of null-terminated names closed by an empty one, so each step
    // skips a name and its null.
    for (const char* file = driver->pDependentFiles; file && *file; file += std::strlen(file) + 1)
        dependents.push_back(file);
    m_configFile = driver->pConfigFile ? driver->pConfigFile : "";
    if (driver->pDataFile)
        m_ppd.Open(driver->pDataFile);
    if (!m_plugIn.LoadUi(dependents))
        return Fail(m_plugIn.GetLastError());
    m_heap = HeapCreate(0, 0, 0);
    if (!m_heap)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // The interface is published last, when the description and the heap are already there for a
    // plug-in that calls back at once.
    if (IPrintOemUI2* plugIn = PlugIn()) {
        m_core = std::make_unique<CPrintCoreUI>(*this);
        plugIn->PublishDriverInterface(m_core.get());
    }
    return TRUE;
}

BOOL CPsUi::Settle(const DEVMODEW* in)
{
    // The order sets the precedence: each later DEVMODE is merged over the earlier ones, so the
    // caller's settings win.
    if (!m_devMode.MakeDefaults(QvUtf8(PrinterName()), PlugIn(), m_printer))
        return Fail(m_devMode.GetLastError());
    DWORD needed = 0;
    GetPrinterW(m_printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    // A printer whose settings cannot be read is no failure; the defaults then stand alone.
    if (needed && GetPrinterW(m_printer, 2, buffer.data(), needed, &needed)) {
        const DEVMODEW* kept = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode;
        if (kept && !m_devMode.Merge(kept, size_t(kept->dmSize) + kept->dmDriverExtra, PlugIn(), m_printer))
            return Fail(m_devMode.GetLastError());
    }
    if (in && !m_devMode.Merge(in, size_t(in->dmSize) + in->dmDriverExtra, PlugIn(), m_printer))
        return Fail(m_devMode.GetLastError());
    return TRUE;
}

BOOL CPsUi::StoreAsDefault()
{
    // The secrets are dropped from a copy, so the DEVMODE being worked on keeps its own.
    CCoreDevMode kept = m_devMode;
    kept.DropSecrets();
    // A handle of its own that may change the printer; the caller's may
    // only use it.
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (!OpenPrinterW(PrinterName(), &printer, &defaults))
        return Fail(::GetLastError());
    struct TClose {
        HANDLE handle;
        ~TClose() { ClosePrinter(handle); }
    } closer{printer};
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!needed || !GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return Fail(::GetLastError());
    // The whole record is read first and written back with only the DEVMODE and the descriptor
    // replaced, so the other settings stay. The bytes must outlive SetPrinterW, which reads them
    // through the pointer.
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    std::vector<BYTE> bytes = kept.Bytes();
    info->pDevMode = reinterpret_cast<PDEVMODEW>(bytes.data());
    // The printer's descriptor stays as it is.
    info->pSecurityDescriptor = nullptr;
    if (!SetPrinterW(printer, 2, buffer.data(), 0))
        return Fail(::GetLastError());
    return TRUE;
}

std::string CPsUi::CurrentOption(const std::string& feature) const
{
    auto chosen = m_chosen.find(feature);
    if (chosen != m_chosen.end())
        return chosen->second;
    std::string option;
    m_ppd.FeatureAttribute(feature, "DefaultOption", &option);
    return option;
}

void CPsUi::Choose(const std::string& feature, const std::string& option)
{
    m_chosen[feature] = option;
}
