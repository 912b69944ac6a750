#pragma once
// Modules of the Windows API over host shared objects (dlopen). A module name
// "X.dll" is looked for as "X.so" beside the executable, then in the system
// folder (the platform library's own, where the system's modules such as
// "WTSAPI32.DLL" are), then in each folder of QUORVANE_LIB_PATH (host
// folders, ":"-separated: where other products' libraries are installed),
// then as given to dlopen.
// Built-in system modules exist without a file (a table of Module.cpp):
// "wininet.dll", whose message table the system message functions read, and
// "kernel32.dll", always loaded, which exports GetVersionExA,
// GetNativeSystemInfo and IsWow64Process to GetProcAddress, and
// "winspool.drv", which exports OpenPrinter2W, and "spoolss.dll", which the
// spooler's process loads and which exports RevertToPrinterSelf and
// ImpersonatePrinterClient; loading one gives a pseudo handle. LoadLibraryEx with
// LOAD_LIBRARY_AS_DATAFILE finds the file as LoadLibrary does but maps
// nothing and runs no entry: the handle serves the resource calls
// (platform/ui/Resource.h) and FreeLibrary; GetProcAddress and
// GetModuleFileName fail on it with ERROR_MOD_NOT_FOUND. With
// LOAD_LIBRARY_SEARCH_SYSTEM32 a bare name is looked for in the system folder
// alone (ERROR_MOD_NOT_FOUND when it is not there); a path is taken as
// given. Other flags are ignored.
#include <string>

#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

extern "C" {
QVAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
QVAPI HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
QVAPI HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
QVAPI HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
// The W forms take and give UTF-16, sizes in characters; GetModuleFileNameW
// cuts and terminates as the A form does.
QVAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
QVAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
QVAPI HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
QVAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
QVAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
QVAPI BOOL WINAPI FreeLibrary(HMODULE module);
// TRUE for a loaded module: the host sends no thread notifications to a
// module, so there are none to turn off.
QVAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);
}

// A module's entry point, called as the Windows loader calls DllMain with
// DLL_PROCESS_ATTACH and DLL_PROCESS_DETACH. A host shared object has no such
// entry, so a module registers one while its static objects are constructed;
// LoadLibrary calls it with DLL_PROCESS_ATTACH once the module's static
// objects are all made (and at each later first load of a module that
// stayed mapped meanwhile), FreeLibrary of the module's last load with
// DLL_PROCESS_DETACH before it is unloaded, and the end of the process with
// DLL_PROCESS_DETACH for a module still attached, before the module's
// static objects are destroyed. A module loaded without LoadLibrary is never
// attached. An entry that answers FALSE to DLL_PROCESS_ATTACH is called with
// DLL_PROCESS_DETACH at once, the module is unloaded and LoadLibrary fails
// with ERROR_DLL_INIT_FAILED; the answer to the detach is not looked at.
typedef BOOL(WINAPI* QvDllEntry)(HINSTANCE instance, DWORD reason, LPVOID context);
QVAPI void QvRegisterDllEntry(QvDllEntry entry, LPVOID context);
// Forgets the entry of that context, for a module whose static objects go.
QVAPI void QvUnregisterDllEntry(LPVOID context);

// The machine may lack modules or single functions of them, as a machine
// without a product's library, or with an older one, does: a module removed
// this way fails to load with ERROR_MOD_NOT_FOUND, a removed function is not
// found by GetProcAddress (ERROR_PROC_NOT_FOUND). Modules are named as
// LoadLibrary takes them ("WFAPI64.DLL"); function null removes the whole
// module. The list lives in the machine folder, so the programs a test
// starts see it too; each load and lookup reads it afresh.
QVAPI bool QvRemoveModuleExport(const char* module, const char* function);
// Gives the machine back every module and function removed.
QVAPI bool QvRestoreModuleExports();

// Called after the last FreeLibrary of a module with its handle, so what a
// layer above keeps of the module goes with it (its resources, for one) and
// a later load reads the module afresh. Hooks are added once, at start-up.
typedef void (*QvModuleUnloadHook)(HMODULE module);
QVAPI void QvAddModuleUnloadHook(QvModuleUnloadHook hook);

// The Windows path of a loaded module's file, a data file's too; the
// program's for NULL; empty for a handle of no module.
QVAPI std::string QvModuleFile(HMODULE module);

// True while a load of a module of that name (from any folder; the name in
// any case, with or without its extension) made with LOAD_LIBRARY_AS_DATAFILE
// is not freed: GetModuleHandle, as on Windows, does not see such loads.
QVAPI bool QvIsDataFileLoaded(const char* moduleName);

// Adds an export of a built-in system module whose function belongs to a
// stand-in above this one, as "winspool.drv"'s OpenPrinter2W does to the
// spooler client: the stand-in adds it while the platform starts, so
// GetProcAddress finds it by name. module is the stem ("winspool"); module
// and name stay valid for the process.
QVAPI void QvAddBuiltinExport(const char* module, const char* name, FARPROC address);

// True when module is the handle of the built-in system module of that name
// ("wininet.dll", any case, with or without ".dll") while it is loaded.
QVAPI bool QvIsBuiltinModule(HMODULE module, const char* name);

inline DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size)
{
    return GetModuleFileNameA(module, fileName, size);
}
inline HMODULE GetModuleHandle(LPCSTR moduleName) { return GetModuleHandleA(moduleName); }
inline HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryA(fileName); }
inline HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE file, DWORD flags)
{
    return LoadLibraryExA(fileName, file, flags);
}
