#pragma once
// The TrueType substitution table: which device font stands for a TrueType
// face. Its defaults are string resources of the driver's font resource
// module ("face,device font" in runs of ids from 5300, 5500, 5700, 5900 and
// 6100); the printer's own pairs are stored as record 0 (each face name and
// device font name ending in a zero unit, a last zero unit after them) and
// count only while "TTFontSubTableVer" is 2.
#include "platform/win32/Types.h"

// One entry, allocated as one block with its two texts.
struct TTSUBSTENTRY
{
    TTSUBSTENTRY* next;
    LPWSTR face;
    LPWSTR device;
};

enum : DWORD { TTSUBST_TABLE_VERSION = 2 };

TTSUBSTENTRY* DefaultTrueTypeSubstTable(HMODULE resources);
// One run of ids: its entries in reverse order of their ids.
TTSUBSTENTRY* GetSubTableResource(HMODULE resources, UINT firstId);
TTSUBSTENTRY* AddSubTables(TTSUBSTENTRY* list, TTSUBSTENTRY* more);
// The printer's own pairs in their stored order; null while the version is
// not 2, without a record, or (with the pairs read so far) when memory runs
// out.
TTSUBSTENTRY* StoredTrueTypeSubstTable(HANDLE printer);
// The defaults with the printer's own pairs applied.
TTSUBSTENTRY* CurrentTrueTypeSubstTable(HANDLE printer, HMODULE resources);
// One entry with copies of both texts; null when memory runs out.
TTSUBSTENTRY* NewTrueTypeSubst(LPCWSTR face, LPCWSTR device);
// The first entry of that face (case-sensitive), moved to the front of the list.
TTSUBSTENTRY* FindTrueTypeSubst(TTSUBSTENTRY** head, LPCWSTR face);
DWORD SizeOfSubTable(const TTSUBSTENTRY* list);
BOOL SaveTrueTypeSubstTable(HANDLE printer, HMODULE resources, const TTSUBSTENTRY* list);
void FreeSubTable(TTSUBSTENTRY* list);
