// The printers-list text as the print service and the workstation send it,
// read into printers: each has a name, and its flags are 0 or 1.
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
    return 0;
}
