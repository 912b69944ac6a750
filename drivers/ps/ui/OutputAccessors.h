#pragma once
// The accessor pairs of the PostScript output, colour and font settings
// that do more than one bit: output formats, compression and encoding
// words, the halftone screen of the current quality, the colour switches
// that move the public colour fields with them, and the font download
// format and character sets. Setters answer 1 when they stored, 0 when they
// refused and changed nothing.
#include "UiData.h"
#include "platform/win32/Types.h"

// The file output format 1, 2, 4 or 8; 0 for any other destination.
int getOutputFormat(const UiData* uiData);
BOOL setOutputFormat(UiData* uiData, int format);
// The file that format 8 (the overlay download) writes: the module's name
// for it in the user's own temporary folder, not in a folder every user may
// write. FALSE, with the path empty, when the folder leaves the name no
// room in the DEVMODE's field.
BOOL GetOverlayOutputFile(WCHAR (&path)[40]);

// "High", "Low" or "None".
BOOL getDataCompress(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setDataCompress(UiData* uiData, LPCWSTR text);
// "TaggedBinary" or "ASCII85".
BOOL getBinary(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setBinary(UiData* uiData, LPCWSTR text);

int getSmoothImg(const UiData* uiData);
BOOL setSmoothImg(UiData* uiData, int value);
int getHTFrequency(const UiData* uiData);
BOOL setHTFrequency(UiData* uiData, int frequency);
int getHTAngle(const UiData* uiData);
BOOL setHTAngle(UiData* uiData, int angle);
// "Coarse" or "Fine".
BOOL getFillRes(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setFillRes(UiData* uiData, LPCWSTR text);

// On for black and white.
int getPrintBW(const UiData* uiData);
BOOL setPrintBW(UiData* uiData, int value);
int getColorMethod(const UiData* uiData);
BOOL setColorMethod(UiData* uiData, int value);
int getColorIntent(const UiData* uiData);
BOOL setColorIntent(UiData* uiData, int intent);

// "Bitmaps", "Type1" or "Type42".
BOOL getFontDownloadFormat(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setFontDownloadFormat(UiData* uiData, LPCWSTR text);
// "W1", "WE", "WR", "WG", "WT" or "WL".
int isCharSetEnabled(const UiData* uiData, LPCWSTR name);
BOOL setCharSetEnable(UiData* uiData, LPCWSTR name, int value);
