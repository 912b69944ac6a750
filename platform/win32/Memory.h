#pragma once
// Local memory of the Windows API over the C heap. Only fixed blocks exist: an
// HLOCAL is the address of its block, as LMEM_FIXED gives it on Windows.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

extern "C" {
// Other flags than LMEM_ZEROINIT fail with ERROR_INVALID_PARAMETER.
QVAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success, as on Windows; LocalFree(NULL) does nothing.
QVAPI HLOCAL WINAPI LocalFree(HLOCAL memory);
}
