/*
 * Tests the catalogue's functions through their results: lookup with prefix and fallback, the
 * prefixes alone, formatting with its cut, the two buffers and the language names. Most checks are
 * tables of cases with the expected text written out, so a changed message text has to be changed
 * here too. Formatting cases store a function instead of a result, because results share a buffer
 * and would be overwritten while the list is built.
 */
#include "messages/MessageText.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

// Language, level and id against the text a caller gets.
struct MsgTextCase { DWORD language; int level; int id; std::string text; };

class MsgTextLookup : public ::testing::TestWithParam<MsgTextCase> {};

TEST_P(MsgTextLookup, GivesPrefixAndTextOfChosenLanguage)
{
    const auto& c = GetParam();
    // The cast gives a plain character pointer, which std::string compares by content.
    EXPECT_EQ(c.text, (LPCTSTR)GetMessageText(c.language, c.level, c.id));
}

// Language 12 is French, 10 Spanish and 16 Italian. Id 590 in Spanish shows the fallback to
// English, and 16 with MSG_ABOUT does the same for Italian. Ids 212 and 539 are gaps below 705, so
// an undefined id need not lie at the end of the numbering. Id -1 is printed as unsigned, hence
// 4294967295.
INSTANTIATE_TEST_SUITE_P(Cases, MsgTextLookup, ::testing::Values(
    MsgTextCase{12, MSG_LEVEL_ERROR, MSG_ERROR, "[Erreur]  Erreur"},
    MsgTextCase{10, MSG_LEVEL_ERROR, MSG_ERROR, "[Error]   Error"},
    MsgTextCase{9, MSG_LEVEL_NONE, MSG_ERROR, "Error"},
    // A full locale id is not its primary language; only the low 16 bits count.
    MsgTextCase{0x040C, MSG_LEVEL_NONE, MSG_CANCEL, "&Cancel"},
    MsgTextCase{0x1000C, MSG_LEVEL_NONE, MSG_CANCEL, "&Annuler"},
    MsgTextCase{(DWORD)-1, MSG_LEVEL_INFO, MSG_DELETING_FILE, "[Info]    Deleting file '%s'..."},
    MsgTextCase{16, MSG_LEVEL_NONE, MSG_DEFAULT_LANGUAGE, "Lingua per difetto"},
    MsgTextCase{16, MSG_LEVEL_NONE, MSG_ABOUT, "About"},
    // No French text: English text behind the English prefix.
    MsgTextCase{12, MSG_LEVEL_ERROR, MSG_VERSION, "[Error]   Version %s %s"},
    MsgTextCase{12, MSG_LEVEL_DEBUG, 440, "[Debug]   HTTP/Basic"},
    MsgTextCase{10, MSG_LEVEL_ERROR, 530,
                "[Error]   WTS/CTX API no iniciado, probablemente no disponible en esta maquina"},
    MsgTextCase{10, MSG_LEVEL_ERROR, 590,
                "[Error]   Sending spool '%s' to QuorvaneS server '%s', printer:'%s', %u copy(ies)..."},
    MsgTextCase{12, MSG_LEVEL_WARNING, MSG_ALERT_SUBJECT, "[Warning] Erreur %s en provenance de %s"},
    MsgTextCase{9, 7, MSG_ERROR, "[!Undefined msg level!] Error"},
    MsgTextCase{12, -1, MSG_ERROR, "[!Undefined msg level!] Erreur"},
    // Ids without a text: no prefix at any level.
    MsgTextCase{9, MSG_LEVEL_NONE, 705, "[Msg ID (705) not defined]"},
    MsgTextCase{9, MSG_LEVEL_ERROR, 705, "[Msg ID (705) not defined]"},
    MsgTextCase{12, MSG_LEVEL_ERROR, 705, "[ID Msg (705) non défini]"},
    MsgTextCase{10, 7, 705, "[Msg ID (705) not defined]"},
    MsgTextCase{9, MSG_LEVEL_NONE, -1, "[Msg ID (4294967295) not defined]"},
    MsgTextCase{9, MSG_LEVEL_NONE, 212, "[Msg ID (212) not defined]"},
    MsgTextCase{9, MSG_LEVEL_NONE, 539, "[Msg ID (539) not defined]"},
    // Conversions stay as they are.
    MsgTextCase{9, MSG_LEVEL_NONE, 450, "Server's configuration successfully exported to '%s'."}));

struct MsgPrefixCase { DWORD language; int level; std::string prefix; };

class MsgLevelPrefix : public ::testing::TestWithParam<MsgPrefixCase> {};

TEST_P(MsgLevelPrefix, IsTheLevelsPrefixInTheLanguage)
{
    const auto& c = GetParam();
    // The expected side is a std::string, so the characters are compared and not the addresses.
    EXPECT_EQ(c.prefix, GetMessageLevelPrefix(c.language, c.level));
}

// 0x040C is 1036, not 12, and so gets the English error prefix. Level 5 is the first value past
// MSG_LEVEL_DEBUG. Only the error prefix differs by language; the French warning case expects the
// English word.
INSTANTIATE_TEST_SUITE_P(Cases, MsgLevelPrefix, ::testing::Values(
    MsgPrefixCase{9, MSG_LEVEL_NONE, ""},
    MsgPrefixCase{9, MSG_LEVEL_INFO, "[Info]    "},
    MsgPrefixCase{12, MSG_LEVEL_WARNING, "[Warning] "},
    MsgPrefixCase{12, MSG_LEVEL_ERROR, "[Erreur]  "},
    MsgPrefixCase{0x040C, MSG_LEVEL_ERROR, "[Error]   "},
    MsgPrefixCase{10, MSG_LEVEL_DEBUG, "[Debug]   "},
    MsgPrefixCase{12, 5, "[!Undefined msg level!] "}));

// A call of FormatMessageText against the buffer's text after it.
struct MsgFormatCase { const char* name; std::function<LPCTSTR()> call; std::string text; };

class MsgFormat : public ::testing::TestWithParam<MsgFormatCase> {};

TEST_P(MsgFormat, FillsTheBuffer)
{
    const auto& c = GetParam();
    // The call runs here, inside the test, and its result is compared before another call can
    // reuse the buffer.
    EXPECT_EQ(c.text, c.call());
}

// Longer than the 2000-character buffer on its own, so a text that contains it has to be cut.
const std::string kLongName(3000, 'n');
// Must stay above kFrenchFill, whose length is computed from it: objects at namespace scope in one
// file are initialised in the order of their definitions. The head has 32 bytes, which leaves 1966
// for the fill.
const std::string kFrenchHead = "Impossible d'ouvrir le fichier '";
// Puts the two bytes of an "é" at the 1999th and 2000th places of the result.
const std::string kFrenchFill(1998 - kFrenchHead.size(), 'x');

// The names become part of the test names, so they must be unique and made of letters and digits.
// The cut cases with kLongName are plain ASCII, where dropping a broken character removes nothing
// and exactly 1999 characters remain.
INSTANTIATE_TEST_SUITE_P(Cases, MsgFormat, ::testing::Values(
    MsgFormatCase{"Prefixed", [] { return FormatMessageText(12, MSG_LEVEL_ERROR, MSG_UNABLE_OPEN_FILE, "f", "r"); },
                  "[Erreur]  Impossible d'ouvrir le fichier 'f' (r)"},
    MsgFormatCase{"PercentLiteral", [] { return FormatMessageText(9, MSG_LEVEL_NONE, 651, 7u, 100u, 50u, 50.0); },
                  "[7] Statistics: Send [inflate:100,deflate:50,ratio:50.00%]"},
    MsgFormatCase{"ConvertedAndPrinted",
                  [] {
                      // Kept in a CString so that the text lives until the formatting is done, and
                      // cast below because a variadic call should get a plain pointer, not a class
                      // object. The inserted piece brings its own trailing blank, so the sentence
                      // also reads correctly without it.
                      const CString converted = GetMessageText(9, MSG_LEVEL_NONE, MSG_MOB_CONVERTED_AND);
                      return FormatMessageText(9, MSG_LEVEL_NONE, MSG_MOB_FILE_PRINTED_SUCCESSFULLY, "a.pdf",
                                               (LPCTSTR)converted, "P1", 1.5);
                  },
                  "File 'a.pdf' converted and printed successfully on 'P1' (1.500 seconds)"},
    MsgFormatCase{"Printed",
                  [] {
                      return FormatMessageText(9, MSG_LEVEL_NONE, MSG_MOB_FILE_PRINTED_SUCCESSFULLY, "a.pdf", "", "P1",
                                               1.5);
                  },
                  "File 'a.pdf' printed successfully on 'P1' (1.500 seconds)"},
    // The English text takes none of the argument that the French one shows.
    MsgFormatCase{"ExtraArgumentIgnored", [] { return FormatMessageText(9, MSG_LEVEL_NONE, 616, "gone"); },
                  "Unable to close virtual channel."},
    MsgFormatCase{"TranslationTakesArgument", [] { return FormatMessageText(12, MSG_LEVEL_NONE, 616, "gone"); },
                  "Impossible de fermer le canal virtuel (gone)."},
    MsgFormatCase{"UndefinedId", [] { return FormatMessageText(12, MSG_LEVEL_ERROR, 212, "unused"); },
                  "[ID Msg (212) non défini]"},
    MsgFormatCase{"CutAt1999",
                  [] { return FormatMessageText(9, MSG_LEVEL_NONE, MSG_UNABLE_OPEN_FILE, kLongName.c_str(), "why"); },
                  ("Unable to open file '" + kLongName + "' (why)").substr(0, 1999)},
    MsgFormatCase{"Exactly1999Kept",
                  [] {
                      // 26 characters of text around the name and the reason "r".
                      static const std::string name(1999 - 26, 'n');
                      // The name has 1973 characters, which makes 1999 with the 26 around it. That
                      // is the longest text that fits beside the terminator; one character more
                      // would be cut.
                      return FormatMessageText(9, MSG_LEVEL_NONE, MSG_UNABLE_OPEN_FILE, name.c_str(), "r");
                  },
                  "Unable to open file '" + std::string(1999 - 26, 'n') + "' (r)"},
    MsgFormatCase{"CutBeforeBrokenCharacter",
                  [] {
                      // Head and fill take 1998 bytes, so only the first byte of "é" would fit at
                      // index 1998. The cut drops it, and the expected text ends with the fill.
                      // This needs "é" to be two bytes, as in a UTF-8 source.
                      static const std::string name = kFrenchFill + "é" + std::string(50, 'y');
                      return FormatMessageText(12, MSG_LEVEL_NONE, MSG_UNABLE_OPEN_FILE, name.c_str(), "r");
                  },
                  kFrenchHead + kFrenchFill},
    MsgFormatCase{"PlainHasNoPrefix",
                  [] { return FormatPlainMessageText(12, MSG_UNABLE_OPEN_FILE, "f", "r"); },
                  "Impossible d'ouvrir le fichier 'f' (r)"},
    MsgFormatCase{"PlainCutAt1999",
                  [] { return FormatPlainMessageText(9, MSG_UNABLE_OPEN_FILE, kLongName.c_str(), "why"); },
                  ("Unable to open file '" + kLongName + "' (why)").substr(0, 1999)}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the rule that a result lasts only until the next call of the same function. Comparing the
// pointers shows that the buffer is shared, and reading first again shows that its text was
// replaced.
TEST(MsgFormatBuffer, IsOneBufferOverwrittenByTheNextCall)
{
    LPCTSTR first = FormatMessageText(9, MSG_LEVEL_NONE, MSG_ALERT_USER, "alice");
    ASSERT_STREQ("User: alice", first);
    LPCTSTR second = FormatMessageText(9, MSG_LEVEL_NONE, MSG_ALERT_TYPE, "spool");
    EXPECT_EQ(first, second);
    EXPECT_STREQ("Type: spool", first);
    // The plain texts have a buffer of their own.
    LPCTSTR plain = FormatPlainMessageText(9, MSG_ALERT_USER, "bob");
    // EXPECT_NE compares the addresses, EXPECT_STREQ the characters. The text behind first must
    // survive the plain call.
    EXPECT_NE(first, plain);
    EXPECT_STREQ("Type: spool", first);
    EXPECT_STREQ("User: bob", plain);
}

TEST(LanguageName, ComesFromTheLanguageTableByTheLow16Bits)
{
    EXPECT_EQ(CString("Français"), GetLanguageName(12));
    // 0x1000C has 12 in its low 16 bits and therefore names the same language as the line above.
    EXPECT_EQ(CString("Français"), GetLanguageName(0x1000C));
    EXPECT_EQ(CString("Spanish"), GetLanguageName(10));
    EXPECT_EQ(CString("English"), GetLanguageName(9));
    // No row has the id 7, so the number itself is shown.
    EXPECT_EQ(CString("[Lang not defined (7)]"), GetLanguageName(7));
    // The low 16 bits are 0xFFFF, which matches the default row; its name comes from the
    // catalogue, in English.
    EXPECT_EQ(CString("Default language"), GetLanguageName((DWORD)-1));
}

}
