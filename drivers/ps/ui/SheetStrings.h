#pragma once
// The texts and paths the property sheets take from the core: copies into a
// sheet's heap, the module's own folder and help file, the display names of
// features and papers, and message boxes of the language module's strings.
#include "UiData.h"
#include "platform/win32/Types.h"

enum : DWORD { SHEET_OPTION_STRING = 64 };

// New copies from the heap (the ANSI code page for the 8-bit form); none
// without a text or memory.
LPWSTR GetStringFromAnsi(LPCSTR text, HANDLE heap);
LPWSTR GetStringFromUnicode(LPCWSTR text, HANDLE heap);
// 1 when a backslash was appended, 0 when the path ends in one already;
// the buffer has room for one more character.
int AddBackSlashToPath(LPWSTR path);
// The folder of this module, without its last backslash, from the heap.
LPWSTR GetOurDirectory(HANDLE printer, HANDLE heap);
// The help file the printer's driver names, else "dedudaz.evo" in this
// module's folder, from the heap.
LPWSTR GetHelpFileName(HANDLE printer, HANDLE heap);
// The display name of the printer feature (GetOptionString) or document
// feature (GetFeatureString) of that exact keyword: its translation, or
// the keyword when it has none; FALSE when there is no such feature.
BOOL GetOptionString(const UiData* uiData, LPCSTR keyword, LPWSTR text);
BOOL GetFeatureString(const UiData* uiData, LPCSTR keyword, LPWSTR text);

// The position of a paper in the sheet's paper list: the name itself, else
// the PageSize option of that keyword, else the option the spooler's form of
// that name is printed on, each found under its display name; 0xFFFF when
// none is listed.
WORD FindFormNameIndex(const UiData* uiData, LPCWSTR formName);

// A warning box over the active window with the language module's strings;
// string 500 is the caption when the caption's string does not exist.
void ErrorMessage(UINT captionId, UINT textId);
// A box of the given style with the two strings; the button chosen.
int GeneralMessage(UINT captionId, UINT textId, UINT style);
