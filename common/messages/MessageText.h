#pragma once
// The message catalogue: user-visible texts by message id, language and level.
#include "platform/win32/Types.h"
#include "platform/mfc/String.h"
#include "messages/MessageIds.h"

// Chosen by the caller at each call; selects the prefix in front of the text.
enum MessageLevel : int
{
    MSG_LEVEL_NONE = 0,
    MSG_LEVEL_INFO = 1,
    MSG_LEVEL_WARNING = 2,
    MSG_LEVEL_ERROR = 3,
    MSG_LEVEL_DEBUG = 4,
};

// Of the language only the low 16 bits count, compared exactly with
// LANG_FRENCH, LANG_SPANISH and LANG_ITALIAN; any other value (LANG_ENGLISH,
// (DWORD)-1, a full locale id) selects English.

// The constant prefix of a level: ten characters for the known levels,
// "[!Undefined msg level!] " for any other.
LPCTSTR GetMessageLevelPrefix(DWORD language, int level);

// The prefix and the text of the id, its conversions not expanded; for an id
// without an entry in the parts the program carries, "[Msg ID (<id>) not
// defined]" without prefix.
CString GetMessageText(DWORD language, int level, int id);

// The text of GetMessageText formatted with the arguments into the process's
// one buffer of 2000 characters, cut to 1999. The pointer is always the same;
// its text lasts until the next call, so copy it before calling again.
LPCTSTR FormatMessageText(DWORD language, int level, int id, ...);

// The agent's languages, ending with a row without display name; the first
// row's (empty) display name is the catalogue's "Default language".
struct TLanguageRow {
    LPCTSTR code;
    LPCTSTR name;
    int languageId;
};
extern const TLanguageRow LanguageTable[];

// The display name of the language whose id has these low 16 bits;
// "[Lang not defined (<id>)]" when the table has none.
CString GetLanguageName(DWORD language);

// The text of the id without prefix formatted with the arguments into a
// buffer of its own (not FormatMessageText's) of 2000 characters, cut to
// 1999; the text lasts until the next call.
LPCTSTR FormatPlainMessageText(DWORD language, int id, ...);
