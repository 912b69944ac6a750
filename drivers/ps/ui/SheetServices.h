#pragma once
// The services of the property sheets that the driver's core calls and that
// stand on the core alone: the stored watermarks by name,
// registry and printer-data reads, the printer's own answers through the
// bidirectional module, the EDF utility's presence, the font memory option
// and the user names of output bins and media types.
#include "PsDevMode.h"
#include "UiData.h"
#include "WatermarkRecord.h"
#include "platform/win32/Types.h"

struct UIGROUP;

// What ParseSimpleTextInReg looks for: the wanted name in the record's text
// field, and the list (0 the user's, nonzero the administrator's).
struct SimpleTextLookup {
    WatermarkRecord watermark;
    DWORD adminList;
};
// 1 when a stored watermark of the list has the wanted name, the record
// then holding it; else 0, the record holding what was parsed last.
int ParseSimpleTextInReg(HANDLE printer, const PSDEVMODE* devMode, SimpleTextLookup* lookup);

// One value: with *selector 0 from the user key whose handle the holder
// keeps (offset 596), otherwise from the printer's data; *selector receives
// the size. At most bufferSize bytes are written. The system's error code.
DWORD GetRegData(HANDLE printer, const PSDEVMODE* holder, LPCWSTR valueName, LPBYTE buffer, DWORD bufferSize,
                 LPDWORD selector);

// The printer's answer to a request of the bidirectional module, checked
// against its form (PrinterChars.h) before TRUE gives it to the caller.
enum : DWORD { PRINTER_CHARS_DOWNLOAD_DEVICES = 4, PRINTER_CHARS_INPUT_TRAYS = 8 };
BOOL GetPrinterChars(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer, HMODULE* module);
void FreePrinterChars(LPVOID answer, HMODULE module);

// 1 when the EDF utility module is in the driver's folder, else 0.
int IsEDFInstalled(const PSDEVMODE* devMode, HANDLE printer);

// The installed font memory option's selection, 0 without the option.
BYTE GetFontOptIndex(const UiData* uiData);

// The user names of a feature's options.
enum : DWORD { FEAT_USER_NAMES_MAILBOXES = 1037, FEAT_USER_NAMES_MEDIA = 1038 };
struct FeatUserNamesList {
    DWORD count;
    LPSTR* names;   // one per option position, null where none is stored
};
FeatUserNamesList* CreateFeatUserNamesList(const UIGROUP* features, HANDLE printer, DWORD kind);
void FreeFeatUserNamesList(FeatUserNamesList* list);
