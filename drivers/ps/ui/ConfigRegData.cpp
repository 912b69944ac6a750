/*
 * Reads and writes single configuration values in one of two places, the printer's own data or a
 * key under the current user, picked by the caller's store number. Reads answer a plain 1 or 0,
 * while writes pass on the status of the call that did or refused the work. Code that must write
 * to the printer can keep a CRestorePrinter alive around its writes and pass its Handle() as the
 * printer.
 */
#include "ConfigRegData.h"

#include "HlvSpooler.h"
#include "PrinterRecords.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/WinError.h"

namespace {

const WCHAR kUserKey[] = u"SOFTWARE\\Hallvik\\Printers";

// The build control wins even when its printer is null; the apply control is asked last, after the
// explicit handle.
HANDLE PrinterOf(const CFGDATACREATECNTRL* build, const CFGDATAPARSECNTRL* apply, HANDLE printer)
{
    if (build)
        return build->printer;
    if (printer)
        return printer;
    return apply ? apply->printer : nullptr;
}

} // namespace

int GetCFGRegData(CFGDATACREATECNTRL* build, CFGDATAPARSECNTRL* apply, HANDLE printer, LPCWSTR name, DWORD* type,
                  BYTE* buffer, DWORD* size, DWORD source)
{
    if (!name || !type || !buffer || !size)
        return 0;
    DWORD read = 0;
    if (source == CFG_STORE_PRINTER) {
        const HANDLE from = PrinterOf(build, apply, printer);
        if (!from || HlvGetPrinterData(from, name, type, buffer, *size, &read) != ERROR_SUCCESS)
            return 0;
    } else if (source == CFG_STORE_USER) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return 0;
        // Goes in as the buffer's capacity and comes back as the bytes stored. The local copy
        // leaves *size as the caller gave it when the read fails.
        read = *size;
        const LONG status = RegQueryValueExW(key, name, nullptr, type, buffer, &read);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return 0;
    } else {
        return 0;
    }
    if (read == 0)
        return 0;
    *size = read;
    return 1;
}

DWORD SetCFGRegData(HANDLE printer, LPCWSTR name, DWORD type, const BYTE* data, DWORD size, DWORD destination)
{
    if (destination == CFG_STORE_PRINTER)
        return HlvSetPrinterData(printer, name, type, const_cast<BYTE*>(data), size);
    if (destination != CFG_STORE_USER)
        return 0;
    HKEY key = nullptr;
    LONG status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return DWORD(status);
    status = RegSetValueExW(key, name, 0, type, data, size);
    RegCloseKey(key);
    return DWORD(status);
}

CRestorePrinter::CRestorePrinter(const CFGDATAPARSECNTRL* config) : m_handle(config->printer)
{
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(config->printer, 2));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (info && info->pPrinterName && OpenPrinterW(info->pPrinterName, &opened, &defaults) && opened) {
        m_handle = opened;
        // Marks the handle as this object's own, so that the destructor leaves the apply control's
        // handle open.
        m_opened = true;
    }
    // The name given to OpenPrinterW lies in this record, so the record is freed only after the
    // opening.
    FreeRecord(info);
}

CRestorePrinter::~CRestorePrinter()
{
    if (m_opened)
        ClosePrinter(m_handle);
}
