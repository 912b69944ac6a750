#pragma once
// The accessors of the settings only the layout, finishing and quality
// requests use: keeping duplicates of held jobs, the image adjustments and
// the print-quality magic number of the DEVMODE, the printer's memory, the
// user names of media types and output bins in the printer's data, and the
// current user's values of the printer's key. Setters answer 1 when they
// stored, 0 when they refused and changed nothing.
#include "UiData.h"
#include "platform/win32/Types.h"

int getKeepDuplicates(const UiData* uiData);
BOOL setKeepDuplicates(UiData* uiData, int value);
// Stored as 32 bits from a 16-bit value, read as 16 bits.
int getContrast(const UiData* uiData);
BOOL setContrast(UiData* uiData, int value);
int getBrightness(const UiData* uiData);
BOOL setBrightness(UiData* uiData, int value);
int getSaturation(const UiData* uiData);
BOOL setSaturation(UiData* uiData, int value);
// Stored as 0 or 1.
int getGrayCorrection(const UiData* uiData);
BOOL setGrayCorrection(UiData* uiData, int value);
int getFineLines(const UiData* uiData);
BOOL setFineLines(UiData* uiData, int value);
// "_" and the number in decimal.
BOOL getPQMagicNumber(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setPQMagicNumber(UiData* uiData, int value);

// In kilobytes; the printer data keeps bytes.
int getVirtualMemory(const UiData* uiData);
BOOL setVirtualMemory(UiData* uiData, int kilobytes);
// In the units of the keywords of the installable option "VMOption", whose
// selection and memory value follow the amount.
int getInstalledMemory(UiData* uiData);
BOOL setInstalledMemory(UiData* uiData, int amount);

// "UserMediaName_<keyword>" and "UserMailboxName_<keyword>" of the printer's
// data; a setter without a text deletes the value.
BOOL getCustomTypeName(UiData* uiData, LPCWSTR keyword, LPWSTR buffer, DWORD length);
BOOL setCustomTypeName(UiData* uiData, LPCWSTR keyword, LPCWSTR text);
BOOL getBinName(UiData* uiData, LPCWSTR keyword, LPWSTR buffer, DWORD length);
BOOL setBinName(UiData* uiData, LPCWSTR keyword, LPCWSTR text);

// A value of the current user's key of the printer, from the process heap
// (destroyUserRegData); none when the key cannot be opened or the value is
// empty.
LPBYTE getUserRegData(UiData* uiData, LPCWSTR valueName, LPDWORD size);
void destroyUserRegData(LPBYTE data);
// Writes the value, the key created when missing and recorded for the
// uninstaller; TRUE when written.
BOOL setUserRegData(UiData* uiData, LPCWSTR valueName, const BYTE* data, DWORD size, DWORD type);

// The UiData's may-change flag.
int getPermission(const UiData* uiData);
