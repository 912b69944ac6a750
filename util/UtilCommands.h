#pragma once
// The handlers of the utility's commands, one group per file, in the order
// of the command table.
#include "UtilCommon.h"

// Logging and test commands.
int DisplayLogConf(int count, LPCTSTR* arguments, const CCommand& command);
int Test(int count, LPCTSTR* arguments, const CCommand& command);

// The user agent's job hand-over.
int USRPutFile(int count, LPCTSTR* arguments, const CCommand& command);

// Print-service queries.
int SvcGetVersion(int count, LPCTSTR* arguments, const CCommand& command);
int SvcGetUserName(int count, LPCTSTR* arguments, const CCommand& command);
int SvcSetUsername(int count, LPCTSTR* arguments, const CCommand& command);
int SvcZOdozeVIdent(int count, LPCTSTR* arguments, const CCommand& command);

// Print-service files and printing.
int SvcRemoteExit(int count, LPCTSTR* arguments, const CCommand& command);
int SvcNetPrintFile(int count, LPCTSTR* arguments, const CCommand& command);
int SvcPrintPDFFile(int count, LPCTSTR* arguments, const CCommand& command);
int SvcPutFile(int count, LPCTSTR* arguments, const CCommand& command);

// The print daemon's test.
int SvcTest(int count, LPCTSTR* arguments, const CCommand& command);

// Registry parameters.
int RegisterQuorvaneArchiveDBParameters(int count, LPCTSTR* arguments, const CCommand& command);
int DisplayQuorvaneArchiveDBParameters(int count, LPCTSTR* arguments, const CCommand& command);
int RegisterQuorvaneMobileServerRun(int count, LPCTSTR* arguments, const CCommand& command);
