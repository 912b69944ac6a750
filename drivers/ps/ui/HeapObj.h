#pragma once
// The arena a whole parsed PPD lives in: nothing is freed on its own, and
// deleting the arena frees every block at once.

#include "platform/win32/Types.h"

// One zero-filled block; its data follows the header.
struct BLOCKOBJ
{
    DWORD capacity;   // bytes of data
    DWORD freeBytes;
    BYTE* nextFree;
    BLOCKOBJ* next;
};

struct HEAPOBJ
{
    BLOCKOBJ* newest;
};

BLOCKOBJ* BLOCKOBJ_Create(DWORD size);
void BLOCKOBJ_Delete(BLOCKOBJ* block);

// The arena's head is the first allocation from its own first block.
HEAPOBJ* HEAPOBJ_Create();
// Zeroed memory, 8-aligned unless the request fills its block exactly; null
// when the system has no more.
void* HEAPOBJ_Alloc(HEAPOBJ* heap, DWORD size);
void HEAPOBJ_Delete(HEAPOBJ* heap);
