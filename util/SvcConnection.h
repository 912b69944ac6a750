#pragma once
// What the commands that reach a print service or a print daemon share: the
// connection to the server named by a "Host[:port]" argument and the figures
// of a transfer report.
#include "cmdline/CommandLineParser.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "printconfig/PrintersList.h"

class CPrintSvcClient;

// The reply time-out of the server commands, in seconds.
const DWORD kSvcReplyTimeout = 60;

// Splits the argument (port "4558" by default), resolves the host and
// connects the client to its first IPv4 address with the compression level of
// the settings and the reply time-out above. FALSE, logged as "error while
// connecting to <host>:<port> (<reason>)", when no connection is made; host
// and port are the texts of the argument in any case.
BOOL ConnectSvcClient(CPrintSvcClient& client, LPCTSTR argument, CString& host, CString& port);

// Asks the connected server for its version and describes it as
// "Version: <v>, FileDate: <d>, RemoteComputerName: <n>, UpTime:<s> sec."
// (an empty date or name as "[Unknown]"). FALSE when the request fails, the
// reason in the client's last-error text.
BOOL DescribeServiceVersion(CPrintSvcClient& client, CString& description);

// The figures of a file transfer between two tick counts.
struct TTransferFigures {
    DWORD Milliseconds;  // 1 when both readings are equal
    double Compression;  // wire bytes per 100 bytes read; 0 for nothing read
    double Speed;        // bytes read per millisecond, that is KB/s
};
TTransferFigures GetTransferFigures(DWORD startTick, DWORD endTick, DWORD bytesRead, DWORD wireBytes);

// Logs the report of a transfer that began at the tick count given: the
// format takes the file, the target, the bytes read, the bytes on the wire,
// the milliseconds, the compression, the client's level and the speed.
void LogTransferReport(const CPrintSvcClient& client, LPCTSTR format, LPCTSTR file, LPCTSTR target, DWORD startTick,
                       DWORD bytesRead, DWORD wireBytes);

// The options of the commands that ask for a user's printers as the agent
// would see them: UserName, UserDomain, ClientIPAddress, ClientName and
// AllPrinters, declared in that order.
struct TUserPrintersOptions {
    int UserName;
    int UserDomain;
    int ClientAddress;
    int ClientName;
    int AllPrinters;
};
TUserPrintersOptions AddUserPrintersOptions(CCommandLineParser& parser);

// Who asks: the options given, else the environment's "USERNAME",
// "USERDOMAIN" and "COMPUTERNAME" (no client address).
struct TUserPrintersQuery {
    CString UserName;
    CString Domain;
    CString ClientAddress;
    CString ClientName;
    BOOL AllPrinters;
};
TUserPrintersQuery ReadUserPrintersQuery(const CCommandLineParser& parser, const TUserPrintersOptions& options);

// Logs "Getting printers (<which>) on '<argument>' for '<domain>\<user>'...".
void LogUserPrintersQuery(LPCTSTR argument, const TUserPrintersQuery& query);
// The request on the connected client; the reason of a failure is the
// client's last-error text.
BOOL GetUserPrinters(CPrintSvcClient& client, const TUserPrintersQuery& query, TPrinterArray& printers);
