/*
 * Checks the message table against a fixture that lists the ids with a text and with each
 * translation, and checks the translations against their English text. The helpers read the table
 * parts directly, while the tests for listed ids and for exact bytes go through GetMessageText.
 * All four parts are read without a null test, so this test program must link every one of them. A
 * new message or translation needs its id in the fixture as well as its row in the table.
 */
#include "messages/MessageTable.h"
#include "messages/MessageText.h"
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The ids of one kind of line of the fixture ("entry", "french", ...).
std::set<int> FixtureIds(const std::string& kind)
{
    std::ifstream file(QV_MESSAGE_IDS_PATH);
    // An ASSERT would return without a value, which gtest allows only in void functions. After a
    // failure here the set stays empty, which the caller has to expect.
    EXPECT_TRUE(file.is_open()) << QV_MESSAGE_IDS_PATH;
    std::set<int> ids;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string word;
        // Blank lines fail the read and are passed over like lines of another kind. Several lines
        // of the same kind add up in the set.
        if (!(words >> word) || word != kind)
            continue;
        while (words >> word) {
            // A word is one id or an inclusive range: "5-8" adds 5, 6, 7 and 8, while "12" has no
            // dash and adds just 12. The dash is the separator, so the fixture cannot hold
            // negative ids; "-2" would give stoi an empty string, and it throws.
            const auto dash = word.find('-');
            const int first = std::stoi(word.substr(0, dash));
            const int last = dash == std::string::npos ? first : std::stoi(word.substr(dash + 1));
            for (int id = first; id <= last; ++id)
                ids.insert(id);
        }
    }
    return ids;
}

struct MsgTableText { int id; const char* language; const char* text; };

// Every text of the table with its id and language.
std::vector<MsgTableText> AllTexts()
{
    std::vector<MsgTableText> all;
    for (const QvMessageTablePart* part :
         {&QvMessageTableCommon, &QvMessageTableAdmin, &QvMessageTableAgent, &QvMessageTableServices}) {
        for (int i = 0; i < part->count; ++i) {
            const QvMessageTexts& t = part->texts[i];
            const int id = part->firstId + i;
            // The first pair names the type and the others take it over. The English text is in
            // the list too, so the checks below also compare it with itself and with the
            // translations.
            for (auto [language, text] : {std::pair{"english", t.english}, {"french", t.french},
                                          {"spanish", t.spanish}, {"italian", t.italian}})
                if (text)
                    all.push_back({id, language, text});
        }
    }
    return all;
}

// Unlike the lookup behind GetMessageText, this returns the row even when it has no English text,
// so a caller must test english itself. Null means that the id lies outside the parts.
const QvMessageTexts* TextsOf(int id)
{
    for (const QvMessageTablePart* part :
         {&QvMessageTableCommon, &QvMessageTableAdmin, &QvMessageTableAgent, &QvMessageTableServices})
        if (id >= part->firstId && id < part->firstId + part->count)
            return &part->texts[id - part->firstId];
    return nullptr;
}

// The printf conversions of a text by kind, in order. A "%" that starts no
// conversion (the environment markers of one text) is kept with its next
// character, so a translation must keep it too.
std::vector<std::string> Conversions(const std::string& text)
{
    std::vector<std::string> kinds;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        std::size_t j = i + 1;
        // "%%" is taken as a pair; otherwise its second "%" would be read as the start of another
        // conversion.
        if (j < text.size() && text[j] == '%') {
            kinds.push_back("%%");
            i = j;
            continue;
        }
        // Flags, width, precision and length are skipped, since only the kind of argument matters:
        // "%0.2lf" becomes "floating", and "%u" and "%d" both become "integer".
        while (j < text.size() && std::string("-+ #0123456789.*hlLqjzt").find(text[j]) != std::string::npos)
            ++j;
        // At the end of the text c is zero. A std::string search does not find it, whereas strchr
        // would match the terminator, so a final "%" ends up as a literal.
        const char c = j < text.size() ? text[j] : '\0';
        if (std::string("s").find(c) != std::string::npos)
            kinds.push_back("string");
        else if (std::string("diouxXc").find(c) != std::string::npos)
            kinds.push_back("integer");
        else if (std::string("feEgGaA").find(c) != std::string::npos)
            kinds.push_back("floating");
        else {
            // The scan goes on right after the "%", not at j, because text[j] may itself be a "%"
            // that starts a conversion, as in "5% %d". "%MyDocuments%: " gives "literal %M" and
            // then "literal %:".
            kinds.push_back(std::string("literal %") + c);
            continue;
        }
        i = j;
    }
    return kinds;
}

// Counts the "&" that mark a shortcut key. "&&" stands for a visible ampersand and is stepped over
// as a pair, so "A && &B" gives 1.
int Mnemonics(const std::string& text)
{
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
        else if (text[i] == '&')
            ++count;
    }
    return count;
}

// Describes the outer blanks and line breaks as a string, so that a failed comparison shows which
// of them differs. "Quorvane Server: " gives leading 0, trailing 1, breaks 0; "\r\n" counts as two
// breaks. A text of blanks alone reports its full size at both ends.
std::string Frame(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    int breaks = 0;
    for (char c : text)
        breaks += c == '\n' || c == '\r';
    return "leading " + std::to_string(first == std::string::npos ? text.size() : first) + ", trailing " +
           std::to_string(last == std::string::npos ? text.size() : text.size() - 1 - last) + ", breaks " +
           std::to_string(breaks);
}

bool StartsWith(const std::vector<std::string>& whole, const std::vector<std::string>& start)
{
    // The size test has to come first: std::equal reads as many elements from whole as start
    // holds.
    return start.size() <= whole.size() && std::equal(start.begin(), start.end(), whole.begin());
}

TEST(MsgTable, HasTextsForExactlyTheListedIds)
{
    const std::set<int> entries = FixtureIds("entry");
    ASSERT_FALSE(entries.empty());
    // Negative ids are tried as well. The cast matches the one in GetMessageText, so -2 is
    // expected as 4294967294.
    for (int id = -2; id <= 710; ++id) {
        CString undefined;
        undefined.Format("[Msg ID (%u) not defined]", (unsigned)id);
        // Comparing the two truth values catches both errors: a listed id without a text and an
        // unlisted id that has one.
        EXPECT_EQ(entries.count(id) == 0, GetMessageText(9, MSG_LEVEL_NONE, id) == undefined) << "id " << id;
    }
}

TEST(MsgTable, HasTranslationsForExactlyTheListedIds)
{
    const std::set<int> french = FixtureIds("french"), spanish = FixtureIds("spanish"), italian = FixtureIds("italian");
    for (int id : FixtureIds("entry")) {
        const QvMessageTexts* texts = TextsOf(id);
        // Stops the test here, because the lines below read through the pointer.
        ASSERT_TRUE(texts && texts->english) << "id " << id;
        EXPECT_EQ(french.count(id) != 0, texts->french != nullptr) << "id " << id;
        EXPECT_EQ(spanish.count(id) != 0, texts->spanish != nullptr) << "id " << id;
        EXPECT_EQ(italian.count(id) != 0, texts->italian != nullptr) << "id " << id;
    }
}

// A translation takes the English text's arguments in order and kind; it may
// take more only where the English text stops before the entry's last
// arguments. Mnemonics, outer blanks and line breaks stay as in English.
TEST(MsgTable, TranslationsKeepConversionsMnemonicsAndFrame)
{
    for (const MsgTableText& t : AllTexts()) {
        const QvMessageTexts& texts = *TextsOf(t.id);
        // Each row with a translation needs an English text, since a std::string cannot be built
        // from a null pointer.
        const auto english = Conversions(texts.english);
        const auto own = Conversions(t.text);
        EXPECT_TRUE(StartsWith(own, english)) << t.id << " " << t.language << ": " << t.text;
        for (const char* other : {texts.french, texts.spanish, texts.italian}) {
            if (other) {
                // Two translations may both go beyond the English text, but they receive the same
                // arguments, so one list must begin the other. With no conversion in English, one
                // "string" and one "integer" would each pass the check above and fail here.
                EXPECT_TRUE(StartsWith(own, Conversions(other)) || StartsWith(Conversions(other), own))
                    << t.id << " " << t.language << ": " << t.text << " / " << other;
            }
        }
        EXPECT_EQ(Mnemonics(texts.english), Mnemonics(t.text)) << t.id << " " << t.language << ": " << t.text;
        EXPECT_EQ(Frame(texts.english), Frame(t.text)) << t.id << " " << t.language << ": " << t.text;
    }
}

// Texts that are easy to get wrong by a byte, and the given translations.
struct MsgKnownText { DWORD language; int id; std::string text; };

class MsgTableKnownText : public ::testing::TestWithParam<MsgKnownText> {};

TEST_P(MsgTableKnownText, IsByteExact)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.text, (LPCTSTR)GetMessageText(c.language, MSG_LEVEL_NONE, c.id));
}

// Outer blanks matter in some of these: 678 begins with one, and 356 and 700 end with one.
// Conversions appear unexpanded because GetMessageText does not format, so 652 keeps its "%%".
INSTANTIATE_TEST_SUITE_P(Cases, MsgTableKnownText, ::testing::Values(
    MsgKnownText{9, 35, "    User's session for '%s' (SessionID:%u). QuorvaneUSR ver:%s"},
    MsgKnownText{9, 40, "User's account (Domain\\User): '%s'"},
    MsgKnownText{9, 89, "Printing options: Print:%s Preview:%d Wait:%d eader:%d ReaderPath:'%s' PDFFile:'%s'"},
    MsgKnownText{9, 273,
                 "Some specific environment variables can be used such as:\r\n - %MyDocuments%: User's document "
                 "directory\r\n - %MyDesktop%: User's desktop"},
    MsgKnownText{9, 340, "Ask for \"Choose a default printer\""},
    MsgKnownText{9, 356, "Quorvane Server: "},
    MsgKnownText{9, 573, "Unable to open folder  '%s' impossible (%s)"},
    MsgKnownText{9, 652, "[%u] Statistics: Receive [inflate:%u,deflate:%u,ratio:%0.2lf%%]"},
    MsgKnownText{9, 678, " (previous session reused)"},
    MsgKnownText{9, 700, "converted and "},
    MsgKnownText{9, 220, "Displa&y all printers"},
    MsgKnownText{12, 0, "Quorvane Administration"},
    MsgKnownText{10, 0, "Quorvane Administración"},
    MsgKnownText{10, 3, "¿Guardar cambios?"},
    MsgKnownText{12, 4, "&OK"},
    MsgKnownText{10, 4, "&OK"},
    MsgKnownText{12, 6, "Langue par défaut"},
    MsgKnownText{10, 6, "Idioma predeterminado"},
    MsgKnownText{16, 20, "Lingua"},
    MsgKnownText{10, 48, "Supresión del archivo '%s'..."},
    MsgKnownText{12, 63, "Erreur dans le module '%s'."},
    MsgKnownText{12, 160, "Port"},
    MsgKnownText{10, 458, "General"},
    MsgKnownText{12, 530, "WTS/CTX API non démarrée, certainement non disponible sur cette machine"},
    MsgKnownText{12, 625, "Connexion au serveur Quorvane '%s:%s' impossible (%s)"},
    MsgKnownText{12, 626, "Création de l'imprimante '%s' impossible (%s)"}));

}
