// A DEVMODE from outside the driver: an application's, another driver
// version's, or one stored in the registry. Its own sizes say how long it is,
// and the harness hands it over in a block of exactly that length, so a read
// past them is the sanitizer's: merged into a printer's settings, taken as
// the stored default, and converted by each mode, into a buffer as long as
// the caller's size says. A record whose checksum word is 0 gets the PPD's,
// so the branch of a current record is reached.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/SystemVersion.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeConvert.h"
#include "ui/DevModeServices.h"
#include "ui/PrinterRecords.h"

namespace {

HANDLE g_printer = nullptr;
PPDOBJ* g_ppd = nullptr;
WCHAR g_name[] = u"Hallvik P";

const char kDriver[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\Hallvik PS]
"Driver"="KQDRVUI.DLL"
"Configuration File"="KQDRVUI.DLL"
"Data File"="KQDRVP1.PPD"
)";

const size_t kHeader = offsetof(DEVMODEW, dmFields);

std::unique_ptr<BYTE[]> Block(const uint8_t* data, size_t size)
{
    std::unique_ptr<BYTE[]> block(new BYTE[size]);
    std::memcpy(block.get(), data, size);
    return block;
}

void Merge(const DEVMODEW* input)
{
    PSDEVMODE devMode;
    PRINTERDATA* printerData = nullptr;
    const BOOL built = ExtDeviceModeNT(g_printer, g_name, input, &devMode, &printerData, g_ppd, DM_MODIFY | DM_COPY);
    QvFuzzExpect(built, "any incoming DEVMODE merges");
    QvFuzzExpect(devMode.userKey == 0, "no incoming key handle is kept");
    HeapFree(GetProcessHeap(), 0, printerData);
}

void Convert(const DEVMODEW* input, size_t length)
{
    for (DWORD mode : {(DWORD)CDM_CONVERT, (DWORD)CDM_CONVERT351, 3u}) {
        // The output is the input's copy, as the spooler gives it, in a
        // block of the room the caller claims.
        const LONG room = mode == CDM_CONVERT ? (LONG)length : 300;
        std::unique_ptr<BYTE[]> output(new BYTE[room]);
        std::memcpy(output.get(), input, std::min<size_t>(length, (size_t)room));
        LONG size = room;
        if (ConvertPrinterDevMode(g_name, const_cast<DEVMODEW*>(input), (DEVMODEW*)output.get(), &size, mode))
            QvFuzzExpect(size > 0 && size <= room, "a conversion answers a size within the room");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    QvSetMachineEnvironment("Windows NT x86");
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    std::string error;
    if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char*>("Windows NT x86"), 1, (LPBYTE)folder, sizeof(folder),
                                    &needed) || !QvRegImport(kDriver, &error))
        return 0;
    const std::string ppd = QvHostPath((std::string(folder) + "\\3\\KQDRVP1.PPD").c_str());
    std::filesystem::create_directories(std::filesystem::path(ppd).parent_path());
    std::filesystem::copy_file(QV_FUZZ_DEVMODE_PPD, ppd, std::filesystem::copy_options::overwrite_existing);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik P");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>("Hallvik PS");
    g_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    DRIVER_INFO_2W* driver = g_printer ? (DRIVER_INFO_2W*)MyGetPrinterDriver(g_printer, 2) : nullptr;
    g_ppd = driver ? PpdCreate(driver->pDataFile) : nullptr;
    FreeRecord(driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_ppd || size < kHeader)
        return 0;
    DEVMODEW header;
    std::memcpy(&header, data, kHeader);
    const size_t length = (size_t)header.dmSize + header.dmDriverExtra;
    // A record is whole by its own sizes, its header among them; the
    // stored copy is taken whatever its length.
    std::unique_ptr<BYTE[]> stored = Block(data, size);
    SavePrinterDataToRegistry(g_printer, stored.get(), (DWORD)size, RECORD_DEF_PSDEVMODE);
    if (length < kHeader || length > size)
        return 0;
    std::unique_ptr<BYTE[]> record = Block(data, length);
    const size_t checksum = offsetof(PSDEVMODE, checksum);
    if (length >= checksum + 2 && record[checksum] == 0 && record[checksum + 1] == 0)
        std::memcpy(record.get() + checksum, &g_ppd->checksum, 2);
    Merge((const DEVMODEW*)record.get());
    Convert((const DEVMODEW*)record.get(), length);
    return 0;
}
