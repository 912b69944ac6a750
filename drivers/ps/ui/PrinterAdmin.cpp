/*
 * Tests for administer access by trying to open the printer with that right; the handle variant
 * first looks up the name, because the open goes by name.
 */
#include "PrinterAdmin.h"

#include <vector>

#include "HlvSpooler.h"
#include "platform/spooler/WinSpool.h"

BOOL IsUserAdminOnPrinter(LPCWSTR printerName)
{
    if (!printerName)
        return FALSE;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE printer = NULL;
    if (!OpenPrinterW(printerName, &printer, &defaults))
        return FALSE;
    ClosePrinter(printer);
    return TRUE;
}

BOOL IsUserAdminOnPrinterWithHandle(HANDLE printer)
{
    if (!printer || printer == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD needed = 0;
    // Called without a buffer for the size alone, so its result is ignored and needed is tested
    // instead.
    HlvGetPrinter(printer, 4, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_4W))
        return FALSE;
    std::vector<BYTE> buffer(needed);
    if (!HlvGetPrinter(printer, 4, buffer.data(), needed, &needed))
        return FALSE;
    return IsUserAdminOnPrinter(reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->pPrinterName);
}
