/*
 * Keeps one process-wide table of texts with the language they are in and its hexadecimal code.
 * InitializeFromFiles settles the language by substitution, by decimal identifier and by choice
 * among the files present, then loads three files through SetCurrentLanguage. GetText takes a text
 * from the table, and Lookup passes that text on to the resolver.
 */
#include "base/NlsFile.h"

#include "base/DebugLog.h"
#include "base/FileFind.h"
#include "base/IniFile.h"
#include "base/LanguageNames.h"
#include "base/LanguageTable.h"
#include "base/Resolver.h"
#include "base/SortedList.h"
#include "base/TextFile.h"

namespace {

// Digits of the language code that the driver list's keys carry.
constexpr int kHexLanguageDigits = 4;

struct TLanguageState {
    IniFile texts{false};
    CStdStr language;
    CStdStr hexLanguage;
};

TLanguageState& State()
{
    // Built at the first call, so its use does not depend on the order in which static objects are
    // set up.
    static TLanguageState state;
    return state;
}

// The language table's "0x07" as "0007"; the table pads some codes with a
// space, which is no digit.
CStdStr HexLanguageOf(const CStdStr& language)
{
    // The first two characters are the "0x". The trim must come before the length is taken, or a
    // padding space would cost a zero: "07 " becomes "07" and then "0007".
    CStdStr code = LookupLanguageTable(language, LANGUAGE_WINDOWS_CODE).MidToEnd(2);
    code.Trim();
    if (code.Length() < kHexLanguageDigits)
        code.insert(0, (size_t)(kHexLanguageDigits - code.Length()), '0');
    return code;
}

// A Windows language identifier given in decimal ("1031"), all digits and
// within the identifier's range; anything else is a language code.
bool ReadLanguageId(const CStdStr& text, LANGID& id)
{
    // Five digits are enough for 65535 and keep the sum far from overflow. A value such as 70000
    // gets through here and is turned down by the range test below.
    if (text.empty() || text.Length() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (unsigned)(c - '0');
    }
    if (value > 0xFFFF)
        return false;
    id = (LANGID)value;
    return true;
}

CStdStringList AvailableLanguages(const PathObject& directory)
{
    CStdStringList available;
    PathObject pattern(directory);
    pattern.SetFileName(CStdStr("*") + LanguageNames::NlsExtension);
    for (FileFind find(pattern); find.HasEntry(); find.FindNext()) {
        const CStdStr name = find.GetFileName();
        // The common and OEM files have the same extension but stand for no language, so they must
        // not be offered as one.
        if (find.IsDirectory() || name.CompareNoCase(LanguageNames::CommonNls) == 0
            || name.CompareNoCase(LanguageNames::OemNls) == 0)
            continue;
        // The language is the file name up to its first dot, "de_AT.nls" giving "de_AT". A name
        // that begins with a dot has no language part.
        const size_t dot = name.find('.');
        if (dot == 0)
            continue;
        available.Insert(name.substr(0, dot));
    }
    return available;
}

} // namespace

bool NlsFile::InitializeFromFiles(const PathObject& directory, const CStdStr& requested)
{
    CStdStr language = requested.empty() ? GetUserLanguageCode() : requested;
    PathObject conversion(directory);
    conversion.SetFileName(LanguageNames::LangConvFile);
    CStdStr converted;
    LANGID id = 0;
    // An entry in the conversion file wins over reading the text as a number. An empty entry
    // counts as none, so "1031" without a usable entry is still taken as an identifier and becomes
    // "de_DE".
    if (QuickReadIniString(conversion.GetFullPath(), LanguageNames::ConversionSection, language, converted)
        && !converted.empty()) {
        GetDebugLog() << "- Passed in language: " << language << ", using language " << converted << std::endl;
        language = converted;
    } else if (ReadLanguageId(language, id)) {
        language = LangIdToLocaleName(id);
    }
    const CStdStringList available = AvailableLanguages(directory);
    // The choice falls back on English even when no file offers it.
    const CStdStr chosen = ChooseLanguage(available, language);
    if (!available.Contains(chosen)) {
        GetDebugLog() << "NlsFile::InitializeFromFiles: cannot load language" << language << std::endl;
        return false;
    }
    PathObject file(directory);
    file.SetFileName(chosen + LanguageNames::NlsExtension);
    // This load must come first: it names a language and so empties the table. The two after it
    // pass an empty language, which adds their texts and leaves the chosen language in place.
    SetCurrentLanguage(file.GetFullPath(), chosen);
    file.SetFileName(LanguageNames::CommonNls);
    SetCurrentLanguage(file.GetFullPath(), CStdStr());
    file.SetFileName(LanguageNames::OemNls);
    SetCurrentLanguage(file.GetFullPath(), CStdStr());
    return true;
}

CStdStr NlsFile::GetText(const CStdStr& reference)
{
    const size_t dot = reference.find('.');
    CStdStr section = LanguageNames::GlobalSection;
    CStdStr key = reference;
    // A reference with no dot, or with its first dot in front, is taken whole as a key of the
    // global section. Otherwise the first dot divides it: "A.B.C" is key "B.C" of section "A".
    if (dot != CStdStr::npos && dot >= 1) {
        section = reference.substr(0, dot);
        key = reference.substr(dot + 1);
    }
    const IniSection* found = State().texts.GetSection(section);
    CStdStr text;
    if (!found || !found->GetValue(key, text)) {
        text.Format("#%s#", reference.c_str());
        return text;
    }
    // The file writes a line break as a backslash and an "n", which become one newline character
    // here.
    text.Replace("\\n", "\n");
    return text;
}

CStdStr NlsFile::Lookup(const CStdStr& reference)
{
    return Resolver::ResolveText(GetText(reference));
}

void SetCurrentLanguage(const CStdStr& path, const CStdStr& language)
{
    TLanguageState& state = State();
    if (!language.empty()) {
        state.texts.Clear();
        state.language = language;
        // Worked out once per language, so that GetHexLanguage has only to return it.
        state.hexLanguage = HexLanguageOf(language);
    }
    state.texts.Read(path);
}

CStdStr GetNlsLanguage()
{
    return State().language;
}

CStdStr GetHexLanguage()
{
    return State().hexLanguage;
}

void ResetLanguageTexts()
{
    TLanguageState& state = State();
    state.texts.Clear();
    state.language.clear();
    state.hexLanguage.clear();
}
