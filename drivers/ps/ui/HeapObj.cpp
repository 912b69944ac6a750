#include "HeapObj.h"

#include <cstdlib>

namespace {
const DWORD kBlockSize = 4080;
// Records hold pointers, which are 8 bytes here.
const DWORD kAlignment = 8;
}

BLOCKOBJ* BLOCKOBJ_Create(DWORD size)
{
    BLOCKOBJ* block = (BLOCKOBJ*)calloc(1, sizeof(BLOCKOBJ) + (size_t)size);
    if (!block)
        return nullptr;
    block->capacity = size;
    block->freeBytes = size;
    block->nextFree = (BYTE*)(block + 1);
    return block;
}

void BLOCKOBJ_Delete(BLOCKOBJ* block)
{
    free(block);
}

HEAPOBJ* HEAPOBJ_Create()
{
    BLOCKOBJ* block = BLOCKOBJ_Create(kBlockSize);
    if (!block)
        return nullptr;
    HEAPOBJ* heap = (HEAPOBJ*)block->nextFree;
    heap->newest = block;
    block->nextFree += kAlignment * ((sizeof(HEAPOBJ) + kAlignment - 1) / kAlignment);
    block->freeBytes -= kAlignment * ((sizeof(HEAPOBJ) + kAlignment - 1) / kAlignment);
    return heap;
}

void* HEAPOBJ_Alloc(HEAPOBJ* heap, DWORD size)
{
    BLOCKOBJ* block = heap->newest;
    while (block && block->freeBytes < size)
        block = block->next;
    if (!block) {
        block = BLOCKOBJ_Create(size > kBlockSize ? size : kBlockSize);
        if (!block)
            return nullptr;
        block->next = heap->newest;
        heap->newest = block;
    }
    DWORD taken = size;
    if (size < block->freeBytes) {
        // Never past the block's end: its capacity is itself a multiple of 8
        // or is all taken at once.
        const DWORD rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
        taken = rounded < block->freeBytes ? rounded : block->freeBytes;
    }
    void* memory = block->nextFree;
    block->nextFree += taken;
    block->freeBytes -= taken;
    return memory;
}

void HEAPOBJ_Delete(HEAPOBJ* heap)
{
    if (!heap)
        return;
    BLOCKOBJ* block = heap->newest;
    while (block) {
        BLOCKOBJ* next = block->next;
        BLOCKOBJ_Delete(block);
        block = next;
    }
}
