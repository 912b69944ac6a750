/*
 * Keeps the driver's records in the printer's data and reads the spooler's own records into
 * process heap memory. A record is stored as a size value and a data value, and a read succeeds
 * only when both agree. The tray table and download table functions sit on that pair; the tray
 * table is also checked entry by entry, because EnumFormTrayTable later walks it without knowing
 * its size. Each table has its own free function, since the pointer handed out need not be the
 * start of a heap block.
 */
#include "PrinterRecords.h"

#include <cstring>

#include "HlvSpooler.h"
#include "PsDevMode.h"
#include "platform/spooler/WinSpool.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Memory.h"
#include "platform/win32/WinError.h"

namespace {

struct TRecordValues
{
    LPCWSTR size;
    LPCWSTR data;
};

// Indexed by the RECORD_ constants, so the order here must follow theirs.
const TRecordValues kRecords[RECORD_COUNT] = {
    {u"TTFontSubTableSize", u"TTFontSubTable"},
    {u"TrayFormSize", u"TrayFormTable"},
    {u"PrinterDataSize", u"PrinterData"},
    {u"DLFontTableSize", u"DLFontTable"},
    {u"DefDrvCfgDataSize", u"DefDrvCfgData"},
    {u"CurDefPSDEVMODESize", u"CurDefPSDEVMODE"},
};

// The empty download table for a printer that has none stored: read-only,
// so that no caller can make it state shared by the process.
const BYTE kEmptyDownloadTable[4] = {};

LPBYTE NewRecord(DWORD size)
{
    return static_cast<LPBYTE>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
}

BOOL SetDword(HANDLE printer, LPCWSTR name, DWORD value)
{
    return HlvSetPrinterData(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof(value))
           == ERROR_SUCCESS;
}

// The length in units of a text that starts at offset and ends inside size
// bytes of the record; -1 when it runs past the end.
long TextUnits(const BYTE* record, DWORD offset, DWORD size)
{
    // Steps in whole units from offset. The sum cannot wrap, because IsFormTrayTable first holds
    // size to a 16-bit number.
    for (DWORD at = offset; at + 2 <= size; at += 2)
        if (record[at] == 0 && record[at + 1] == 0)
            return long((at - offset) / 2);
    return -1;
}

// Whether the record is a form-to-tray table whose every entry lies inside it.
bool IsFormTrayTable(const BYTE* record, DWORD size)
{
    // The smallest table is 4 bytes: its size and the empty text that ends it. The size is stored
    // low byte first and must equal the record's, so a table in the old form normally fails here.
    if (size < 4 || size % 2 || (DWORD)(record[0] | record[1] << 8) != size)
        return false;
    for (DWORD at = 2;;) {
        const long slot = TextUnits(record, at, size);
        if (slot < 0)
            return false;
        if (slot == 0)
            return true;
        // Skips the text and its terminator: a slot name of 3 units moves at by 8 bytes.
        at += 2 * (DWORD)slot + 2;
        for (int text = 0; text < 2; ++text) {
            const long units = TextUnits(record, at, size);
            if (units < 0)
                return false;
            at += 2 * (DWORD)units + 2;
        }
        // The entry's 16-bit value has to fit as well. The end text is checked by the next pass,
        // which fails if no bytes are left for it.
        if (at + 2 > size)
            return false;
        at += 2;
    }
}

// Asks for the size, then reads. Only the "buffer too small" error counts as an answer to the
// first call; any other outcome gives null. The caller frees the record with FreeRecord.
LPBYTE GetSpoolerRecord(HANDLE printer, DWORD level, bool driver)
{
    DWORD needed = 0;
    const BOOL asked = driver ? HlvGetPrinterDriver(printer, nullptr, level, nullptr, 0, &needed)
                              : HlvGetPrinter(printer, level, nullptr, 0, &needed);
    if (asked || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    LPBYTE record = NewRecord(needed);
    if (!record)
        return nullptr;
    const BOOL read = driver ? HlvGetPrinterDriver(printer, nullptr, level, record, needed, &needed)
                             : HlvGetPrinter(printer, level, record, needed, &needed);
    if (!read) {
        FreeRecord(record);
        return nullptr;
    }
    return record;
}

} // namespace

LPCWSTR RecordSizeValueName(DWORD index)
{
    return index < RECORD_COUNT ? kRecords[index].size : nullptr;
}

LPCWSTR RecordDataValueName(DWORD index)
{
    return index < RECORD_COUNT ? kRecords[index].data : nullptr;
}

void FreeRecord(LPVOID record)
{
    if (record)
        HeapFree(GetProcessHeap(), 0, record);
}

// Returns a copy the caller frees, or null. Once the size value has been read, *size keeps it even
// if the data then proves unusable, so callers must test the pointer and not the size.
LPBYTE GetPrinterDataFromRegistry(HANDLE printer, LPDWORD size, DWORD index)
{
    if (size)
        *size = 0;
    if (index >= RECORD_COUNT)
        return nullptr;
    DWORD stored = 0, type = 0, needed = 0;
    if (HlvGetPrinterData(printer, kRecords[index].size, &type, reinterpret_cast<LPBYTE>(&stored), sizeof(stored),
                          &needed) != ERROR_SUCCESS
        || needed != sizeof(stored) || stored == 0)
        return nullptr;
    if (size)
        *size = stored;
    // The data value's own size is asked first, so that a size value that
    // does not match its data allocates nothing.
    if (HlvGetPrinterData(printer, kRecords[index].data, &type, nullptr, 0, &needed) != ERROR_MORE_DATA
        || needed != stored)
        return nullptr;
    LPBYTE record = NewRecord(stored);
    if (!record)
        return nullptr;
    // The value may have changed since its size was asked, so the size is compared again.
    if (HlvGetPrinterData(printer, kRecords[index].data, &type, record, stored, &needed) != ERROR_SUCCESS
        || needed != stored) {
        FreeRecord(record);
        return nullptr;
    }
    return record;
}

// Writes the size first. If the data write then fails, the new size stands beside the old data,
// and the record reads as missing when the two differ.
BOOL SavePrinterDataToRegistry(HANDLE printer, const BYTE* data, DWORD size, DWORD index)
{
    if (index >= RECORD_COUNT || !SetDword(printer, kRecords[index].size, size))
        return FALSE;
    return HlvSetPrinterData(printer, kRecords[index].data, REG_BINARY, const_cast<LPBYTE>(data), size)
           == ERROR_SUCCESS;
}

LPBYTE CurrentFormTrayTable(HANDLE printer)
{
    DWORD size = 0;
    LPBYTE record = GetPrinterDataFromRegistry(printer, &size, RECORD_TRAY_FORM);
    if (!record)
        return nullptr;
    // The old form, without its size first, is the printer upgrade's to convert.
    if (!IsFormTrayTable(record, size)) {
        FreeRecord(record);
        return nullptr;
    }
    // Points past the 16-bit size to the first entry, so this pointer must go to FreeFormTrayTable
    // and not to FreeRecord.
    return record + 2;
}

// Does no bounds check and relies on CurrentFormTrayTable having accepted the table. A walk ends
// when the returned position equals the one passed in; the outputs are then left unchanged.
LPBYTE EnumFormTrayTable(LPBYTE position, LPCWSTR* slot, LPCWSTR* form, LPCWSTR* printerForm, LPWORD value)
{
    LPCWSTR texts[3] = {};
    LPBYTE at = position;
    for (LPCWSTR& text : texts) {
        text = reinterpret_cast<LPCWSTR>(at);
        size_t units = 0;
        while (text[units])
            ++units;
        // Only an empty slot name ends the table; an empty form or printer form is an ordinary
        // text.
        if (&text == &texts[0] && units == 0)
            return position;
        at += 2 * units + 2;
    }
    if (slot)
        *slot = texts[0];
    if (form)
        *form = texts[1];
    if (printerForm)
        *printerForm = texts[2];
    if (value)
        *value = (WORD)(at[0] | at[1] << 8);
    return at + 2;
}

// Takes the pointer CurrentFormTrayTable gave, not one advanced by EnumFormTrayTable, because it
// steps back 2 bytes to the start of the block.
void FreeFormTrayTable(LPBYTE firstEntry)
{
    if (firstEntry)
        FreeRecord(firstEntry - 2);
}

BOOL SaveFormTrayTable(HANDLE printer, const BYTE* table, DWORD size)
{
    return SavePrinterDataToRegistry(printer, table, size, RECORD_TRAY_FORM);
}

LPBYTE CurrentType1DownloadTable(HANDLE printer, LPDWORD size)
{
    LPBYTE table = GetPrinterDataFromRegistry(printer, size, RECORD_DOWNLOAD_FONTS);
    if (table)
        return table;
    // The failed read may have left a stored size here, which would not fit the empty table.
    if (size)
        *size = 0;
    // The cast only serves the return type; callers must not write to this table.
    return const_cast<LPBYTE>(kEmptyDownloadTable);
}

void FreeType1DownloadTable(LPBYTE table)
{
    if (table != kEmptyDownloadTable)
        FreeRecord(table);
}

BOOL SaveType1DownloadTable(HANDLE printer, const BYTE* table, DWORD size)
{
    return SavePrinterDataToRegistry(printer, table, size, RECORD_DOWNLOAD_FONTS);
}

// Only the last write decides the result; the two values before it are extra copies whose failure
// is ignored. FreeMem is in kilobytes: a freeVm of 4194304 is stored as 4096.
BOOL SavePrinterProperties(HANDLE printer, const PPDOBJ*, const PRINTERDATA* data, DWORD size)
{
    if (!data)
        return FALSE;
    SetDword(printer, u"FreeMem", data->freeVm / 1024);
    DWORD halftone = (data->flags & PD_PRINTER_HALFTONE) ? 1 : 0;
    HlvSetPrinterData(printer, u"PrinterHT", REG_BINARY, reinterpret_cast<LPBYTE>(&halftone), sizeof(halftone));
    return SavePrinterDataToRegistry(printer, reinterpret_cast<const BYTE*>(data), size, RECORD_PRINTER_DATA);
}

// A stored value of any size other than DEVICE_HALFTONE_SIZE fails, though setup may have been
// written to by then.
BOOL GetDeviceHalftoneSetup(HANDLE printer, LPBYTE setup)
{
    DWORD type = 0, needed = 0;
    return setup
           && HlvGetPrinterData(printer, u"CurDevHTInfo", &type, setup, DEVICE_HALFTONE_SIZE, &needed) == ERROR_SUCCESS
           && needed == DEVICE_HALFTONE_SIZE;
}

BOOL SaveDeviceHalftoneSetup(HANDLE printer, const BYTE* setup)
{
    return setup
           && HlvSetPrinterData(printer, u"CurDevHTInfo", REG_BINARY, const_cast<LPBYTE>(setup), DEVICE_HALFTONE_SIZE)
                  == ERROR_SUCCESS;
}

// Tests write access by really writing a value, then removes it again.
BOOL CanAccessPrinterData(HANDLE printer)
{
    if (!SetDword(printer, u"TempAccessData", 0))
        return FALSE;
    DeletePrinterDataW(printer, u"TempAccessData");
    return TRUE;
}

// Accepts a value of any type and size by reading it whole into a temporary record. The number is
// left untouched unless the read succeeds.
DWORD GetRegSwitch(HANDLE printer, LPCWSTR valueName, LPDWORD number)
{
    DWORD type = 0, needed = 0;
    DWORD status = HlvGetPrinterData(printer, valueName, &type, nullptr, 0, &needed);
    if (status != ERROR_MORE_DATA && status != ERROR_SUCCESS)
        return status;
    // An empty value still needs a block, as null is taken to mean out of memory.
    LPBYTE value = NewRecord(needed ? needed : 1);
    if (!value)
        return ERROR_NOT_ENOUGH_MEMORY;
    status = HlvGetPrinterData(printer, valueName, &type, value, needed, &needed);
    if (status == ERROR_SUCCESS && number) {
        *number = 0;
        // Clearing the number first makes short values come out right: a single byte 5 fills the
        // lowest byte and reads as 5.
        std::memcpy(number, value, needed < sizeof(DWORD) ? needed : sizeof(DWORD));
    }
    FreeRecord(value);
    return status;
}

LPBYTE MyGetPrinter(HANDLE printer, DWORD level)
{
    return GetSpoolerRecord(printer, level, false);
}

LPBYTE MyGetPrinterDriver(HANDLE printer, DWORD level)
{
    return GetSpoolerRecord(printer, level, true);
}
