/*
 * Takes a command from its "Host[:port]" argument to a connected client, asks that client for its
 * version or for a user's printers, and turns tick and byte counts into a logged report.
 * ConnectSvcClient comes first, since the requests run over the connection it opens. For a
 * printers query, the option indexes are obtained before the command line is parsed, read into a
 * query after it, and the query is then sent. No state is kept here: everything travels in the
 * client and the structures the caller holds.
 */
#include "SvcConnection.h"

#include "UtilCommon.h"
#include "foundation/EnvironmentUtil.h"
#include "logging/LogIf.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/win32/Time.h"
#include "printconfig/PrintSvcClient.h"

BOOL ConnectSvcClient(CPrintSvcClient& client, LPCTSTR argument, CString& host, CString& port)
{
    SplitHostPortArgument(argument, "4558", host, port);
    CSockAddressList addresses;
    addresses.Resolve(host);
    client.SetReplyTimeout(kSvcReplyTimeout);
    if (client.ConnectAddress(addresses, CSockPort(port, "tcp")))
        return TRUE;
    // The client keeps the socket's error text as its last-error text.
    QV_LOG(UtilLog(), LogLevelError, "error while connecting to %s:%s (%s)", (LPCTSTR)host, (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
    return FALSE;
}

namespace {

// What the user printers request asks for besides the user.
const DWORD kUserPrintersEnumFlags = 2;

// Returns a pointer into text when it is not empty, so the string passed in must outlive the use
// of the result. The locals of DescribeServiceVersion do.
LPCTSTR OrUnknown(const CString& text)
{
    return text.IsEmpty() ? "[Unknown]" : (LPCTSTR)text;
}

} // namespace

BOOL DescribeServiceVersion(CPrintSvcClient& client, CString& description)
{
    CString version, fileDate, computerName;
    DWORD upTime = 0;
    // On failure the description is left as the caller had it.
    if (!client.GetVersion(version, fileDate, computerName, upTime))
        return FALSE;
    description.Format("Version: %s, FileDate: %s, RemoteComputerName: %s, UpTime:%u sec.", (LPCTSTR)version,
                       OrUnknown(fileDate), OrUnknown(computerName), (unsigned)upTime);
    return TRUE;
}

TTransferFigures GetTransferFigures(DWORD startTick, DWORD endTick, DWORD bytesRead, DWORD wireBytes)
{
    TTransferFigures figures;
    // The unsigned difference stays right when the tick count wraps between the readings: from
    // 0xFFFFFFF0 to 0x10 gives 32. Equal readings count as 1 so that the speed below is not
    // divided by zero.
    figures.Milliseconds = endTick == startTick ? 1 : endTick - startTick;
    // An empty file has no ratio to show; 0 rather than the NaN of 0/0.
    figures.Compression = bytesRead ? (double)wireBytes * 100.0 / (double)bytesRead : 0.0;
    // With 500000 bytes read in 250 ms this gives 2000; with 200000 bytes on the wire the
    // compression above is 40.
    figures.Speed = (double)bytesRead / (double)figures.Milliseconds;
    return figures;
}

void LogTransferReport(const CPrintSvcClient& client, LPCTSTR format, LPCTSTR file, LPCTSTR target, DWORD startTick,
                       DWORD bytesRead, DWORD wireBytes)
{
    // The end of the transfer is the moment of this call, so callers report right after the
    // request returns.
    const TTransferFigures figures = GetTransferFigures(startTick, GetTickCount(), bytesRead, wireBytes);
    // The format comes from the caller and must match these eight arguments in order and type: two
    // texts, three unsigned numbers, a double, the level and a double.
    QV_LOG(UtilLog(), LogLevelInfo, format, file, target, (unsigned)bytesRead, (unsigned)wireBytes, (unsigned)figures.Milliseconds, figures.Compression, client.GetCompressionLevel(), figures.Speed);
}

TUserPrintersOptions AddUserPrintersOptions(CCommandLineParser& parser)
{
    TUserPrintersOptions options;
    options.UserName = parser.AddOption("UserName", "Override current user name", TRUE, FALSE, "u");
    options.UserDomain = parser.AddOption("UserDomain", "Override current user domain", TRUE, FALSE, "d");
    options.ClientAddress =
        parser.AddOption("ClientIPAddress", "Set a client IP address (default: None)", TRUE, FALSE, "ip");
    options.ClientName =
        parser.AddOption("ClientName", "Set a client name (default: %COMPUTERNAME%)", TRUE, FALSE, "cn");
    options.AllPrinters =
        parser.AddOption("AllPrinters", "Get all printers (Default is QuorvaneS printers only)", FALSE, FALSE, "ap");
    return options;
}

TUserPrintersQuery ReadUserPrintersQuery(const CCommandLineParser& parser, const TUserPrintersOptions& options)
{
    // Whether the option was given decides, not its text, so a value given on the command line
    // wins over the environment even if it is empty.
    auto valueOr = [&](int option, LPCTSTR variable) {
        const CProgramOption& given = parser.GetOption(option);
        return given.m_set ? given.m_values[0] : GetEnvironmentValue(variable);
    };
    TUserPrintersQuery query;
    query.UserName = valueOr(options.UserName, "USERNAME");
    query.Domain = valueOr(options.UserDomain, "USERDOMAIN");
    const CProgramOption& address = parser.GetOption(options.ClientAddress);
    // There is no environment variable to fall back on here: without the option the address stays
    // empty.
    query.ClientAddress = address.m_set ? address.m_values[0] : CString();
    query.ClientName = valueOr(options.ClientName, "COMPUTERNAME");
    query.AllPrinters = parser.GetOption(options.AllPrinters).m_set;
    return query;
}

void LogUserPrintersQuery(LPCTSTR argument, const TUserPrintersQuery& query)
{
    QV_LOG(UtilLog(), LogLevelInfo, "Getting printers (%s) on '%s' for '%s\\%s'...", query.AllPrinters ? "all printers" : "QuorvaneS only", argument, (LPCTSTR)query.Domain, (LPCTSTR)query.UserName);
}

BOOL GetUserPrinters(CPrintSvcClient& client, const TUserPrintersQuery& query, TPrinterArray& printers)
{
    // The request's flag has the opposite sense of AllPrinters: 0 asks for all printers, 1 for the
    // QuorvaneS ones alone.
    return client.GetUserPrintersList(query.UserName, query.Domain, printers, query.AllPrinters ? 0 : 1,
                                      query.ClientAddress, query.ClientName, kUserPrintersEnumFlags);
}
