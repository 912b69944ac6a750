#pragma once
// The exports of the install log library HlvLog.so, through which programs
// outside the install engine record what they install in the package's
// uninstall log and ask what the package installed. Plain C functions with
// 8-bit texts; every write answers 1 only when the log file was written.
//
// The library's export table is its names: an ELF library has no ordinals,
// so callers find each function by name alone.

#define HLVLOG_API extern "C" __attribute__((visibility("default")))

// Writes an item of the kind (0 to 6, any other number 7) for the component,
// in the sections of the edition when one is named.
HLVLOG_API int AddAnyItem(const char* component, const char* item, int kind, const char* edition);
HLVLOG_API int AddDirectory(const char* component, const char* path);
HLVLOG_API int AddDriverName(const char* driver, const char* edition);
// List 1 is the second driver list; any other number the first.
HLVLOG_API int AddDriverNameEx(const char* driver, const char* edition, int list);
HLVLOG_API int AddFile(const char* component, const char* path);
HLVLOG_API int AddRegistry(const char* component, const char* entry);
HLVLOG_API int AddWholeRegistryKey(const char* component, const char* entry);
// Kept for the callers of earlier versions: one function that answers 0 and
// does nothing, under four names.
HLVLOG_API int DetectLogFile(const char* log, int flag);
HLVLOG_API int FindLogFile(const char* log, int flag);
HLVLOG_API int GetItemStatus(const char* log, int flag);
HLVLOG_API int SetItemStatus(const char* log, int flag);
// The names of the first list, or with list 1 of both lists, each once,
// sorted without regard to case, each followed by a line feed; the text is
// the caller's to free with HlvLogFree.
HLVLOG_API char* GetAllDriverNames(const char* edition);
HLVLOG_API char* GetAllDriverNamesEx(const char* edition, int list);
HLVLOG_API void HlvLogFree(void* text);
HLVLOG_API int GetDllVersion(void);
HLVLOG_API const char* GetLogFile(void);
HLVLOG_API void SetLogFile(const char* log);
HLVLOG_API int IsInstalled(const char* component);
