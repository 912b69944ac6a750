#pragma once
// One parsed PPD per process, shared by every caller that asks for the same
// data file and counted while held. A PPD is the same file when its name
// (without directory) and its last-write time match; a held cached PPD is
// never replaced, a caller with another file gets its own uncached parse.
#include "PpdObj.h"
#include "platform/win32/Types.h"

// Creates the cache's lock and empties the cache (the module's attach), and
// flushes it and deletes the lock (its detach). The font resource module
// (may be null) gives the prebuilt font list a printer may ask for.
void InitPpdCache(HMODULE fontResources);
void FreePpdCache();
// Deletes the cached PPD, held or not.
void FlushPpdCache();
// Holds the cache's lock (taken again by its holder's own calls) while a
// printer's settings change, so no other thread parses or uses a PPD.
void LockPpdCache();
void UnlockPpdCache();

// Whether the path names a PPD of this driver: "KQDRVP" and one more
// character, with the extension ppd, after a backslash.
BOOL ValidateDataFileName(LPCWSTR path);
// The parsed PPD of the printer's data file, or null; with useCache false a
// fresh parse, cached only when no one holds the cached PPD. A PPD whose
// "PS2Fonts" switch asks for the level-2 fonts is always the caller's own.
PPDOBJ* LoadPpdFile(HANDLE printer, BOOL useCache);
// Releases what LoadPpdFile gave; returns null.
PPDOBJ* UnloadPpdFile(PPDOBJ* ppd);
