#pragma once
// What the installer knows of languages: the locale name and the driver
// maker's number of a Windows language identifier, the user's language code,
// a table of 114 languages with their ISO, Windows and Macintosh codes, and
// the choice of the best available language for a wanted one.
#include "base/SortedList.h"
#include "base/StdStr.h"

// Columns of LookupLanguageTable.
enum
{
    LANGUAGE_NAME = 0,
    LANGUAGE_ISO_CODE = 1,
    LANGUAGE_WINDOWS_CODE = 2,
    LANGUAGE_MAC_CODE = 3,
};

LANGID GetUserLangId();
// The ISO 639 language in lower case, "_" and the ISO 3166 country in upper
// case ("de_AT"), with the installer's own exceptions ("en_UK", "ca_AD", the
// bare "in"); "en_US" for an identifier it does not list.
CStdStr LangIdToLocaleName(LANGID id);
CStdStr GetUserLocaleName();
// The user's default language and country from the system ("fr_CA"), or
// GetUserLocaleName when the system cannot say.
CStdStr GetUserLanguageCode();
// 0 for English and every identifier the driver maker has no number for.
int LangIdToHlvLangCode(LANGID id);
int GetUserHlvLangCode();
// The column's text of the first row whose ISO code is `code` (letter case
// ignored), else of the first row of its first two letters; empty for none
// and for a column outside 0 to 3.
CStdStr LookupLanguageTable(const CStdStr& code, int column);
// The table row by row, for lists of every language; empty outside it.
int GetLanguageTableRows();
CStdStr GetLanguageTableText(int row, int column);
// The language of `available` that best serves `wanted` (the user's language
// code when empty): itself, an equivalent code, its language without the
// country, else "en", else the first available.
CStdStr ChooseLanguage(const CStdStringList& available, CStdStr wanted);
