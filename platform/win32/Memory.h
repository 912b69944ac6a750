#pragma once
// Local and global memory of the Windows API over the C heap. Local blocks are
// fixed only: an HLOCAL is the address of its block, as LMEM_FIXED gives it on
// Windows. A movable global block (GMEM_MOVEABLE) is named by a record of a
// process-wide table, and GlobalLock gives the block's address; a fixed one
// (GMEM_FIXED) is named by its address, as on Windows, so memory that one
// module hands to another can be read at once and freed with GlobalFree.
// A heap is a handle-table value (platform/win32/Handle.h) over blocks of
// the C heap that it keeps count of, so HeapDestroy frees every block left;
// a block it does not hold is refused (ERROR_INVALID_PARAMETER) instead of
// corrupting it, and HEAP_GENERATE_EXCEPTIONS raises nothing: failures are
// NULL or FALSE with the last error, as without the flag.
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
// The largest block a heap of fixed maximum size gives, as on Windows.
#define QV_HEAP_FIXED_BLOCK_LIMIT 0x7FFF8u

extern "C" {
// Other flags than LMEM_ZEROINIT fail with ERROR_INVALID_PARAMETER.
QVAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success, as on Windows; LocalFree(NULL) does nothing.
QVAPI HLOCAL WINAPI LocalFree(HLOCAL memory);

// Flags hold nothing but GMEM_MOVEABLE and GMEM_ZEROINIT, else
// ERROR_INVALID_PARAMETER.
QVAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// NULL with ERROR_INVALID_HANDLE for a handle that is no global block.
QVAPI LPVOID WINAPI GlobalLock(HGLOBAL memory);
// TRUE while locks remain; FALSE with ERROR_SUCCESS on the last, or
// ERROR_NOT_LOCKED when it was not locked.
QVAPI BOOL WINAPI GlobalUnlock(HGLOBAL memory);
QVAPI SIZE_T WINAPI GlobalSize(HGLOBAL memory);
// NULL on success; the handle back with ERROR_INVALID_HANDLE when it is no
// global block.
QVAPI HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
// A movable block keeps its handle; a fixed one keeps its address when it
// shrinks or its room holds the new size, else it moves only with
// GMEM_MOVEABLE (ERROR_NOT_ENOUGH_MEMORY without). Growth reads as zeros.
// GMEM_MODIFY is refused (ERROR_INVALID_PARAMETER).
QVAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);

// maximumSize 0 makes a heap that grows; else its blocks together stay within
// it, each below QV_HEAP_FIXED_BLOCK_LIMIT. Creation flags other than
// HEAP_NO_SERIALIZE and HEAP_GENERATE_EXCEPTIONS: ERROR_INVALID_PARAMETER.
QVAPI HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
// The process heap refuses to be destroyed (ERROR_INVALID_PARAMETER).
QVAPI BOOL WINAPI HeapDestroy(HANDLE heap);
QVAPI HANDLE WINAPI GetProcessHeap(void);
// NULL with ERROR_NOT_ENOUGH_MEMORY when the heap's maximum would be passed.
QVAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// HEAP_REALLOC_IN_PLACE_ONLY fails (ERROR_NOT_ENOUGH_MEMORY) rather than move.
QVAPI LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes);
// HeapFree(heap, 0, NULL) does nothing and succeeds.
QVAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
// The size asked for the block, or (SIZE_T)-1 for a block the heap does not hold.
QVAPI SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID memory);
}
