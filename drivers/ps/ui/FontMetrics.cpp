/*
 * Turns the raw bytes of a font metrics file into a small record, and that record into a face name
 * and a LOGFONTA. ReadFontMetrics checks the size, copies fields from fixed offsets and follows
 * one offset to the face. DownloadFaceName and FontMetricsLogFont then work from the record
 * without going back to the file. Nothing is kept between calls.
 */
#include "FontMetrics.h"

#include <cstring>

namespace {

enum : DWORD {
    AT_ITALIC = 80,
    AT_UNDERLINE = 81,
    AT_STRIKEOUT = 82,
    AT_WEIGHT = 83,
    AT_CHARSET = 85,
    AT_PITCH_FAMILY = 90,
    AT_FACE_OFFSET = 105,
};
// The character set some metrics files give for the symbol fonts.
enum : BYTE { CHARSET_ALIAS = 200, CHARSET_ALIASED = 1 };

// Takes an unsigned, not a char, so a wide character is tested whole: U+0141 is refused instead of
// being cut to 0x41, 'A'.
bool SafeChar(unsigned c)
{
    return c >= 0x20 && c < 0x7F && c != '"';
}

} // namespace

BOOL IsSafeFaceText(LPCSTR text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        if (!SafeChar(BYTE(text[i])))
            return FALSE;
    return TRUE;
}

BOOL ReadFontMetrics(const BYTE* file, DWORD size, TFontMetrics* metrics)
{
    // The last fixed byte read is at 108, so this size check covers every fixed field below.
    if (!file || !metrics || size < FONT_METRICS_MIN_SIZE)
        return FALSE;
    std::memset(metrics, 0, sizeof(*metrics));
    metrics->italic = file[AT_ITALIC];
    metrics->underline = file[AT_UNDERLINE];
    metrics->strikeOut = file[AT_STRIKEOUT];
    // Low byte first: 0xBC then 0x02 gives 0x02BC, a weight of 700.
    metrics->weight = WORD(file[AT_WEIGHT] | file[AT_WEIGHT + 1] << 8);
    metrics->charSet = file[AT_CHARSET] == CHARSET_ALIAS ? BYTE(CHARSET_ALIASED) : file[AT_CHARSET];
    metrics->pitchAndFamily = file[AT_PITCH_FAMILY];
    const DWORD offset = DWORD(file[AT_FACE_OFFSET]) | DWORD(file[AT_FACE_OFFSET + 1]) << 8
                         | DWORD(file[AT_FACE_OFFSET + 2]) << 16 | DWORD(file[AT_FACE_OFFSET + 3]) << 24;
    // A bad face still answers TRUE: the other fields are usable, and the memset has left the face
    // empty.
    if (offset >= size)
        return TRUE;
    const void* end = std::memchr(file + offset, 0, size - offset);
    if (!end)
        return TRUE;
    const DWORD length = DWORD(static_cast<const BYTE*>(end) - (file + offset));
    const LPCSTR face = reinterpret_cast<LPCSTR>(file + offset);
    if (!IsSafeFaceText(face, length))
        return TRUE;
    const DWORD kept = length < DOWNLOAD_FACE_CHARS ? length : DWORD(DOWNLOAD_FACE_CHARS);
    // At most 128 of the 129 bytes are written, so the memset's zero ends the face.
    std::memcpy(metrics->face, face, kept);
    return TRUE;
}

void DownloadFaceName(const TFontMetrics* metrics, LPCWSTR valueName, LPSTR output)
{
    output[0] = 0;
    if (metrics && metrics->face[0]) {
        std::strcpy(output, metrics->face);
        return;
    }
    DWORD length = 0;
    for (; valueName && valueName[length] && length < DOWNLOAD_FACE_CHARS; ++length)
        output[length] = SafeChar(valueName[length]) ? char(valueName[length]) : '?';
    output[length] = 0;
}

void FontMetricsLogFont(const TFontMetrics& metrics, LPCSTR face, LOGFONTA* font)
{
    std::memset(font, 0, sizeof(*font));
    font->lfWeight = metrics.weight;
    font->lfItalic = metrics.italic;
    font->lfUnderline = metrics.underline;
    font->lfStrikeOut = metrics.strikeOut;
    font->lfCharSet = metrics.charSet;
    font->lfPitchAndFamily = metrics.pitchAndFamily;
    // The memset supplies the closing zero when strncpy fills all 31 characters.
    std::strncpy(font->lfFaceName, face, LF_FACESIZE - 1);
}
