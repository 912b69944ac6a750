// The commands that act on a print server with one composite request: its
// exit or restart, a file put into it, a file sent raw to a network printer
// through it, and a PDF file printed on one of its printers.
#include "SvcConnection.h"
#include "UtilCommands.h"
#include "foundation/EnvironmentUtil.h"
#include "logging/LogIf.h"
#include "platform/win32/Time.h"
#include "printconfig/PrintSvcClient.h"

namespace {

LPCTSTR kHostParameter = "Host[:port]";
LPCTSTR kHostDescription = "Host name and optional port";
LPCTSTR kLocalFileParameter = "LocalFileName";
LPCTSTR kLocalFileDescription = "Local file name";
LPCTSTR kNetPrinterParameter = "NetPrinterHost[:port]|USBDevice";

// What the service is asked to do at its exit; a name matching none is 0.
struct TExitCode {
    LPCTSTR name;
    DWORD number;
};
const TExitCode kExitCodes[] = {
    {"Unknown", 0},
    {"Exit", 1},
    {"Restart", 2},
};

// "Exit code (Exit|Restart)": the first row is accepted but not offered.
CString GetExitCodeDescription()
{
    CString names;
    for (size_t row = 1; row < sizeof kExitCodes / sizeof kExitCodes[0]; ++row) {
        if (!names.IsEmpty())
            names += "|";
        names += kExitCodes[row].name;
    }
    CString description;
    description.Format("Exit code (%s)", (LPCTSTR)names);
    return description;
}

DWORD FindExitCode(const CString& name)
{
    for (const TExitCode& code : kExitCodes)
        if (name.CompareNoCase(code.name) == 0)
            return code.number;
    return 0;
}

void DeclareHostAndFile(CCommandLineParser& parser)
{
    parser.AddParameter(kHostParameter, kHostDescription);
    parser.AddParameter(kLocalFileParameter, kLocalFileDescription);
}

} // namespace

int SvcRemoteExit(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kHostParameter, kHostDescription);
    const CString exitCodeDescription = GetExitCodeDescription();
    parser.AddParameter("ExitCode", exitCodeDescription);
    const int hidden = parser.AddOption("Hidden", "Restart QuorvaneSvc in a hidden window", FALSE, FALSE);
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    const DWORD restartHidden = parser.GetOption(hidden).m_set ? 1 : 0;
    QV_LOG(UtilLog(), LogLevelInfo, "Exiting QuorvaneSvc remotely on '%s' (RestartHidden:%u)...", (LPCTSTR)argument,
           restartHidden);
    CPrintSvcClient client;
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    if (!client.RemoteExit(FindExitCode(parser.GetParameterValue("ExitCode")), restartHidden)) {
        QV_LOG(UtilLog(), LogLevelError, "error while exiting remotely on %s:%s (%s)", (LPCTSTR)host, (LPCTSTR)port,
               (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    UtilLog().Info("Remote exit OK!");
    return 0;
}

int SvcNetPrintFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareHostAndFile(parser);
    parser.AddParameter(kNetPrinterParameter, "Printer Host name and optionally port (default:9100)");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    const CString localFile = parser.GetParameterValue(kLocalFileParameter);
    CString printer = parser.GetParameterValue(kNetPrinterParameter);
    // A device path of the remote site is typed "\/dev/..." so that the
    // parser does not take it for an option.
    if (printer.Left(1) == "\\")
        printer = printer.Mid(1);
    QV_LOG(UtilLog(), LogLevelInfo, "Net printing file '%s' to '%s' on '%s'...", (LPCTSTR)localFile, (LPCTSTR)printer,
           (LPCTSTR)argument);
    const DWORD start = GetTickCount();
    CPrintSvcClient client;
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    CString printerHost, printerPort;
    SplitHostPortArgument(printer, "9100", printerHost, printerPort);
    // A device has no port.
    if (printerHost.Left(1) == "/")
        printerPort.Empty();
    DWORD bytesRead = 0, wireBytes = 0;
    if (!client.NetPrintFile(localFile, printerHost, printerPort, &bytesRead, &wireBytes)) {
        QV_LOG(UtilLog(), LogLevelError, "error while net printing '%s' (%s)", (LPCTSTR)localFile,
               (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    LogTransferReport(client,
                      "File '%s' net printed to '%s' successfully. %u bytes (compressed:%u bytes) in %u ms "
                      "(Compression:%0.2lf%% [Level:%d], Speed:%0.3lf KB/s)",
                      localFile, printer, start, bytesRead, wireBytes);
    return 0;
}

int SvcPutFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareHostAndFile(parser);
    parser.AddParameter("RemoteFileName", "Remote file name");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    const CString localFile = parser.GetParameterValue(kLocalFileParameter);
    // References such as %temp% are the server's to resolve: sent as typed.
    const CString remoteFile = parser.GetParameterValue("RemoteFileName");
    QV_LOG(UtilLog(), LogLevelInfo, "Putting file '%s' to '%s' on '%s'...", (LPCTSTR)localFile, (LPCTSTR)remoteFile,
           (LPCTSTR)argument);
    const DWORD start = GetTickCount();
    CPrintSvcClient client;
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    DWORD bytesRead = 0, wireBytes = 0;
    if (!client.PutFile(localFile, remoteFile, &bytesRead, &wireBytes)) {
        QV_LOG(UtilLog(), LogLevelError, "error while putting '%s' (%s)", (LPCTSTR)localFile,
               (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    LogTransferReport(client,
                      "File '%s' put to '%s' successfully. %u bytes (compressed:%u bytes) in %u ms "
                      "(Compression:%0.2lf%% [Level:%d], Speed:%0.3lf KB/s)",
                      localFile, remoteFile, start, bytesRead, wireBytes);
    return 0;
}

int SvcPrintPDFFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareHostAndFile(parser);
    parser.AddParameter("RemotePrinterName", "Remote printer name (SvcGetUserPrinters command to get list)");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    const CString localFile = parser.GetParameterValue(kLocalFileParameter);
    const CString printer = parser.GetParameterValue("RemotePrinterName");
    QV_LOG(UtilLog(), LogLevelInfo, "Putting file '%s' on '%s' at '%s'...", (LPCTSTR)localFile, (LPCTSTR)printer,
           (LPCTSTR)argument);
    const DWORD start = GetTickCount();
    CPrintSvcClient client;
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    DWORD bytesRead = 0;
    if (!client.PDFPrintFile(GetEnvironmentValue("USERNAME"), localFile, printer, 1, &bytesRead)) {
        QV_LOG(UtilLog(), LogLevelError, "error while printing PDF file '%s' (%s)", (LPCTSTR)localFile,
               (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    const TTransferFigures figures = GetTransferFigures(start, GetTickCount(), bytesRead, 0);
    QV_LOG(UtilLog(), LogLevelInfo, "File '%s' printed to '%s' successfully. %u bytes in %u ms (Speed:%0.3lf KB/s)",
           (LPCTSTR)localFile, (LPCTSTR)printer, bytesRead, figures.Milliseconds, figures.Speed);
    return 0;
}
