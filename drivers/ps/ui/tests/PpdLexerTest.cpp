// The PPD reader: how lines become entries, how values read as numbers,
// words and strings, and the checksum of what was read.
#include "ui/Crc16.h"
#include "ui/HeapObj.h"
#include "ui/PpdLexer.h"

#include "testing/HostTempDir.h"

#include "platform/win32/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds what one PARSEROBJ_ParseEntry call returned plus copies of the parser's fields, so entries
// stay valid after the parser is reused and deleted. The defaulted comparison covers every member,
// so a case must also state the fields it expects to be empty.
struct Entry
{
    LONG result;
    std::string keyword, option, xlation, value;
    // One of the VALUE_ codes, or 0 in the expected entries whose reading stopped before a value.
    LONG type;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Entry. Without it a failed comparison would not show the fields in readable form.
void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "{" << e.result << " '" << e.keyword << "' '" << e.option << "' '" << e.xlation << "' '" << e.value
        << "' " << e.type << "}";
}

// Every entry of a text up to the code that ended the reading.
std::vector<Entry> ReadEntries(const std::string& text, WORD* checksum = nullptr)
{
    // Declared first and so destroyed last, after the file object has been deleted below.
    HostTempDir dir;
    const std::string path = dir.Write("lexer.ppd", text);
    // The file object gets the address of this variable, so it must outlive that object. It starts
    // at zero and is read only once the file is deleted.
    WORD crc = 0;
    FILEOBJ* file = FILEOBJ_Create(QvUtf16(path).c_str(), &crc);
    EXPECT_NE(nullptr, file);
    std::vector<Entry> entries;
    // EXPECT_NE does not leave the function, so this check keeps a null file from reaching the
    // parser. The caller's checksum is then left untouched.
    if (!file)
        return entries;
    PARSEROBJ* parser = PARSEROBJ_Create();
    for (;;) {
        const LONG result = PARSEROBJ_ParseEntry(parser, file);
        // The value is copied by its length, the other three up to their terminator. The entry is
        // stored before the result is tested, so the code that ends the reading is part of the
        // list too.
        entries.push_back(Entry{result, parser->keyword.chars, parser->option.chars, parser->xlation.chars,
                                std::string(parser->value.chars, (size_t)parser->value.length), parser->valueType});
        // A syntax error costs one entry and reading goes on. Any other failure, such as
        // PPD_NO_MEMORY, ends it just as PPD_EOF does.
        if (result != PPD_OK && result != PPD_SYNTAX)
            break;
    }
    PARSEROBJ_Delete(parser);
    FILEOBJ_Delete(file);
    if (checksum)
        *checksum = crc;
    return entries;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct LexCase { const char* name; std::string text; std::vector<Entry> entries; };

class PpdLexerLines : public ::testing::TestWithParam<LexCase> {};

TEST_P(PpdLexerLines, GiveTheseEntries)
{
    EXPECT_EQ(GetParam().entries, ReadEntries(GetParam().text));
}

// What a call gives when the file ends with no entry begun: all fields empty. Cases that stop
// early, on PPD_NO_MEMORY or in the middle of an entry, do not have it.
const Entry kEnd{PPD_EOF, "", "", "", "", 0};

// The first slash after an option starts the translation, which runs to the colon and may hold
// blanks. Keywords and options hold 40 characters and translations 250; one more gives
// PPD_NO_MEMORY with the part that fitted, and nothing after it is read. PPD_EOF can come with a
// filled entry: a last line without a line end still delivers its value, and an unclosed quote
// takes in the rest of the file.
INSTANTIATE_TEST_SUITE_P(Cases, PpdLexerLines, ::testing::Values(
    LexCase{"IgnoredLines", "no star here\n*% a comment *Foo: x\n\n\r\n*NickName: \"A\"\n",
            {{PPD_OK, "NickName", "", "", "A", VALUE_QUOTED}, kEnd}},
    LexCase{"KeywordAlone", "*End\n*Other:  word more \r\n",
            {{PPD_OK, "End", "", "", "", VALUE_NONE}, {PPD_OK, "Other", "", "", "word more ", VALUE_STRING}, kEnd}},
    LexCase{"OptionAndTranslation", "*PageSize A4/A4 210 x 297 mm: \"a4\"\n",
            {{PPD_OK, "PageSize", "A4", "A4 210 x 297 mm", "a4", VALUE_QUOTED}, kEnd}},
    LexCase{"QuotedSpansLines", "*Foo: \"one\r\ntwo\n\" trailing\n*Bar: x\n",
            {{PPD_OK, "Foo", "", "", "one\r\ntwo\n", VALUE_QUOTED}, {PPD_OK, "Bar", "", "", "x", VALUE_STRING}, kEnd}},
    LexCase{"HexStaysRaw", "*Code: \"<1B>E\"\n", {{PPD_OK, "Code", "", "", "<1B>E", VALUE_QUOTED}, kEnd}},
    LexCase{"UnquotedStopsAtSlash", "*OpenGroup: InstallableOptions/Options\n",
            {{PPD_OK, "OpenGroup", "", "", "InstallableOptions", VALUE_STRING}, kEnd}},
    LexCase{"Symbol", "*Foo: ^Bar\n", {{PPD_OK, "Foo", "", "", "^Bar", VALUE_SYMBOL}, kEnd}},
    LexCase{"EmptyUnquoted", "*Foo:\n", {{PPD_OK, "Foo", "", "", "", VALUE_STRING}, kEnd}},
    LexCase{"NoKeyword", "*: x\n*Ok: y\n", {{PPD_SYNTAX, "", "", "", "", 0}, {PPD_OK, "Ok", "", "", "y", VALUE_STRING},
                                            kEnd}},
    LexCase{"NoColonAfterOption", "*Foo Bar x\n*Ok: y\n",
            {{PPD_SYNTAX, "Foo", "Bar", "", "", 0}, {PPD_OK, "Ok", "", "", "y", VALUE_STRING}, kEnd}},
    LexCase{"EmptyTranslation", "*Foo Bar/: x\n", {{PPD_SYNTAX, "Foo", "Bar", "", "", 0}, kEnd}},
    LexCase{"LongKeyword", "*" + std::string(41, 'K') + ": x\n",
            {{PPD_NO_MEMORY, std::string(40, 'K'), "", "", "", 0}}},
    LexCase{"KeywordAtLimit", "*" + std::string(40, 'K') + ": x\n",
            {{PPD_OK, std::string(40, 'K'), "", "", "x", VALUE_STRING}, kEnd}},
    LexCase{"LongOption", "*Foo " + std::string(41, 'o') + ": x\n",
            {{PPD_NO_MEMORY, "Foo", std::string(40, 'o'), "", "", 0}}},
    LexCase{"LongTranslation", "*Foo o/" + std::string(251, 't') + ": x\n",
            {{PPD_NO_MEMORY, "Foo", "o", std::string(250, 't'), "", 0}}},
    LexCase{"LastEntryWithoutLineEnd", "*A: x\n*B: y", {{PPD_OK, "A", "", "", "x", VALUE_STRING},
                                                        {PPD_EOF, "B", "", "", "y", VALUE_STRING}}},
    LexCase{"UnclosedQuote", "*A: \"x\n", {{PPD_EOF, "A", "", "", "x\n", VALUE_QUOTED}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdLexer, ReadsLongValuesWhole)
{
    // Past the first buffer and many doublings of it.
    for (size_t length : {1024u, 1025u, 5000u, 300000u}) {
        const std::string value(length, 'v');
        const auto entries = ReadEntries("*Big: \"" + value + "\"\n");
        // The long value and the closing end entry. This has to be an ASSERT because the next
        // lines index the list.
        ASSERT_EQ(2u, entries.size());
        EXPECT_EQ(PPD_OK, entries[0].result);
        EXPECT_EQ(value, entries[0].value) << length;
    }
}

TEST(PpdLexer, ChecksumIsTheCrcOfEveryByte)
{
    WORD crc = 0;
    // No line here starts with a star, so no entry is made, yet the skipped bytes still count.
    ReadEntries("123456789", &crc);
    // The well-known check value for these nine digits of the CRC-16 with polynomial 0x1021 and
    // start value zero.
    EXPECT_EQ(0x31C3, crc);
    // The same bytes give the same checksum whatever their entries mean.
    WORD first = 0, second = 0;
    ReadEntries("*NickName: \"x\"\n*Bad entry\n", &first);
    const std::string text = "*NickName: \"x\"\n*Bad entry\n";
    // Computed straight from memory, so it matches only if the reader fed each byte once and in
    // order, including those of the line that is a syntax error.
    EXPECT_EQ(Crc16Bytes((const BYTE*)text.data(), text.size()), first);
    ReadEntries("*% *NickName: \"x\"\n*Bad entry\n", &second);
    EXPECT_NE(first, second);
}

// An empty stored text stands for both an empty string and no string at all, as the comparison
// below treats a null pointer as empty.
struct StringCase { std::string value; LONG mode; LONG result; std::string stored; };

TEST(PpdLexer, StringValuesDecodeHexOnlyWhenAsked)
{
    // In hex mode each pair of digits between angle brackets becomes one byte: in "a<4142>b<63>"
    // 41 and 42 give "AB" and 63 gives "c". Blanks, line ends, an odd digit or a missing closing
    // bracket fail the whole value, while a lone ">" is plain text. The literal "\x1B" "E" is
    // split because E would otherwise be read as another hex digit.
    for (const auto& c : {StringCase{"<1B>E", STRING_HEX, PPD_OK, "\x1B" "E"},
                          StringCase{"<1B>E", STRING_VERBATIM, PPD_OK, "<1B>E"},
                          StringCase{"a<4142>b<63>", STRING_HEX, PPD_OK, "aABbc"},
                          StringCase{"<1b><Ff>", STRING_HEX, PPD_OK, "\x1B\xFF"},
                          StringCase{"<1B 1B>", STRING_HEX, PPD_SYNTAX, ""},
                          StringCase{"<1B\n>", STRING_HEX, PPD_SYNTAX, ""},
                          StringCase{"<1B1>", STRING_HEX, PPD_SYNTAX, ""},
                          StringCase{"<1G>", STRING_HEX, PPD_SYNTAX, ""},
                          StringCase{"<1B", STRING_HEX, PPD_SYNTAX, ""},
                          StringCase{"<>x", STRING_HEX, PPD_OK, "x"},
                          StringCase{"1B>", STRING_HEX, PPD_OK, "1B>"}}) {
        HEAPOBJ* heap = HEAPOBJ_Create();
        std::string storage(c.value.size() + 1, 'x');
        BUFOBJ buf;
        // The buffer is told one byte less than the storage has, so the loop fills it exactly.
        BUFOBJ_Initialize(&buf, storage.data(), (LONG)c.value.size());
        for (char ch : c.value)
            ASSERT_EQ(PPD_OK, BUFOBJ_AddChar(&buf, ch));
        // A full buffer refuses the character. The decoded text compared below shows that the
        // refused one left no trace.
        EXPECT_EQ(PPD_NO_MEMORY, BUFOBJ_AddChar(&buf, 'x'));
        LPSTR out = nullptr;
        EXPECT_EQ(c.result, GetStringValue(&out, &buf, heap, c.mode)) << c.value;
        EXPECT_EQ(c.stored, out ? std::string(out) : std::string()) << c.value;
        // The first value stays.
        if (out) {
            // With a string already present the call still succeeds but keeps the old pointer, so
            // the first of several definitions wins.
            LPSTR first = out;
            EXPECT_EQ(PPD_OK, GetStringValue(&out, &buf, heap, c.mode));
            EXPECT_EQ(first, out);
        }
        // The strings come from this heap and are not freed singly, so out must not be read after
        // this.
        HEAPOBJ_Delete(heap);
    }
}

// Reals are fixed point in units of 1/256, so 0.5 is stored as 128.
struct NumberCase { const char* text; LONG integerResult; LONG integer; LONG realResult; LONG real; };

TEST(PpdLexer, NumbersReadAsIntegersAndFixedPointReals)
{
    // Reading stops at the first character that does not fit, so "612 792" gives 612. For "2.54cm"
    // the real is 2 * 256 + 138, as 0.54 * 256 = 138.24 is rounded to the nearest unit. Cut to
    // five digits, 0.001959 is 0.00195, or 0.4992 units, and gives 0; 0.00196 is 0.50176 units and
    // gives 1. A real may start with the point, an integer may not.
    for (const auto& c : {NumberCase{"-12", PPD_OK, 0, PPD_OK, 0},
                          NumberCase{"0.5", PPD_OK, 0, PPD_OK, 128},
                          NumberCase{"1.", PPD_OK, 1, PPD_OK, 256},
                          NumberCase{".", PPD_SYNTAX, -7, PPD_SYNTAX, -7},
                          NumberCase{".5", PPD_SYNTAX, -7, PPD_OK, 128},
                          NumberCase{"612 792", PPD_OK, 612, PPD_OK, 612 * 256},
                          NumberCase{"2.54cm", PPD_OK, 2, PPD_OK, 650},
                          // At most five fraction digits count.
                          NumberCase{"0.001959", PPD_OK, 0, PPD_OK, 0},
                          NumberCase{"0.00196", PPD_OK, 0, PPD_OK, 1},
                          NumberCase{"-", PPD_SYNTAX, -7, PPD_SYNTAX, -7},
                          NumberCase{"x1", PPD_SYNTAX, -7, PPD_SYNTAX, -7},
                          NumberCase{"", PPD_SYNTAX, -7, PPD_SYNTAX, -7}}) {
        // No successful case yields -7, so finding it afterwards proves that a failed call left
        // the target alone.
        LONG integer = -7, real = -7;
        EXPECT_EQ(c.integerResult, GetIntegerValue(&integer, c.text)) << c.text;
        EXPECT_EQ(c.integer, integer) << c.text;
        EXPECT_EQ(c.realResult, GetRealValue(&real, c.text)) << c.text;
        EXPECT_EQ(c.real, real) << c.text;
    }
    // The integer part is not checked: it wraps instead of overflowing.
    LONG value = 0;
    // Only the result is checked, since the wrapped number itself is of no use.
    EXPECT_EQ(PPD_OK, GetIntegerValue(&value, "99999999999999999999"));
    EXPECT_EQ(PPD_OK, GetRealValue(&value, "99999999999999999999.5"));
}

TEST(PpdLexer, WordsAreCutToTheirBuffer)
{
    const std::string longWord(45, 'w');
    const std::string text = "  " + longWord + "\tnext\r\nline";
    LPCSTR cursor = text.c_str();
    // Room for 39 characters and the terminator.
    CHAR word[40];
    EXPECT_EQ(39, GetWordStr(&cursor, sizeof(word), word));
    EXPECT_EQ(std::string(39, 'w'), word);
    // The cursor passes the two blanks and all 45 letters, not just the 39 stored; otherwise the
    // cut-off tail would come back as the next word.
    EXPECT_EQ(text.c_str() + 2 + 45, cursor);
    // Line ends belong to a word.
    EXPECT_EQ(10, GetWordStr(&cursor, sizeof(word), word));
    EXPECT_STREQ("next\r\nline", word);
    // At the end of the text the length is 0 and the buffer is emptied, so a caller can loop until
    // 0.
    EXPECT_EQ(0, GetWordStr(&cursor, sizeof(word), word));
    EXPECT_STREQ("", word);
}

TEST(PpdLexer, WordTablesMatchWholeWords)
{
    // The entry with the null name ends the table, and its value is handed out when nothing
    // matches, here 9. A match must end where the word ends: "PJL more" is found, "PJLX" is not.
    static const STRINGTABLE table[] = {{"PJL", 1}, {"TBCP", 4}, {nullptr, 9}};
    struct Case { const char* text; BOOL found; WORD value; };
    for (const auto& c : {Case{"PJL", TRUE, 1}, Case{"PJL more", TRUE, 1}, Case{"PJLX", FALSE, 9},
                          Case{"TBCP\t", TRUE, 4}, Case{"BCP", FALSE, 9}, Case{"", FALSE, 9}}) {
        WORD value = 0;
        EXPECT_EQ(c.found, SearchStringTable(table, c.text, &value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }
    LONG flag = 7;
    EXPECT_EQ(PPD_OK, GetBooleanValue(&flag, "True"));
    EXPECT_EQ(1, flag);
    // Unlike the number readers, a failed call here does write its target: the flag goes from 1 to
    // 0.
    EXPECT_EQ(PPD_SYNTAX, GetBooleanValue(&flag, "Yes"));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(10, HexValue('a'));
    EXPECT_EQ(15, HexValue('F'));
    EXPECT_EQ(9, HexValue('9'));
}

TEST(PpdLexer, CharacterClasses)
{
    EXPECT_EQ(0, CharClass(0x00));
    EXPECT_EQ(0, CharClass(0x1F));
    EXPECT_EQ(CC_PRINTABLE | CC_BLANK | CC_XLATION, CharClass(' '));
    EXPECT_EQ(CC_PRINTABLE | CC_LINEEND, CharClass('\r'));
    EXPECT_EQ(CC_PRINTABLE | CC_XLATION, CharClass(':') | CC_XLATION);
    EXPECT_EQ(CC_PRINTABLE, CharClass(':'));
    // A slash may stand in a keyword but not in an option, where it starts the translation. The
    // colon above is in none of these classes, as it ends all three.
    EXPECT_EQ(CC_PRINTABLE | CC_KEYWORD | CC_XLATION, CharClass('/'));
    EXPECT_EQ(CC_XLATION, CharClass(0x7F));
    EXPECT_EQ(CC_XLATION, CharClass(0xE9));
    EXPECT_EQ(CC_PRINTABLE | CC_KEYWORD | CC_OPTION | CC_XLATION | CC_HEXLETTER, CharClass('b'));
    EXPECT_EQ(CC_PRINTABLE | CC_KEYWORD | CC_OPTION | CC_XLATION | CC_DIGIT, CharClass('7'));
}

struct AllocCase { DWORD size; };

TEST(HeapObj, HandsOutZeroedAlignedMemoryFromItsBlocks)
{
    HEAPOBJ* heap = HEAPOBJ_Create();
    ASSERT_NE(nullptr, heap);
    std::vector<BYTE*> taken;
    // The sizes mix odd, tiny and large requests, so small ones follow large ones. A request for 0
    // bytes must still give an aligned pointer that is not null.
    for (DWORD size : {1u, 3u, 8u, 13u, 4000u, 5000u, 16u, 0u, 100000u, 7u}) {
        BYTE* memory = (BYTE*)HEAPOBJ_Alloc(heap, size);
        ASSERT_NE(nullptr, memory) << size;
        EXPECT_EQ(0u, (uintptr_t)memory % 8) << size;
        for (DWORD i = 0; i < size; ++i)
            ASSERT_EQ(0, memory[i]) << size;
        // Dirties the memory so that a later allocation overlapping it would fail the zero check
        // above.
        memset(memory, 0xAB, size);
        taken.push_back(memory);
    }
    HEAPOBJ_Delete(heap);
}

}
