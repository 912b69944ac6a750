#include "PrintFrame.h"

#include <strings.h>

namespace {

struct CommandName {
    int command;
    LPCTSTR name;
};

const CommandName kCommandNames[] = {
    {PrintSvcCommandKO, "Command KO"},
    {PrintSvcCommandOK, "Command OK"},
    {PrintSvcRemoteExit, "remote exit"},
    {PrintSvcGetVersion, "get version"},
    {PrintSvcCreateFile, "create file"},
    {PrintSvcOpenFile, "open file"},
    {PrintSvcCloseFile, "close file"},
    {PrintSvcWriteFile, "write file"},
    {PrintSvcReadFile, "read file"},
    {PrintSvcMoveFile, "move file"},
    {PrintSvcDeleteFile, "delete file"},
    {PrintSvcCopyFile, "copy file"},
    {PrintSvcOpenWinPrinter, "open win printer"},
    {PrintSvcCloseWinPrinter, "close win printer"},
    {PrintSvcStartDocWinPrinter, "start doc win printer"},
    {PrintSvcEndDocWinPrinter, "end doc win printer"},
    {PrintSvcWriteWinPrinter, "write win printer"},
    {PrintSvcReadWinPrinter, "read win printer"},
    {PrintSvcGetUserPrintersList, "get user's printers list"},
    {PrintSvcGetPrintersList, "get printers list"},
    {PrintSvcOpenNetPrinter, "open net printer"},
    {PrintSvcCloseNetPrinter, "close net printer"},
    {PrintSvcWriteNetPrinter, "write net printer"},
    {PrintSvcReadNetPrinter, "read net printer"},
    {PrintSvcGetArchivedFileNameFromSid, "get archived file name from SID"},
    {PrintSvcSaveArchivedFileInfos, "save archived file infos"},
    {PrintSvcGetUserArchivedFileFromSidAndId, "get user's archived file from SID and file id"},
    {PrintSvcGetUserArchivedFilesFromSid, "get user's archived files from SID"},
    {PrintSvcDeleteUserArchivedFileFromSid, "delete user's archived file from SID"},
    {PrintSvcCreateUserPrinter, "Create user's printer"},
    {PrintSvcDestroyUserPrinters, "Destroy user's printers"},
    {PrintSvcExecuteCommand, "Execute command"},
    {PrintSvcPrintPDFFile, "print PDF file"},
    {PrintSvcZOdozeVIdent, "zodozev identifier"},
    {PrintSvcSetUserName, "set user name"},
    {PrintSvcGetUserName, "get user name"},
    {PrintSvcRegisterUserDevice, "Register user's deviceId"},
    {PrintSvcUnregisterUserDevice, "Unregister user's deviceId"},
    {PrintSvcJsonRequest, "JSon request"},
    {PrintSvcNoCommand, "No command"},
};

const CommandName kExitKinds[] = {
    {PrintSvcExitUnknown, "Unknown"},
    {PrintSvcExitExit, "Exit"},
    {PrintSvcExitRestart, "Restart"},
};

} // namespace

LPCTSTR GetPrintSvcCommandName(int command)
{
    for (const CommandName& entry : kCommandNames) {
        if (entry.command == command)
            return entry.name;
    }
    return "Unknown command";
}

LPCTSTR GetRemoteExitKindName(int kind)
{
    for (const CommandName& entry : kExitKinds) {
        if (entry.command == kind)
            return entry.name;
    }
    return "Unknown";
}

int GetRemoteExitKindCode(LPCTSTR name)
{
    for (const CommandName& entry : kExitKinds) {
        if (name && strcasecmp(entry.name, name) == 0)
            return entry.command;
    }
    return PrintSvcExitUnknown;
}

CString GetRemoteExitKindNames()
{
    CString names;
    names.Format("%s|%s", GetRemoteExitKindName(PrintSvcExitExit), GetRemoteExitKindName(PrintSvcExitRestart));
    return names;
}
