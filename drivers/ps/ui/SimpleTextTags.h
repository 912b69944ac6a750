#pragma once
// The watermarks ("simple texts") in configuration data: both stored lists
// in tag 288, first the user's then the administrator's, and the document's
// two watermark choices in tag 289. Applying the lists writes each watermark
// over the stored one of the same text, so that a block applied twice adds
// nothing the second time.
#include "DrvCfgGroups.h"
#include "PsDevMode.h"
#include "WatermarkRecord.h"

// The list a record element names (its child 21).
#define SIMPLE_TEXT_LIST_ADMIN 1
#define SIMPLE_TEXT_LIST_USER 2

// Each count is set only when its value could be read.
void GetNumSimpleText(HANDLE printer, DWORD* adminCount, DWORD* userCount);
// From the process heap (FreeSimpleTextInfoEx): the stored record, zero-filled
// when it could not be read; none without memory.
WatermarkRecord* ParseEachSimpleText(CFGDATACREATECNTRL* build, LPCWSTR valueName, DWORD adminList);
// Stores one record in the administrator's list when the list is not the
// user's and a printer is given, else in the user's: over the stored record
// of the same text, else after the last one, the count then growing. 1 when
// it was written.
int BuildEachSimpleText(CFGDATAPARSECNTRL* apply, HANDLE printer, const WatermarkRecord* record, DWORD* adminCount,
                        DWORD* userCount, DWORD list);
int WriteEachSimpleTextInReg(CFGDATAPARSECNTRL* apply, HANDLE printer, LPCWSTR value, DWORD* adminCount,
                             DWORD* userCount, DWORD list);
// The index of the first stored record of the list whose text is exactly
// that one; *index stays 0 when none is.
void PerformDuplicateSimpleTextCheck(HANDLE printer, LPCWSTR text, DWORD adminCount, DWORD userCount, DWORD* index,
                                     BOOL admin);

// The stored watermark of that name, the user's first, else the
// administrator's; none when neither list has it.
WatermarkRecord* GetSimpleTextEx(HANDLE printer, PSDEVMODE* devMode, LPVOID unused, LPCWSTR name);
void FreeSimpleTextInfoEx(WatermarkRecord* record);

int CreateSimpleTextSubtags(CFGDATACREATECNTRL* config, DWORD flags, const WatermarkRecord* record, DWORD list);

// 1 and the code page of a font character set, else 0 and *codePage unchanged.
int ConvertMSCharSet2CodePage(DWORD charSet, UINT* codePage);
