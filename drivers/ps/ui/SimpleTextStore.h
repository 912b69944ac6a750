#pragma once
// The simple texts (the driver's named watermark lines) as the pages keep
// them: the record, its stored text form and the numbered list of values in
// one of two places, the printer's data (shared by every user of the
// printer) or the current user's printers key that the DEVMODE holds open.
// The list is the one the request handler's watermarks read and write.
#include <cstddef>

#include "PsDevMode.h"
#include "UiData.h"
#include "platform/win32/Types.h"

enum : DWORD { SIMPLETEXT_TEXT_CHARS = 100 };
// Where a record is kept; the none entry of the lists is marked 2.
enum : DWORD { SIMPLETEXT_SOURCE_USER = 0, SIMPLETEXT_SOURCE_PRINTER = 1, SIMPLETEXT_SOURCE_NONE = 2 };
// The list controls of the simple text page and their none entry's string.
enum : int {
    IDC_FIRST_PAGE_TEXTS = 143,
    IDC_OTHER_PAGE_TEXTS = 147,
    IDC_DEVICE_PAGE_MARK = 154,
    IDC_FIRST_PAGE_OVERLAYS = 130,
    IDC_OTHER_PAGE_OVERLAYS = 134,
    IDS_SIMPLETEXT_NONE = 193,
};

struct SimpleTextRecord {
    WCHAR text[SIMPLETEXT_TEXT_CHARS];
    DWORD source;
    WCHAR faceName[SIMPLETEXT_TEXT_CHARS];
    LONG style;          // 0 normal, 1 italic, 2 bold, 3 bold italic
    LONG scriptIndex;
    LONG size;           // tenths of a point
    LONG angle;          // degrees
    LONG positioned;
    LONG x;
    LONG y;
    LONG units;          // nonzero tenths of a millimetre, 0 tenths of an inch
    WORD underline;
    WORD strikeOut;
    DWORD outline;
    DWORD color;         // 0x00BBGGRR
    WORD intensity;      // 1 to 100
    WORD charSet;
    WCHAR name[SIMPLETEXT_TEXT_CHARS];
};
static_assert(sizeof(SimpleTextRecord) == 652 && offsetof(SimpleTextRecord, source) == 200 &&
              offsetof(SimpleTextRecord, style) == 404 && offsetof(SimpleTextRecord, underline) == 436 &&
              offsetof(SimpleTextRecord, outline) == 440 && offsetof(SimpleTextRecord, intensity) == 448 &&
              offsetof(SimpleTextRecord, name) == 452);

// The page's side, on the UiData's printer and DEVMODE. A write to the
// user's key is recorded for uninstall, once the key and once the value.
DWORD SetRegData(UiData* uiData, LPCWSTR valueName, const BYTE* data, DWORD type, DWORD size, DWORD source);
int FindSimpleTextInReg(UiData* uiData, LPCWSTR text, LPVOID unused, DWORD* index, DWORD source);
// The record's text form into chars units with its terminator.
int BuildSimpleTextInfoStr(LPWSTR buffer, DWORD chars, const SimpleTextRecord* record);
int AddSimpleTextInfoToReg(UiData* uiData, PSDEVMODE* devMode, const SimpleTextRecord* record, DWORD source);
int EditSimpleTextInfoInReg(UiData* uiData, PSDEVMODE* devMode, const SimpleTextRecord* record, LPCWSTR oldText,
                            DWORD source);
void DeleteSimpleTextInfoFromReg(UiData* uiData, LPCWSTR text, PSDEVMODE* devMode, DWORD source);

// The simple text page's lists, filled and selected from the DEVMODE.
void GetSimpleTextFromReg(HWND dialog, UiData* uiData);
void GetOverlayFromReg(HWND dialog, UiData* uiData);
