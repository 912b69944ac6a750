#pragma once
// File mappings of the Windows API over shared host mappings. A mapping of
// the paging file is a file beside its object (an anonymous memory file when
// unnamed), readable and writable by its creator's host account only; a
// mapping of a file maps the file itself. A named mapping is found by every
// process of the machine as a named mutex is (platform/win32/Sync.h says how
// names and descriptors are taken). Differences from Windows:
// - A paging-file mapping is its creator's account's alone, whatever its
//   descriptor says (ERROR_ACCESS_DENIED for any other).
// - Another process opens a named mapping of a file by the file's path, so
//   the file must still be there (ERROR_FILE_NOT_FOUND when it was removed
//   or replaced).
// - A view must lie within the mapping's size and within its file's size
//   as it is when the view is made (ERROR_ACCESS_DENIED); a file cut shorter
//   afterwards faults on access, as the host gives no way to keep it whole.
// - Executable protections and views are refused (ERROR_INVALID_PARAMETER,
//   ERROR_ACCESS_DENIED), and SEC_* flags are accepted and ignored.
#include "platform/win32/AccessRights.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define SEC_IMAGE 0x01000000
#define SEC_RESERVE 0x04000000
#define SEC_COMMIT 0x08000000
#define SEC_NOCACHE 0x10000000

#define SECTION_QUERY 0x0001
#define SECTION_MAP_WRITE 0x0002
#define SECTION_MAP_READ 0x0004
#define SECTION_MAP_EXECUTE 0x0008
#define SECTION_EXTEND_SIZE 0x0010
#define SECTION_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SECTION_QUERY | SECTION_MAP_WRITE | SECTION_MAP_READ | \
                            SECTION_MAP_EXECUTE | SECTION_EXTEND_SIZE)

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE SECTION_MAP_WRITE
#define FILE_MAP_READ SECTION_MAP_READ
#define FILE_MAP_ALL_ACCESS SECTION_ALL_ACCESS
#define FILE_MAP_EXECUTE 0x0020

// The granularity of view offsets, as GetSystemInfo gives it on Windows.
#define QV_ALLOCATION_GRANULARITY 65536u

extern "C" {
// file INVALID_HANDLE_VALUE maps the paging file, whose size must be given;
// a file's size 0 is the file's own (ERROR_FILE_INVALID for an empty file),
// and a larger size extends a file opened for writing. ERROR_ALREADY_EXISTS
// when the name was taken (the existing mapping and its size are given),
// ERROR_INVALID_HANDLE when another kind holds the name.
QVAPI HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                       DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
QVAPI HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                       DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR name);
// ERROR_FILE_NOT_FOUND when no mapping has the name.
QVAPI HANDLE WINAPI OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
QVAPI HANDLE WINAPI OpenFileMappingW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// The view keeps its mapping alive after the mapping's handles are closed.
// ERROR_MAPPED_ALIGNMENT for an offset off the granularity; FILE_MAP_COPY
// gives a private copy that writes never reach the mapping.
QVAPI LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                                  SIZE_T numberOfBytesToMap);
// ERROR_INVALID_ADDRESS for an address that is no view's start.
QVAPI BOOL WINAPI UnmapViewOfFile(LPCVOID baseAddress);
}

inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                                DWORD maximumSizeLow, LPCSTR name)
{
    return CreateFileMappingA(file, security, protect, maximumSizeHigh, maximumSizeLow, name);
}
inline HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name)
{
    return OpenFileMappingA(desiredAccess, inheritHandle, name);
}
