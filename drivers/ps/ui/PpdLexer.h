#pragma once
// The PPD reader: maps a PPD, reads it a character at a time while it keeps
// the CRC-16 of every byte read, cuts it into entries (main keyword, option
// keyword, translation, value) and reads values as numbers, words and strings.

#include "HeapObj.h"

#include "platform/win32/Types.h"

// Result codes of every reader function and keyword procedure.
enum : LONG {
    PPD_OK = 0,
    PPD_EOF = -1,
    PPD_NOT_HANDLED = -2,
    PPD_SYNTAX = -3,
    PPD_NO_MEMORY = -4,
};

// Character classes.
enum : BYTE {
    CC_PRINTABLE = 0x01,
    CC_KEYWORD = 0x02,
    CC_OPTION = 0x04,
    CC_XLATION = 0x08,
    CC_BLANK = 0x10,
    CC_LINEEND = 0x20,
    CC_HEXLETTER = 0x40,
    CC_DIGIT = 0x80,
};
BYTE CharClass(int c);

// A bounded text buffer, always terminated after length characters.
struct BUFOBJ
{
    LONG capacity;   // characters without the terminator
    LONG length;
    LPSTR chars;
};

// Value types.
enum : LONG { VALUE_NONE = 0, VALUE_QUOTED = 2, VALUE_SYMBOL = 3, VALUE_STRING = 4 };

enum : LONG {
    KEYWORD_CAPACITY = 40,
    OPTION_CAPACITY = 40,
    XLATION_CAPACITY = 250,
    VALUE_CAPACITY = 1024,
};

// The lexer's state between entries.
struct PARSEROBJ
{
    BUFOBJ keyword;
    BUFOBJ option;
    BUFOBJ xlation;
    BUFOBJ value;
    LONG valueType;
    CHAR keywordChars[KEYWORD_CAPACITY + 1];
    CHAR optionChars[OPTION_CAPACITY + 1];
    CHAR xlationChars[XLATION_CAPACITY + 1];
    // The keyword table's marks of keywords seen in this parse: the table
    // itself is constant, so parses never share state.
    BYTE seen[96];
};

// A PPD being read, mapped as a private copy.
struct FILEOBJ
{
    const BYTE* view;
    const BYTE* current;
    DWORD left;
    WORD* checksum;
    const BYTE* summed;   // the checksum holds the bytes before this one
};

// The file's view twice (base and read position) and optionally its size;
// the handles are closed before it returns.
BOOL MAPFILE(LPCWSTR path, const BYTE** view, const BYTE** current, DWORD* size);
FILEOBJ* FILEOBJ_Create(LPCWSTR path, WORD* checksum);
void FILEOBJ_Delete(FILEOBJ* file);
// PPD_OK and the next character, or PPD_EOF.
LONG FILEOBJ_GetChar(FILEOBJ* file, int* c);
// Brings the checksum up to every character read so far; the checksum is
// summed in runs rather than per character, and is whole once the file is
// deleted.
void FILEOBJ_SumChecksum(FILEOBJ* file);

void BUFOBJ_Initialize(BUFOBJ* buf, LPSTR storage, LONG capacity);
void BUFOBJ_Reset(BUFOBJ* buf);
LONG BUFOBJ_AddChar(BUFOBJ* buf, int c);
// Adds *c and the characters after it while their class has a bit of mask;
// *c is left at the first one that has not.
LONG BUFOBJ_GetString(BUFOBJ* buf, FILEOBJ* file, int* c, BYTE mask);
// Copies the text into destination (length + 1 bytes), each <hex> pair a byte.
LONG BUFOBJ_CopyStringHex(const BUFOBJ* buf, LPSTR destination);
void BUFOBJ_StripTrailingSpaces(BUFOBJ* buf);

PARSEROBJ* PARSEROBJ_Create();
void PARSEROBJ_Delete(PARSEROBJ* parser);
LONG PARSEROBJ_ParseEntry(PARSEROBJ* parser, FILEOBJ* file);
LONG PARSEROBJ_ParseKeyword(PARSEROBJ* parser, FILEOBJ* file, int* c);
LONG PARSEROBJ_ParseOption(PARSEROBJ* parser, FILEOBJ* file, int* c);
LONG PARSEROBJ_ParseXlation(PARSEROBJ* parser, FILEOBJ* file, int* c);
LONG PARSEROBJ_ParseValue(PARSEROBJ* parser, FILEOBJ* file, int* c);
LONG PARSEROBJ_SkipLine(FILEOBJ* file);

int HexValue(int c);
BOOL EqualWordString(LPCSTR word, LPCSTR text);

struct STRINGTABLE
{
    LPCSTR name;   // null in the closing row, whose value is that of a word not found
    WORD value;
};
BOOL SearchStringTable(const STRINGTABLE* table, LPCSTR text, WORD* value);

LONG GetBooleanValue(LONG* value, LPCSTR text);
// Both give 0 for a leading '-'; text after the number is ignored.
LONG GetIntegerValue(LONG* value, LPCSTR text);
LONG GetRealValue(LONG* value, LPCSTR text);
// The next blank-separated word, cut to size - 1 characters; the cursor
// moves past all of it. The characters copied, 0 when no word is left.
LONG GetWordStr(LPCSTR* cursor, LONG size, LPSTR word);
enum : LONG { STRING_VERBATIM = 1, STRING_HEX = 2, STRING_NAME = 4 };
// Keeps the first value: does nothing when *string is set.
LONG GetStringValue(LPSTR* string, const BUFOBJ* buf, HEAPOBJ* heap, LONG mode);
