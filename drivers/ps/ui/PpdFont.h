#pragma once
// Printer-resident fonts: the PPD's Font entries matched by name and version
// against the driver's table of resident fonts, and the font directory made
// of them.

#include "platform/win32/Types.h"

struct PARSEROBJ;
struct PPDOBJ;

enum : WORD { FONT_ENCODING_OTHER = 9, FONT_CHARSET_OTHER = 12 };

LONG FontProc(PPDOBJ* ppd, PARSEROBJ* entry);
LONG GetFontEncoding(WORD* value, LPCSTR word);
LONG GetCharSet(WORD* value, LPCSTR word);
// The number after the first '.' or ',' of the word, 0 when it has neither.
LONG GetFontVersion(WORD* value, LPCSTR word);
BOOL GetFontRes(DWORD* resource, DWORD* mask, LPCSTR name, WORD version);
BOOL CreateFontDir(PPDOBJ* ppd);
// The directory's entries become those of the module's prebuilt list
// (RCDATA 1: a count, 4 reserved bytes, then the entries), never more than
// the resource holds.
void GetPS2Fonts(HMODULE module, PPDOBJ* ppd);
