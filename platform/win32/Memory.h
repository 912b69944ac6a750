#pragma once
// Local and global memory of the Windows API over the C heap. Local blocks are
// fixed only: an HLOCAL is the address of its block, as LMEM_FIXED gives it on
// Windows. A movable global block (GMEM_MOVEABLE) is named by a record of a
// process-wide table, and GlobalLock gives the block's address; a fixed one
// (GMEM_FIXED) is named by its address, as on Windows, so memory that one
// module hands to another can be read at once and freed with GlobalFree.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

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
}
