/*
 * Turns the bytes of a mapped PPD file into entries of keyword, option, translation and value, and
 * converts value text to numbers, booleans and strings. PARSEROBJ_ParseEntry drives the reading:
 * it empties the parser's four buffers, then runs the keyword, option, translation and value steps
 * in file order over one FILEOBJ. The steps share a one-character lookahead, c, which holds the
 * first character the previous step did not take. One table of character classes decides where
 * each token ends. Results are PPD_ codes, and a nonzero one is passed straight up, leaving the
 * buffers partly filled.
 */
#include "PpdLexer.h"
#include "Crc16.h"

#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Utf16.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Builds the class bits for every byte value at compile time. Classes overlap: 'A' is printable,
// keyword, option, translation and hex letter at once. Byte 0 gets no bits, so scans of
// zero-terminated text by class stop at the terminator.
constexpr std::array<BYTE, 256> MakeClasses()
{
    std::array<BYTE, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        BYTE bits = 0;
        const bool graphic = c >= 0x21 && c <= 0x7E;
        if (graphic || c == '\t' || c == '\n' || c == '\r' || c == ' ')
            bits |= CC_PRINTABLE;
        // A colon ends a keyword, an option and a translation alike, while a slash ends only the
        // option. That is how "A4/Plain: x" splits into option "A4" and translation "Plain".
        if (graphic && c != ':')
            bits |= CC_KEYWORD;
        if (graphic && c != ':' && c != '/')
            bits |= CC_OPTION;
        // Translations may contain blanks and bytes from 0x7F up, which the keyword and option
        // classes refuse.
        if ((graphic && c != ':') || c == '\t' || c == ' ' || c >= 0x7F)
            bits |= CC_XLATION;
        if (c == '\t' || c == ' ')
            bits |= CC_BLANK;
        if (c == '\n' || c == '\r')
            bits |= CC_LINEEND;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            bits |= CC_HEXLETTER;
        if (c >= '0' && c <= '9')
            bits |= CC_DIGIT;
        classes[c] = bits;
    }
    return classes;
}
constexpr std::array<BYTE, 256> kClasses = MakeClasses();

// One comparison covers letters and digits, which holds only while CC_HEXLETTER and CC_DIGIT are
// the two highest class bits. A new class bit must stay below them.
bool IsHexDigit(int c) { return kClasses[(BYTE)c] >= CC_HEXLETTER; }
bool IsBlank(int c) { return (kClasses[(BYTE)c] & CC_BLANK) != 0; }
bool IsLineEnd(int c) { return (kClasses[(BYTE)c] & CC_LINEEND) != 0; }

LONG SkipBlanks(FILEOBJ* file, int* c)
{
    while (IsBlank(*c)) {
        if (LONG result = FILEOBJ_GetChar(file, c))
            return result;
    }
    return PPD_OK;
}

// The value buffer grows geometrically, so a long value costs linear time.
LONG GrowValue(BUFOBJ* buf)
{
    // Keeps the doubling within a LONG: 0x3FFFFFFF still doubles to 0x7FFFFFFE, anything larger is
    // refused.
    if (buf->capacity > 0x3FFFFFFF)
        return PPD_NO_MEMORY;
    const LONG capacity = buf->capacity * 2;
    LPSTR chars = (LPSTR)calloc(1, (size_t)capacity + 1);
    if (!chars)
        return PPD_NO_MEMORY;
    // The old block is freed only after the copy, so a failed allocation leaves the buffer usable.
    // The terminator is not copied, as calloc has already zeroed the new block.
    memcpy(chars, buf->chars, (size_t)buf->length);
    free(buf->chars);
    buf->chars = chars;
    buf->capacity = capacity;
    return PPD_OK;
}

// Only for a buffer whose chars came from the heap, since growing frees them. The keyword, option
// and translation buffers point into the parser itself and must use BUFOBJ_AddChar, which fails
// when full.
LONG AddValueChar(BUFOBJ* buf, int c)
{
    if (buf->length >= buf->capacity) {
        if (LONG result = GrowValue(buf))
            return result;
    }
    return BUFOBJ_AddChar(buf, c);
}

}

BYTE CharClass(int c)
{
    return kClasses[(BYTE)c];
}

// Maps a whole file for reading and gives the same start address to view and current. The outputs
// are written only on success, and the caller then owns the view and must unmap it.
BOOL MAPFILE(LPCWSTR path, const BYTE** view, const BYTE** current, DWORD* size)
{
    HANDLE file = CreateFileA(QvUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    BOOL ok = FALSE;
    // The size is kept in a DWORD, so a file of 4 GB or more is refused.
    if (low != INVALID_FILE_SIZE && high == 0) {
        HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping) {
            // A private copy: a file changed by another process while it is
            // read never changes what has been checked.
            const BYTE* base = (const BYTE*)MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0);
            if (base) {
                *view = base;
                *current = base;
                if (size)
                    *size = low;
                ok = TRUE;
            }
            // The view keeps the mapping alive, so both handles can be closed here on success as
            // well as on failure.
            CloseHandle(mapping);
        }
    }
    CloseHandle(file);
    return ok;
}

// The checksum pointer is kept, not copied: the WORD it points to must outlive the object, because
// FILEOBJ_Delete still writes to it.
FILEOBJ* FILEOBJ_Create(LPCWSTR path, WORD* checksum)
{
    FILEOBJ* file = (FILEOBJ*)calloc(1, sizeof(FILEOBJ));
    if (!file)
        return nullptr;
    if (!MAPFILE(path, &file->view, &file->current, &file->left)) {
        free(file);
        return nullptr;
    }
    file->checksum = checksum;
    file->summed = file->view;
    return file;
}

// Adds the bytes read since the last call to the running checksum, then moves the mark up to the
// read position. It can therefore be called at any point without counting a byte twice; unread
// bytes are left out.
void FILEOBJ_SumChecksum(FILEOBJ* file)
{
    *file->checksum = Crc16Bytes(file->summed, (size_t)(file->current - file->summed), *file->checksum);
    file->summed = file->current;
}

void FILEOBJ_Delete(FILEOBJ* file)
{
    if (!file)
        return;
    // Must come before the unmapping, as it reads the bytes through the view.
    FILEOBJ_SumChecksum(file);
    UnmapViewOfFile(file->view);
    free(file);
}

// Yields the byte as 0 to 255. At the end of the input *c keeps its previous value, so callers
// must test the result and not the character.
LONG FILEOBJ_GetChar(FILEOBJ* file, int* c)
{
    if (file->left == 0)
        return PPD_EOF;
    --file->left;
    *c = *file->current++;
    return PPD_OK;
}

// Storage must hold capacity + 1 bytes, since capacity does not count the terminator.
void BUFOBJ_Initialize(BUFOBJ* buf, LPSTR storage, LONG capacity)
{
    buf->capacity = capacity;
    buf->chars = storage;
    BUFOBJ_Reset(buf);
}

// Capacity is left alone, so a value buffer that has grown stays large for later entries.
void BUFOBJ_Reset(BUFOBJ* buf)
{
    buf->length = 0;
    buf->chars[0] = 0;
}

LONG BUFOBJ_AddChar(BUFOBJ* buf, int c)
{
    if (buf->length >= buf->capacity)
        return PPD_NO_MEMORY;
    buf->chars[buf->length++] = (CHAR)c;
    buf->chars[buf->length] = 0;
    return PPD_OK;
}

// Starts with the character already in *c and leaves there the first one outside the mask. Taking
// no characters is still PPD_OK; callers that need text check the length themselves.
LONG BUFOBJ_GetString(BUFOBJ* buf, FILEOBJ* file, int* c, BYTE mask)
{
    while (kClasses[(BYTE)*c] & mask) {
        if (LONG result = BUFOBJ_AddChar(buf, *c))
            return result;
        if (LONG result = FILEOBJ_GetChar(file, c))
            return result;
    }
    return PPD_OK;
}

// Copies the text, replacing each <...> run with the bytes its hex pairs spell: "A<4243>" becomes
// "ABC". The output is never longer than the input, so length + 1 bytes are enough for the
// destination.
LONG BUFOBJ_CopyStringHex(const BUFOBJ* buf, LPSTR destination)
{
    LPSTR out = destination;
    for (LONG i = 0; i < buf->length; ++i) {
        const int c = (BYTE)buf->chars[i];
        if (c != '<') {
            *out++ = (CHAR)c;
            continue;
        }
        // Steps by pairs and stops on '>', which the outer loop's increment then passes. In
        // "<414>" the second pair would be '4' and '>', so an odd digit count is a syntax error,
        // as is a blank between digits.
        for (++i; i < buf->length && buf->chars[i] != '>'; i += 2) {
            const int high = (BYTE)buf->chars[i];
            if (!IsHexDigit(high) || i + 1 >= buf->length || !IsHexDigit((BYTE)buf->chars[i + 1]))
                return PPD_SYNTAX;
            *out++ = (CHAR)(HexValue(high) * 16 + HexValue((BYTE)buf->chars[i + 1]));
        }
        // The input ran out before a closing '>'.
        if (i >= buf->length)
            return PPD_SYNTAX;
    }
    *out = 0;
    return PPD_OK;
}

void BUFOBJ_StripTrailingSpaces(BUFOBJ* buf)
{
    while (buf->length > 0 && IsBlank((BYTE)buf->chars[buf->length - 1]))
        --buf->length;
    buf->chars[buf->length] = 0;
}

// Three buffers point at arrays inside the parser block, so a PARSEROBJ must not be copied or
// moved bytewise. The value has its own heap block because it can be replaced as it grows.
PARSEROBJ* PARSEROBJ_Create()
{
    PARSEROBJ* parser = (PARSEROBJ*)calloc(1, sizeof(PARSEROBJ));
    if (!parser)
        return nullptr;
    LPSTR value = (LPSTR)calloc(1, VALUE_CAPACITY + 1);
    if (!value) {
        free(parser);
        return nullptr;
    }
    BUFOBJ_Initialize(&parser->keyword, parser->keywordChars, KEYWORD_CAPACITY);
    BUFOBJ_Initialize(&parser->option, parser->optionChars, OPTION_CAPACITY);
    BUFOBJ_Initialize(&parser->xlation, parser->xlationChars, XLATION_CAPACITY);
    BUFOBJ_Initialize(&parser->value, value, VALUE_CAPACITY);
    return parser;
}

void PARSEROBJ_Delete(PARSEROBJ* parser)
{
    if (!parser)
        return;
    free(parser->value.chars);
    free(parser);
}

// Consumes up to and including the first line-end character. With CR LF the LF remains, and
// PARSEROBJ_ParseKeyword drops it as an empty line.
LONG PARSEROBJ_SkipLine(FILEOBJ* file)
{
    int c = 0;
    do {
        if (LONG result = FILEOBJ_GetChar(file, &c))
            return result;
    } while (!IsLineEnd(c));
    return PPD_OK;
}

// Passes over empty lines, lines that do not start with '*' and "*%" comments until an entry
// begins. The '*' itself is not stored, and a '*' with no keyword character after it is a syntax
// error.
LONG PARSEROBJ_ParseKeyword(PARSEROBJ* parser, FILEOBJ* file, int* c)
{
    for (;;) {
        if (LONG result = FILEOBJ_GetChar(file, c))
            return result;
        if (IsLineEnd(*c))
            continue;
        if (*c != '*') {
            if (LONG result = PARSEROBJ_SkipLine(file))
                return result;
            continue;
        }
        if (LONG result = FILEOBJ_GetChar(file, c))
            return result;
        if (*c == '%') {
            if (LONG result = PARSEROBJ_SkipLine(file))
                return result;
            continue;
        }
        break;
    }
    if (LONG result = BUFOBJ_GetString(&parser->keyword, file, c, CC_KEYWORD))
        return result;
    return parser->keyword.length ? PPD_OK : PPD_SYNTAX;
}

LONG PARSEROBJ_ParseOption(PARSEROBJ* parser, FILEOBJ* file, int* c)
{
    if (LONG result = BUFOBJ_GetString(&parser->option, file, c, CC_OPTION))
        return result;
    return parser->option.length ? PPD_OK : PPD_SYNTAX;
}

LONG PARSEROBJ_ParseXlation(PARSEROBJ* parser, FILEOBJ* file, int* c)
{
    if (LONG result = BUFOBJ_GetString(&parser->xlation, file, c, CC_XLATION))
        return result;
    return parser->xlation.length ? PPD_OK : PPD_SYNTAX;
}

LONG PARSEROBJ_ParseValue(PARSEROBJ* parser, FILEOBJ* file, int* c)
{
    BUFOBJ* value = &parser->value;
    // Quoted text is taken raw up to the next quote, across line ends and with slashes and colons
    // kept. Whatever follows the closing quote on that line is dropped.
    if (*c == '"') {
        parser->valueType = VALUE_QUOTED;
        for (;;) {
            if (LONG result = FILEOBJ_GetChar(file, c))
                return result;
            if (*c == '"')
                break;
            if (LONG result = AddValueChar(value, *c))
                return result;
        }
        return PARSEROBJ_SkipLine(file);
    }
    parser->valueType = VALUE_STRING;
    // An unquoted value ends at the line end or at a slash, and the rest of the line after the
    // slash is discarded. Blanks before that point stay in the value.
    while (!IsLineEnd(*c) && *c != '/') {
        if (LONG result = AddValueChar(value, *c))
            return result;
        if (LONG result = FILEOBJ_GetChar(file, c))
            return result;
    }
    if (value->length && value->chars[0] == '^')
        parser->valueType = VALUE_SYMBOL;
    return *c == '/' ? PARSEROBJ_SkipLine(file) : PPD_OK;
}

LONG PARSEROBJ_ParseEntry(PARSEROBJ* parser, FILEOBJ* file)
{
    BUFOBJ_Reset(&parser->keyword);
    BUFOBJ_Reset(&parser->option);
    BUFOBJ_Reset(&parser->xlation);
    BUFOBJ_Reset(&parser->value);
    parser->valueType = VALUE_NONE;
    int c = 0;
    if (LONG result = PARSEROBJ_ParseKeyword(parser, file, &c))
        return result;
    if (LONG result = SkipBlanks(file, &c))
        return result;
    // A keyword alone on its line is a complete entry; valueType stays VALUE_NONE, which sets it
    // apart from "*Key:" with an empty VALUE_STRING.
    if (IsLineEnd(c))
        return PPD_OK;
    if (c != ':') {
        if (LONG result = PARSEROBJ_ParseOption(parser, file, &c))
            return result;
        if (LONG result = SkipBlanks(file, &c))
            return result;
        if (c == '/') {
            if (LONG result = FILEOBJ_GetChar(file, &c))
                return result;
            if (LONG result = PARSEROBJ_ParseXlation(parser, file, &c))
                return result;
        }
        // Only blanks may stand between the option and the '/' or ':', so an option of two words
        // fails here.
        if (c != ':')
            return PPD_SYNTAX;
    }
    if (LONG result = FILEOBJ_GetChar(file, &c))
        return result;
    if (LONG result = SkipBlanks(file, &c))
        return result;
    return PARSEROBJ_ParseValue(parser, file, &c);
}

// The caller must have checked the digit with IsHexDigit. 87 is 'a' - 10 and 55 is 'A' - 10, so
// both 'c' and 'C' give 12.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 87;
    return c - 55;
}

// Matches a whole first word, case-sensitively: "True" equals "True x" but not "Truest". Reading
// text[length] is within bounds because the preceding characters have just matched.
BOOL EqualWordString(LPCSTR word, LPCSTR text)
{
    const size_t length = strlen(word);
    if (strncmp(word, text, length) != 0)
        return FALSE;
    return text[length] == 0 || IsBlank((BYTE)text[length]);
}

// The table ends with a row whose name is null. That row's value is the default, stored even when
// FALSE is returned.
BOOL SearchStringTable(const STRINGTABLE* table, LPCSTR text, WORD* value)
{
    for (; table->name; ++table) {
        if (EqualWordString(table->name, text)) {
            *value = table->value;
            return TRUE;
        }
    }
    *value = table->value;
    return FALSE;
}

LONG GetBooleanValue(LONG* value, LPCSTR text)
{
    static const STRINGTABLE kBooleans[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};
    WORD found = 0;
    const BOOL known = SearchStringTable(kBooleans, text, &found);
    *value = found;
    return known ? PPD_OK : PPD_SYNTAX;
}

// Reads leading digits and ignores what follows, so "12pt" gives 12. A negative number is accepted
// but stored as 0, and without a digit *value is left unchanged.
LONG GetIntegerValue(LONG* value, LPCSTR text)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    if (!(kClasses[(BYTE)*text] & CC_DIGIT))
        return PPD_SYNTAX;
    // Wraps rather than overflows: the integer is not checked.
    DWORD number = 0;
    for (; kClasses[(BYTE)*text] & CC_DIGIT; ++text)
        number = number * 10 + (DWORD)(*text - '0');
    *value = negative ? 0 : (LONG)number;
    return PPD_OK;
}

// Produces fixed point with 8 fraction bits, rounded to nearest: "1.5" gives 256 + (5 * 256 + 5) /
// 10 = 384. Negative numbers become 0, and ".5" or "5." is accepted since one digit on either side
// is enough.
LONG GetRealValue(LONG* value, LPCSTR text)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    bool digits = false;
    DWORD whole = 0;
    for (; kClasses[(BYTE)*text] & CC_DIGIT; ++text, digits = true)
        whole = whole * 10 + (DWORD)(*text - '0');
    DWORD fraction = 0;
    DWORD scale = 1;
    if (*text == '.') {
        for (++text; kClasses[(BYTE)*text] & CC_DIGIT; ++text, digits = true) {
            // Five fraction digits are used; further ones are read but ignored, which keeps
            // fraction and scale small.
            if (scale < 100000) {
                fraction = fraction * 10 + (DWORD)(*text - '0');
                scale *= 10;
            }
        }
    }
    if (!digits)
        return PPD_SYNTAX;
    const DWORD fixed = (whole << 8) + (DWORD)(((ULONGLONG)fraction * 256 + scale / 2) / scale);
    *value = negative ? 0 : (LONG)fixed;
    return PPD_OK;
}

// Copies the next word and moves the cursor past it. A word too long for the buffer is cut to size
// - 1 characters, yet the cursor still passes all of it, so the next call starts at a new word. A
// return of 0 with size above 1 means no word was left.
LONG GetWordStr(LPCSTR* cursor, LONG size, LPSTR word)
{
    LPCSTR text = *cursor;
    while (IsBlank((BYTE)*text))
        ++text;
    LONG copied = 0;
    for (; *text && !IsBlank((BYTE)*text); ++text) {
        if (copied < size - 1)
            word[copied++] = *text;
    }
    if (size > 0)
        word[copied] = 0;
    *cursor = text;
    return copied;
}

LONG GetStringValue(LPSTR* string, const BUFOBJ* buf, HEAPOBJ* heap, LONG mode)
{
    // The first value wins: a string already set is kept, and the call still succeeds.
    if (*string)
        return PPD_OK;
    LPSTR copy = (LPSTR)HEAPOBJ_Alloc(heap, (DWORD)buf->length + 1);
    if (!copy)
        return PPD_NO_MEMORY;
    if (mode == STRING_HEX) {
        // A failed decoding leaves its bytes in the arena, unreferenced.
        if (LONG result = BUFOBJ_CopyStringHex(buf, copy))
            return result;
    } else {
        memcpy(copy, buf->chars, (size_t)buf->length);
        copy[buf->length] = 0;
    }
    *string = copy;
    return PPD_OK;
}
