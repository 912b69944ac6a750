#pragma once
// Activation contexts of the Windows API, which pick the version of the
// common controls a module's manifest asks for. The window model has one
// version of its controls, so the calls have no effect: a context is a
// handle that can be activated, deactivated and released as on Windows, and
// a record that names no source still fails as there.
#include "platform/win32/Types.h"

#define ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID 0x00000001
#define ACTCTX_FLAG_LANGID_VALID 0x00000002
#define ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID 0x00000004
#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008
#define ACTCTX_FLAG_SET_PROCESS_DEFAULT 0x00000010
#define ACTCTX_FLAG_APPLICATION_NAME_VALID 0x00000020
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080

typedef struct tagACTCTXW {
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    LANGID wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
} ACTCTXW, *PACTCTXW;
typedef const ACTCTXW* PCACTCTXW;

extern "C" {
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for a record of the
// wrong size or without a source (a file, or a module with
// ACTCTX_FLAG_HMODULE_VALID).
QVAPI HANDLE WINAPI CreateActCtxW(PCACTCTXW actCtx);
// FALSE with ERROR_INVALID_PARAMETER for a handle of no context or no cookie.
QVAPI BOOL WINAPI ActivateActCtx(HANDLE actCtx, ULONG_PTR* cookie);
// FALSE with ERROR_INVALID_PARAMETER for a cookie that is not active.
QVAPI BOOL WINAPI DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
QVAPI void WINAPI ReleaseActCtx(HANDLE actCtx);
}
