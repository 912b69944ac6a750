// The printers-list text as the print service and the workstation send it,
// read into printers: each has a name, its flags are 0 or 1, and writing the
// printers again gives a text that reads back as the same printers.
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "printconfig/PrintersList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    TPrinterArray printers;
    ParsePrintersList(printers, text.c_str());
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        const TPrinter& printer = printers[i];
        QvFuzzExpect(!printer.PrinterName.IsEmpty(), "every printer has a name");
        QvFuzzExpect((printer.DirectPrinting | printer.IsDefault | printer.ExtraFlag) >> 1 == 0,
                     "flags are 0 or 1");
    }
    TPrinterArray again;
    ParsePrintersList(again, FormatPrintersList(printers));
    QvFuzzExpect(again.GetSize() == printers.GetSize(), "the written list holds every printer read");
    for (INT_PTR i = 0; i < again.GetSize() && i < printers.GetSize(); ++i) {
        const TPrinter& a = printers[i];
        const TPrinter& b = again[i];
        QvFuzzExpect(a.PrinterName == b.PrinterName && a.Comment == b.Comment && a.Location == b.Location
                         && a.DriverName == b.DriverName && a.ShareName == b.ShareName && a.PortName == b.PortName
                         && a.DirectPrinting == b.DirectPrinting && a.IsDefault == b.IsDefault
                         && a.ExtraFlag == b.ExtraFlag && a.Status == b.Status && a.Jobs == b.Jobs,
                     "a printer reads back as it was written");
    }
    return 0;
}
