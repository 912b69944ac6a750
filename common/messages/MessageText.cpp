/*
 * Turns a message id, a language and a level into the text a user sees, and a language id into its
 * display name. The lookup searches the table parts linked into the program, picks the translation
 * or else the English text, and puts the level's prefix in front. The two formatting functions use
 * that result as a printf format and write to separate static buffers, so neither overwrites the
 * other's text.
 */
#include "messages/MessageText.h"
#include "messages/MessageTable.h"
#include <cstdarg>
#include <cstdio>

// Weak: a part whose library the program did not link is a null address.
extern "C" {
[[gnu::weak]] extern const QvMessageTablePart QvMessageTableAdmin;
[[gnu::weak]] extern const QvMessageTablePart QvMessageTableAgent;
[[gnu::weak]] extern const QvMessageTablePart QvMessageTableServices;
}

namespace {

constexpr std::size_t kFormatBufferSize = 2000;
char s_formatBuffer[kFormatBufferSize];
char s_plainBuffer[kFormatBufferSize];

const QvMessageTexts* FindMessageTexts(int id)
{
    const QvMessageTablePart* const parts[] = {&QvMessageTableCommon, &QvMessageTableAdmin, &QvMessageTableAgent,
                                               &QvMessageTableServices};
    for (const QvMessageTablePart* part : parts) {
        // The null test comes first because it guards the reads of the part. The upper bound is
        // exclusive: firstId 100 with count 3 covers 100, 101 and 102.
        if (part && id >= part->firstId && id < part->firstId + part->count) {
            const QvMessageTexts& texts = part->texts[id - part->firstId];
            // A row without English text is a gap inside the range and counts as undefined, so
            // callers may rely on english being set.
            return texts.english ? &texts : nullptr;
        }
    }
    return nullptr;
}

LPCTSTR LevelPrefix(bool french, int level)
{
    switch (level) {
    case MSG_LEVEL_NONE: return "";
    case MSG_LEVEL_INFO: return "[Info]    ";
    case MSG_LEVEL_WARNING: return "[Warning] ";
    case MSG_LEVEL_ERROR: return french ? "[Erreur]  " : "[Error]   ";
    case MSG_LEVEL_DEBUG: return "[Debug]   ";
    default: return "[!Undefined msg level!] ";
    }
}

// A cut in the middle of a UTF-8 sequence would leave a broken character at
// the end; the cut goes before that character instead.
void DropCutCharacter(char* text, std::size_t length)
{
    // Where char is signed, bytes from 0x80 up would be negative and fail the comparisons below
    // without this cast.
    auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t start = length - 1;
    // Steps back over continuation bytes to the lead byte, looking at no more than four bytes, the
    // longest UTF-8 sequence. The length must be at least 1.
    while (start > 0 && length - start < 4 && (byte(start) & 0xC0) == 0x80)
        --start;
    // The lead byte tells the sequence's length. With length 1999 and 0xC3 at index 1998, two
    // bytes are needed and one is there, so the text ends at 1998.
    const std::size_t needed = byte(start) >= 0xF0 ? 4 : byte(start) >= 0xE0 ? 3 : byte(start) >= 0xC0 ? 2 : 1;
    if (length - start < needed)
        text[start] = '\0';
}

}

LPCTSTR GetMessageLevelPrefix(DWORD language, int level)
{
    return LevelPrefix(LOWORD(language) == LANG_FRENCH, level);
}

CString GetMessageText(DWORD language, int level, int id)
{
    const WORD primary = LOWORD(language);
    CString text;
    const QvMessageTexts* texts = FindMessageTexts(id);
    if (!texts) {
        if (primary == LANG_FRENCH)
            text.Format("[ID Msg (%u) non défini]", static_cast<unsigned>(id));
        else
            text.Format("[Msg ID (%u) not defined]", static_cast<unsigned>(id));
        return text;
    }

    LPCTSTR chosen = texts->english;
    bool french = false;
    if (primary == LANG_FRENCH && texts->french) {
        chosen = texts->french;
        french = true;
    } else if (primary == LANG_SPANISH && texts->spanish) {
        chosen = texts->spanish;
    } else if (primary == LANG_ITALIAN && texts->italian) {
        chosen = texts->italian;
    }
    // The prefix follows the language of the text shown, so an English text
    // never stands behind a French prefix.
    text = LevelPrefix(french, level);
    text += chosen;
    return text;
}

namespace {

LPCTSTR FormatInto(char (&buffer)[kFormatBufferSize], DWORD language, int level, int id, va_list args)
{
    // The text serves as the format, so the arguments must fit its conversions. An undefined id's
    // text has none and ignores them. No argument may point into the buffer being filled.
    const CString text = GetMessageText(language, level, id);
    // vsnprintf returns the length the whole text would need, so 2000 or more means it was cut to
    // 1999 characters.
    const int length = std::vsnprintf(buffer, kFormatBufferSize, text, args);
    if (length < 0)
        buffer[0] = '\0';
    else if (static_cast<std::size_t>(length) >= kFormatBufferSize)
        DropCutCharacter(buffer, kFormatBufferSize - 1);
    return buffer;
}

} // namespace

LPCTSTR FormatMessageText(DWORD language, int level, int id, ...)
{
    va_list args;
    va_start(args, id);
    FormatInto(s_formatBuffer, language, level, id, args);
    va_end(args);
    return s_formatBuffer;
}

LPCTSTR FormatPlainMessageText(DWORD language, int id, ...)
{
    va_list args;
    va_start(args, id);
    FormatInto(s_plainBuffer, language, MSG_LEVEL_NONE, id, args);
    va_end(args);
    return s_plainBuffer;
}

// The default row's empty name stands for the catalogue's text, which
// follows the catalogue's language rules.
const TLanguageRow LanguageTable[] = {
    {"default", "", -1}, {"fr", "Fran\xC3\xA7" "ais", 12}, {"en", "English", 9}, {"sp", "Spanish", 10},
    {nullptr, nullptr, 0},
};

CString GetLanguageName(DWORD language)
{
    for (const TLanguageRow* row = LanguageTable; row->name; ++row) {
        // The default row's -1 becomes 0xFFFF as a WORD and so matches (DWORD)-1; 0x1000C is
        // reduced to 12 and finds French.
        if ((WORD)row->languageId != LOWORD(language))
            continue;
        return row->languageId == -1 ? GetMessageText((DWORD)-1, MSG_LEVEL_NONE, MSG_DEFAULT_LANGUAGE)
                                     : CString(row->name);
    }
    CString text;
    text.Format("[Lang not defined (%u)]", (unsigned)LOWORD(language));
    return text;
}
