// Builds one printer's environment over and over in a process of its own:
// "<printer> <rounds>" says "ready", waits for a line on its input, then
// removes the stored records and builds them again each round but the
// last, which only builds, and says "built <n>" with the builds that
// succeeded.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeServices.h"
#include "ui/HlvSpooler.h"
#include "ui/PrinterRecords.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA administer = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(argv[1], &printer, &administer))
        return 3;
    DRIVER_INFO_2W* driver = (DRIVER_INFO_2W*)MyGetPrinterDriver(printer, 2);
    PPDOBJ* ppd = driver ? PpdCreate(driver->pDataFile) : nullptr;
    if (!ppd)
        return 4;
    const std::u16string name(argv[1], argv[1] + std::string(argv[1]).size());
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    const int rounds = std::atoi(argv[2]);
    int built = 0;
    for (int round = 0; round < rounds; ++round) {
        if (round + 1 < rounds) {
            HlvDelPrinterData(printer, RecordDataValueName(RECORD_PRINTER_DATA));
            HlvDelPrinterData(printer, RecordDataValueName(RECORD_DEF_PSDEVMODE));
        }
        PSDEVMODE devMode;
        PRINTERDATA* data = nullptr;
        if (ExtDeviceModeNT(printer, (LPCWSTR)name.c_str(), nullptr, &devMode, &data, ppd, DM_COPY))
            ++built;
        HeapFree(GetProcessHeap(), 0, data);
    }
    std::cout << "built " << built << std::endl;
    PpdDelete(ppd);
    FreeRecord(driver);
    ClosePrinter(printer);
    return 0;
}
