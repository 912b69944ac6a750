#pragma once
// Modules of the Windows API over host shared objects (dlopen). A module name
// "X.dll" is looked for as "X.so" beside the executable, then in each folder of
// QUORVANE_LIB_PATH (host folders, ":"-separated), then as given to dlopen.
// Built-in system modules exist without a file: "wininet.dll", whose message
// table the system message functions read, and "kernel32.dll", always loaded,
// which exports GetVersionExA, GetNativeSystemInfo and IsWow64Process to
// GetProcAddress; loading one gives a pseudo handle.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

extern "C" {
QVAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
QVAPI HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
QVAPI HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
QVAPI HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
QVAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
QVAPI BOOL WINAPI FreeLibrary(HMODULE module);
}

// True when module is the handle of the built-in system module of that name
// ("wininet.dll", any case, with or without ".dll") while it is loaded.
QVAPI bool QvIsBuiltinModule(HMODULE module, const char* name);

#define GetModuleFileName GetModuleFileNameA
#define GetModuleHandle GetModuleHandleA
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
