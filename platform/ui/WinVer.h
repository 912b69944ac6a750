#pragma once
// The version functions of the Windows API over a module's version block
// (the VERSIONINFO statement of its resource text, platform/ui/Resource.h),
// or over the version resource of a Windows PE file (platform/ui/PeVersion.h).
// The file is found as LoadLibraryEx with LOAD_LIBRARY_AS_DATAFILE finds it
// and its code never runs. Where it differs from Windows: GetFileVersionInfo
// fails with ERROR_INSUFFICIENT_BUFFER on a buffer smaller than the size
// GetFileVersionInfoSize gave, instead of copying a cut block that
// VerQueryValue would then read past; the UTF-8 texts VerQueryValueA gives
// are kept apart from the block, once each for the process's life, so it
// never writes into a block (a resource's own bytes included).
#include "platform/ui/Resource.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL

#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VS_FF_PATCHED 0x00000004L
#define VS_FF_PRIVATEBUILD 0x00000008L
#define VS_FF_INFOINFERRED 0x00000010L
#define VS_FF_SPECIALBUILD 0x00000020L

#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT_DRV 0x00000003L
#define VFT2_DRV_PRINTER 0x00000001L

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "the record of the version block");

extern "C" {
// The size of the buffer GetFileVersionInfo needs; 0 with
// ERROR_FILE_NOT_FOUND for no such file, ERROR_RESOURCE_TYPE_NOT_FOUND for a
// file without a version block. *handle, when given, is set to 0.
QVAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
QVAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// The VS_VERSIONINFO image.
QVAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
QVAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
// "\" gives the VS_FIXEDFILEINFO (*length its bytes), "\VarFileInfo\Translation"
// the language and code page pairs (bytes), "\StringFileInfo\<table>\<name>"
// a string (characters with the terminator; UTF-8 bytes for the A form).
// Keys are matched without regard to case; one not found fails with
// ERROR_RESOURCE_TYPE_NOT_FOUND.
QVAPI BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
QVAPI BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);
}

inline DWORD GetFileVersionInfoSize(LPCSTR fileName, LPDWORD handle) { return GetFileVersionInfoSizeA(fileName, handle); }
inline BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data)
{
    return GetFileVersionInfoA(fileName, handle, size, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length)
{
    return VerQueryValueA(block, subBlock, buffer, length);
}
