#pragma once
// The install engine's user-visible texts in one language: the language
// files of the NLS directory loaded into one process-wide table, the current
// language with its Windows language code, and the lookup of one text by its
// reference name ("Section.Key", or a key of the section "Global").
#include "base/PathObject.h"
#include "base/StdStr.h"

class NlsFile
{
public:
    // Chooses the language to load among the directory's language files for
    // the requested one (the user's own when empty), after the substitutions
    // of "LangConv.ini", and loads it with "Common.nls" and "OEM.nls" after
    // it; false (logged) when no language can be chosen.
    static bool InitializeFromFiles(const PathObject& directory, const CStdStr& language);
    // The text with its references and variables expanded; a missing text
    // comes back as its reference between two "#".
    static CStdStr Lookup(const CStdStr& reference);
    // The same text before its references and variables are expanded.
    static CStdStr GetText(const CStdStr& reference);
};

// A language that is not empty replaces the texts and the current language
// (with its code); the file is read into the texts in every case.
void SetCurrentLanguage(const CStdStr& path, const CStdStr& language);
// The language of the loaded texts as chosen ("de" or "de_DE"); empty until
// one is set.
CStdStr GetNlsLanguage();
// The current language's Windows language code as four hexadecimal digits
// ("0007" for German); empty until a language is set.
CStdStr GetHexLanguage();
// Forgets the texts and the language, as the library is before the engine
// loads a language.
void ResetLanguageTexts();
