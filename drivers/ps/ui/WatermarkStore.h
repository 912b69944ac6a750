#pragma once
// The two lists of named watermarks and the DEVMODE's watermark choices.
// The administrator's list of a printer is in the printer's data, the
// user's in the values of the current user's "Software\Hallvik\Printers"
// key, which the DEVMODE holds open: "Number of Watermark Strings" and one
// text value "Watermark<index>" per watermark. An origin of "admin" names
// the administrator's list, any other the user's.
#include "UiData.h"
#include "WatermarkRecord.h"
#include "platform/win32/Types.h"

DWORD getNumWatermarks(UiData* uiData, BOOL admin);
BOOL setNumWatermarks(UiData* uiData, DWORD count, BOOL admin);
// One stored value of index 1 to 9999, read into at most size bytes.
BOOL getWatermarkData(UiData* uiData, DWORD index, LPWSTR buffer, DWORD size, BOOL admin);
BOOL setWatermarkData(UiData* uiData, DWORD index, LPCWSTR text, DWORD size, BOOL admin);

// From the process heap, freed by destroyWMObj: zero-filled, positioned 1.
WatermarkRecord* getBlankWatermarkObj();
void destroyWMObj(WatermarkRecord* record);
// The stored watermark of that name (case blind, commas read as blanks),
// else the defaults with the name; *found tells which. Null for an empty
// name or without memory.
WatermarkRecord* getWatermarkObj(UiData* uiData, LPCWSTR name, LPCWSTR origin, BOOL* found);
// Writes the record at the index of the stored watermark of that name, or
// after the last; FALSE when its text form would not read back whole.
BOOL setWatermarkObj(UiData* uiData, const WatermarkRecord* record, LPCWSTR name, LPCWSTR origin);
// Later values move down one index and the length drops by one; nothing
// changes when the name is not stored.
void removeWatermark(UiData* uiData, LPCWSTR name, LPCWSTR origin);
bool IsAdminOrigin(LPCWSTR origin);

// Field accessors of a record; texts have their commas made blanks.
void getWM_Name(const WatermarkRecord* record, LPWSTR buffer, DWORD length);
void setWM_Name(WatermarkRecord* record, LPCWSTR name);
void getWM_Text(const WatermarkRecord* record, LPWSTR buffer, DWORD length);
void setWM_Text(WatermarkRecord* record, LPCWSTR text);
void getWM_Font(const WatermarkRecord* record, LPWSTR buffer, DWORD length);
void setWM_Font(WatermarkRecord* record, LPCWSTR font);
int getWM_Bold(const WatermarkRecord* record);
void setWM_Bold(WatermarkRecord* record, int on);
int getWM_Italic(const WatermarkRecord* record);
void setWM_Italic(WatermarkRecord* record, int on);
int getWM_Underline(const WatermarkRecord* record);
void setWM_Underline(WatermarkRecord* record, int on);
int getWM_Outline(const WatermarkRecord* record);
void setWM_Outline(WatermarkRecord* record, int on);
int getWM_StrikeOut(const WatermarkRecord* record);
void setWM_StrikeOut(WatermarkRecord* record, int on);
// In points; the record keeps tenths.
int getWM_Size(const WatermarkRecord* record);
void setWM_Size(WatermarkRecord* record, int points);
int getWM_Angle(const WatermarkRecord* record);
void setWM_Angle(WatermarkRecord* record, int angle);
int getWM_Intensity(const WatermarkRecord* record);
void setWM_Intensity(WatermarkRecord* record, int intensity);
DWORD getWM_Color(const WatermarkRecord* record);
void setWM_Color(WatermarkRecord* record, DWORD color);
// "inch" or "metric"; any text but "inch" means millimetres.
LPCWSTR getWM_Units(const WatermarkRecord* record);
void setWM_Units(WatermarkRecord* record, LPCWSTR units);
// Positions in device units at that many units per inch; the record keeps
// tenths of an inch or millimetres, Y negated.
int getWM_Xpos(const WatermarkRecord* record, int unitsPerInch);
int getWM_Ypos(const WatermarkRecord* record, int unitsPerInch);
void setWM_Xpos(WatermarkRecord* record, int device, int unitsPerInch);
void setWM_Ypos(WatermarkRecord* record, int device, int unitsPerInch);
int getWM_CharSet(const WatermarkRecord* record);
void setWM_CharSet(WatermarkRecord* record, int charSet);

// The DEVMODE's page mode: "None", "AllPages", "OddEven" or "FirstOther".
BOOL getWatermarkPage(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setWatermarkPage(UiData* uiData, LPCWSTR mode);
// The first-page (other-pages) name and list flag; "!none_$!" for none.
BOOL getWatermark1(UiData* uiData, LPWSTR buffer, DWORD length, DWORD* admin);
BOOL getWatermark2(UiData* uiData, LPWSTR buffer, DWORD length, DWORD* admin);
// "wmnone" for none; allPages chooses for the other pages too.
BOOL setWatermark1(UiData* uiData, LPCWSTR name, LPCWSTR origin, BOOL allPages);
BOOL setWatermark2(UiData* uiData, LPCWSTR name, LPCWSTR origin);
// "over" or "under".
BOOL getPlacement(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setPlacement(UiData* uiData, LPCWSTR placement);
