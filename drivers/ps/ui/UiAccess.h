#pragma once
// What every settings accessor of the UiData shares: option lookup by
// keyword, the per-user and printer-data values the settings keep outside
// the records, the sheet's identity and its save and apply flags.
//
// The accessors change only the UiData; its records reach the printer or
// the document when the sheets apply. A text getter writes at most the
// length it is given (in UTF-16 units, with the terminator) and answers 1
// after writing, 0 when the buffer is missing or the setting is not there.
#include "PpdObj.h"
#include "UiData.h"
#include "platform/win32/Types.h"

// The first node of a feature or option list whose keyword is the name,
// passing over nodes without one; *position counts every node passed, 255
// for a node beyond what a selection byte holds.
LISTOBJ* getOptionFromName(LISTOBJ* list, LPCSTR name, BYTE* position);
// The same for a UTF-16 name, converted with the ANSI code page.
LISTOBJ* getOptionFromNameW(LISTOBJ* list, LPCWSTR name, BYTE* position);

// One value of the printer's data (fromPrinter) or of the user's printers
// key that the settings' offset 596 holds open. *size is the buffer's size
// on entry and the value's on return. The system's error code.
DWORD UiGetRegData(HANDLE printer, const PSDEVMODE* settings, LPCWSTR valueName, LPBYTE buffer, LPDWORD size,
                   BOOL fromPrinter);
// Writes one such value; a value of the user's key is recorded for
// uninstallation with its key.
DWORD UiSetRegData(HANDLE printer, const PSDEVMODE* settings, LPCWSTR valueName, const BYTE* data, DWORD type,
                   DWORD size, BOOL fromPrinter);

// This module's folder with its trailing backslash; FALSE, the buffer
// untouched, when the path cannot be read or does not fit in size units.
BOOL GetModulePath(LPWSTR buffer, DWORD size);
// The parsed PPD's file path; FALSE, the buffer untouched, when it does not
// fit in size units.
BOOL getPPDName(const UiData* uiData, LPWSTR buffer, DWORD size);
// "PrintProps" for the printer's sheets, "DocProps" for a document's.
LPCWSTR getFrameId(const UiData* uiData);
HANDLE getPrinterHandle(const UiData* uiData);
DWORD isPrnProp(const UiData* uiData);
void SetbEnableApply(UiData* uiData, DWORD flag);
DWORD getSaveSettings(const UiData* uiData);
// Stores the flag; a set flag ends the sheet's apply with the result 1 and,
// on a printer's sheets with a pending apply, publishes the printer again.
BOOL setSaveSettings(UiData* uiData, DWORD flag);

// A document feature's selection in the DEVMODE, or a printer feature's in
// the printer data; null when the feature has no slot there.
BYTE* FeatureSelection(UiData* uiData, const UIGROUP* feature);
// Selects the option at that position of the feature, or no option when
// the feature has none there; nothing without the feature.
void SelectOptionAt(UiData* uiData, const UIGROUP* feature, DWORD position);
// The feature's current option, from the selection FeatureSelection gives;
// null when the feature has no slot there or the selection no option.
const OPTIONHEAD* SelectedFeatureOption(UiData* uiData, const UIGROUP* feature);
// The feature of that keyword among all the PPD's features, or null.
UIGROUP* FindFeatureByKeyword(const UiData* uiData, LPCSTR keyword);
// Copies an 8-bit text into a getter's buffer, cut to its length; FALSE
// without a buffer.
BOOL WriteAnswer(LPWSTR buffer, DWORD length, LPCSTR text);
BOOL WriteAnswerW(LPWSTR buffer, DWORD length, LPCWSTR text);
inline void SetFlag(DWORD* flags, DWORD bit, bool on)
{
    *flags = on ? (*flags | bit) : (*flags & ~bit);
}
// Whether the UTF-16 text is exactly the ASCII word.
bool IsWord(LPCWSTR text, LPCSTR word);
