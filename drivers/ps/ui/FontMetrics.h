#pragma once
// A printer font metrics file as the font download reads it, and the face
// name a download may show on the printer's panel: the file comes from
// whoever installed the font, so its face is used only when it lies inside
// the file, ended there, and is text a PJL string can carry.
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

// Files of this size or smaller carry no usable metrics.
enum : DWORD { FONT_METRICS_MIN_SIZE = 118 };
// The most characters of a face name the printer's panel is sent.
enum : DWORD { DOWNLOAD_FACE_CHARS = 128 };

// The fields the download's font is made from; the face cut to
// DOWNLOAD_FACE_CHARS, empty when the file's is none a download may use.
struct TFontMetrics {
    BYTE italic;
    BYTE underline;
    BYTE strikeOut;
    WORD weight;
    BYTE charSet;
    BYTE pitchAndFamily;
    char face[DOWNLOAD_FACE_CHARS + 1];
};

// FALSE for a file too small to be one; otherwise the fields, the face
// empty when its offset or end lies outside the file or it is no safe text.
BOOL ReadFontMetrics(const BYTE* file, DWORD size, TFontMetrics* metrics);
// Whether the text is printable ASCII without double quotes.
BOOL IsSafeFaceText(LPCSTR text, DWORD length);
// The face a download shows: the metrics' own when it has one, else the
// font's registered name with every character a PJL string cannot carry
// made '?', each cut to DOWNLOAD_FACE_CHARS; output holds
// DOWNLOAD_FACE_CHARS + 1 bytes.
void DownloadFaceName(const TFontMetrics* metrics, LPCWSTR valueName, LPSTR output);
// The font the download selects before DOWNLOADFACE: the fields, and the
// face the download shows cut to a LOGFONT's.
void FontMetricsLogFont(const TFontMetrics& metrics, LPCSTR face, LOGFONTA* font);
