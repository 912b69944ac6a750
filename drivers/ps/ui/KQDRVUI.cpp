// KQDRVUI.so: the interface module of the package's 32-bit PostScript
// driver. The spooler and every program that shows, queries or prints to a
// printer of the driver load it and call these exports, the only names it
// shows (KQDRVUI.map).
#include <string>

#include "ConfigExports.h"
#include "DevModeConvert.h"
#include "DeviceCaps.h"
#include "DocumentEvents.h"
#include "EntryTrace.h"
#include "JobCheck.h"
#include "ModuleInit.h"
#include "PrinterEvents.h"
#include "PrinterRemoval.h"
#include "PropSheetEntries.h"
#include "PsDevMode.h"
#include "ToolKit.h"
#include "platform/compstui/CompStui.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

// extern "C" keeps the name unmangled, so callers can look the function up by it, and the
// attribute exports it even when the module is built with hidden symbols.
#define KQDRVUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A null text becomes "(null)", so %s in a trace is not given a null pointer. The returned string
// lives to the end of the full expression: c_str() may be used inside the TraceEntry call but must
// not be kept after it.
std::string Text(LPCWSTR text)
{
    return text ? QvUtf8(text) : std::string("(null)");
}

// Declared ahead because the registration object takes its address, while the definition has to
// follow DllInitialize, which it calls.
BOOL WINAPI ModuleEntry(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Ties the entry point to the lifetime of the module: g_entry is constructed at load and destroyed
// at unload, and its own address is the key that pairs the two calls.
struct TEntryRegistration {
    TEntryRegistration() { QvRegisterDllEntry(&ModuleEntry, this); }
    ~TEntryRegistration() { QvUnregisterDllEntry(this); }
};
const TEntryRegistration g_entry;

} // namespace

// Only process attach can answer FALSE, through the result of DrvProcessAttach; reasons other than
// attach and detach do nothing.
KQDRVUI_EXPORT BOOL DllInitialize(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        return DrvProcessAttach(instance);
    if (reason == DLL_PROCESS_DETACH)
        DrvProcessDetach();
    return TRUE;
}

namespace {

BOOL WINAPI ModuleEntry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return DllInitialize(instance, reason, reserved);
}

} // namespace

// This sets the pattern for the plain entries: trace the raw arguments, then hand them on
// unchanged. Structures are traced by address only, so a null one is not read here.
KQDRVUI_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    TraceEntry("DrvDocumentPropertySheets", "%p,%p", static_cast<void*>(info), reinterpret_cast<void*>(lParam));
    return PsDocumentPropertySheets(info, lParam);
}

KQDRVUI_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    TraceEntry("DrvDevicePropertySheets", "%p,%p", static_cast<void*>(info), reinterpret_cast<void*>(lParam));
    return PsDevicePropertySheets(info, lParam);
}

KQDRVUI_EXPORT LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output,
                                          PDEVMODEW input, DWORD mode)
{
    // The casts to unsigned long match %lu whatever width DWORD has, since variadic arguments are
    // not converted to the type the format names.
    TraceEntry("DrvDocumentProperties", "%p,%p,%s,%p,%p,%lu", static_cast<void*>(window), printer,
               Text(deviceName).c_str(), static_cast<void*>(output), static_cast<void*>(input),
               static_cast<unsigned long>(mode));
    // A mode of 0 or a missing output is a question about size: the caller gets the bytes a whole
    // driver DEVMODE takes, and no properties code runs.
    if (!mode || !output)
        return sizeof(PSDEVMODE);
    const LONG result = PsDocumentProperties(window, printer, deviceName, output, input, mode);
    // Positive results become IDOK (1), 0 becomes IDCANCEL (2) and a negative one goes back as it
    // is, so the caller can tell an error from a cancel.
    if (result > 0)
        return IDOK;
    return result == 0 ? IDCANCEL : result;
}

KQDRVUI_EXPORT LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output,
                                                  PDEVMODEW input)
{
    TraceEntry("DrvAdvancedDocumentProperties", "%p,%p,%s,%p,%p", static_cast<void*>(window), printer,
               Text(deviceName).c_str(), static_cast<void*>(output), static_cast<void*>(input));
    // There is no mode argument here, so a null output alone asks for the size. Otherwise the mode
    // is fixed, and a cancel and an error both come out as 0.
    if (!output)
        return sizeof(PSDEVMODE);
    return PsDocumentProperties(window, printer, deviceName, output, input, DM_PROMPT | DM_COPY | DM_ADVANCED) > 0
               ? 1
               : 0;
}

KQDRVUI_EXPORT BOOL PrinterProperties(HWND window, HANDLE printer)
{
    TraceEntry("PrinterProperties", "%p,%p", static_cast<void*>(window), printer);
    return PsPrinterProperties(window, printer);
}

KQDRVUI_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, LPVOID output,
                                           PDEVMODEW devMode)
{
    TraceEntry("DrvDeviceCapabilities", "%p,%s,%u,%p,%p", printer, Text(deviceName).c_str(), unsigned(capability),
               output, static_cast<void*>(devMode));
    return PsDeviceCapabilities(printer, deviceName, capability, output, devMode);
}

KQDRVUI_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output, PLONG size, DWORD mode)
{
    TraceEntry("DrvConvertDevMode", "%s,%p,%p,%p,%lu", Text(printerName).c_str(), static_cast<void*>(input),
               static_cast<void*>(output), static_cast<void*>(size), static_cast<unsigned long>(mode));
    return ConvertPrinterDevMode(printerName, input, output, size, mode);
}

KQDRVUI_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info)
{
    // A null info can pass through: only its address is traced, and PsDevQueryPrintEx answers TRUE
    // for it.
    TraceEntry("DevQueryPrintEx", "%p", static_cast<void*>(info));
    return PsDevQueryPrintEx(info);
}

KQDRVUI_EXPORT int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                                    PVOID output)
{
    TraceEntry("DrvDocumentEvent", "%p,%p,%d,%lu,%p,%lu,%p", printer, static_cast<void*>(dc), event,
               static_cast<unsigned long>(inputSize), input, static_cast<unsigned long>(outputSize), output);
    return PsDocumentEvent(printer, dc, event, inputSize, input, outputSize, output);
}

KQDRVUI_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam)
{
    TraceEntry("DrvPrinterEvent", "%s,%d,%lu,%p", Text(printerName).c_str(), event, static_cast<unsigned long>(flags),
               reinterpret_cast<void*>(lParam));
    return PsPrinterEvent(printerName, event, flags, lParam);
}

KQDRVUI_EXPORT BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam)
{
    TraceEntry("DrvDriverEvent", "%lu,%lu,%p,%p", static_cast<unsigned long>(event), static_cast<unsigned long>(level),
               static_cast<void*>(driverInfo), reinterpret_cast<void*>(lParam));
    return PsDriverEvent(event, level, driverInfo, lParam);
}

KQDRVUI_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo)
{
    TraceEntry("DrvUpgradePrinter", "%lu,%p", static_cast<unsigned long>(level), static_cast<void*>(upgradeInfo));
    return PsUpgradePrinter(level, upgradeInfo);
}

KQDRVUI_EXPORT INT_PTR PromptOutputFileName(LPVOID documentData)
{
    // The caller's untyped pointer must address a DOCUMENTDATA; the cast checks nothing.
    return PsPromptOutputFileName(static_cast<DOCUMENTDATA*>(documentData));
}

KQDRVUI_EXPORT int OneStepDloadOverlay(LPVOID documentData)
{
    TraceEntry("OneStepDloadOverlay", "%p", documentData);
    return PsOneStepDloadOverlay(static_cast<const DOCUMENTDATA*>(documentData));
}

KQDRVUI_EXPORT BOOL KQToolKitFeedBack(LPVOID reserved, LPVOID tagList)
{
    TraceEntry("KQToolKitFeedBack", "%p,%p", reserved, tagList);
    return PsToolKitFeedBack(reserved, tagList);
}

KQDRVUI_EXPORT int EnumDrvCfgSupport(LPVOID record)
{
    TraceEntry("EnumDrvCfgSupport", "%p", record);
    // The three configuration entries from here on each cast to a different record type, so the
    // compiler does not notice when the record of one is passed to another.
    return PsEnumDrvCfgSupport(static_cast<DRVCFGSUPPORT*>(record));
}

KQDRVUI_EXPORT DWORD Cfi2DrvForceDCDIntoPrtObj(LPVOID record)
{
    TraceEntry("Cfi2DrvForceDCDIntoPrtObj", "%p", record);
    return PsCfi2DrvForceDCDIntoPrtObj(static_cast<DRVCFGFORCE*>(record));
}

KQDRVUI_EXPORT DWORD ConvertPrtIntoDCD(LPVOID record)
{
    TraceEntry("ConvertPrtIntoDCD", "%p", record);
    return PsConvertPrtIntoDCD(static_cast<DRVCFGCONVERT*>(record));
}

KQDRVUI_EXPORT int HlvDrvDeletePrtObj(PRTOBJRECORD* record)
{
    // The null test belongs here because the printer name is read out of the record before
    // DeletePrtObj is reached.
    return record ? DeletePrtObj(record->printerName) : 0;
}

KQDRVUI_EXPORT BOOL Rename(RENAMERECORD* record)
{
    // Both names come out of the record, so a null record gives FALSE without a call to
    // RenamePrtObj.
    return record ? RenamePrtObj(record->oldName, record->newName) : FALSE;
}
