// Printing through the workstation of a session: its printers listed, a
// local file sent as a raw job to one of them or to a network printer the
// workstation reaches, within the bandwidth given or the one the ports
// bandwidth table sets for this session's client.
#include "ClientCommands.h"

#include "UtilCommands.h"
#include "PrinterInfos.h"
#include "logging/LogIf.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortsBandwidth.h"
#include "printconfig/PrintersList.h"

namespace {

// These names are used both to declare a parameter or option and to read it back, so a change here
// reaches both.
const TCHAR kSession[] = "SessionID";
const TCHAR kLocalFile[] = "LocalFileName";
const TCHAR kPrinter[] = "RemotePrinterName";
const TCHAR kHostPort[] = "HostnamePort";
const TCHAR kMaxBandwidth[] = "MaxBandwidth";

// The limit the table gives the client of the session the utility runs in
// (not the one named on the command line); 0 for none.
DWORD TableBandwidth()
{
    DWORD address = 0;
    if (!CIndWtsCtxApi::QueryClientIPv4Address(address))
        address = 0;
    in_addr client;
    client.s_addr = address;
    // Copied at once into a CString, because inet_ntoa returns a buffer of its own that a later
    // call overwrites.
    const CString dotted = inet_ntoa(client);
    QV_LOG(UtilLog(), LogLevelInfo, "Checking if client IP address '%s' matches with Ports bandwidth table...",
           (LPCTSTR)dotted);
    DWORD limit = 0;
    CString entry;
    if (!CQuorvaneCommon::FindPortBandwidth(ntohl(address), limit, &entry))
        return 0;
    QV_LOG(UtilLog(), LogLevelInfo, "Client IP address '%s' matches with '%s'. Max. bandwidth will be set to %u Kb/s.",
           (LPCTSTR)dotted, (LPCTSTR)entry, (unsigned)limit);
    return limit;
}

// A limit given on the command line wins and the table is then not consulted. An explicit 0 reads
// the same as an absent option, so it also leads to the table. The result is 0 when neither sets a
// limit.
DWORD ChooseBandwidth(const CCommandLineParser& parser)
{
    const DWORD given = GetNumberOption(parser, kMaxBandwidth, 0);
    return given ? given : TableBandwidth();
}

// What the shape of the two printing commands leaves to each.
struct TPrintCommand {
    // The name of the parameter after the local file: a printer for one command, a host and port
    // for the other. It also reads the value back.
    LPCTSTR targetParameter;
    LPCTSTR targetDescription;
    LPCTSTR startFormat;
    // Has to take the local file, the target, the bytes read, the bytes sent, the elapsed time,
    // the ratio, the speed and the limit, in that order and with those types.
    LPCTSTR successFormat;
    LPCTSTR failureFormat;
    // TRUE sends the file through NetFile to an address the workstation reaches. FALSE sends it
    // through PrintFile to one of the workstation's printers, and only then does the compression
    // option exist.
    BOOL net;
};

// Common path of the two printing commands: parse, work out target, compression and limit, open
// the channel, send, then report. The limit is settled before the channel is opened and does not
// depend on the session named on the command line. Returns 1 when the API, the channel or the
// sending fails.
int RunPrintCommand(int count, LPCTSTR* arguments, const CCommand& command, const TPrintCommand& shape)
{
    CCommandLineParser parser;
    parser.AddParameter(kSession, "User's session ID (0 for current session)");
    parser.AddParameter(kLocalFile, "Local file name");
    parser.AddParameter(shape.targetParameter, shape.targetDescription);
    if (!shape.net)
        parser.AddOption("NoCompression", "Do not compression flow", FALSE, FALSE, "nc", "nz");
    parser.AddOption(kMaxBandwidth, "Bandwidth limit (Kb/s)", TRUE, FALSE);
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString localFile = parser.GetParameterValue(kLocalFile);
    const CString target = shape.net ? NormaliseNetPrinterAddress(parser.GetParameterValue(shape.targetParameter))
                                     : parser.GetParameterValue(shape.targetParameter);
    // The test of net comes first because NoCompression is declared only for the other command;
    // the short circuit keeps an undeclared option from being asked for.
    const BOOL compressed = !shape.net && !IsOptionSet(parser, "NoCompression");
    const DWORD limit = ChooseBandwidth(parser);
    QV_LOG(UtilLog(), LogLevelInfo, shape.startFormat, (LPCTSTR)localFile, (LPCTSTR)target);
    if (!ClientApiStarted() || !OpenClientChannel(parser.GetParameterValue(kSession), FALSE))
        return 1;
    if (shape.net)
        QV_LOG(UtilLog(), LogLevelInfo, "Net printing file to client (SpeedLimit:%u Kb/s)...", (unsigned)limit);
    else
        QV_LOG(UtilLog(), LogLevelInfo, "Printing file to client (NoCompression:%u, SpeedLimit:%u Kb/s)...",
               compressed ? 0u : 1u, (unsigned)limit);
    // Taken after the channel is open, so the reported time and speed cover only the sending.
    const CDateTime start(-1);
    DWORD bytesRead = 0, bytesSent = 0;
    CString errorText;
    const BOOL sent = shape.net
                          ? UtilSessionApi->NetFile(localFile, target, limit, bytesRead, bytesSent, errorText)
                          : UtilSessionApi->PrintFile(localFile, target, compressed, limit, bytesRead, bytesSent,
                                                      errorText);
    if (!sent) {
        QV_LOG(UtilLog(), LogLevelError, shape.failureFormat, (LPCTSTR)errorText);
        return 1;
    }
    // The speed is worked out from the bytes sent, not from the file's size, so with compression
    // it is the rate on the line.
    const TClientTransferFigures figures = GetClientTransferFigures(start, CDateTime(-1), bytesSent);
    // The share of the file that did not have to be sent: 1000 bytes read and 250 sent give 100 -
    // 25 = 75 percent. It is negative when more was sent than read. With nothing read the division
    // is skipped and 100 is shown.
    const double ratio = bytesRead ? 100.0 - (double)bytesSent * 100.0 / (double)bytesRead : 100.0;
    QV_LOG(UtilLog(), LogLevelInfo, shape.successFormat, (LPCTSTR)localFile, (LPCTSTR)target, (unsigned)bytesRead,
           (unsigned)bytesSent, (LPCTSTR)figures.elapsed, ratio, figures.speed, (unsigned)limit);
    return 0;
}

} // namespace

// "host" becomes "host:9100", "\host" the same, and "host:515" stays. Any colon counts as a port
// already given. Empty text becomes ":9100".
CString NormaliseNetPrinterAddress(const CString& text)
{
    CString address = text;
    // Dropped before the test for "/", so "\/x" ends up as "/x" and gets no port. Only one
    // backslash goes.
    if (!address.IsEmpty() && address[0] == '\\')
        address = address.Mid(1);
    if (address.Find(':') < 0 && (address.IsEmpty() || address[0] != '/'))
        address += ":9100";
    return address;
}

// The printers arrive as one text, which ParsePrintersList splits into the array before they are
// shown one by one. The option only decides how much is shown of each; the request is the same.
int CmdClientGetPrinters(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kSession, "User's session ID (0 for current session)");
    parser.AddOption("AllPrinterInfo", "Get all printer's info", FALSE, FALSE, "api");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    UtilLog().Info("Getting client printers...");
    if (!ClientApiStarted() || !OpenClientChannel(parser.GetParameterValue(kSession), FALSE))
        return 1;
    CString list;
    if (!UtilSessionApi->GetPrintersList(list)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to execute remote command (%s)",
               (LPCTSTR)UtilSessionApi->GetLastErrorText());
        return 1;
    }
    TPrinterArray printers;
    ParsePrintersList(printers, list);
    const BOOL details = IsOptionSet(parser, "AllPrinterInfo");
    // Printers are numbered from 1 for the reader, while the array counts from 0.
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        DisplayPrinterInfos((DWORD)i + 1, printers[i], details);
    QV_LOG(UtilLog(), LogLevelInfo, "%u printers", (unsigned)printers.GetSize());
    UtilLog().Info("Command successfully executed.");
    return 0;
}

int CmdClientPrintFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TPrintCommand shape = {
        kPrinter, "Remote Printer name", "Printing file '%s' to 'client://%s'...",
        "File '%s' successfully printed on 'client://%s' File size:%u bytes (inflate:%u bytes), Time spent:%ss, "
        "CompressionRatio:%0.2lf%% Speed:%0.3lf Kb/s (max. speed:%u Kb/s)",
        "Unable to print file to client (%s)", FALSE};
    return RunPrintCommand(count, arguments, command, shape);
}

// Declares no compression option, and its target passes through NormaliseNetPrinterAddress before
// it is shown or used.
int CmdClientNetPrintFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TPrintCommand shape = {
        kHostPort, "Remote network hostname[:port] (default is 9100)", "Net printing file '%s' to 'client://%s'...",
        "File '%s' successfully net printed on 'client://%s' File size:%u bytes (inflate:%u bytes), Time spent:%ss, "
        "CompressionRatio:%0.2lf%% Speed:%0.3lf Kb/s (max. speed:%u Kb/s)",
        "Unable to net print file to client (%s)", TRUE};
    return RunPrintCommand(count, arguments, command, shape);
}
