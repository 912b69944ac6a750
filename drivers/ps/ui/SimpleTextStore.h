#pragma once
// The simple texts (the driver's named watermark lines) as the pages keep
// them: the record, its stored text form and the numbered list of values in
// one of two places, the printer's data (shared by every user of the
// printer) or the current user's printers key that the DEVMODE holds open.
// The list is the one the request handler's watermarks read and write.
#include <cstddef>

#include "PsDevMode.h"
#include "UiData.h"
#include "WatermarkRecord.h"
#include "platform/win32/Types.h"

enum : DWORD { SIMPLETEXT_TEXT_CHARS = 100 };
// A stored value is read into 512 bytes, its terminator included, and the
// list's values are numbered from 1 to 9999: the same bounds as the request
// handler's watermarks on the same values.
enum : DWORD {
    SIMPLETEXT_VALUE_BYTES = WATERMARK_VALUE_BYTES,
    SIMPLETEXT_VALUE_CHARS = SIMPLETEXT_VALUE_BYTES / sizeof(WCHAR),
    SIMPLETEXT_MAX_INDEX = WATERMARK_MAX_INDEX,
    SIMPLETEXT_FIELDS = 16,
};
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

// The record's text form: text, face name and the fourteen numbers in
// decimal, joined by ",", then the name when it is not the text. Each text is
// written up to its first comma, the part a reader sees as the field, so the
// fields after it stay in place. 1 and the form with its terminator in chars
// units; 0, the buffer untouched, without a buffer, for an empty text or face
// name, or when the form does not fit the buffer or a stored value.
int BuildSimpleTextInfoStr(LPWSTR buffer, DWORD chars, const SimpleTextRecord* record);
// Reads a stored value of at most chars units (up to its terminator) into
// the record, all but its source: split at every ",", empty fields not
// counted, the seventeenth field the name, else the text; texts are cut to
// their fields. FALSE, the record untouched, for a value longer than a stored
// value may be or of fewer than sixteen fields.
BOOL ParseSimpleTextInfoStr(LPCWSTR value, DWORD chars, SimpleTextRecord* record);
// Subsystem 16's form of a record, for the readers that work on it.
void ToWatermarkRecord(const SimpleTextRecord* record, WatermarkRecord* watermark);

// One value of the printer's data (source nonzero) or of the user's printers
// key that the DEVMODE holds open (source 0), read whole after its size is
// asked. A value longer than size bytes is not read (ERROR_MORE_DATA) and
// the buffer stays as it was, as it does on any failure. The system's code.
DWORD GetRegData(HANDLE printer, const PSDEVMODE* devMode, LPCWSTR valueName, LPBYTE buffer, DWORD size,
                 DWORD source);
// Writes one such value on the UiData's printer and DEVMODE; a write to the
// user's key is recorded for uninstall, once the key and once the value.
DWORD SetRegData(UiData* uiData, LPCWSTR valueName, const BYTE* data, DWORD type, DWORD size, DWORD source);

// The place's count, 0 when it is absent, at most SIMPLETEXT_MAX_INDEX.
DWORD GetNumberOfSimpleTexts(HANDLE printer, const PSDEVMODE* devMode, DWORD source);
// Record index (1-based) of the place, its source set to the place; FALSE,
// the record untouched, for a value that cannot be read whole or parsed.
BOOL GetSimpleTextInfoFromReg(HANDLE printer, const PSDEVMODE* devMode, DWORD index, DWORD source,
                              SimpleTextRecord* record);

// What ParseSimpleTextInReg looks for: the wanted name in the record's text,
// the place in its source.
struct SimpleTextLookup {
    LPVOID unused;
    SimpleTextRecord record;
};
// 1 when a stored record of the place has the wanted name, the record then
// holding it; else 0, the record holding the last value read.
int ParseSimpleTextInReg(HANDLE printer, const PSDEVMODE* devMode, SimpleTextLookup* lookup);

// The page's side, on the UiData's printer and DEVMODE (the DEVMODE argument
// is the page's copy of it and is not read). Adds, edits and deletes hold the
// printer data's lock from reading the count to the last write, so that every
// user of the printer's lists changes them one at a time.
// 1 and the index (1-based) of the first record whose text is the text.
int FindSimpleTextInReg(UiData* uiData, LPCWSTR text, LPVOID unused, DWORD* index, DWORD source);
// The record after the last, then the count: 1 when both were written.
int AddSimpleTextInfoToReg(UiData* uiData, PSDEVMODE* devMode, const SimpleTextRecord* record, DWORD source);
// The record over the one whose text is the old text: 1 when it was written,
// 0 when nothing was (the old text not found among them).
int EditSimpleTextInfoInReg(UiData* uiData, PSDEVMODE* devMode, const SimpleTextRecord* record, LPCWSTR oldText,
                            DWORD source);
// Later records move down one place, the count drops by one, and then the
// last value goes: a reader never meets a count beyond the values.
void DeleteSimpleTextInfoFromReg(UiData* uiData, LPCWSTR text, PSDEVMODE* devMode, DWORD source);

// The simple text page's lists, filled and selected from the DEVMODE.
void GetSimpleTextFromReg(HWND dialog, UiData* uiData);
void GetOverlayFromReg(HWND dialog, UiData* uiData);
