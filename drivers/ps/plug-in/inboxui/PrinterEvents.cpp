/*
 * Names the print processor in a printer's level-2 record and writes a driver's starting
 * watermarks. InitializePrinter derives the processor's name from the file name of the driver's
 * data file, then reads the printer's record, changes two pointers in it and writes it back.
 * InitializeDriver needs only the driver's name and leaves the rest to PlugInSettings.
 */
#include "PrinterEvents.h"

#include <vector>

#include "PlugInSettings.h"
#include "UiPlugIn.h"
#include "platform/spooler/WinSpool.h"

namespace {

constexpr size_t kProcessorNameUnits = 127;

// Empty when either call gives nothing, so callers test just for that. The record's strings lie in
// the same buffer and last as long as the vector.
std::vector<BYTE> PrinterRecord(HANDLE printer, DWORD level)
{
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed == 0 || !GetPrinterW(printer, level, record.data(), needed, &needed))
        record.clear();
    return record;
}

std::vector<BYTE> DriverRecord(HANDLE printer, DWORD level)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, level, record.data(), needed, &needed))
        record.clear();
    return record;
}

}

std::u16string PrintProcessorName(const std::u16string& dataFile)
{
    const size_t slash = dataFile.rfind(u'\\');
    const std::u16string name = slash == std::u16string::npos ? dataFile : dataFile.substr(slash + 1);
    if (name.size() <= 1)
        return std::u16string();
    const size_t dot = name.find(u'.');
    // At least three characters must follow the first dot. "ABCD.PPD" has 8 units with the dot at
    // 4, so 4 remain and "ABCD" becomes "ABCC"; "ABCD.PS" leaves 3 and gives no name.
    if (dot == std::u16string::npos || dot == 0 || name.size() - dot < 4)
        return std::u16string();
    std::u16string processor = name.substr(0, dot);
    processor.back() = u'C';
    if (processor.size() > kProcessorNameUnits)
        processor.resize(kProcessorNameUnits);
    return processor;
}

// Naming the print processor changes the printer's level-2 record, for which
// administering the printer is the right the spooler asks; nothing more is
// opened for.
HRESULT InitializePrinter(LPCWSTR printerName)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, &defaults))
        return E_FAIL;
    std::u16string processor;
    const std::vector<BYTE> driver = DriverRecord(printer, 2);
    if (!driver.empty()) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
        if (info->pDataFile)
            processor = PrintProcessorName(info->pDataFile);
    }
    std::vector<BYTE> record = PrinterRecord(printer, 2);
    // A driver that yields no processor name leaves the printer as it was and still counts as
    // success.
    const HRESULT result = record.empty() ? E_FAIL : S_OK;
    if (!record.empty() && !processor.empty()) {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(record.data());
        // The record only borrows this text, so processor has to outlive the SetPrinterW call.
        info->pPrintProcessor = processor.data();
        // The security stays as it is: writing it back would ask for the
        // right to change it.
        info->pSecurityDescriptor = nullptr;
        SetPrinterW(printer, 2, record.data(), 0);
    }
    ClosePrinter(printer);
    return result;
}

void InitializeDriver(DWORD level, const BYTE* driverInfo)
{
    if (!driverInfo)
        return;
    LPCWSTR name = nullptr;
    // Levels 2 and 3 both hold the name right after the version number, so one cast serves the
    // two. Any other level leaves name null and nothing is written.
    if (level == 1)
        name = reinterpret_cast<const DRIVER_INFO_1W*>(driverInfo)->pName;
    else if (level == 2 || level == 3)
        name = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo)->pName;
    if (name && *name)
        PlugInSettings(std::u16string(name)).WriteDefaultWatermarks(UiModuleHandle());
}
