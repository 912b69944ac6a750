#pragma once
// The handlers of the utility's commands, one group per file, in the order
// of the command table.
#include "UtilCommon.h"

// Logging and test commands.
int DisplayLogConf(int count, LPCTSTR* arguments, const CCommand& command);
int Test(int count, LPCTSTR* arguments, const CCommand& command);

// The user agent's job hand-over.
int USRPutFile(int count, LPCTSTR* arguments, const CCommand& command);

// The workstation of a session: information, files, folders and programs.
int CmdClientGetInfo(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientGetVersion(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientPutFile(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientGetFile(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientDelFile(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientMkDir(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientRmDir(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientExecCommand(int count, LPCTSTR* arguments, const CCommand& command);
// Printing through the workstation.
int CmdClientGetPrinters(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientPrintFile(int count, LPCTSTR* arguments, const CCommand& command);
int CmdClientNetPrintFile(int count, LPCTSTR* arguments, const CCommand& command);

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

// Printers of print servers, and their creation on this server.
int CmdSvcGetPrinters(int count, LPCTSTR* arguments, const CCommand& command);
int CmdSvcGetUserPrinters(int count, LPCTSTR* arguments, const CCommand& command);
int CmdSvcGeneratePrintersMapFile(int count, LPCTSTR* arguments, const CCommand& command);
int CmdSvcCreatePrinters(int count, LPCTSTR* arguments, const CCommand& command);
// One printer through the local print service: 0 when created, skipped by
// the user or only shown (dry run), 1 when a step failed, 2 when the user
// stops the whole run.
int CreateLocalPrinter(LPCTSTR localServiceHost, LPCTSTR remoteArgument, LPCTSTR localPrinter, LPCTSTR localDriver,
                       LPCTSTR remotePrinter, DWORD bandwidth, BOOL force, BOOL dryRun);

// The print service's archive.
int CmdSvcGetUserArchivedFiles(int count, LPCTSTR* arguments, const CCommand& command);
int CmdSvcPutUserArchivedFile(int count, LPCTSTR* arguments, const CCommand& command);

// The server configuration's export and import.
int CmdExportConfigServer(int count, LPCTSTR* arguments, const CCommand& command);
int CmdImportConfigServer(int count, LPCTSTR* arguments, const CCommand& command);

// Maintenance of this machine's spooler and registry.
int CmdRemoveUnusedPrinterPorts(int count, LPCTSTR* arguments, const CCommand& command);
int CmdSetQuorvaneMonLogChecker(int count, LPCTSTR* arguments, const CCommand& command);
int CmdSystemInfo(int count, LPCTSTR* arguments, const CCommand& command);
int CmdCleanRegister(int count, LPCTSTR* arguments, const CCommand& command);
int CmdGetPrinterRights(int count, LPCTSTR* arguments, const CCommand& command);
// PDF printing through the PDF reader over DDE.
int CmdPDFDdePrintTest(int count, LPCTSTR* arguments, const CCommand& command);

// The archive database's schema.
int CmdCheckDBConsistency(int count, LPCTSTR* arguments, const CCommand& command);
int CmdDropDB(int count, LPCTSTR* arguments, const CCommand& command);

// Mobile devices: test notifications, and the owners' registered devices.
int CmdTestMobileNotification(int count, LPCTSTR* arguments, const CCommand& command);
int CmdTestUserNotification(int count, LPCTSTR* arguments, const CCommand& command);
int CmdShowMobileUserDevices(int count, LPCTSTR* arguments, const CCommand& command);
int CmdUnregisterMobileUserDevice(int count, LPCTSTR* arguments, const CCommand& command);
int CmdCheckMobileUserDevicesConsistency(int count, LPCTSTR* arguments, const CCommand& command);

// The print daemon's test.
int SvcTest(int count, LPCTSTR* arguments, const CCommand& command);

// Registry parameters.
int RegisterQuorvaneArchiveDBParameters(int count, LPCTSTR* arguments, const CCommand& command);
int DisplayQuorvaneArchiveDBParameters(int count, LPCTSTR* arguments, const CCommand& command);
int RegisterQuorvaneMobileServerRun(int count, LPCTSTR* arguments, const CCommand& command);

// The printer creation load test.
int TestPrinterCreation(int count, LPCTSTR* arguments, const CCommand& command);

// This machine's printers and scripts, for the user who runs the utility.
int CmdEnumMyPrinters(int count, LPCTSTR* arguments, const CCommand& command);
int CmdRemoveMyPrinters(int count, LPCTSTR* arguments, const CCommand& command);
int CmdPrintTest(int count, LPCTSTR* arguments, const CCommand& command);
int CmdExecScript(int count, LPCTSTR* arguments, const CCommand& command);
