// The installer's language knowledge: the locale names and driver numbers it
// hands to scripts, the table's lookups, the choice of a language file, and
// the table's ISO codes against Debian's iso-codes data.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "base/LanguageTable.h"
#include "platform/win32/LocaleProfile.h"

namespace {

// The other fields keep the profile's defaults. A failed assertion here leaves just this helper,
// and the calling test goes on.
void SetUserLanguage(LANGID id)
{
    QvLocaleProfile profile;
    profile.userLanguage = id;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
}

// A LANGID holds the primary language in its low ten bits and the sublanguage above them: 0x0C07
// is language 0x07 with sublanguage 3, expected as de_AT.
struct LangIdCase { LANGID id; const char* localeName; int hlvCode; };

class LanguageById : public ::testing::TestWithParam<LangIdCase> {};

TEST_P(LanguageById, GivesTheLocaleNameAndTheDriverNumber)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.localeName, LangIdToLocaleName(c.id));
    EXPECT_EQ(c.hlvCode, LangIdToHlvLangCode(c.id));
}

// The driver number may depend on the whole id: 0x0414 and 0x0814 share the name no_NO but have
// the numbers 6 and 45. An id without a locale of its own falls back to en_US and 0, as 0x540A
// does, although its low bits say Spanish. 0x040B lies between 0x040A and 0x500A by value, so it
// would come out as Spanish if the range alone were compared without the language bits.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageById, ::testing::Values(
    LangIdCase{.id = 0x0409, .localeName = "en_US", .hlvCode = 0},
    LangIdCase{.id = 0x0809, .localeName = "en_UK", .hlvCode = 0},
    LangIdCase{.id = 0x0501, .localeName = "en_US", .hlvCode = 0},
    LangIdCase{.id = 0x0403, .localeName = "ca_AD", .hlvCode = 39},
    LangIdCase{.id = 0x0421, .localeName = "in", .hlvCode = 35},
    LangIdCase{.id = 0x0414, .localeName = "no_NO", .hlvCode = 6},
    LangIdCase{.id = 0x0814, .localeName = "no_NO", .hlvCode = 45},
    LangIdCase{.id = 0x2409, .localeName = "en_JM", .hlvCode = 0},
    LangIdCase{.id = 0x0C1A, .localeName = "sr_YU", .hlvCode = 31},
    LangIdCase{.id = 0x0C07, .localeName = "de_AT", .hlvCode = 2},
    LangIdCase{.id = 0x1004, .localeName = "zh_SG", .hlvCode = 13},
    LangIdCase{.id = 0x040D, .localeName = "he_IL", .hlvCode = 46},
    // Spanish is every sublanguage from 0x040A to 0x500A, and no other.
    LangIdCase{.id = 0x040A, .localeName = "es_ES", .hlvCode = 28},
    LangIdCase{.id = 0x2C0A, .localeName = "es_AR", .hlvCode = 28},
    LangIdCase{.id = 0x500A, .localeName = "es_PR", .hlvCode = 28},
    LangIdCase{.id = 0x540A, .localeName = "en_US", .hlvCode = 0},
    LangIdCase{.id = 0x000A, .localeName = "en_US", .hlvCode = 0},
    LangIdCase{.id = 0x040B, .localeName = "fi_FI", .hlvCode = 9}));

// The column is a plain int so that cases can also pass numbers outside the table, 4 and -1.
struct LookupCase { const char* code; int column; const char* text; };

class LanguageTableLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LanguageTableLookup, FindsTheFirstRowOfTheCodeOrOfItsLanguage)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.text, LookupLanguageTable(c.code, c.column));
}

// Case does not matter in the code looked up, and the answer has the table's spelling: "ZH_tw"
// gives "zh_TW". A country without a row falls back to its language, so pt_AO gives "Portuguese",
// while pt_BR finds a row of its own. An unknown code or a column out of range gives an empty
// text. The blank after "0x35" for zu is part of the expected text.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageTableLookup, ::testing::Values(
    LookupCase{.code = "de_CH", .column = 2, .text = "0x07"},
    LookupCase{.code = "zh_TW", .column = 0, .text = "Chinese (Traditional)"},
    LookupCase{.code = "ZH_tw", .column = 1, .text = "zh_TW"},
    LookupCase{.code = "zh_CN", .column = 2, .text = "0x0804"},
    LookupCase{.code = "sr", .column = 2, .text = "0x1a"},
    LookupCase{.code = "az", .column = 3, .text = "150"},
    LookupCase{.code = "af", .column = 3, .text = "141"},
    LookupCase{.code = "pt_BR", .column = 2, .text = "0x416"},
    LookupCase{.code = "pt_AO", .column = 0, .text = "Portuguese"},
    LookupCase{.code = "iw", .column = 0, .text = "Hebrew"},
    LookupCase{.code = "zu", .column = 2, .text = "0x35 "},
    LookupCase{.code = "zu", .column = 3, .text = "-1"},
    LookupCase{.code = "en", .column = 4, .text = ""},
    LookupCase{.code = "en", .column = -1, .text = ""},
    LookupCase{.code = "e", .column = 0, .text = ""},
    LookupCase{.code = "xx_YY", .column = 0, .text = ""}));

TEST(LanguageTableRows, AreReadRowByRowWithinTheTable)
{
    // The count comes first and ends the test when wrong, because the checks below take 113 for
    // the last row and 114 for the first one past the end.
    ASSERT_EQ(114, GetLanguageTableRows());
    EXPECT_EQ("Afrikaans", GetLanguageTableText(0, LANGUAGE_NAME));
    EXPECT_EQ("zu", GetLanguageTableText(113, LANGUAGE_ISO_CODE));
    EXPECT_EQ("", GetLanguageTableText(114, LANGUAGE_NAME));
    EXPECT_EQ("", GetLanguageTableText(-1, LANGUAGE_NAME));
    EXPECT_EQ("", GetLanguageTableText(0, 4));
    // Scripts put these texts into HEX_LANG and the Macintosh numbers.
    const std::regex windowsCode("0x[0-9a-f]{2,4} ?");
    // The whole text must match, so a number with a blank or a sign other than that of "-1" fails.
    // The row of zu is one that has "-1".
    const std::regex macCode("-1|[0-9]{1,3}");
    for (int row = 0; row < GetLanguageTableRows(); ++row) {
        // Read only to name the row in a failure message.
        const CStdStr code = GetLanguageTableText(row, LANGUAGE_ISO_CODE);
        EXPECT_TRUE(std::regex_match(GetLanguageTableText(row, LANGUAGE_WINDOWS_CODE), windowsCode)) << code;
        EXPECT_TRUE(std::regex_match(GetLanguageTableText(row, LANGUAGE_MAC_CODE), macCode)) << code;
    }
}

// A userLanguage of 0 means that the case sets no user language. The cases with an empty wanted
// code do set one, since the choice then rests on it.
struct ChooseCase {
    const char* name;
    std::vector<const char*> available;
    const char* wanted;
    LANGID userLanguage = 0;
    const char* chosen;
};

class ChoosingLanguage : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ChoosingLanguage, PicksTheBestAvailable)
{
    const auto& c = GetParam();
    // Must come before the call to ChooseLanguage, which falls back on the user's language when
    // nothing is wanted.
    if (c.userLanguage)
        SetUserLanguage(c.userLanguage);
    CStdStringList available;
    for (const char* code : c.available)
        available.Insert(code);
    EXPECT_EQ(c.chosen, ChooseLanguage(available, c.wanted));
}

// The cases fix an order of preference. The exact code wins, then its equivalents, then the
// language without its country, then English, then the first available. So he_IL is cut to he,
// whose equivalent iw is taken before en. The cut needs a two-letter language: deu_AT does not
// become de and ends at en. With an empty list the answer is still "en", so the result need not be
// in the list.
INSTANTIATE_TEST_SUITE_P(Cases, ChoosingLanguage, ::testing::Values(
    ChooseCase{.name = "LanguageOfTheCountry", .available = {"de", "en", "fr"}, .wanted = "de_AT", .chosen = "de"},
    ChooseCase{.name = "Equivalent", .available = {"nb", "en"}, .wanted = "no", .chosen = "nb"},
    ChooseCase{.name = "NoEnglishFirstAvailable", .available = {"fr", "it"}, .wanted = "pt", .chosen = "fr"},
    ChooseCase{.name = "NothingAvailable", .available = {}, .wanted = "pt", .chosen = "en"},
    ChooseCase{.name = "English", .available = {"de", "en"}, .wanted = "fr_CA", .chosen = "en"},
    ChooseCase{.name = "ExactWithCountry", .available = {"pt", "pt_BR"}, .wanted = "pt_BR", .chosen = "pt_BR"},
    ChooseCase{.name = "WantedAsGivenWhateverItsCase", .available = {"DE", "en"}, .wanted = "de", .chosen = "de"},
    ChooseCase{.name = "EquivalentCountry", .available = {"en", "zh_HK"}, .wanted = "zh_TW", .chosen = "zh_HK"},
    ChooseCase{.name = "EquivalentAfterTheCut", .available = {"en", "iw"}, .wanted = "he_IL", .chosen = "iw"},
    ChooseCase{.name = "GroupInItsOrder", .available = {"nn", "no"}, .wanted = "nb", .chosen = "nn"},
    ChooseCase{.name = "NoTwoLetterLanguage", .available = {"de", "en"}, .wanted = "deu_AT", .chosen = "en"},
    ChooseCase{.name = "UsersLanguage", .available = {"de", "fr"}, .wanted = "", .userLanguage = 0x040C,
               .chosen = "fr"},
    ChooseCase{.name = "UsersCountry", .available = {"pt", "pt_PT"}, .wanted = "", .userLanguage = 0x0816,
               .chosen = "pt_PT"}),
    [](const auto& info) { return std::string(info.param.name); });

// The code and the locale name are separate expectations because they can differ: 0x0809 gives
// en_GB as the code but en_UK as the locale name. A country of 0 stands for none chosen.
struct UserCase { LANGID language; const char* code; const char* localeName; int hlvCode; DWORD country = 0; };

class UserLanguage : public ::testing::TestWithParam<UserCase> {};

TEST_P(UserLanguage, ComesFromTheLocaleProfile)
{
    const auto& c = GetParam();
    QvLocaleProfile profile;
    profile.userLanguage = c.language;
    profile.country = c.country;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
    EXPECT_EQ(c.language, GetUserLangId());
    EXPECT_EQ(c.code, GetUserLanguageCode());
    EXPECT_EQ(c.localeName, GetUserLocaleName());
    EXPECT_EQ(c.hlvCode, GetUserHlvLangCode());
}

// The country changes the code alone: in the last case 41 turns de_DE into de_CH, while the locale
// name and the driver number stay those of 0x0407.
INSTANTIATE_TEST_SUITE_P(Cases, UserLanguage, ::testing::Values(
    UserCase{.language = 0x0407, .code = "de_DE", .localeName = "de_DE", .hlvCode = 2},
    UserCase{.language = 0x0809, .code = "en_GB", .localeName = "en_UK", .hlvCode = 0},
    UserCase{.language = 0x0416, .code = "pt_BR", .localeName = "pt_BR", .hlvCode = 21},
    UserCase{.language = 0x0404, .code = "zh_TW", .localeName = "zh_TW", .hlvCode = 14},
    UserCase{.language = 0x0C07, .code = "de_AT", .localeName = "de_AT", .hlvCode = 2},
    // The country the user chose, whatever the language's own.
    UserCase{.language = 0x0407, .code = "de_CH", .localeName = "de_DE", .hlvCode = 2, .country = 41}));

// Each "alpha_2" of an iso-codes JSON file with the "name" of its entry.
std::map<std::string, std::string> IsoAlpha2(const char* file)
{
    std::ifstream in(std::string("/usr/share/iso-codes/json/") + file);
    // An ASSERT cannot be used in a function that returns a value. A missing file gives an empty
    // map, at which the caller stops.
    EXPECT_TRUE(in) << file << " (Debian's iso-codes)";
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    std::map<std::string, std::string> codes;
    // Matches only braces with no others inside, so the enclosing object of the file is passed
    // over and each flat entry is found.
    const std::regex entry("\\{[^{}]*\\}");
    const std::regex alpha2("\"alpha_2\"\\s*:\\s*\"([^\"]*)\"");
    // The quote before the word keeps longer keys that end in "name", such as "official_name",
    // from matching.
    const std::regex name("\"name\"\\s*:\\s*\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it) {
        // The match results point into this string, so it has to be a variable that outlives them.
        const std::string object = it->str();
        std::smatch code, named;
        // Entries lacking a two-letter code, as many ISO 639-2 languages do, are left out.
        if (std::regex_search(object, code, alpha2) && std::regex_search(object, named, name))
            codes[code[1]] = named[1];
    }
    return codes;
}

// Whatever is not an ASCII letter ends a word: "Spanish; Castilian" gives Spanish and Castilian,
// so a table name may match either.
std::set<std::string> Words(const std::string& text)
{
    std::set<std::string> words;
    const std::regex word("[A-Za-z]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.insert(it->str());
    return words;
}

TEST(LanguageTableCodes, AreIso639LanguagesWithIso3166Countries)
{
    const auto languages = IsoAlpha2("iso_639-2.json");
    const auto countries = IsoAlpha2("iso_3166-1.json");
    ASSERT_FALSE(languages.empty());
    ASSERT_FALSE(countries.empty());
    // Codes ISO withdrew, which the table keeps beside their successors.
    const std::map<std::string, std::string> withdrawn = {{"iw", "he"}, {"in", "id"}, {"ji", "yi"}};
    // The table's older English names of languages ISO names otherwise.
    const std::map<std::string, std::string> olderNames = {
        {"Farsi", "Persian"}, {"Byelorussian", "Belarusian"}, {"Cambodian", "Khmer"}, {"Rhaeto", "Romansh"}};
    for (int row = 0; row < GetLanguageTableRows(); ++row) {
        const std::string code = GetLanguageTableText(row, LANGUAGE_ISO_CODE);
        const std::string name = GetLanguageTableText(row, LANGUAGE_NAME);
        // Without an underscore find gives npos and substr keeps the whole code: "pt_BR" becomes
        // "pt", "zu" stays "zu".
        std::string language = code.substr(0, code.find('_'));
        if (code.find('_') != std::string::npos) {
            EXPECT_TRUE(countries.count(code.substr(code.find('_') + 1))) << code;
        }
        // A withdrawn code must be absent from ISO's list, and its row must have the same name as
        // its successor's. The successor then replaces it for the checks below: iw goes on as he.
        if (auto successor = withdrawn.find(language); successor != withdrawn.end()) {
            EXPECT_FALSE(languages.count(language)) << code << " is current again";
            EXPECT_EQ(LookupLanguageTable(successor->second, LANGUAGE_NAME), name) << code;
            language = successor->second;
        }
        auto iso = languages.find(language);
        // Fatal, because the iterator is dereferenced below; the rows after a failing one are not
        // checked.
        ASSERT_NE(languages.end(), iso) << code << " (" << name << ") is no ISO 639 language";
        // Cuts the name at a blank, parenthesis or hyphen: "Chinese (Traditional)" is compared as
        // "Chinese". The keys of olderNames are such first words, so a new one must be cut the
        // same way.
        std::string first = name.substr(0, name.find_first_of(" (-"));
        if (auto older = olderNames.find(first); older != olderNames.end())
            first = older->second;
        EXPECT_TRUE(Words(iso->second).count(first)) << code << ": the table says " << name << ", ISO "
                                                     << iso->second;
    }
}

} // namespace
