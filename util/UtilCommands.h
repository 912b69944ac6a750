#pragma once
// The handlers of the utility's commands, declared from the command list.
#include "UtilCommon.h"

#define UTIL_GROUP(title)
#define UTIL_COMMAND(name, handler, syntax, help) int handler(int count, LPCTSTR* arguments, const CCommand& command);
#include "UtilCommands.def"
#undef UTIL_COMMAND
#undef UTIL_GROUP

// One printer through the local print service: 0 when created, skipped by
// the user or only shown (dry run), 1 when a step failed, 2 when the user
// stops the whole run.
int CreateLocalPrinter(LPCTSTR localServiceHost, LPCTSTR remoteArgument, LPCTSTR localPrinter, LPCTSTR localDriver,
                       LPCTSTR remotePrinter, DWORD bandwidth, BOOL force, BOOL dryRun);
