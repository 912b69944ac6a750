// The commands on the printers of a remote print server or print daemon: its
// printers list, the printers it offers a user, a first printers map file
// for it, and the creation on this server of one printer per remote printer,
// each on a new port of the type QuorvaneD that leads to it. This server's
// ports, printers and drivers are reached only through its own print
// service, as "localhost" on the port the service listens on.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "PrinterInfos.h"
#include "PrintersMap.h"
#include "SvcConnection.h"
#include "SvcRequestCommand.h"
#include "UtilCommands.h"
#include "foundation/DateTime.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/FileText.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogIf.h"
#include "platform/win32/Conio.h"
#include "platform/win32/LastError.h"
#include "printconfig/PortTypes.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/QuorvaneCommonNetwork.h"

namespace {

// Used by GetRemotePrinters and by the shape of CmdSvcGetPrinters, so that each command announces
// the request in the same words. It takes the server argument as typed.
LPCTSTR kRemotePrintersStart = "Getting all remote printers on '%s'...";
// Takes host, port and reason in that order. The shapes that use it set failureNamesServer so that
// the first two are supplied.
LPCTSTR kRemotePrintersFailure = "error while getting printers on %s:%s (%s)";
LPCTSTR kDetailsOption = "AllPrinterInfo";
LPCTSTR kLocalServiceHost = "localhost";
// Creating a printer installs its driver, which takes long on a busy server.
const DWORD kPrinterCreationTimeout = 600;
// The pieces of a line of a printers list file, less one.
const UINT kListLineBufferSize = 1024;

// What CreateLocalPrinter tells its caller.
const int kPrinterDone = 0;
// The creation loop treats this like kPrinterDone and goes on with the next printer; the reason
// has been logged by then.
const int kPrinterFailed = 1;
// Given for the answer "q" or "x". A plain no is kPrinterDone instead, since it concerns one
// printer and not the rest.
const int kStopCreation = 2;

// The frame's answer to arguments it refuses, for a value that only the
// command itself can judge.
int RefuseArguments(const CCommand& command, const CString& reason)
{
    // Logs the reason and then the command's syntax. The 1 returned is meant to be passed on
    // directly as the command's exit code.
    QV_LOG(UtilLog(), LogLevelInfo, "Error: %s\n", (LPCTSTR)reason);
    QV_LOG(UtilLog(), LogLevelInfo, "%s %s %s", GetProgramName(), command.name, command.syntax);
    return 1;
}

// A number option as typed: leading blanks and a sign allowed, read up to
// the first character that is not a digit, 0 without digits. A negative
// count or bandwidth means nothing, and one past 32 bits would wrap, so both
// are refused with the reason.
BOOL ParseCountOption(const CCommandLineParser& parser, LPCTSTR name, DWORD& value, CString& reason)
{
    // Set first, so that an option left out or given without text yields 0. For Limit that means
    // no limit.
    value = 0;
    const CString text = parser.GetOptionValue(name);
    if (text.IsEmpty())
        return TRUE;
    // strtoll sets errno on an overflow but does not clear it on success, so an older ERANGE would
    // make a good number look too large.
    errno = 0;
    // " +25kb" gives 25 and "abc" gives 0. The 64-bit type matters because long has 32 bits on
    // Windows, where a value just past the range could not be told from the largest one.
    const long long number = std::strtoll(text, NULL, 10);
    // Tested before the range: a number far below zero comes back as the smallest 64-bit value
    // with ERANGE set, and is reported as negative rather than as too large.
    if (number < 0) {
        reason.Format("Option '%s' must not be negative ('%s')", name, (LPCTSTR)text);
        return FALSE;
    }
    // The largest number accepted is 2147483647, so the cast to DWORD below cannot change the
    // value.
    if (errno == ERANGE || number > (long long)INT_MAX) {
        reason.Format("Option '%s' is too large ('%s')", name, (LPCTSTR)text);
        return FALSE;
    }
    value = (DWORD)number;
    return TRUE;
}

// The remote host's printers list over the client, closed again after.
BOOL GetRemotePrinters(CPrintSvcClient& client, LPCTSTR argument, TPrinterArray& printers)
{
    QV_LOG(UtilLog(), LogLevelInfo, kRemotePrintersStart, argument);
    CString host, port;
    // Logs its own error, so there is nothing to add here before giving up.
    if (!ConnectSvcClient(client, argument, host, port))
        return FALSE;
    if (!client.GetPrintersList(printers)) {
        QV_LOG(UtilLog(), LogLevelError, kRemotePrintersFailure, (LPCTSTR)host, (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
        return FALSE;
    }
    // Both callers pass the same client on to GetLocalDrivers, which connects it to this server,
    // so the remote connection must be ended first.
    client.Close();
    return TRUE;
}

// This server's print service, on the port of its listen address setting.
BOOL ConnectLocalService(CPrintSvcClient& client, LPCTSTR host)
{
    CString listenHost, port;
    // Only the port is used. The listen host is fetched with it but the address is built from the
    // host the caller gave, for example "localhost:4558".
    CQuorvaneCommon::GetLocalSvcListenAddress(&UtilLog(), listenHost, port);
    CString address;
    address.Format("%s:%s", host, (LPCTSTR)port);
    // No reply time-out is set here, so a caller that needs a longer one, as CreateLocalPrinter
    // does, sets it on the client beforehand.
    if (client.Connect(address))
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Unable to connect to '%s' (%s)", host, (LPCTSTR)client.GetLastErrorText());
    return FALSE;
}

// The drivers installed on this server, over the client, closed again after.
BOOL GetLocalDrivers(CPrintSvcClient& client, CStringArray& drivers)
{
    QV_LOG(UtilLog(), LogLevelDebug, "Getting local printer drivers...");
    if (!ConnectLocalService(client, kLocalServiceHost))
        return FALSE;
    if (!client.EnumPrinterDrivers(drivers)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to get local printer drivers (%s)", (LPCTSTR)client.GetLastErrorText());
        return FALSE;
    }
    // Leaves the client free for another connection, as GetRemotePrinters does.
    client.Close();
    return TRUE;
}

void DeclareDetailsOption(CCommandLineParser& parser)
{
    // Declared here for both listing commands. They look the option up by the same constant after
    // parsing.
    parser.AddOption(kDetailsOption, "Display all printer's info", FALSE, FALSE, "api");
}

void ListPrinters(const TPrinterArray& printers, BOOL details)
{
    // Printers are numbered from 1 for the reader. An empty list shows nothing but the closing "0
    // printers".
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        DisplayPrinterInfos((DWORD)i + 1, printers[i], details);
    QV_LOG(UtilLog(), LogLevelInfo, "%u printers", (unsigned)printers.GetSize());
}

void DumpPrinterList(LPCTSTR title, const TPrinterArray& printers)
{
    QV_LOG(UtilLog(), LogLevelInfo, "%s", title);
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        QV_LOG(UtilLog(), LogLevelInfo, "  - %s [driver:%s]", (LPCTSTR)printers[i].PrinterName, (LPCTSTR)printers[i].DriverName);
}

// The names of a printers list file joined by commas: one name a line,
// empty lines and lines starting with ";" or "#" left out.
BOOL ReadPrintersListFile(LPCTSTR path, CString& names)
{
    CFileText file;
    // Sharing is not denied, so the list can be read while another program has it open. If the
    // open fails, names still holds what the caller passed.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to open file '%s' (%s)", path, GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    // The caller passes the same variable for names from which it took the path. The path is a
    // copy made by Mid(1), so emptying names here does not touch it.
    names.Empty();
    TCHAR line[kListLineBufferSize];
    try {
        while (file.Gets(line, sizeof line)) {
            // The first character alone decides, with nothing trimmed, so a blank before "#" makes
            // the line a name. The lines "HP1", "", "#old" and "HP2" give "HP1,HP2". A comma
            // inside a line later splits it into two names.
            if (line[0] == '\0' || line[0] == ';' || line[0] == '#')
                continue;
            if (!names.IsEmpty())
                names += ",";
            names += line;
        }
    } catch (CFileException* error) {
        // The exception arrives as a pointer to an object that has to be released with Delete(),
        // so its text is copied into this buffer first. The empty start value keeps the log usable
        // if no message can be had.
        TCHAR reason[512] = "";
        error->GetErrorMessage(reason, sizeof reason);
        error->Delete();
        // Half a list would create printers nobody chose.
        QV_LOG(UtilLog(), LogLevelError, "Unable to read file '%s' (%s)", path, reason);
        return FALSE;
    }
    return TRUE;
}

BOOL IsExplicitPrinter(const CStringArray& names, const CString& printerName)
{
    // Whole names are compared, without regard to case. With an empty list the answer is FALSE for
    // every printer, which is how a list file without names selects none.
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        if (printerName.CompareNoCase(names[i]) == 0)
            return TRUE;
    return FALSE;
}

// The port is the creation's own: nothing else uses it yet.
void RemoveNewPort(CPrintSvcClient& client, const CString& port)
{
    // Needs the client still connected. A failure is logged and nothing more, because the caller
    // is already on its way out with an error. Callers log their own error first, since the
    // removal can replace the client's last-error text.
    QV_LOG(UtilLog(), LogLevelInfo, "  Removing port '%s'...", (LPCTSTR)port);
    if (!client.DeletePort(port))
        QV_LOG(UtilLog(), LogLevelError, "  Unable to remove port '%s' (%s)", (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
}

} // namespace

// Asks the user, stops there for a dry run, then adds a port, points it at the remote printer and
// creates the local printer on it. Each step needs the one before: the configuration names the
// port, and the printer is bound to it. If a step fails after the port was added, the port is
// removed again. The return value is one of the three constants above.
int CreateLocalPrinter(LPCTSTR localServiceHost, LPCTSTR remoteArgument, LPCTSTR localPrinter, LPCTSTR localDriver,
                       LPCTSTR remotePrinter, DWORD bandwidth, BOOL force, BOOL dryRun)
{
    if (!force) {
        UtilLog().Info("  Do you want to create this printer locally (y/N/q) ?");
        // Takes a single key without waiting for Enter. Any key but those tested below counts as
        // no, as the capital N in the question promises.
        const int key = _getch();
        if (key == 'q' || key == 'Q' || key == 'x' || key == 'X')
            return kStopCreation;
        if (key != 'y' && key != 'Y')
            return kPrinterDone;
    }
    // Comes after the question, so a dry run without Force still asks, but before the connection,
    // so nothing on this server is touched.
    if (dryRun) {
        QV_LOG(UtilLog(), LogLevelInfo, "  Printer '%s' with driver '%s' should be created.", localPrinter, localDriver);
        return kPrinterDone;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "  Trying to create printer '%s' with driver '%s'...", localPrinter, localDriver);
    CPrintSvcClient client;
    // Set before connecting, so that it is in place for the slow AddPrinter request at the end.
    client.SetReplyTimeout(kPrinterCreationTimeout);
    if (!ConnectLocalService(client, localServiceHost))
        return kPrinterFailed;

    UtilLog().Info("  Creating port...");
    CString port;
    // The caller does not choose the port: its name comes back in this variable and identifies it
    // in all the requests that follow.
    if (!client.AddPort(port)) {
        QV_LOG(UtilLog(), LogLevelError, "  Unable to add port (%s)", (LPCTSTR)client.GetLastErrorText());
        return kPrinterFailed;
    }
    CString description;
    description.Format("Associated to printer %s@%s", remotePrinter, remoteArgument);
    // This is what ties the new port to the remote side. It is given the server argument as typed,
    // the remote printer's own name and the bandwidth, while the local name and driver belong to
    // the printer created below.
    if (!client.SetPortConfig(port, PortTypeQuorvaneD, description, 0, 0, 0, remoteArgument, remotePrinter, 0,
                              bandwidth, 0, "", 0)) {
        QV_LOG(UtilLog(), LogLevelError, "  Unable to set configuration for port '%s' (%s)", (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
        // A port without its configuration leads nowhere and no printer
        // would ever use it.
        RemoveNewPort(client, port);
        return kPrinterFailed;
    }

    QV_LOG(UtilLog(), LogLevelInfo, "  Creating printer '%s' with driver '%s' [port:'%s'] locally...", localPrinter, localDriver, (LPCTSTR)port);
    CPrinterConfig config;
    // The local printer's configuration knows nothing of the remote server; its only link to it is
    // the port configured above.
    config.Set(localPrinter, "", "", localDriver, port, 0, 0, CPrinterConfig::kNoMonitorPortType, "", 0, 0, "");
    // If the printer cannot be created the port has no use either, so it is taken back before the
    // failure is returned.
    if (!client.AddPrinter(localPrinter, config)) {
        QV_LOG(UtilLog(), LogLevelError, "  Unable to add printer '%s' (%s)", localPrinter, (LPCTSTR)client.GetLastErrorText());
        RemoveNewPort(client, port);
        return kPrinterFailed;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "  Printer '%s' has been created successfully", localPrinter);
    client.Close();
    return kPrinterDone;
}

int CmdSvcGetPrinters(int count, LPCTSTR* arguments, const CCommand& command)
{
    // Static because the steps capture nothing; the parser and the client reach them through call.
    static const TSvcRequestCommand shape = {
        .declareOptions = DeclareDetailsOption,
        .startFormat = kRemotePrintersStart,
        .request =
            [](TSvcCall& call) {
                TPrinterArray printers;
                if (!call.client.GetPrintersList(printers))
                    return FALSE;
                ListPrinters(printers, IsOptionSet(call.parser, kDetailsOption));
                return TRUE;
            },
        .failureFormat = kRemotePrintersFailure,
        .failureNamesServer = TRUE,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

int CmdSvcGetUserPrinters(int count, LPCTSTR* arguments, const CCommand& command)
{
    // Filled when the options are declared, used by the start step to read the query, which the
    // request step then sends. All three steps capture these locals by reference, so the shape
    // must not be static and the order of the steps must hold.
    TUserPrintersOptions userOptions;
    TUserPrintersQuery query;
    const TSvcRequestCommand shape = {
        .declareOptions =
            [&](CCommandLineParser& parser) {
                userOptions = AddUserPrintersOptions(parser);
                DeclareDetailsOption(parser);
            },
        .start =
            [&](const TSvcCall& call) {
                // Done before the request, so the log line shows the user really asked for, with
                // the environment's values already filled in.
                query = ReadUserPrintersQuery(call.parser, userOptions);
                LogUserPrintersQuery(call.argument, query);
                return TRUE;
            },
        .request =
            [&](TSvcCall& call) {
                TPrinterArray printers;
                if (!GetUserPrinters(call.client, query, printers))
                    return FALSE;
                ListPrinters(printers, IsOptionSet(call.parser, kDetailsOption));
                return TRUE;
            },
        .failureFormat = kRemotePrintersFailure,
        .failureNamesServer = TRUE,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

// Fetches the remote printers and this server's drivers, builds the lines of the map in memory and
// writes them last. It does not use RunSvcRequestCommand like its neighbours because it talks to
// two servers in turn over one client.
int CmdSvcGeneratePrintersMapFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kSvcHostParameter.name, kSvcHostParameter.description);
    parser.AddParameter("MapFile", "<map_file_path>");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kSvcHostParameter.name);
    const CString path = parser.GetParameterValue("MapFile");

    CPrintSvcClient client;
    TPrinterArray printers;
    if (!GetRemotePrinters(client, argument, printers))
        return 1;
    // An empty list is not an error. The command ends before the file is opened, so a map file
    // already at that path is left as it is.
    if (printers.GetSize() == 0) {
        QV_LOG(UtilLog(), LogLevelInfo, "No any printer found on '%s'", (LPCTSTR)argument);
        return 0;
    }
    CStringArray drivers;
    if (!GetLocalDrivers(client, drivers))
        return 1;

    QV_LOG(UtilLog(), LogLevelInfo, "Generating printers map file '%s'...", (LPCTSTR)path);
    CStringArray lines, skipped;
    // The drivers are passed along with the printers, and the printers that cannot be written come
    // back in skipped rather than stopping the run.
    CPrintersMap::BuildMapFileLines(CDateTime(-1), GetEnvironmentValue("COMPUTERNAME"), drivers, printers, lines,
                                    skipped);
    CFileText file;
    // modeCreate empties a file that already exists, so everything that can fail on the network is
    // done before this point.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to create file '%s' (%s)", (LPCTSTR)path, GetSystemErrorText(GetLastError()));
        return 1;
    }
    try {
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)
            file.PutLine(lines[i]);
        // Closed inside the try because text still in the buffer may be written only now, and a
        // full disk would then show up here.
        file.Close();
    } catch (CFileException* error) {
        // The text is copied out before the exception object is released, as in
        // ReadPrintersListFile.
        TCHAR reason[512] = "";
        error->GetErrorMessage(reason, sizeof reason);
        error->Delete();
        QV_LOG(UtilLog(), LogLevelError, "Unable to write file '%s' (%s)", (LPCTSTR)path, reason);
        return 1;
    }
    // Reported after the file is complete. Printers left out do not make the command fail, so the
    // log is where the user learns of them.
    for (INT_PTR i = 0; i < skipped.GetSize(); ++i)
        QV_LOG(UtilLog(), LogLevelError, "Printer '%s' left out: its name or driver cannot be written in a map file", (LPCTSTR)skipped[i]);
    QV_LOG(UtilLog(), LogLevelInfo, "Printers file '%s' generated.", (LPCTSTR)path);
    return 0;
}

// Settles all that can be judged locally first: the numbers, the list of names, the driver map and
// the local printers. Then it fetches the remote printers and the local drivers over one client,
// and walks the remote list, mapping each chosen printer to a local name and driver and handing it
// to CreateLocalPrinter.
int CmdSvcCreatePrinters(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kSvcHostParameter.name, kSvcHostParameter.description);
    const int forceOption = parser.AddOption("Force", "Force creation of printers", FALSE, FALSE, "f");
    const int dryRunOption =
        parser.AddOption("DryRun", "Dry run. Printers won't be effectively created", FALSE, FALSE, "dry");
    parser.AddOption("Bandwidth", "Bandwidth", TRUE, FALSE, "bw");
    const int dumpOption = parser.AddOption("DumpPrinters", "Dump printers for information", FALSE, FALSE, "dp");
    parser.AddOption("Limit", "Limit the number of created printers", TRUE, FALSE);
    const int printersOption = parser.AddOption(
        "Printers", "<printer_name1>[,<printer_name2>,...] or @<file> where <file> contains printers list", TRUE,
        FALSE);
    parser.AddOption("PrinterMapFile", "<printer_map_file>", TRUE, FALSE);
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    DWORD bandwidth = 0, limit = 0;
    CString reason;
    // Bandwidth is judged first, and a refusal there leaves Limit unread, so reason tells of one
    // option at a time.
    if (!ParseCountOption(parser, "Bandwidth", bandwidth, reason) || !ParseCountOption(parser, "Limit", limit, reason))
        return RefuseArguments(command, reason);
    const CString argument = parser.GetParameterValue(kSvcHostParameter.name);
    const BOOL force = parser.GetOption(forceOption).m_set;
    const BOOL dryRun = parser.GetOption(dryRunOption).m_set;
    const BOOL dump = parser.GetOption(dumpOption).m_set;

    CString namesText = parser.GetOptionValue("Printers");
    // Remembered apart from the text, because the next step replaces the text with the file's
    // content and the "@" is lost.
    const BOOL fromFile = parser.GetOption(printersOption).m_set && namesText.Left(1) == "@";
    // "@list.txt" reads list.txt, and from here on namesText looks as if the names had been typed,
    // such as "HP1,HP2".
    if (fromFile && !ReadPrintersListFile(namesText.Mid(1), namesText))
        return 1;

    CPrintersMap map;
    CString errorText;
    // Called whether or not the option was given, with an empty path if not, because the map also
    // supplies the default driver and the mapping used in the loop.
    if (!map.ReadDriverMapFile(parser.GetOptionValue("PrinterMapFile"), errorText)) {
        QV_LOG(UtilLog(), LogLevelError, "%s", (LPCTSTR)errorText);
        return 1;
    }
    if (dump)
        QV_LOG(UtilLog(), LogLevelInfo, "Default printer driver: %s", (LPCTSTR)map.GetDefaultPrinterDriver());

    // A list file that names no printer selects none, rather than all.
    const BOOL explicitNames = fromFile || !namesText.IsEmpty();
    CStringArray names;
    // An empty text is not split, so names stays empty for it. Whether that means all printers or
    // none is decided by explicitNames, not by the size of this array.
    if (!namesText.IsEmpty())
        CStringSplitter(namesText, ',').CopyTo(names);
    if (dump && names.GetSize() > 0) {
        UtilLog().Info("Explicit printers to be created:");
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            QV_LOG(UtilLog(), LogLevelInfo, "  - %s", (LPCTSTR)names[i]);
    }

    TPrinterArray localPrinters;
    // Read on every run, though the list is shown only with DumpPrinters. A failure ends the
    // command before the remote server is contacted.
    if (!CPrinterConfig::EnumPrinters(localPrinters, TRUE, &errorText)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to get all local printers (%s)", (LPCTSTR)errorText);
        return 1;
    }
    if (dump)
        DumpPrinterList("Local printers are:", localPrinters);

    CPrintSvcClient client;
    TPrinterArray remotePrinters;
    if (!GetRemotePrinters(client, argument, remotePrinters))
        return 1;
    // Nothing to create counts as success, and the local service is not asked for its drivers.
    if (remotePrinters.GetSize() == 0) {
        QV_LOG(UtilLog(), LogLevelInfo, "No any printer found on '%s'", (LPCTSTR)argument);
        return 0;
    }
    CStringArray drivers;
    // Fetched once for all printers; the mapping in the loop is given this list for each of them.
    if (!GetLocalDrivers(client, drivers))
        return 1;
    if (dump)
        DumpPrinterList("Remote printers are:", remotePrinters);

    // The limit counts positions of the remote list, which it cannot pass.
    const DWORD available = (DWORD)remotePrinters.GetSize();
    // With 12 remote printers a limit of 5 gives 5, while 0 or 20 gives 12. A printer passed over
    // in the loop still uses up its position: with a limit of 3, one named explicitly but standing
    // fourth is not reached.
    const DWORD total = limit != 0 && limit < available ? limit : available;
    QV_LOG(UtilLog(), LogLevelInfo, "Creating remote printers from '%s' on '%s'...", (LPCTSTR)argument, (LPCTSTR)GetEnvironmentValue("COMPUTERNAME"));
    // Counts from 1 so that the log can say "1 of 5"; the array index is one less.
    for (DWORD position = 1; position <= total; ++position) {
        const TPrinter& printer = remotePrinters[(INT_PTR)position - 1];
        if (explicitNames && !IsExplicitPrinter(names, printer.PrinterName))
            continue;
        CString localPrinter, localDriver;
        // A printer that cannot be mapped is logged and passed over, and the others are still
        // tried.
        if (!map.MapRemotePrinter(printer.PrinterName, printer.DriverName, drivers, localPrinter, localDriver,
                                  errorText)) {
            QV_LOG(UtilLog(), LogLevelError, "Unable to create printer '%s' (%s)", (LPCTSTR)printer.PrinterName, (LPCTSTR)errorText);
            continue;
        }
        QV_LOG(UtilLog(), LogLevelInfo, "Create printer '%s' [driver:%s] (%u of %u)", (LPCTSTR)localPrinter, (LPCTSTR)localDriver, (unsigned)position, (unsigned)total);
        // Only the user's wish to stop ends the loop. A printer declined, merely simulated or
        // failed lets it go on, so one bad driver does not hold up the rest.
        if (CreateLocalPrinter(kLocalServiceHost, argument, localPrinter, localDriver, printer.PrinterName, bandwidth,
                               force, dryRun) == kStopCreation)
            break;
    }
    return 0;
}
