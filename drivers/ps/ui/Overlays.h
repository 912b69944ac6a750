#pragma once
// The overlays a printer keeps, as its printer data lists them: the count in
// "Number of Macros" (its low 16 bits) and the names in "Macro1", "Macro2"...
// (REG_SZ, UTF-16), read and written through the serialised spooler calls.
// In memory a list of them is a chain of records in a private heap.
#include <string>

#include "platform/win32/Types.h"

// An overlay name in ANSI, with its terminator.
enum : DWORD { OVERLAY_NAME_BYTES = 64 };
// The bytes of a stored name that are read; a longer value is not read.
enum : DWORD { OVERLAY_VALUE_BYTES = 256 };
// A stored count is data: the walks over the names stop here, however large
// it is.
enum : DWORD { OVERLAY_MAX_COUNT = 1000 };

#define OVERLAY_COUNT_VALUE u"Number of Macros"
// The value of the overlay number n (from 1).
std::u16string OverlayValueName(DWORD n);

struct OVERLAYSTRUCT
{
    CHAR name[OVERLAY_NAME_BYTES];
    OVERLAYSTRUCT* next;
};

// 0 when the count cannot be read.
WORD GetNumberOfOverlays(HANDLE printer);
BOOL SetNumberOfOverlays(HANDLE printer, DWORD count);
// The stored name n as a copy in the heap, terminated; null when it cannot
// be read.
LPWSTR GetOverlayName(HANDLE heap, HANDLE printer, DWORD n);
// A null name writes an empty value.
BOOL SetOverlayName(HANDLE printer, DWORD n, LPCWSTR name);

// The stored names in order; null when one before the count's last is
// missing or memory runs out.
OVERLAYSTRUCT* CreateOverlayListFromReg(HANDLE printer, HANDLE heap);
// A zeroed record appended to the list (which may be empty); null when
// memory runs out.
OVERLAYSTRUCT* AllocOverlayStruct(HANDLE heap, OVERLAYSTRUCT** list);
void FreeOverlayList(HANDLE heap, OVERLAYSTRUCT* list);

// Appends the name as the last stored one; an empty name is refused.
BOOL AddOverlayToReg(HANDLE printer, LPCSTR name);
// Removes the first stored name equal to the overlay's (exact case), the
// later ones moving down; FALSE when none is equal.
BOOL DeleteOverlayFromReg(HANDLE heap, HANDLE printer, const OVERLAYSTRUCT* overlay);
// Empties every stored name and the count; FALSE when there is none.
BOOL DeleteAllOverlaysFromReg(HANDLE printer);
// Whether the overlay's name is free: not empty and equal to no stored
// name, whatever the case.
BOOL VerifyOverlayDescriptiveName(HANDLE heap, HANDLE printer, const OVERLAYSTRUCT* overlay);
