#pragma once
// The driver's records in the printer's data, each kept as two values: a
// size (REG_DWORD) and a data value (REG_BINARY) of exactly that size, so a
// record whose data has another size reads as missing. Also the device
// halftone setup, the switches read as numbers and the spooler's printer and
// driver records. Records come from the process heap (HeapFree).
#include "platform/win32/Types.h"

struct PPDOBJ;
struct PRINTERDATA;

// The record table's indexes.
enum : DWORD {
    RECORD_TTFONT_SUBST = 0,
    RECORD_TRAY_FORM = 1,
    RECORD_PRINTER_DATA = 2,
    RECORD_DOWNLOAD_FONTS = 3,
    RECORD_DEF_DRVCFG_DATA = 4,
    RECORD_DEF_PSDEVMODE = 5,
    RECORD_COUNT = 6,
};

enum : DWORD { DEVICE_HALFTONE_SIZE = 132 };

// The size and data values of a record index, none past the table.
LPCWSTR RecordSizeValueName(DWORD index);
LPCWSTR RecordDataValueName(DWORD index);

LPBYTE GetPrinterDataFromRegistry(HANDLE printer, LPDWORD size, DWORD index);
BOOL SavePrinterDataToRegistry(HANDLE printer, const BYTE* data, DWORD size, DWORD index);

// The form-to-tray table: a 16-bit total size, then entries of three
// UTF-16 texts (input slot, form, printer form) and a 16-bit value, ended by
// an empty slot name. The reader accepts only a record of that form, whose
// every text ends inside it, and gives the first entry.
LPBYTE CurrentFormTrayTable(HANDLE printer);
// The entry after this one, or this one at the end; the texts point into the table.
LPBYTE EnumFormTrayTable(LPBYTE position, LPCWSTR* slot, LPCWSTR* form, LPCWSTR* printerForm, LPWORD value);
void FreeFormTrayTable(LPBYTE firstEntry);
BOOL SaveFormTrayTable(HANDLE printer, const BYTE* table, DWORD size);

// The stored Type 1 download table, or a static empty one (size 0) that
// FreeType1DownloadTable leaves alone.
LPBYTE CurrentType1DownloadTable(HANDLE printer, LPDWORD size);
void FreeType1DownloadTable(LPBYTE table);
BOOL SaveType1DownloadTable(HANDLE printer, const BYTE* table, DWORD size);

BOOL SavePrinterProperties(HANDLE printer, const PPDOBJ* ppd, const PRINTERDATA* data, DWORD size);

BOOL GetDeviceHalftoneSetup(HANDLE printer, LPBYTE setup);
BOOL SaveDeviceHalftoneSetup(HANDLE printer, const BYTE* setup);
BOOL CanAccessPrinterData(HANDLE printer);
// The spooler's status; at most the value's first 4 bytes land in the number.
DWORD GetRegSwitch(HANDLE printer, LPCWSTR valueName, LPDWORD number);

// A printer or driver record of the level asked (the driver's for the
// default environment), zero-filled before it is read.
LPBYTE MyGetPrinter(HANDLE printer, DWORD level);
LPBYTE MyGetPrinterDriver(HANDLE printer, DWORD level);
void FreeRecord(LPVOID record);
