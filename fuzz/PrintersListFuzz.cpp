// The printers-list text as the print service and the workstation send it,
// read into printers.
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
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        printers[i].PrinterName.GetLength();
    return 0;
}
