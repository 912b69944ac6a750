#pragma once
// One named watermark as the driver works on it, and its stored text form:
// 17 fields joined by commas, the texts as they are and the numbers in
// decimal.
#include "platform/win32/Types.h"

enum : DWORD { WATERMARK_TEXT_CHARS = 100, WATERMARK_NAME_CHARS = 40, WATERMARK_FIELDS = 17 };
// A stored value is read into 512 bytes; indices run from 1 to 9999.
enum : DWORD { WATERMARK_VALUE_BYTES = 512, WATERMARK_MAX_INDEX = 9999 };

struct WatermarkRecord {
    WCHAR text[WATERMARK_TEXT_CHARS];
    WCHAR font[WATERMARK_TEXT_CHARS];
    LONG style;
    LONG reserved;
    LONG size;
    LONG angle;
    LONG positioned;
    LONG x;
    LONG y;
    LONG units;
    WORD underline;
    WORD strikeout;
    LONG outline;
    DWORD color;
    WORD intensity;
    WORD charSet;
    WCHAR name[WATERMARK_NAME_CHARS];
};

// The record of a watermark not yet stored: " " in "Arial" at 72 points,
// full intensity, character set 1, positioned, with that name (cut to its
// field, commas left as given).
void DefaultWatermarkRecord(WatermarkRecord* record, LPCWSTR name);
// Parses a stored value of at most length characters into the record; each
// text is cut to its field, a missing number is 0, and a value of fewer than
// 17 fields is known by its first. FALSE for an empty value.
BOOL ParseWatermarkValue(LPCWSTR value, DWORD length, WatermarkRecord* record);
// Writes the record's text form into chars units with its terminator; FALSE
// when it does not fit, so that no value is stored that a read of
// WATERMARK_VALUE_BYTES would cut.
BOOL FormatWatermarkValue(const WatermarkRecord* record, LPWSTR buffer, DWORD chars);
