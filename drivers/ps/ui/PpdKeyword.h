#pragma once
// The keyword table: the meaning of each main keyword of a PPD entry, the
// dispatcher that checks an entry against its row and the row's procedure.

#include "platform/win32/Types.h"

struct HEAPOBJ;
struct PARSEROBJ;
struct PPDOBJ;
struct EXTOPTION;

typedef LONG (*KEYWORDPROC)(PPDOBJ* ppd, PARSEROBJ* parser);

// Row flags; bits 0-2 are the value check.
enum : WORD {
    KW_ANY = 0,
    KW_QUOTED = 1,
    KW_STRING = 2,
    KW_WORD = 4,
    KW_CHECK_MASK = 0x0007,
    KW_OPTION = 0x0008,
    KW_REPEAT = 0x0010,
};

struct KEYWORDENTRY
{
    LPCSTR keyword;
    KEYWORDPROC proc;
    WORD feature;   // 0-6 a predefined feature, 7 none
    WORD flags;
};

enum : WORD { KEYWORD_ROWS = 87 };

// h = (h << 1) XOR byte over the text; bits shifted out are lost.
DWORD HashKeyword(LPCSTR text);
// Clears the parse's seen marks.
void InitKeywordTable(PARSEROBJ* parser);
const KEYWORDENTRY* SearchKeyword(LPCSTR keyword);
BOOL CheckKeywordParams(const KEYWORDENTRY* entry, const PARSEROBJ* parser);
BOOL CheckKeywordDuplicates(const KEYWORDENTRY* entry, const PARSEROBJ* parser);
LONG PPDOBJ_InterpretEntry(PPDOBJ* ppd, PARSEROBJ* parser);

LPCSTR StripKeywordChar(LPCSTR text);
WORD GetWinPaperSizeIndex(LPCSTR name);
WORD GetWinBinIndex(LPCSTR name);

// Keys of the maker's extension items.
enum : DWORD { EXT_NONE = 0, EXT_DRVCFG = 1, EXT_BIDI = 2, EXT_BITMAP = 3, EXT_RESOURCE = 4, EXT_TRAY = 5,
               EXT_OPTFEAT = 6 };
DWORD FindParseExtOptionKeyName(LPCSTR key);
DWORD ParseExtOptionsData(HEAPOBJ* heap, EXTOPTION* extension, DWORD key, LPCSTR text);
// Blank-separated words, a trailing blank counting as one more.
DWORD GetTotal(LPCSTR text, DWORD length);
