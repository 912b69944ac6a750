#include "CommandTable.h"

#include "UtilCommands.h"
#include "foundation/PathUtil.h"
#include "logging/LogIf.h"

const TCHAR UtilCoreVersion[] = "4.7.0220";

namespace {

const TCHAR kUtilVersion[] = "0.8";
const TCHAR kLoggingLibraryVersion[] = "0.4 Aug 11 2020-13:46:41";
// A group title is underlined with as many dashes, up to this many.
const int kUnderlineLimit = 48;

// In the order of the command list; a group header has only its title.
const CCommand kCommands[] = {
    {"DisplayLogConf", "[Options] <ModuleName> [Options]", "Display module's logging configuration", DisplayLogConf},

    {NULL, NULL, "QuorvaneArc DB commands", NULL},
    {"CheckDBConsistency", "[Options]", "Check for DB consistency", CmdCheckDBConsistency},
    {"DropDB", "[Options]", "Drop all QuorvaneArc DB tables", CmdDropDB},

    {NULL, NULL, "USR commands", NULL},
    {"USRPutFile", "[Options] <SessionID> <LocalFileName> [Options]", "Put a spool file to USR process", USRPutFile},

    {NULL, NULL, "Thin client commands", NULL},
    {"ClientGetInfo", "[Options] <SessionID> [Options]", "Get client information", CmdClientGetInfo},
    {"ClientGetVersion", "[Options] <SessionID> [Options]", "Get client version", CmdClientGetVersion},
    {"ClientPutFile", "[Options] <SessionID> <LocalFileName> <RemoteFileName> [Options]",
     "Put server file to client (use ^% to send remote env. var. eg: ^%temp^%)", CmdClientPutFile},
    {"ClientGetFile", "[Options] <SessionID> <RemoteFileName> <LocalFileName> [Options]",
     "Get client file from client (use ^% to send remote env. var. eg: ^%temp^%)", CmdClientGetFile},
    {"ClientDelFile", "[Options] <SessionID> <RemoteFileName> [Options]", "Delete file from client", CmdClientDelFile},
    {"ClientMkDir", "[Options] <SessionID> <DirName> [Options]", "Create directory to client", CmdClientMkDir},
    {"ClientRmDir", "[Options] <SessionID> <DirName> [Options]", "Remove directory from client", CmdClientRmDir},
    {"ClientExecCommand", "[Options] <SessionID> <Command> <StartDir> [Options]",
     "Execute command on client from start directory", CmdClientExecCommand},
    {"ClientGetPrinters", "[Options] <SessionID> [Options]", "Get client printers list", CmdClientGetPrinters},
    {"ClientPrintFile", "[Options] <SessionID> <LocalFileName> <PrinterName> [Options]",
     "Print file to client's printer", CmdClientPrintFile},
    {"ClientNetPrintFile", "[Options] <SessionID> <LocalFileName> <Host[:Port]> [Options]",
     "Print file to client's network printer", CmdClientNetPrintFile},

    {NULL, NULL, "Server commands", NULL},
    {"SvcGetVersion", "[Options] <Host:[Port]> [Options]", "Get QuorvaneSvc service version", SvcGetVersion},
    {"SvcRemoteExit", "[Options] <Host:[Port]> <ExitCode> [Options]", "Exiting QuorvaneSvc service remotely",
     SvcRemoteExit},
    {"SvcNetPrintFile", "[Options] <Host:[Port]> <LocalFileName> <NetPrinterHost[:port]> [Options]",
     "Print a file to <NetPrinterHost>", SvcNetPrintFile},
    {"SvcPrintPDFFile", "[Options] <Host:[Port]> <PDFFileName> <RemotePrinterName> [Options]",
     "Print <PDFFileName> PDF file on <RemotePrinterName> at <Host:[Port]>", SvcPrintPDFFile},
    {"SvcPutFile", "[Options] <Host:[Port]> <LocalFileName> <RemoteFileName> [Options]",
     "Put a file to QuorvaneSvc service (use ^% to send remote env. var. eg: ^%temp^%)", SvcPutFile},
    {"SvcGetPrinters", "[Options] <Host:[Port]> [Options]", "Get QuorvaneS/D printers list", CmdSvcGetPrinters},
    {"SvcGetUserPrinters", "[Options] <Host:[Port]> [Options]", "Get QuorvaneS user printers list",
     CmdSvcGetUserPrinters},
    // The syntax text lacks the ">" of its second parameter as users know it.
    {"SvcGeneratePrintersMapFile", "[Options] <Host:[Port]> <PrintersMapFileName [Options]",
     "Generate QuorvaneS/D printers on local server (to be used with SvcCreatePrinters command)",
     CmdSvcGeneratePrintersMapFile},
    {"SvcCreatePrinters", "[Options] <Host:[Port]> [Options]", "Create QuorvaneS/D printers on local server",
     CmdSvcCreatePrinters},
    {"SvcGetUserArchivedFiles", "[Options] <Host:[Port]> [Options]", "Get user archived files list",
     CmdSvcGetUserArchivedFiles},
    {"SvcPutUserArchivedFile", "[Options] <HostArchiveServer[:port]> <LocalFileName> [Options]",
     "Archive file on Quorvane Archive server on <HostArchiveServer>", CmdSvcPutUserArchivedFile},

    {NULL, NULL, "Mobile commands", NULL},
    {"TestMobileNotification", "[Options] <Deviceid> [Options]", "Send a test mobile notification message",
     CmdTestMobileNotification},
    {"TestUserNotification", "[Options] <UserName> [Options]", "Send a test notification message to all user's devices",
     CmdTestUserNotification},
    {"ShowMobileUserDevices", "[Options] <UserName> [Options]", "Show all registered devices for the user",
     CmdShowMobileUserDevices},
    {"UnregisterMobileUserDevice", "[Options] <UserName> <DeviceIndex> [Options]",
     "Remove registered device for the user", CmdUnregisterMobileUserDevice},
    {"CheckMobileUserDevicesConsistency", "[Options]", "Check consistency of all registered mobile devices",
     CmdCheckMobileUserDevicesConsistency},

    {NULL, NULL, "Local commands", NULL},
    {"ExportConfigServer", "[Options] <ExportConfigFile> [Options]",
     "Export Quorvane Server configuration in <ExportConfigFile>", CmdExportConfigServer},
    {"ImportConfigServer", "[Options] <ImportConfigFile> [Options]",
     "Import Quorvane Server configuration from <ImportConfigFile>", CmdImportConfigServer},
    {"RemoveUnusedPrinterPorts", "[Options]", "Remove unused Quorvane printer's ports", CmdRemoveUnusedPrinterPorts},
    {"SetQuorvaneMonLogChecker", "[Options] <ScriptPath> [Options]", "Set QuorvaneMon log checker parameters",
     CmdSetQuorvaneMonLogChecker},
    {"RegisterQuorvaneArchiveDBParameters", "[Options] <ODBCDBUser> <ODBCDBPassword> <ODBCDBAlias>",
     "Register DB connection parameters in HKLM entry in registry", RegisterQuorvaneArchiveDBParameters},
    {"DisplayQuorvaneArchiveDBParameters", "[Options]", "Display DB connection parameters in HKLM entry in registry",
     DisplayQuorvaneArchiveDBParameters},
    {"RegisterQuorvaneMobileServerRun", "[Options]",
     "Register QuorvaneMobileServer.cmd in HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run registry",
     RegisterQuorvaneMobileServerRun},
    {"SystemInfo", "[Options]", "Display system information", CmdSystemInfo},
    {"CleanRegister", "[Options]", "Clean Quorvane Server's HKLM entries in registry", CmdCleanRegister},
    {"EnumMyPrinters", "[Options]", "Enumerate all my printers", CmdEnumMyPrinters},
    {"RemoveMyPrinters", "[Options]", "Remove all my printers", CmdRemoveMyPrinters},
    {"TestPrinterCreation",
     "[Options] <UsersCount> <PrintersPerUserCount> <PrinterDriverName> <DelayBetweenEachCreation(sec)> [Options]",
     "Start a test for printer creation", TestPrinterCreation},
    {"PrintTest", "[Options] <PrinterName|@PrinterFileName> [Options]", "Print test documents", CmdPrintTest},
    {"ExecScript", "[Options] <ScriptName|ScriptMask|@ScriptFileName> [Options]", "Execute a script", CmdExecScript},
    {"PDFDdePrintTest", "[Options] <PDFReaderPath> <PDFFilePathToPrint> <PrinterName> [Options]",
     "Test PDF printing through DDE", CmdPDFDdePrintTest},
    {"GetPrinterRights", "", "#Get printer's rights", CmdGetPrinterRights},
    {"SvcGetUserName", "", "#Get user name", SvcGetUserName},
    {"SvcSetUsername", "", "#Set user name", SvcSetUsername},
    {"SvcZOdozeVIdent", "", "#ZOdozeVIdent process", SvcZOdozeVIdent},
    {"SvcTest", "", "#Test QuorvaneD services", SvcTest},
    {"Test", "", "#Test command", Test},
};

void LogUsage(BOOL withHidden)
{
    CString line;
    line.Format("%s <Command> [Options] <arguments> [Options]\n   %s <Command> for help on a command", GetProgramName(),
                GetProgramName());
    QV_LOG(UtilLog(), LogLevelInfo, "Usage: %s\n%s", (LPCTSTR)line, (LPCTSTR)BuildCommandList(withHidden));
}

} // namespace

const CArray<CCommand>& GetCommandTable()
{
    static CArray<CCommand> table;
    if (table.GetSize() == 0) {
        for (const CCommand& command : kCommands)
            table.Add(command);
    }
    return table;
}

CString BuildCommandList(const CArray<CCommand>& table, BOOL withHidden)
{
    CString list = "Where Commands are:\n";
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        const CCommand& entry = table[i];
        const CString help = entry.help ? entry.help : "";
        if (entry.name == NULL) {
            const int dashes = help.GetLength() < kUnderlineLimit ? help.GetLength() : kUnderlineLimit;
            list += "     " + help + "\n     " + CString('-', dashes) + "\n";
            continue;
        }
        const BOOL hidden = help.IsEmpty() || help[0] == '#';
        if (hidden && !withHidden)
            continue;
        CString line;
        line.Format("           %-20s : %s%s\n", entry.name, hidden ? (LPCTSTR)help.Mid(1) : (LPCTSTR)help,
                    hidden ? " [#]" : "");
        list += line;
    }
    return list;
}

CString BuildCommandList(BOOL withHidden)
{
    return BuildCommandList(GetCommandTable(), withHidden);
}

int ExecuteCommand(int count, LPCTSTR* arguments)
{
    const CArray<CCommand>& table = GetCommandTable();
    QV_LOG(UtilLog(), LogLevelInfo, "%s version %s [core %s]%s\n", GetProgramName(), kUtilVersion, UtilCoreVersion, "");
    QV_LOG(UtilLog(), LogLevelDebug, "QorLogLib version: %s", kLoggingLibraryVersion);
    if (count < 2) {
        LogUsage(FALSE);
        return 1;
    }
    const CString name = arguments[1];
    if (name.CompareNoCase("-?") == 0 || name.CompareNoCase("-h") == 0) {
        LogUsage(FALSE);
        return 1;
    }
    if (name.CompareNoCase("-??") == 0 || name.CompareNoCase("-hh") == 0) {
        LogUsage(TRUE);
        return 1;
    }
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        const CCommand& command = table[i];
        if (command.name == NULL || name.CompareNoCase(command.name) != 0)
            continue;
        QV_LOG(UtilLog(), LogLevelDebug, "Executing '%s'...", command.name);
        const int result = command.handler(count - 2, arguments + 2, command);
        if (result != 0)
            QV_LOG(UtilLog(), LogLevelError, "Error while executing command '%s'.", command.name);
        else
            QV_LOG(UtilLog(), LogLevelInfo, "Command '%s' successfully executed.", command.name);
        return result;
    }
    QV_LOG(UtilLog(), LogLevelError, "Unknown command '%s'", (LPCTSTR)name);
    return 1;
}
