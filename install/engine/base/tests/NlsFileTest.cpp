// The engine's texts in one language: which language file a request loads,
// what a text reference and a system variable become on the package's 32-bit
// terminal server, and that texts naming texts, signs without a partner and
// values holding the signs come out bounded and as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/IniFile.h"
#include "base/NlsFile.h"
#include "base/Resolver.h"
#include "base/SystemPath.h"
#include "base/SystemVariable.h"
#include "base/TextLimits.h"
#include "platform/win32/Environment.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "testing/MachineFolder.h"

namespace {

// The folder lies under the working directory that NlsFixture::SetUp sets, C:\Media\install. Apart
// from the sample medium, the cases write their language files here.
const char kNls[] = "C:\\Media\\install\\Config\\nls";

std::string NlsPath(const std::string& file)
{
    return std::string(kNls) + "\\" + file;
}

// The text in UTF-16LE behind the mark FF FE, as editors save a translation.
std::string Utf16File(const std::string& utf8)
{
    // The literal holds no zero byte, so building the string from a C string keeps both bytes of
    // the mark.
    std::string bytes("\xFF\xFE");
    for (size_t at = 0; at < utf8.size();) {
        const unsigned char lead = (unsigned char)utf8[at];
        unsigned code = lead;
        size_t length = 1;
        // Only forms of one, two and three bytes are decoded, so a text must stay within U+FFFF; a
        // character above it would need a surrogate pair, which is not built here.
        if (lead >= 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            code = lead & 0x1F;
            length = 2;
        }
        // Each further byte adds six bits. For E3 82 BB the lead gives 3, then 3 << 6 | 02 is C2,
        // then C2 << 6 | 3B is 30BB, one Japanese letter.
        for (size_t i = 1; i < length; ++i)
            code = (code << 6) | ((unsigned char)utf8[at + i] & 0x3F);
        // Little-endian, so the low byte goes first: 30BB is written as BB 30, and a plain "S" as
        // 53 00.
        bytes += (char)(code & 0xFF);
        bytes += (char)(code >> 8);
        at += length;
    }
    return bytes;
}

void SetUserLanguage(LANGID id)
{
    // The profile starts from its defaults and only the user's language is changed, so nothing of
    // an earlier profile is carried over.
    QvLocaleProfile profile;
    profile.userLanguage = id;
    // A failed ASSERT leaves only this helper, not the case that called it: the case goes on with
    // the old profile and is reported as failed.
    ASSERT_TRUE(QvSetLocaleProfile(profile));
}

// An environment variable of the process for one case.
class ScopedVariable
{
public:
    // The name is kept as a pointer and used again in the destructor, so it must outlive the
    // object; the cases pass a literal.
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        char old[1024] = {};
        const DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
        // The call returns the length without the terminator when the value fits, the size needed
        // when it does not, and 0 for a variable that is missing. Only a value of 1 to 1023
        // characters is kept for putting back.
        m_had = length > 0 && length < sizeof old;
        m_old = old;
        SetEnvironmentVariableA(name, value.c_str());
    }
    // A null value removes the variable, which is different from setting it to an empty one. The
    // destructor also runs when an EXPECT of the case has failed.
    ~ScopedVariable() { SetEnvironmentVariableA(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Base of all cases here, the parameterized ones included. A derived fixture that needs a SetUp of
// its own has to call this one, or its case runs without the machine's environment and folder.
class NlsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        // The system variable cases expect CD_ROOT_DIR to be C:\Media, the folder above this one,
        // so both change together.
        SetEngineWorkingDirectory("C:\\Media\\install");
    }
    // Being a member, it exists before SetUp runs and ends with the case, so its text can be read
    // for as long as the test body runs.
    fixtures::CaseLog m_log;
};

// ---- Which language a request loads -------------------------------------------

struct ChoiceCase {
    const char* name;
    // Files to write into the language folder. Their content is only a title made from their own
    // name, so the title found later tells which file was read.
    std::vector<std::string> files;
    // Content of LangConv.ini. Left empty, no such file is written, and the request is used
    // without a conversion.
    std::string langConv = "";
    // What the caller asks for: a language code, a Windows identifier in decimal digits, or
    // nothing, which stands for the user's language.
    std::string requested;
    // Where the request names a language itself, this is mostly a different one, so that a result
    // taken from the user by mistake shows.
    LANGID userLanguage;
    bool loaded;
    std::string language;
    std::string hexLanguage;
    // Expected text of Setup.Title. A text that is not found comes back as its reference between
    // two # signs.
    std::string title;
    // Expected end of a log line, without the line break. Empty means that the log is not looked
    // at, not that it must be empty.
    std::string logLine = "";
};

// googletest finds this function through the type's namespace and prints the case's name in place
// of the raw bytes of the struct. The instantiation passes no name function, so the cases are
// numbered and this is where the name shows up.
void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class LanguageChoice : public NlsFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, LoadsTheFileOfTheChosenLanguage)
{
    const auto& c = GetParam();
    // The user's language has to be set before the load, because an empty request is answered from
    // it.
    SetUserLanguage(c.userLanguage);
    // The shared file is there in each case, also in NoLanguageFile, where the load must still
    // fail: it does not count as a language.
    fixtures::Put(NlsPath("Common.nls"), "[Global]\nTitle=common title\n[Common]\nName=shared\n");
    // The title is the name up to the first dot: de_DE.nls gets "de_DE", and .de.nls an empty
    // title.
    for (const std::string& file : c.files)
        fixtures::Put(NlsPath(file), "[Setup]\nTitle=" + file.substr(0, file.find('.')) + "\n");
    if (!c.langConv.empty())
        fixtures::Put(NlsPath("LangConv.ini"), c.langConv);
    PathObject directory;
    directory.SetDirectory(kNls);

    EXPECT_EQ(c.loaded, NlsFile::InitializeFromFiles(directory, c.requested));
    // After a failed load both the language and its code are expected to be empty, so a caller can
    // tell that nothing was chosen.
    EXPECT_EQ(c.language, GetNlsLanguage());
    EXPECT_EQ(c.hexLanguage, GetHexLanguage());
    EXPECT_EQ(c.title, NlsFile::Lookup("Setup.Title"));
    // Shows whether Common.nls was read along with the language. When no language is found, its
    // texts must not be there either, and the lookup gives the marked reference.
    EXPECT_EQ(c.loaded ? "shared" : "#Common.Name#", NlsFile::Lookup("Common.Name"));
    if (!c.logLine.empty()) {
        // The line break directly behind the text pins the end of the line, while anything may
        // stand in front of it.
        EXPECT_NE(std::string::npos, m_log.Text().find(c.logLine + "\r\n")) << m_log.Text();
    }
}

// 1031 is 0x0407, German in Germany; the user there is French (0x040C), so de_DE can only come
// from the request. ja_JP has no file of its own and ends at ja. In the 1031x case the user is
// German and de_DE.nls exists, yet English is expected: an unusable request falls back on English
// and not on the user. With ar.sample.nls the language counts as ar, but the text inside that file
// is not found, while the shared texts are.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageChoice, ::testing::Values(
    ChoiceCase{.name = "WindowsIdentifierInDecimal", .files = {"de_DE.nls", "de.nls", "en.nls"},
               .requested = "1031", .userLanguage = 0x040C, .loaded = true, .language = "de_DE",
               .hexLanguage = "0007", .title = "de_DE"},
    ChoiceCase{.name = "ConversionFileSubstitutes", .files = {"nb.nls", "no.nls", "en.nls"},
               .langConv = "[Conversion]\nnb=no\n", .requested = "nb", .userLanguage = 0x0409, .loaded = true,
               .language = "no", .hexLanguage = "0014", .title = "no",
               .logLine = "- Passed in language: nb, using language no"},
    // The language table has no row of its own for "nb".
    ChoiceCase{.name = "ConversionOfOtherLanguagesOnly", .files = {"nb.nls", "no.nls", "en.nls"},
               .langConv = "[Conversion]\nsv=no\n", .requested = "nb", .userLanguage = 0x0409, .loaded = true,
               .language = "nb", .hexLanguage = "0000", .title = "nb"},
    ChoiceCase{.name = "EmptyRequestIsTheUsersLanguage", .files = {"fr.nls", "de.nls", "en.nls"},
               .requested = "", .userLanguage = 0x040C, .loaded = true, .language = "fr", .hexLanguage = "000c",
               .title = "fr"},
    ChoiceCase{.name = "CountryFallsBackOnItsLanguage", .files = {"ja.nls", "en.nls"}, .requested = "ja_JP",
               .userLanguage = 0x0409, .loaded = true, .language = "ja", .hexLanguage = "0011", .title = "ja"},
    ChoiceCase{.name = "UnknownFallsBackOnEnglish", .files = {"ar.nls", "en.nls"}, .requested = "xx",
               .userLanguage = 0x0409, .loaded = true, .language = "en", .hexLanguage = "0009", .title = "en"},
    // "1031x" is no identifier, so it is not German.
    ChoiceCase{.name = "DigitsFollowedByMoreAreNoIdentifier", .files = {"de_DE.nls", "en.nls"},
               .requested = "1031x", .userLanguage = 0x0407, .loaded = true, .language = "en",
               .hexLanguage = "0009", .title = "en"},
    // The shared and the edition's files and a hidden one are no languages.
    ChoiceCase{.name = "NoLanguageFile", .files = {"OEM.nls", ".de.nls"}, .requested = "de",
               .userLanguage = 0x0407, .loaded = false, .language = "", .hexLanguage = "",
               .title = "#Setup.Title#", .logLine = "NlsFile::InitializeFromFiles: cannot load languagede"},
    ChoiceCase{.name = "NameBeforeTheFirstDot", .files = {"ar.sample.nls"}, .requested = "ar",
               .userLanguage = 0x0409, .loaded = true, .language = "ar", .hexLanguage = "0001", .title = "#Setup.Title#"}));

TEST_F(NlsFixture, CommonAndEditionTextsAddToTheLanguageAndWinRepeats)
{
    // Setup.Edition stands in all three files, so its value shows who wins: the edition's file
    // over the shared one, and that one over the language. OnlyHere and Shared each stand in a
    // single file and must survive the merging.
    fixtures::Put(NlsPath("de.nls"), "[Setup]\nTitle=Einrichtung\nEdition=Sprache\nOnlyHere=de\n");
    fixtures::Put(NlsPath("Common.nls"), "[Setup]\nEdition=Gemeinsam\nShared=aus Common\n");
    fixtures::Put(NlsPath("OEM.nls"), "[Setup]\nEdition=Ausgabe X\n[Oem]\nName=X\n");
    PathObject directory;
    directory.SetDirectory(kNls);
    ASSERT_TRUE(NlsFile::InitializeFromFiles(directory, "de"));

    // The reference in lower case checks that sections and keys are found without regard to case.
    const std::pair<const char*, const char*> texts[] = {
        {"Setup.Title", "Einrichtung"}, {"Setup.Edition", "Ausgabe X"}, {"setup.onlyhere", "de"},
        {"Setup.Shared", "aus Common"}, {"Oem.Name", "X"}};
    for (const auto& [reference, text] : texts)
        EXPECT_EQ(text, NlsFile::Lookup(reference)) << reference;
}

// A translation saved as UTF-16 reads as the ANSI files do, in UTF-8.
TEST_F(NlsFixture, ReadsUtf16LanguageFiles)
{
    // Utf16File decodes these literals as UTF-8, and the expected titles are compared byte by
    // byte, so the source has to be compiled with UTF-8 strings.
    const std::string german = "[Setup]\r\nTitle=Größe über alles\r\n";
    const std::string japanese = "[Setup]\r\nTitle=セットアップ\r\n";
    fixtures::Put(NlsPath("de.nls"), Utf16File(german));
    fixtures::Put(NlsPath("ja.nls"), Utf16File(japanese));
    fixtures::Put(NlsPath("OEM.nls"), Utf16File("[Oem]\r\nName=Édition\r\n"));
    PathObject directory;
    directory.SetDirectory(kNls);
    const std::pair<const char*, const char*> languages[] = {{"de", "Größe über alles"}, {"ja", "セットアップ"}};
    // Both languages are loaded in one case: the second load must replace the German title, and
    // the edition's file must be read again with it.
    for (const auto& [language, title] : languages) {
        ASSERT_TRUE(NlsFile::InitializeFromFiles(directory, language));
        EXPECT_EQ(title, NlsFile::Lookup("Setup.Title")) << language;
        EXPECT_EQ("Édition", NlsFile::Lookup("Oem.Name")) << language;
    }
}

// The build's sample medium in each of its languages, from its ANSI files
// and from their UTF-16 twins (which have no shared or edition's files beside
// them): every text is found, names only texts that exist, and leaves only
// its conversions for the caller.
TEST_F(NlsFixture, LoadsEachLanguageOfTheSampleMedium)
{
    // The path of the build gets a drive letter and backslashes, so that the engine is handed a
    // Windows path.
    std::string media = "Z:" + std::string(QV_INSTALL_MEDIA_DIR);
    std::replace(media.begin(), media.end(), '/', '\\');
    PathObject nls, twins;
    nls.SetDirectory(media + "\\install\\config\\nls");
    twins.SetDirectory(media + "\\utf16\\install\\config\\nls");
    const std::pair<const char*, const char*> languages[] = {
        {"en", "0009"}, {"de", "0007"}, {"fr", "000c"}, {"ar", "0001"}, {"ja", "0011"}};
    for (const auto& [code, hex] : languages) {
        SCOPED_TRACE(code);
        // The twins are loaded first and their texts kept, because the next load replaces the
        // language's texts. The names of the sections and keys come from the ANSI file, so a text
        // missing in the twin shows up as a difference.
        ASSERT_TRUE(NlsFile::InitializeFromFiles(twins, code));
        const IniFile file(nls.GetDirectory() + "\\" + code + ".nls", false);
        // Without this check an unreadable or nearly empty file would leave the loops below with
        // nothing to compare, and the case would pass.
        ASSERT_GT(file.GetSections().size(), 3u);
        // GetText is used here because the conversions are counted in the text as written, before
        // its references are replaced.
        std::map<std::string, CStdStr> twinTexts;
        for (const auto& section : file.GetSections())
            for (const auto& [key, value] : section->GetValues())
                twinTexts[section->GetName() + "." + key] = NlsFile::GetText(section->GetName() + "." + key);

        ASSERT_TRUE(NlsFile::InitializeFromFiles(nls, code));
        EXPECT_EQ(code, GetNlsLanguage());
        EXPECT_EQ(hex, GetHexLanguage());
        for (const auto& [reference, twinText] : twinTexts) {
            // The twins have no shared or edition's file beside them, so this also demands that
            // those files repeat no key of a language file on the sample medium.
            EXPECT_EQ(twinText, NlsFile::GetText(reference)) << reference;
            const CStdStr text = NlsFile::Lookup(reference);
            // A # would be the mark of a missing text and a $ the rest of an unknown or broken
            // variable. No text of the medium may therefore use either sign for itself.
            EXPECT_EQ(std::string::npos, text.find_first_of("#$")) << reference << ": " << text;
            size_t conversions = 0;
            for (size_t at = twinText.find("%s"); at != std::string::npos; at = twinText.find("%s", at + 2))
                ++conversions;
            // Each % that is left must belong to a %s of the text itself. A text with one %s and
            // one reference holds three % signs as written and one when resolved; a reference that
            // stayed would leave all three.
            EXPECT_EQ(conversions, (size_t)std::count(text.begin(), text.end(), '%')) << reference << ": " << text;
        }
        // The edition's name, read last, wins over the shared one.
        EXPECT_NE(std::string::npos, NlsFile::Lookup("Setup.Product").find("Quorvane Sample Edition"));
        EXPECT_NE(std::string::npos, NlsFile::Lookup("Setup.Target").find("C:\\Program Files\\Quorvane"));
        // In the file a line break is written as a backslash and an n, since a value takes up one
        // line; the lookup has to give the real character.
        EXPECT_NE(std::string::npos, NlsFile::Lookup("Setup.Welcome").find('\n'));
    }
}

// ---- The current language and its code ----------------------------------------

TEST_F(NlsFixture, LanguageCodeFollowsEachLanguageSet)
{
    // Nothing is set in a fresh case, whatever an earlier case loaded.
    EXPECT_EQ("", GetHexLanguage());
    EXPECT_EQ("", GetNlsLanguage());
    fixtures::Put(NlsPath("de.nls"), "[Setup]\nTitle=Einrichtung\n");
    fixtures::Put(NlsPath("extra.nls"), "[Setup]\nMore=mehr\n");

    // The code has four hex digits in lower case. With a country it carries the country's part, as
    // 0804 for zh_CN; a language alone has only the primary part, as 0007 for de.
    const std::pair<const char*, const char*> codes[] = {
        {"de", "0007"}, {"zh_CN", "0804"}, {"pt_BR", "0416"}, {"sr", "001a"},
        // The table writes this code with a space behind it.
        {"zu", "0035"}};
    for (const auto& [language, code] : codes) {
        // The same file is set under each language, so the code can only follow from the language
        // passed and not from the file's name.
        SetCurrentLanguage(NlsPath("de.nls"), language);
        EXPECT_EQ(code, GetHexLanguage()) << language;
        EXPECT_EQ(language, GetNlsLanguage());
    }
    // A file without a language adds its texts and keeps the language.
    SetCurrentLanguage(NlsPath("extra.nls"), "");
    // 0035 belongs to the last row of the table above, so a row added behind it changes what is
    // expected here.
    EXPECT_EQ("0035", GetHexLanguage());
    // The last pass of the loop loaded this title, and the second file must not have removed it.
    EXPECT_EQ("Einrichtung", NlsFile::Lookup("Setup.Title"));
    EXPECT_EQ("mehr", NlsFile::Lookup("Setup.More"));
    // Another language starts from no texts.
    SetCurrentLanguage(NlsPath("extra.nls"), "de");
    // The language goes from zu to de, which drops the earlier texts. The file now loaded holds
    // only Setup.More, so the title is missing.
    EXPECT_EQ("#Setup.Title#", NlsFile::Lookup("Setup.Title"));
    EXPECT_EQ("0007", GetHexLanguage());
}

// Runs after the case above: the state it left is gone.
TEST_F(NlsFixture, NextCaseStartsWithoutLanguage)
{
    // The check has force only when LanguageCodeFollowsEachLanguageSet ran before it in the same
    // process; run alone, the case passes without showing anything about the reset.
    EXPECT_EQ("", GetHexLanguage());
    EXPECT_EQ("#Setup.More#", NlsFile::Lookup("Setup.More"));
}

// ---- What texts become ---------------------------------------------------------

const char kGerman[] =
    "[Global]\n"
    "Title=Globaler Titel\n"
    ".Title=Punkt-Titel\n"
    "Self=ich und %Self%\n"
    "Ping=ping %Pong%\n"
    "Pong=pong %Ping%\n"
    "[Setup]\n"
    "Title=Einrichtung\n"
    "Welcome=Willkommen bei %Setup.Title%\n"
    "Lines=eins\\nzwei\n"
    "Fonts=$WINDOWS_DIR$\\Fonts\n"
    "Log=Protokoll in $TEMP_DIR$\n"
    "Progress=%u von %u Dateien f\xC3\xBCr %Setup.Title%\n"
    "Format=Datei %s von %u\n";

struct TextCase {
    const char* name;
    // Handed to ResolveText as a free text, so plain words, references and variables may be mixed
    // in it.
    std::string text;
    std::string resolved;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextResolution : public NlsFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextResolution, GivesTheTextWithReferencesAndVariablesReplaced)
{
    const auto& c = GetParam();
    fixtures::Put(NlsPath("de.nls"), kGerman);
    SetCurrentLanguage(NlsPath("de.nls"), "de");
    // ResolveText takes no resolver: references are looked up in the language texts just loaded.
    EXPECT_EQ(c.resolved, Resolver::ResolveText(c.text));
}

// Two signs count as a pair only if a name stands between them: in "100% von %Setup.Title%" the
// blanks rule out the first pair, and the search goes on at the second %. The same keeps C$ in
// front of a variable. A missing text leaves its marked reference, an unknown variable leaves
// nothing. For "%Ping%/%Pong%", Ping leads to Pong, which finds Ping still open and keeps
// "%Ping%"; that Pong, "pong %Ping%", is then used again behind the slash.
INSTANTIATE_TEST_SUITE_P(Cases, TextResolution, ::testing::Values(
    TextCase{.name = "SectionAndKey", .text = "%Setup.Title%", .resolved = "Einrichtung"},
    TextCase{.name = "KeyAloneIsGlobal", .text = "%Title%", .resolved = "Globaler Titel"},
    TextCase{.name = "LeadingDotIsPartOfTheKey", .text = "%.Title%", .resolved = "Punkt-Titel"},
    TextCase{.name = "MissingText", .text = "[%Msg.Missing%]", .resolved = "[#Msg.Missing#]"},
    TextCase{.name = "TextNamingText", .text = "%Setup.Welcome%!", .resolved = "Willkommen bei Einrichtung!"},
    TextCase{.name = "LineBreak", .text = "%Setup.Lines%", .resolved = "eins\nzwei"},
    TextCase{.name = "VariableInText", .text = "%Setup.Fonts%", .resolved = "C:\\Windows\\Fonts"},
    TextCase{.name = "Variable", .text = "$WINDOWS_DIR$\\Fonts", .resolved = "C:\\Windows\\Fonts"},
    TextCase{.name = "VariableInLowerCase", .text = "$windows_dir$\\Fonts", .resolved = "C:\\Windows\\Fonts"},
    TextCase{.name = "UnknownVariable", .text = "$NOSUCH$x", .resolved = "x"},
    TextCase{.name = "TheLanguage", .text = "nls\\$LANGUAGE$.nls", .resolved = "nls\\de.nls"},
    TextCase{.name = "TextNamingItself", .text = "%Self%", .resolved = "ich und %Self%"},
    // Each value is worked out once per text: where the circle is cut
    // depends on where the text enters it first.
    TextCase{.name = "TextsNamingEachOther", .text = "%Ping%/%Pong%", .resolved = "ping pong %Ping%/pong %Ping%"},
    TextCase{.name = "TextsNamingEachOtherFromTheOtherEnd", .text = "%Pong%", .resolved = "pong ping %Pong%"},
    // Signs without a partner, in shares, percentages and conversions.
    TextCase{.name = "AdministrativeShare", .text = "\\\\server\\C$\\$WINDOWS_DIR$",
             .resolved = "\\\\server\\C$\\C:\\Windows"},
    TextCase{.name = "ShareAlone", .text = "\\\\server\\C$", .resolved = "\\\\server\\C$"},
    TextCase{.name = "TwoShares", .text = "\\\\a\\C$ \\\\b\\D$", .resolved = "\\\\a\\C$ \\\\b\\D$"},
    TextCase{.name = "Percentage", .text = "100% von %Setup.Title%", .resolved = "100% von Einrichtung"},
    TextCase{.name = "ConversionsOfAFormat", .text = "%Setup.Format%", .resolved = "Datei %s von %u"},
    TextCase{.name = "FormatAndReference", .text = "%Setup.Progress%",
             .resolved = "%u von %u Dateien f\xC3\xBCr Einrichtung"},
    TextCase{.name = "LoneSigns", .text = "50% $ %", .resolved = "50% $ %"},
    TextCase{.name = "EmptyPairs", .text = "%%$$", .resolved = "%%$$"}));

// What a folder's value inserts is never scanned again: a user folder "svc$"
// or "a%Title%b" reaches the text as it is.
struct InsertedCase {
    const char* name;
    // Value for the variable TMP, which reaches the text through $TEMP_DIR$.
    std::string temp;
    std::string text;
    std::string resolved;
};

void PrintTo(const InsertedCase& c, std::ostream* out)
{
    *out << c.name;
}

class InsertedValue : public NlsFixture, public ::testing::WithParamInterface<InsertedCase> {};

TEST_P(InsertedValue, StaysAsItIs)
{
    const auto& c = GetParam();
    fixtures::Put(NlsPath("de.nls"), kGerman);
    SetCurrentLanguage(NlsPath("de.nls"), "de");
    // Set before the text is resolved and put back at the end of the case, so the odd folder stays
    // within it.
    ScopedVariable tmp("TMP", c.temp);
    EXPECT_EQ(c.resolved, Resolver::ResolveText(c.text));
    // ExpandSystemVariables replaces only the $ variables, so a text with a % reference is left
    // out; for the others both ways must give the same.
    if (c.text.find('%') == std::string::npos) {
        EXPECT_EQ(c.resolved, ExpandSystemVariables(c.text));
    }
}

// A second scan would turn x$WINDOWS_DIR$ into xC:\Windows and a%Title%b into "aGlobaler Titelb".
// The last case brings the folder in through Setup.Log, one text deeper, where its value is
// inserted twice: into that text and then into the outer one.
INSTANTIATE_TEST_SUITE_P(Cases, InsertedValue, ::testing::Values(
    InsertedCase{.name = "DollarBeforeAVariable", .temp = "C:\\Users\\svc$\\Temp",
                 .text = "$TEMP_DIR$\\$LANGUAGE$.log", .resolved = "C:\\Users\\svc$\\Temp\\de.log"},
    InsertedCase{.name = "DollarPairInValue", .temp = "C:\\Users\\x$WINDOWS_DIR$",
                 .text = "$TEMP_DIR$", .resolved = "C:\\Users\\x$WINDOWS_DIR$"},
    InsertedCase{.name = "ReferenceInValue", .temp = "C:\\Users\\a%Title%b\\Temp",
                 .text = "$TEMP_DIR$", .resolved = "C:\\Users\\a%Title%b\\Temp"},
    InsertedCase{.name = "ReferenceInValueOfAText", .temp = "C:\\Users\\a%Title%b\\Temp",
                 .text = "%Setup.Log%", .resolved = "Protokoll in C:\\Users\\a%Title%b\\Temp"}));

// A text two levels below another expands as the text itself does.
TEST_F(NlsFixture, LookupGivesTheResolvedText)
{
    fixtures::Put(NlsPath("de.nls"), kGerman);
    SetCurrentLanguage(NlsPath("de.nls"), "de");
    EXPECT_EQ("Willkommen bei Einrichtung", NlsFile::Lookup("Setup.Welcome"));
    EXPECT_EQ("Einrichtung", NlsFile::Lookup("setup.title"));
    EXPECT_EQ("#Msg.Missing#", NlsFile::Lookup("Msg.Missing"));
    // A key that begins with a dot is looked up and marked with its dot, since the dot is part of
    // the name and not an empty section.
    EXPECT_EQ("#.Missing#", NlsFile::Lookup(".Missing"));
}

// A resolver of the components answers names of its own and hands the rest
// to the language texts.
class ComponentResolver : public Resolver
{
public:
    // Returns the raw text, not the finished one: what it gives is expanded afterwards with the
    // same resolver, so an answer may hold references.
    CStdStr Lookup(const CStdStr& name) const override
    {
        if (name.CompareNoCase("PrinterName") == 0)
            return "%Setup.Title% Drucker";
        // The single $ stands here on purpose: in the case below a variable follows it, and the
        // two must not be taken for a pair.
        if (name.CompareNoCase("Port") == 0)
            return "\\\\host\\C$";
        // Without handing on, the %Setup.Title% inside the printer's name would not be found,
        // because nested references come through this method too.
        return Resolver::Lookup(name);
    }
};

TEST_F(NlsFixture, DerivedResolverAnswersItsNamesAndExpandsTheirTexts)
{
    fixtures::Put(NlsPath("de.nls"), kGerman);
    SetCurrentLanguage(NlsPath("de.nls"), "de");
    const ComponentResolver resolver;
    // PrinterName becomes "%Setup.Title% Drucker" and then "Einrichtung Drucker", while the $ of
    // the port stays and the variable behind it is still replaced.
    EXPECT_EQ("Einrichtung Drucker an \\\\host\\C$ (C:\\Windows)",
              Resolver::Resolve("%PrinterName% an %Port% ($WINDOWS_DIR$)", resolver));
    EXPECT_EQ("Willkommen bei Einrichtung", Resolver::Resolve("%Setup.Welcome%", resolver));
}

// ---- Texts naming texts, bounded -----------------------------------------------

TEST_F(NlsFixture, ChainOfTextsEndsBelowTheDepthBound)
{
    std::string file = "[Chain]\n";
    // Gives lines such as "T1=1 %Chain.T2%" up to "T39=39 %Chain.T40%", so the numbers in the
    // result show how deep the expansion went.
    for (int level = 1; level < 40; ++level)
        file += "T" + std::to_string(level) + "=" + std::to_string(level) + " %Chain.T" + std::to_string(level + 1)
              + "%\n";
    file += "T40=end\n";
    fixtures::Put(NlsPath("de.nls"), file);
    SetCurrentLanguage(NlsPath("de.nls"), "de");

    // Eight levels are followed to their end.
    EXPECT_EQ("33 34 35 36 37 38 39 end", Resolver::ResolveText("%Chain.T33%"));
    // Forty are not, and what is left stays a reference.
    const CStdStr deep = Resolver::ResolveText("%Chain.T1%");
    // Searching backwards from position 0 tests only the start of the string. At least the first
    // eight levels must be there; the exact depth is left open.
    EXPECT_EQ(0u, deep.rfind("1 2 3 4 5 6 7 8 ", 0)) << deep;
    EXPECT_EQ(std::string::npos, deep.find("end")) << deep;
    // The expansion stops at a reference that is kept whole, so its closing % is the last
    // character.
    EXPECT_EQ('%', deep.back()) << deep;
}

// Each level names the next four times: followed naively, twelve levels are
// 4^12 copies of the last text.
TEST_F(NlsFixture, TextsNamingOthersManyTimesEndQuicklyAndBounded)
{
    std::string file = "[Global]\n";
    // L0 to L11 each name the next text four times. Without a bound, the ten digits of L12 would
    // come to 16,777,216 copies or about 168 million characters.
    for (int level = 0; level < 12; ++level) {
        const std::string next = "%L" + std::to_string(level + 1) + "%";
        file += "L" + std::to_string(level) + "=" + next + next + next + next + "\n";
    }
    file += "L12=0123456789\n";
    fixtures::Put(NlsPath("de.nls"), file);
    SetCurrentLanguage(NlsPath("de.nls"), "de");

    const CStdStr resolved = Resolver::ResolveText("%L0%");
    EXPECT_LE(resolved.size(), GetTextLimits().maxLineLength + 4);
    // The text starts with digits only if L12 was reached, so the depth bound must let these
    // thirteen levels through and the length has to be what ends the growth.
    EXPECT_EQ(0u, resolved.rfind("01234567890123456789", 0)) << resolved.substr(0, 40);
}

// ---- System variables on the package's terminal server ------------------------

struct VariableCase {
    // Serves both as the printed name of the case and as the name of the variable that is asked
    // for.
    const char* name;
    std::string value;
};

void PrintTo(const VariableCase& c, std::ostream* out)
{
    *out << c.name;
}

// "{account}" and "{computer}" (in lower case) filled in for this run.
std::string Fill(std::string text)
{
    // A NetBIOS computer name has at most 15 characters, so a longer host name is cut before it is
    // compared.
    std::string computer = QvComputerName().substr(0, 15);
    for (char& c : computer)
        c = (char)std::tolower((unsigned char)c);
    const std::pair<std::string, std::string> names[] = {{"{account}", QvAccountName()}, {"{computer}", computer}};
    // The search starts at the front again after each replacement, so a value must not contain its
    // own placeholder, or the loop would not end.
    for (const auto& [name, value] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name))
            text.replace(at, name.size(), value);
    return text;
}

class SystemVariable : public NlsFixture, public ::testing::WithParamInterface<VariableCase> {};

TEST_P(SystemVariable, IsTheValueOfTheRunningSystem)
{
    const auto& c = GetParam();
    // The user's language and the loaded one differ on purpose: HEX_LANG is expected to follow the
    // user as 0x407, and LANGUAGE the loaded texts as fr_CA.
    SetUserLanguage(0x0407);
    fixtures::Put(NlsPath("fr_CA.nls"), "[Setup]\nTitle=Installation\n");
    SetCurrentLanguage(NlsPath("fr_CA.nls"), "fr_CA");
    EXPECT_EQ(Fill(c.value), GetSystemVariable(c.name));
    // The brackets show that the text around a variable is kept; for NOSUCH, whose value is empty,
    // just "<>" remains.
    EXPECT_EQ("<" + Fill(c.value) + ">", ExpandSystemVariables(std::string("<$") + c.name + "$>"));
}

// These are the folders of a 32-bit system: Program Files has no "(x86)" behind it, and the
// printer drivers lie under W32X86. Windows_Dir repeats WINDOWS_DIR in mixed case, since names are
// found without regard to case.
INSTANTIATE_TEST_SUITE_P(X86Machine, SystemVariable, ::testing::Values(
    VariableCase{.name = "WINDOWS_DRIVE", .value = "C:"},
    VariableCase{.name = "WINDOWS_DIR", .value = "C:\\Windows"},
    VariableCase{.name = "SYSTEM_DIR", .value = "C:\\Windows\\System32"},
    VariableCase{.name = "PROGRAMFILES_DIR", .value = "C:\\Program Files"},
    VariableCase{.name = "SYSTEMFONTS_DIR", .value = "C:\\Windows\\Fonts"},
    VariableCase{.name = "TEMP_DIR", .value = "C:\\Users\\{account}\\AppData\\Local\\Temp"},
    VariableCase{.name = "CD_ROOT_DIR", .value = "C:\\Media"},
    VariableCase{.name = "SENDTO_DIR", .value = "C:\\Users\\{account}\\AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
    VariableCase{.name = "DRIVER_MULTI_OS_DIR", .value = "C:\\Windows\\System32\\spool\\drivers\\W32X86\\3"},
    VariableCase{.name = "COMMONFILES_DIR", .value = "C:\\Program Files\\Common Files"},
    VariableCase{.name = "LANGUAGE", .value = "fr_CA"},
    VariableCase{.name = "COMPUTER_NAME", .value = "{computer}"},
    VariableCase{.name = "HEX_LANG", .value = "0x407"},
    VariableCase{.name = "HLV_LANG_CODE", .value = "2"},
    VariableCase{.name = "Windows_Dir", .value = "C:\\Windows"},
    VariableCase{.name = "NOSUCH", .value = ""}));

} // namespace
