// The commands that act on a print server with one composite request: its
// exit or restart, a file put into it, a file sent raw to a network printer
// through it, and a PDF file printed on one of its printers.
#include "SvcConnection.h"
#include "SvcRequestCommand.h"
#include "UtilCommands.h"
#include "foundation/EnvironmentUtil.h"
#include "logging/LogIf.h"
#include "platform/win32/Time.h"

namespace {

// The name is also the key with which call.Parameter finds the argument, so the declaration and
// the lookups must use this same constant.
const TSvcParameter kNetPrinter = {"NetPrinterHost[:port]|USBDevice",
                                   "Printer Host name and optionally port (default:9100)"};
const TSvcParameter kRemoteFile = {"RemoteFileName", "Remote file name"};
const TSvcParameter kRemotePrinter = {"RemotePrinterName",
                                      "Remote printer name (SvcGetUserPrinters command to get list)"};
LPCTSTR kExitCodeParameter = "ExitCode";
LPCTSTR kHiddenOption = "Hidden";

// What the service is asked to do at its exit; a name matching none is 0.
struct TExitCode {
    LPCTSTR name;
    DWORD number;
};
// The order matters: GetExitCodeDescription leaves out the first row by its position, so "Unknown"
// must stay on top. A row added below it is offered in the help and accepted by FindExitCode
// without further change.
const TExitCode kExitCodes[] = {
    {"Unknown", 0},
    {"Exit", 1},
    {"Restart", 2},
};

// "Exit code (Exit|Restart)": the first row is accepted but not offered.
CString GetExitCodeDescription()
{
    CString names;
    // Starts at 1 to pass over "Unknown". The names grow from "Exit" to "Exit|Restart", with the
    // bar added only once there is a name before it.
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
    // Case does not count: "restart" gives 2. A name such as "Stop" falls through to 0, the same
    // number as "Unknown", and the request is still sent with it.
    for (const TExitCode& code : kExitCodes)
        if (name.CompareNoCase(code.name) == 0)
            return code.number;
    return 0;
}

} // namespace

int SvcRemoteExit(int count, LPCTSTR* arguments, const CCommand& command)
{
    // Held in a local that lives until the command has run, so the text stays valid however the
    // shape refers to it.
    const CString exitCodeDescription = GetExitCodeDescription();
    const TSvcRequestCommand shape = {
        .parameters = {{kExitCodeParameter, exitCodeDescription}},
        .declareOptions =
            [](CCommandLineParser& parser) {
                parser.AddOption(kHiddenOption, "Restart QuorvaneSvc in a hidden window", FALSE, FALSE);
            },
        .start =
            [](const TSvcCall& call) {
                QV_LOG(UtilLog(), LogLevelInfo, "Exiting QuorvaneSvc remotely on '%s' (RestartHidden:%u)...", (LPCTSTR)call.argument, IsOptionSet(call.parser, kHiddenOption) ? 1u : 0u);
                return TRUE;
            },
        .request =
            [](TSvcCall& call) {
                // The number is looked up only now, after the connection is made, and the result
                // of the request decides between the success text and the failure message.
                return call.client.RemoteExit(FindExitCode(call.Parameter(kExitCodeParameter)),
                                              IsOptionSet(call.parser, kHiddenOption) ? 1 : 0);
            },
        .failureFormat = "error while exiting remotely on %s:%s (%s)",
        .failureNamesServer = TRUE,
        .successText = "Remote exit OK!",
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

int SvcNetPrintFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    // Set by the start step and read by the request step, which both capture it by reference. That
    // is why the shape below is a plain local: a static one would keep references to the variable
    // of its first call.
    CString printer;
    const TSvcRequestCommand shape = {
        .parameters = {kSvcLocalFileParameter, kNetPrinter},
        .start =
            [&](const TSvcCall& call) {
                // The text typed as "\/dev/usb/lp0" becomes "/dev/usb/lp0". Both the log and the
                // request use the shortened form, so the backslash is removed here, once, before
                // either.
                printer = call.Parameter(kNetPrinter.name);
                // A device path of the remote site is typed "\/dev/..." so
                // that the parser does not take it for an option.
                if (printer.Left(1) == "\\")
                    printer = printer.Mid(1);
                QV_LOG(UtilLog(), LogLevelInfo, "Net printing file '%s' to '%s' on '%s'...", (LPCTSTR)call.Parameter(kSvcLocalFileParameter.name), (LPCTSTR)printer, (LPCTSTR)call.argument);
                return TRUE;
            },
        .request =
            [&](TSvcCall& call) {
                const CString localFile = call.Parameter(kSvcLocalFileParameter.name);
                CString printerHost, printerPort;
                // "printer1" gives port 9100 and "printer1:9101" gives 9101. A device path also
                // gets the default port from this split, which is why the port is emptied again
                // just below.
                SplitHostPortArgument(printer, "9100", printerHost, printerPort);
                // A device has no port.
                if (printerHost.Left(1) == "/")
                    printerPort.Empty();
                DWORD bytesRead = 0, wireBytes = 0;
                // When this fails no report is logged; the FALSE leads to the failure message,
                // which names the local file.
                if (!call.client.NetPrintFile(localFile, printerHost, printerPort, &bytesRead, &wireBytes))
                    return FALSE;
                // The doubled percent sign prints a single one. The target shown is the printer as
                // typed, less the backslash, and not the separate host and port.
                LogTransferReport(call.client,
                                  "File '%s' net printed to '%s' successfully. %u bytes (compressed:%u bytes) in %u "
                                  "ms (Compression:%0.2lf%% [Level:%d], Speed:%0.3lf KB/s)",
                                  localFile, printer, call.startTick, bytesRead, wireBytes);
                return TRUE;
            },
        .failureFormat = "error while net printing '%s' (%s)",
        .failureSubject = kSvcLocalFileParameter.name,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

int SvcPutFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    // The steps capture nothing and take all they need from call, so one shape can be built at the
    // first use and serve every later call.
    static const TSvcRequestCommand shape = {
        .parameters = {kSvcLocalFileParameter, kRemoteFile},
        .startFormat = "Putting file '%s' to '%s' on '%s'...",
        .request =
            [](TSvcCall& call) {
                const CString localFile = call.Parameter(kSvcLocalFileParameter.name);
                // References such as %temp% are the server's to resolve: sent as typed.
                const CString remoteFile = call.Parameter(kRemoteFile.name);
                DWORD bytesRead = 0, wireBytes = 0;
                // Both counters are passed by address for the request to fill in; the report needs
                // the bytes read and the bytes on the wire to work out the compression.
                if (!call.client.PutFile(localFile, remoteFile, &bytesRead, &wireBytes))
                    return FALSE;
                LogTransferReport(call.client,
                                  "File '%s' put to '%s' successfully. %u bytes (compressed:%u bytes) in %u ms "
                                  "(Compression:%0.2lf%% [Level:%d], Speed:%0.3lf KB/s)",
                                  localFile, remoteFile, call.startTick, bytesRead, wireBytes);
                return TRUE;
            },
        .failureFormat = "error while putting '%s' (%s)",
        .failureSubject = kSvcLocalFileParameter.name,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

int SvcPrintPDFFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TSvcRequestCommand shape = {
        .parameters = {kSvcLocalFileParameter, kRemotePrinter},
        .startFormat = "Putting file '%s' on '%s' at '%s'...",
        .request =
            [](TSvcCall& call) {
                const CString localFile = call.Parameter(kSvcLocalFileParameter.name);
                const CString printer = call.Parameter(kRemotePrinter.name);
                DWORD bytesRead = 0;
                // The job's user is the one named by the environment of the calling process; this
                // command declares no option to override it.
                if (!call.client.PDFPrintFile(GetEnvironmentValue("USERNAME"), localFile, printer, 1, &bytesRead))
                    return FALSE;
                // This request gives no count of bytes on the wire, so 0 is passed and the
                // compression comes out as 0. Only the time and the speed are used, which is why
                // the report is logged here and not through LogTransferReport.
                const TTransferFigures figures = GetTransferFigures(call.startTick, GetTickCount(), bytesRead, 0);
                QV_LOG(UtilLog(), LogLevelInfo, "File '%s' printed to '%s' successfully. %u bytes in %u ms (Speed:%0.3lf KB/s)", (LPCTSTR)localFile, (LPCTSTR)printer, bytesRead, figures.Milliseconds, figures.Speed);
                return TRUE;
            },
        .failureFormat = "error while printing PDF file '%s' (%s)",
        .failureSubject = kSvcLocalFileParameter.name,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}
