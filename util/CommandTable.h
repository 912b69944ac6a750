#pragma once
// The utility's table of named commands, its command list in the usage text
// and the dispatch of one command line to its handler.
#include "UtilCommon.h"
#include "platform/mfc/Array.h"

// The program's table, built at the first call and kept for the run.
const CArray<CCommand>& GetCommandTable();

// "Where Commands are:" and a line per command and group of the table; the
// hidden commands only when asked for, marked " [#]".
CString BuildCommandList(const CArray<CCommand>& table, BOOL withHidden);
CString BuildCommandList(BOOL withHidden);

// The whole command line, the program's name first: the banner, then the
// usage or the named command's handler; the exit code.
int ExecuteCommand(int count, LPCTSTR* arguments);
