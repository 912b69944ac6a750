// A second process on the same machine: "add <printer> <port> <driver>" adds
// a printer, "list" prints each printer's name and port as "name|port".
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/spooler/WinSpool.h"

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "add") == 0) {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = argv[2];
        info.pPortName = argv[3];
        info.pDriverName = argv[4];
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (!printer) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        ClosePrinter(printer);
        std::printf("ok\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        DWORD needed = 0, count = 0;
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
            std::printf("error %u\n", (unsigned)GetLastError());
            return 1;
        }
        auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
        for (DWORD i = 0; i < count; ++i)
            std::printf("%s|%s\n", printers[i].pPrinterName, printers[i].pPortName);
        return 0;
    }
    return 2;
}
