#include "PrintersList.h"

#include <cstdlib>

#include "foundation/OrEmpty.h"
#include "foundation/StringSplitter.h"

namespace {

int FlagOf(const CStringSplitter& fields, INT_PTR index)
{
    return fields.GetAt(index) == "1" ? 1 : 0;
}

DWORD NumberOf(const CStringSplitter& fields, INT_PTR index)
{
    // Leading digits, as the C library reads them: "12abc" is 12.
    return (DWORD)std::strtoul(fields.GetAt(index), nullptr, 10);
}

} // namespace

void ParsePrintersList(TPrinterArray& printers, LPCTSTR text)
{
    printers.RemoveAll();
    CStringSplitter pieces(OrEmpty(text), '*');
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CStringSplitter fields(pieces[i], '!');
        if (fields.GetAt(0).IsEmpty())
            continue;
        TPrinter printer;
        printer.PrinterName = fields.GetAt(0);
        printer.Comment = fields.GetAt(1);
        printer.Location = fields.GetAt(2);
        printer.DriverName = fields.GetAt(3);
        printer.DirectPrinting = FlagOf(fields, 4);
        printer.ShareName = fields.GetAt(5);
        printer.IsDefault = FlagOf(fields, 6);
        printer.Status = NumberOf(fields, 7);
        printer.Jobs = NumberOf(fields, 8);
        printer.PortName = fields.GetAt(9);
        printer.ExtraFlag = FlagOf(fields, 10);
        printers.Add(printer);
    }
}
