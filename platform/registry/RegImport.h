#pragma once
// Loads registry text in the syntax of the .reg export files into the registry
// of the stand-in machine, for test fixtures and the demo machine. Understood:
//   REGEDIT4 or "Windows Registry Editor Version 5.00" as the first line
//   [HKEY_LOCAL_MACHINE\Software\X]   opens the key, creating it (HKLM, HKCU,
//                                     HKU, HKCR and the long root names)
//   [-HKLM\Software\X]                deletes the key with all below it
//   "Name"="text"  @="default"        REG_SZ, stored with its NUL; \\ and \"
//   "N"=dword:0000002a  "Q"=qword:2a  REG_DWORD and REG_QWORD
//   "B"=hex:01,02  "T"=hex(b):...     bytes of REG_BINARY or of the type given
//                                     in hex; a line ending in "\" goes on
//   "M"=multi:"a","b"                 REG_MULTI_SZ
//   "E"=expand:"%TEMP%\\x"            REG_EXPAND_SZ
//   "X"=-                             deletes the value
//   ; comment
// Where the export files carry UTF-16 in hex(2) and hex(7), these bytes are
// stored as given, so they should be UTF-8 text here. On an error the import
// stops (what came before stays), the result is FALSE, the thread's last error
// is set and *error names the line.
#include <string>

#include "platform/win32/Types.h"

QVAPI BOOL QvRegImport(const char* text, std::string* error = nullptr);
// The same for a file of the host (a host path, not a Windows one).
QVAPI BOOL QvRegImportFile(const char* hostPath, std::string* error = nullptr);
